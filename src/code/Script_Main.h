// Script resources: the table of scripts of the game image.
#pragma once

// Index of the script of that exact name, -1 when none.
int Script_Find(const char* name);
