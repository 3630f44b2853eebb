/*
 * Keeps the temporary folder and the files to delete at shut-down in one static record, so
 * InitTempDirectory has to run before TempDirectory_Get, which gives an empty text until then and
 * after the clean-up.
 */
#include "io/TempDirectory.h"

#include <string>
#include <vector>

#include "host/Environment.h"
#include "host/FileSystem.h"

namespace {

// The run's temporary folder and the files it made there.
struct TempFiles {
    std::string folder;
    std::vector<std::string> createdFiles;
};
TempFiles s_temp;

}  // namespace

void InitTempDirectory() {
    const char* folder = Host_GetEnvironmentVariable("temp");
    if (!folder || !*folder) folder = Host_GetEnvironmentVariable("tmp");
    if (!folder || !*folder) folder = "/tmp";
    s_temp.folder = folder;
    // The fallback above guarantees a non-empty text, which back() needs.
    if (s_temp.folder.back() != '/') s_temp.folder += '/';
}

const char* TempDirectory_Get() { return s_temp.folder.c_str(); }

void TempDirectory_RecordFile(const char* path) {
    if (path && *path) s_temp.createdFiles.emplace_back(path);
}

void TempDirectory_Cleanup() {
    for (const std::string& path : s_temp.createdFiles) Host_DeletePlainFile(path.c_str());
    s_temp = TempFiles{};
}
