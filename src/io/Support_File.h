// The system side of the file layer: files and folders, folder chains and
// trees, attributes and the pieces of a path. These routines use the path
// they are given; the script built-ins resolve names through the save-area
// rules first.
#pragma once

bool DirectoryExists(const char* path);
// Attribute bits masked with 0x37 (read-only 1, hidden 2, folder 16,
// archive 32); 0 when nothing is there.
int FileAttributes(const char* path);
bool CreateDirectoryUTF8(const char* path);
// Makes the folder and every missing parent; true when it exists after.
bool CreateDirectoryTree(const char* path);
// Makes the folders of a file's path.
void MakeFileDirectories(const char* filePath);
// Deletes the folder with everything in it; a null or empty path does nothing.
bool RemoveDirectoryTree(const char* path);
// The process's current directory, a new text (MemFree).
char* GetWorkingDirectory();

// New texts (MemFree). The folder part before the last '\' or '/' ("" when
// there is none or it is the first character); the name after it; the
// extension from the last '.' on ("" for none); the drive (always "" here).
char* ExtractFileDirectory(const char* path);
char* ExtractFileName(const char* path);
char* ExtractFileExtension(const char* path);
char* ExtractFileDrive(const char* path);
