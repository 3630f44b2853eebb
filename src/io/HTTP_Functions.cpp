// The HTTP built-ins and the maps their events carry: the answer as text,
// as a file of the save area, or into a buffer.
#include <climits>
#include <cstring>
#include <string>

#include "base/DS_Map.h"

#include "io/BuiltinTables.h"
#include "base/DsMapBuilders.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/Support_Data_Structures.h"
#include "io/AsyncMap.h"
#include "io/Function_FileRoutines.h"
#include "io/HTTP_Request.h"
#include "io/LoadSave.h"
#include "io/Support_File.h"

namespace {

// Starts HTTP requests for scripts and, when they finish, builds the map that their event carries.
// Each start goes through StartWithId, which checks the address and returns the id the request
// will have; the same id comes back in the map, so a script can pair the two. The completion
// function chosen at the start decides where the answer goes: into text, a save file or a buffer.
// That function fills in the map and returns this event subtype.
constexpr int32_t ASYNC_SUBTYPE_HTTP = 62;

bool IsWebAddress(const char* url) {
    return url && (strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0);
}

// The request's status for scripts: 0 when any byte arrived, else -1.
double ArrivalStatus(const HTTP_REQ_CONTEXT* record) { return record->received > 0 ? 0.0 : -1.0; }

// Releases the path that F_HttpGetFile duplicated for its request. The pointer is cleared so the
// record doesn't keep an address that is no longer valid.
void FreeUserData(HTTP_REQ_CONTEXT* record) {
    MemFree(record->user_data);
    record->user_data = nullptr;
}

// Starts the request with the id it will have; -1 when the address is refused.
template <typename StartRequest>
void StartWithId(RValue& result, const char* url, StartRequest start) {
    g_AsyncRequests.logHttpErrors = true;
    SetReal(result, -1);
    if (!IsWebAddress(url)) return;
    // Read before start(), because starting a request may move nextId on and the script would then
    // get the wrong id.
    const int32_t id = g_AsyncRequests.nextId;
    start();
    SetReal(result, id);
}

// The header map's string entries as "Name: value" lines; a "Content-Length"
// entry also gives the body's length.
std::string HeaderLines(int32_t mapIndex, int32_t* contentLength) {
    std::string lines;
    // Held until the function returns, so the map can't be changed or freed by another thread
    // while its entries are walked.
    DsMutexLock lock;
    const CDS_Map* map = DsMap_Get(mapIndex);
    if (!map) return lines;
    map->ForEach([&](const DsMapElement& entry) {
        // Entries whose key or value isn't a string are left out, so a Content-Length given as a
        // number is neither sent from here nor used as the body's length.
        const char* key = entry.key.Kind() == VALUE_STRING ? ValueStringText(entry.key) : nullptr;
        const char* value = entry.value.Kind() == VALUE_STRING ? ValueStringText(entry.value) : nullptr;
        // A line break inside a name or value would start a header of the game's making.
        if (!key || !value || strpbrk(key, "\r\n") || strpbrk(value, "\r\n")) return;
        lines += std::string(key) + ": " + value + "\r\n";
        // The name must match in exactly this case. "12" gives 12, and text that doesn't start
        // with a number gives 0. With no such entry the caller's value stays.
        if (strcmp(key, "Content-Length") == 0) *contentLength = atoi(value);
    });
    return lines;
}

}  // namespace

int32_t HttpCompletion_Text(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    const char* bytes = reinterpret_cast<const char*>(record->buffer);
    // The text ends at the first zero byte or at the received count, whichever comes first. The
    // bound matters because the buffer need not end in a zero. For binary answers this means the
    // result can be shorter than the download.
    const std::string text = bytes ? std::string(bytes, strnlen(bytes, (size_t)record->received)) : std::string();
    *map = AsyncMap_Create({{"id", record->id},
                            {"url", record->name ? record->name : ""},
                            {"result", text.c_str()},
                            {"http_status", record->http_status},
                            {"response_headers", record->map},
                            {"status", ArrivalStatus(record)}});
    return ASYNC_SUBTYPE_HTTP;
}

// The user data is the resolved path, and it is also the event's "result" whether or not the write
// worked. Scripts have to look at "status", which is 0 only if the transfer succeeded and the file
// was written.
int32_t HttpCompletion_File(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map) {
    const char* path = static_cast<const char*>(userData);
    // A failed transfer writes nothing: an empty file would pass for the answer.
    const bool written = !Http_RequestFailed(record) && path &&
                         LoadSave_WriteSaveFile(path, record->buffer, record->received);
    *map = AsyncMap_Create({{"id", record->id},
                            {"url", record->name ? record->name : ""},
                            {"result", path ? path : ""},
                            {"http_status", record->http_status},
                            {"response_headers", record->map},
                            {"status", written ? 0 : -1}});
    return ASYNC_SUBTYPE_HTTP;
}

int32_t HttpCompletion_Buffer(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map) {
    // The user data is a buffer index packed into a pointer, not an address. It is looked up only
    // now, so a buffer deleted while the request ran is simply not found and "result" becomes -1.
    IBuffer* buffer = BufferManager_Get((int)(intptr_t)userData);
    double position = -1;
    if (buffer && record->received > 0) {
        const int end = IBuffer::CopyMemoryToBuffer(buffer, record->buffer, record->received, 0, record->received,
                                                    buffer->position, buffer->type == buffer_grow,
                                                    buffer->type == buffer_wrap, false);
        // A negative end means the copy gave no new position, so the old one is kept.
        if (end >= 0) buffer->position = end;
    }
    if (buffer) position = buffer->position;
    *map = AsyncMap_Create({{"id", record->id},
                            {"url", record->name ? record->name : ""},
                            {"result", position},
                            {"http_status", record->http_status},
                            {"response_headers", record->map},
                            {"contentLength", record->received},
                            {"sizeDownloaded", record->received},
                            {"status", ArrivalStatus(record)}});
    return ASYNC_SUBTYPE_HTTP;
}

void F_HttpGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* url = ArgString(argc, args, 0);
    StartWithId(result, url, [&] { HttpGet(url, 0, HttpCompletion_Text, nullptr, nullptr); });
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* url = ArgString(argc, args, 0);
    const char* body = ArgString(argc, args, 1);
    StartWithId(result, url, [&] { HttpPost(url, body, HttpCompletion_Text, nullptr, nullptr); });
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* url = ArgString(argc, args, 0);
    StartWithId(result, url, [&] {
        // Done inside the lambda so that a refused address creates no folders.
        const std::string path = FileLayer_Resolve(LoadSave_SavePath, ArgString(argc, args, 1));
        MakeFileDirectories(path.c_str());
        // The local path dies when the lambda ends, but the request needs it at completion, so it
        // gets its own heap copy, with FreeUserData passed along to release it.
        HttpGet(url, 0, HttpCompletion_File, FreeUserData, DuplicateString(path.c_str()));
    });
}

void F_HttpRequest(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* url = ArgString(argc, args, 0);
    const char* method = ArgString(argc, args, 1);
    // The method is one token of the request line: no spaces or line breaks.
    if (!method || !*method || strpbrk(method, " \t\r\n")) {
        SetReal(result, -1);
        return;
    }
    // -1 stands for "no Content-Length header", which lets a real length of 0 be told apart from a
    // missing one.
    int32_t contentLength = -1;
    const std::string headers = HeaderLines(ArgInt32(argc, args, 2), &contentLength);
    StartWithId(result, url, [&] {
        // A string body is sent as text with a length of -1, so the Content-Length value isn't
        // used for it here.
        if (argc > 3 && args[3].Kind() == VALUE_STRING) {
            const char* text = ValueStringText(args[3]);
            HttpRequest(url, method, headers.c_str(), text ? text : "", HttpCompletion_Text, nullptr, nullptr, -1);
            return;
        }
        const int32_t index = argc > 3 ? ArgInt32(argc, args, 3) : -1;
        IBuffer* buffer = BufferManager_Get(index);
        // The buffer's position picks its role. Past 0 it holds a body to send, and the answer
        // comes back as text; at 0 it is empty and receives the answer. An index that names no
        // buffer sends no body.
        if (!buffer || buffer->position > 0) {
            // The body is the buffer's bytes from its start, never past its end.
            const char* data = buffer ? reinterpret_cast<const char*>(buffer->data) : nullptr;
            int32_t length = 0;
            // The header's length wins, otherwise the body runs to the first zero byte. In a
            // 100-byte buffer holding "abc" and a zero, no header gives 3, while a header of 500
            // is cut to 100 by the next line.
            if (data) length = contentLength >= 0 ? contentLength : (int32_t)strnlen(data, (size_t)buffer->size);
            if (buffer) length = std::min(length, buffer->size);
            HttpRequest(url, method, headers.c_str(), data, HttpCompletion_Text, nullptr, nullptr, length);
            return;
        }
        // The index travels in place of a pointer, so there is nothing to free and no cleanup
        // function is passed.
        HttpRequest(url, method, headers.c_str(), nullptr, HttpCompletion_Buffer, nullptr,
                    (void*)(intptr_t)index, 0);
    });
}

std::span<const BuiltinRow> HTTPFunctionsBuiltinRows() {
    // Static storage keeps the rows alive behind the returned span.
    static const BuiltinRow rows[] = {
        {"http_post_string", F_HttpPostString, 2, 0},
        {"http_get", F_HttpGet, 1, 0},
        {"http_get_file", F_HttpGetFile, 2, 0},
        {"http_request", F_HttpRequest, 4, 0},
    };
    return rows;
}
