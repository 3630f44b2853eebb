// The command line: the switches it sets for the whole process and the list
// of its tokens that parameter_count and parameter_string expose.
#pragma once
#include "base/RunFlags.h"
#include "debug/DebugOverlay.h"
#include "graphics/GR_DeviceTextures.h"
#include <cstdint>
#include <string>

constexpr int32_t COMMAND_TOKEN_SIZE = 4096;  // longest token kept, with its NUL
constexpr int32_t COMMAND_TOKEN_MAX = 100;  // tokens kept in the list

// The token read last, and every token kept in command-line order.
extern char g_CommandToken[COMMAND_TOKEN_SIZE];
extern char* g_CommandTokens[COMMAND_TOKEN_MAX];
extern int32_t g_TokenCount;

// Settings reset by every parse.
extern bool g_InAWindow;  // "-inawindow"

// Settings that keep their value into the next pass of the restart loop.
// g_TraceExecution ("-trace") lives with the interpreter (code/VM_Exec.h).
extern char* g_ExitGameFile;  // "-exit"
extern bool g_SoftwareVertexProcessing;  // "-software"
extern bool g_IntelManualClears;  // "-intel"
extern bool g_IntelRenderWorkaround;  // "-intel"
extern bool g_NetworkDebug;  // "-networkdebug"
extern bool g_VanillaGraphics;  // "-vanillaGFX"
extern bool g_LogToFile;  // "-output"
extern bool g_DebugLogToFile;  // "-debugoutput"
extern bool g_ExitAfterFirstRoomCreation;  // "-headless"
extern bool g_NoSplash;  // "-headless"
extern char* g_ProfileDumpFile;  // "-profiledump"
extern int32_t g_ProfileDumpPeriod;  // "-profiledump"
extern bool g_SleepMarginFromCommandLine;  // "-sleepmargin"
extern bool g_VertexBufferMethodFixed;  // "-multivb" / "-novb"
extern bool g_SingleVertexBuffer;  // true; "-multivb" clears it
extern bool g_NoVertexBuffers;  // "-novb"
// g_CompressTextures ("-compresstextures") lives with the device textures.
extern bool g_ManualVSync;  // "-manualvsync"
extern bool g_NoDirectInput;  // "-nodirectinput"

// Reads the whole UTF-8 command line (null: only the per-parse reset).
void ParseCommandLine(const char* text);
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
