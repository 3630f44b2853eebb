// The command line: the switches it sets for the whole process and the list
// of its tokens that parameter_count and parameter_string expose.
#pragma once
#include "base/RunFlags.h"
#include "debug/DebugOverlay.h"
#include "graphics/GR_DeviceTextures.h"
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t COMMAND_TOKEN_SIZE = 4096;  // longest token kept, with its NUL
constexpr int32_t COMMAND_TOKEN_MAX = 100;  // tokens kept in the list

// The token read last, and every token kept in command-line order.
extern char g_CommandToken[COMMAND_TOKEN_SIZE];
extern char* g_CommandTokens[COMMAND_TOKEN_MAX];
extern int32_t g_TokenCount;

// Settings reset by every parse.
extern bool g_InAWindow;  // "-inawindow"

// What the command line asked of one run of Korvane_Main. Every run starts
// from a fresh record and clears it when it returns, so nothing one run asked
// for ("-headless" ending the process after the first room, say) reaches a
// later run in the same process. The switches keep their value into the next
// pass of the restart loop. g_TraceExecution ("-trace") lives with the
// interpreter (code/VM_Exec.h), g_NetworkDebug with the network layer and
// g_CompressTextures with the device textures.
struct RunSwitches {
    char* exitGameFile = nullptr;  // "-exit" (allocator-owned)
    bool softwareVertexProcessing = false;  // "-software"
    bool intelManualClears = false;  // "-intel"
    bool intelRenderWorkaround = false;  // "-intel"
    bool vanillaGraphics = false;  // "-vanillaGFX"
    bool logToFile = false;  // "-output"
    bool debugLogToFile = false;  // "-debugoutput"
    bool exitAfterFirstRoomCreation = false;  // "-headless"
    bool noSplash = false;  // "-headless"
    char* profileDumpFile = nullptr;  // "-profiledump" (allocator-owned)
    int32_t profileDumpPeriod = 0;  // "-profiledump"
    bool sleepMarginFromCommandLine = false;  // "-sleepmargin"
    bool vertexBufferMethodFixed = false;  // "-multivb" / "-novb"
    bool singleVertexBuffer = true;  // "-multivb" clears it
    bool noVertexBuffers = false;  // "-novb"
    bool manualVSync = false;  // "-manualvsync"
    bool noDirectInput = false;  // "-nodirectinput"
};
extern RunSwitches g_RunSwitches;
// Frees what the record owns and puts every switch back to its default, the
// "-headless" state (g_Headless) included.
void ResetRunSwitches();

// Reads the whole UTF-8 command line (null: only the per-parse reset).
void ParseCommandLine(const char* text);
// What the last parse found that a person must be told: the first mistake
// that stops the run (a switch without its value, a port outside 1..65535,
// a log file that cannot be opened), switches it does not know, the words
// no switch took, and whether help was asked for.
struct CommandLineReport {
    std::string error;
    std::vector<std::string> warnings;
    std::string programPath;  // the first token, when no switch
    std::vector<std::string> strayArguments;  // the words after it
    bool gameGiven = false;  // "-game" was among the switches
    bool help = false;
};
const CommandLineReport& CommandLine_Report();
// The switches a person uses, one a line, for --help.
std::string CommandLine_HelpText();
// Reads the next token at position into g_CommandToken, keeps a copy in the
// token list and returns the position after it. Blanks, control and
// non-ASCII bytes separate tokens outside double quotes; backslashes are
// plain except before a double quote, where 2n of them give n and leave the
// quote to open or close, and 2n+1 give n and a plain quote. A longer token
// than the buffer holds is cut; tokens beyond the list's size are read but
// not kept.
const char* GetNextToken(const char* position);
// Appends one argument to a command line (a blank first unless the line is
// empty) so that GetNextToken reads exactly that argument back; quoted when
// it must be or when asked.
void AppendCommandLineArgument(std::string& line, const char* argument, bool alwaysQuote = false);
// Forgets the token list (process end).
void CommandLine_FreeTokens();
