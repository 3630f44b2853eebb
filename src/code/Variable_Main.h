// Built-in and global variables.
#pragma once

// Builds the built-in variable table.
void Variable_BuiltIn_Init();
// Frees the built-in variable names and the flags of set global variables.
void Variable_Free();
