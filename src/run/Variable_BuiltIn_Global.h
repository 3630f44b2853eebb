// The global group of built-in variables: every global row in its fixed
// order, the rows of the game state and input among them.
#pragma once

// The working directory becomes the game file's folder, once per process.
void SetWorkingDirectory();
// The text behind working_directory, set from the game file on first use.
const char* WorkingDirectory();
