// Paths.
#pragma once

void Path_ClearGlobals();
