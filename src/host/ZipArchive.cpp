/*
 * Puts libzip behind opaque handles: an archive is opened read-only, its entries are looked up by
 * index, and each entry's bytes are read through a handle of its own. Both kinds of handle are
 * heap objects that the matching close call frees.
 */
#include "host/ZipArchive.h"

#include <zip.h>

struct HostZip {
    zip_t* archive;
};

struct HostZipEntry {
    zip_file_t* file;
};

HostZip* Host_ZipOpen(const char* path) {
    if (!path || !*path) return nullptr;
    int error = 0;
    zip_t* archive = zip_open(path, ZIP_RDONLY, &error);
    return archive ? new HostZip{archive} : nullptr;
}

void Host_ZipClose(HostZip* archive) {
    if (!archive) return;
    // Discarding releases the archive without writing anything back, which suits a read-only one.
    zip_discard(archive->archive);
    delete archive;
}

int64_t Host_ZipEntryCount(HostZip* archive) { return archive ? zip_get_num_entries(archive->archive, 0) : 0; }

const char* Host_ZipEntryName(HostZip* archive, int64_t index) {
    return archive && index >= 0 ? zip_get_name(archive->archive, (zip_uint64_t)index, ZIP_FL_ENC_RAW) : nullptr;
}

int64_t Host_ZipEntrySize(HostZip* archive, int64_t index) {
    zip_stat_t info;
    zip_stat_init(&info);
    if (!archive || index < 0 || zip_stat_index(archive->archive, (zip_uint64_t)index, 0, &info) != 0) return -1;
    // Libzip flags which fields it filled in. A size too big for int64_t also gives -1, not a
    // wrapped negative number.
    return (info.valid & ZIP_STAT_SIZE) && info.size <= (zip_uint64_t)INT64_MAX ? (int64_t)info.size : -1;
}

HostZipEntry* Host_ZipEntryOpen(HostZip* archive, int64_t index) {
    if (!archive || index < 0) return nullptr;
    zip_file_t* file = zip_fopen_index(archive->archive, (zip_uint64_t)index, 0);
    return file ? new HostZipEntry{file} : nullptr;
}

int64_t Host_ZipEntryRead(HostZipEntry* entry, void* out, uint64_t room) {
    return entry ? zip_fread(entry->file, out, room) : -1;
}

void Host_ZipEntryClose(HostZipEntry* entry) {
    if (!entry) return;
    zip_fclose(entry->file);
    delete entry;
}
