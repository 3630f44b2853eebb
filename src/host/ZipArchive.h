// Reading zip archives (libzip): the entries' names and sizes from the
// archive's directory and their bytes, entry by entry.
#pragma once
#include <cstdint>

struct HostZip;
struct HostZipEntry;

// Null when the file cannot be opened as an archive.
HostZip* Host_ZipOpen(const char* path);
void Host_ZipClose(HostZip* archive);
int64_t Host_ZipEntryCount(HostZip* archive);
// The name as the archive stores it (valid until the archive closes); null
// for a bad index.
const char* Host_ZipEntryName(HostZip* archive, int64_t index);
// The uncompressed size the directory gives; -1 when unknown.
int64_t Host_ZipEntrySize(HostZip* archive, int64_t index);
// Null when the entry cannot be opened (damaged, encrypted, unknown method).
HostZipEntry* Host_ZipEntryOpen(HostZip* archive, int64_t index);
// Bytes read into out (at most room); 0 at the end, -1 on a failure.
int64_t Host_ZipEntryRead(HostZipEntry* entry, void* out, uint64_t room);
void Host_ZipEntryClose(HostZipEntry* entry);
