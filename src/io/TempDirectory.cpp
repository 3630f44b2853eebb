#include "io/TempDirectory.h"

#include <string>
#include <vector>

#include "host/Environment.h"
#include "host/FileSystem.h"

namespace {

std::string s_folder;
std::vector<std::string> s_createdFiles;

}  // namespace

void InitTempDirectory() {
    const char* folder = Host_GetEnvironmentVariable("temp");
    if (!folder || !*folder) folder = Host_GetEnvironmentVariable("tmp");
    if (!folder || !*folder) folder = "/tmp";
    s_folder = folder;
    if (s_folder.back() != '/') s_folder += '/';
}

const char* TempDirectory_Get() { return s_folder.c_str(); }

void TempDirectory_RecordFile(const char* path) {
    if (path && *path) s_createdFiles.emplace_back(path);
}

void TempDirectory_Cleanup() {
    for (const std::string& path : s_createdFiles) Host_DeletePlainFile(path.c_str());
    s_createdFiles.clear();
}
