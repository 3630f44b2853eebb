// The routines of the file built-ins that other files share: text and
// byte files, the older single-file family, whole files, file names,
// programs, the environment and the command line, zip archives.
#pragma once
#include <string>

#include "base/Builtin.h"

#define FILE_ROUTINE(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

FILE_ROUTINE(F_FileBinOpen);
FILE_ROUTINE(F_FileBinRewrite);
FILE_ROUTINE(F_FileBinClose);
FILE_ROUTINE(F_FileBinPosition);
FILE_ROUTINE(F_FileBinSize);
FILE_ROUTINE(F_FileBinSeek);
FILE_ROUTINE(F_FileBinReadByte);
FILE_ROUTINE(F_FileBinWriteByte);
FILE_ROUTINE(F_FileTextOpenFromString);
FILE_ROUTINE(F_FileTextOpenRead);
FILE_ROUTINE(F_FileTextOpenWrite);
FILE_ROUTINE(F_FileTextOpenAppend);
FILE_ROUTINE(F_FileTextClose);
FILE_ROUTINE(F_FileTextReadString);
FILE_ROUTINE(F_FileTextReadReal);
FILE_ROUTINE(F_FileTextReadln);
FILE_ROUTINE(F_FileTextEof);
FILE_ROUTINE(F_FileTextEoln);
FILE_ROUTINE(F_FileTextWriteString);
FILE_ROUTINE(F_FileTextWriteReal);
FILE_ROUTINE(F_FileTextWriteln);
FILE_ROUTINE(F_FileOpenRead);
FILE_ROUTINE(F_FileOpenWrite);
FILE_ROUTINE(F_FileOpenAppend);
FILE_ROUTINE(F_FileClose);
FILE_ROUTINE(F_FileReadString);
FILE_ROUTINE(F_FileReadReal);
FILE_ROUTINE(F_FileReadln);
FILE_ROUTINE(F_FileEof);
FILE_ROUTINE(F_FileWriteString);
FILE_ROUTINE(F_FileWriteReal);
FILE_ROUTINE(F_FileWriteln);

FILE_ROUTINE(F_FileExists);
FILE_ROUTINE(F_FileDelete);
FILE_ROUTINE(F_FileRename);
FILE_ROUTINE(F_FileCopy);
FILE_ROUTINE(F_FilenameName);
FILE_ROUTINE(F_FilenamePath);
FILE_ROUTINE(F_FilenameDir);
FILE_ROUTINE(F_FilenameDrive);
FILE_ROUTINE(F_FilenameExt);
FILE_ROUTINE(F_FilenameChangeExt);
FILE_ROUTINE(F_ExecuteProgram);
FILE_ROUTINE(F_ExecuteShell);
FILE_ROUTINE(F_ParameterCount);
FILE_ROUTINE(F_ParameterString);
FILE_ROUTINE(F_EnvironmentGetVariable);
FILE_ROUTINE(F_ZipUnzip);
FILE_ROUTINE(F_HttpGet);
FILE_ROUTINE(F_HttpPostString);
FILE_ROUTINE(F_HttpGetFile);
FILE_ROUTINE(F_HttpRequest);

#undef FILE_ROUTINE

// Clears both file tables (registration).
void FileTables_Reset();

// A text into a result, replacing what it held.
void FileResult_SetText(RValue& result, const std::string& text);
// A name through a rule (LoadSave_SavePath or LoadSave_BundlePath); empty
// when the rule refuses it.
std::string FileLayer_Resolve(bool (*rule)(char*, int, const char*), const char* name);
// The save area's file when it is there, else the game's, else empty.
std::string FileLayer_PathToRead(const char* name);
