// Handing work to other programs of the machine: starting programs (and
// waiting for them), opening documents and web addresses with the desktop's
// opener. Nothing goes through a shell: each program gets an argument vector.
#pragma once
#include <string>
#include <vector>

// The arguments of a command-line text, split at blanks outside double
// quotes; backslashes are plain except before a double quote, where 2n of
// them give n and leave the quote to group, and 2n+1 give n and a plain quote.
std::vector<std::string> SplitCommandLine(const char* text);

// Starts the program with the arguments split from its argument text, in the
// folder; with wait, keeps the window's messages flowing until it ends. False
// when the program is null or cannot be started.
bool ExecuteProgram(const char* program, const char* arguments, const char* folder, bool wait);
// The desktop's "open" of a file: a runnable program is started with the
// arguments, anything else goes to the opener. False when nothing started.
bool ShellOpen(const char* file, const char* parameters, const char* folder);

// The address with '\' turned into '/' and every run of slashes cut to one,
// except the pair right after a scheme's ':'.
std::string OpenURL_TidySlashes(const char* address);
// Opens the address (UTF-8) in the user's default browser through the
// desktop opener (xdg-open); 0 when it was started, 1 after a reported failure.
double OpenURL(const char* address);
