// Scripts: the table of the game's scripts (the SCPT chunk), their binding to
// code, the global initialisers, and calls to a script by index.
#pragma once
#include <cstdint>

class CInstance;
class CScript;
struct RValue;
struct RefArrayRow;

// Builds the table from the SCPT chunk payload. False, with a reported
// error, when the chunk or an entry it points to is truncated.
bool Script_Load(const uint8_t* payload, uint32_t length);

int32_t Script_Count();
bool Script_Exists(int32_t index);
CScript* Script_Data(int32_t index);
// True when pointer is a loaded script (a stored pointer may be anything).
bool Script_IsLoaded(const void* pointer);
// The script's name, "<undefined>" when the index names none.
const char* Script_Name(int32_t index);
// Index of the script of that exact name (the last of equals), -1 when none.
int32_t Script_Find(const char* name);

// Runs script index with n argument values (arguments->items; null for
// none), which it consumes: each is released and left undefined. False when
// no script has the index.
bool Script_Run(int index, CInstance* self, CInstance* other, int n, RValue* result, RefArrayRow* arguments);
// script_execute's run of a script without arguments: false, with nothing
// done, when no script has the index; else the result is released and made
// undefined, then the script runs as Script_Run runs it.
bool Script_RunClearingResult(int index, CInstance* self, CInstance* other, RValue& result);

// The compiled game's call of a script: result becomes the number 0, then the
// script's routine runs with the argument pointers unchanged. An index that
// names no script, or a script without a routine, runs nothing.
RValue* Script_CallByIndex(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args);

// Binds every script to its code and runs the global initialisers; a
// script that cannot be bound reports "COMPILATION ERROR in Script".
bool Script_Prepare();
void Script_Free();
void Script_FreeTable();
