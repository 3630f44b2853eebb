#include "host/HttpFetch.h"

#include <curl/curl.h>

#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <type_traits>

#include "host/DynamicLibrary.h"

namespace {

// libcurl is opened on the first transfer, so a game that fetches nothing
// never loads it and the many libraries it pulls in.
struct Curl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFree = nullptr;
    bool loaded = false;
};

const Curl& LoadCurl() {
    static Curl curl;
    static std::once_flag once;
    std::call_once(once, [] {
        int error = 0;
        HostLibrary* library = Host_LoadLibrary("libcurl.so.4", &error);
        if (!library) return;
        auto find = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(Host_FindSymbol(library, name));
            return slot != nullptr;
        };
        curl.loaded = find(curl.globalInit, "curl_global_init") && find(curl.easyInit, "curl_easy_init") &&
                      find(curl.setopt, "curl_easy_setopt") && find(curl.perform, "curl_easy_perform") &&
                      find(curl.getinfo, "curl_easy_getinfo") && find(curl.cleanup, "curl_easy_cleanup") &&
                      find(curl.strerror, "curl_easy_strerror") && find(curl.slistAppend, "curl_slist_append") &&
                      find(curl.slistFree, "curl_slist_free_all");
        if (curl.loaded) curl.globalInit(CURL_GLOBAL_DEFAULT);
    });
    return curl;
}

std::atomic<bool> g_Cancelled{false};

// libcurl asks this about once a second and on every read or write; a
// non-zero answer ends the transfer.
int CancelCheck(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return g_Cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

struct Transfer {
    const Curl& curl;
    CURL* handle;
    const HostHttpRequest& request;
    HostHttpResponse* response;
    HostHttpProgress* progress;
    bool tooLong = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* context) {
    auto* t = static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    std::vector<uint8_t>& body = t->response->body;
    if ((int64_t)(body.size() + bytes) > t->request.bodyLimit) {
        t->tooLong = true;
        return 0;  // ends the transfer
    }
    body.insert(body.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + bytes);
    if (t->progress) t->progress->received.store((int64_t)body.size());
    return bytes;
}

// Header lines of the last response only: a redirect's are dropped when the
// next status line comes. The blank line ends them and the body begins.
size_t CollectHeader(char* data, size_t size, size_t count, void* context) {
    auto* t = static_cast<Transfer*>(context);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        t->response->headers.clear();
    } else if (line == "\r\n" || line == "\n") {
        if (t->progress) {
            curl_off_t length = -1;
            t->curl.getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            t->progress->contentLength.store(length);
            t->progress->reading.store(true);
        }
    } else {
        t->response->headers += line;
    }
    return size * count;
}

void SetMethodAndBody(const Curl& curl, CURL* handle, const HostHttpRequest& request) {
    if (request.method == "POST") {
        curl.setopt(handle, CURLOPT_POST, 1L);
    } else if (request.method != "GET") {
        curl.setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.hasBody) {
        if (request.method == "GET") curl.setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
        curl.setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)request.body.size());
        curl.setopt(handle, CURLOPT_POSTFIELDS, request.body.empty() ? "" : (const char*)request.body.data());
    } else if (request.method == "POST") {
        curl.setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)0);
        curl.setopt(handle, CURLOPT_POSTFIELDS, "");
    }
}

}  // namespace

bool Host_HttpRequest(const HostHttpRequest& request, HostHttpResponse* response, HostHttpProgress* progress) {
    if (g_Cancelled.load()) {
        response->error = "curl_easy_perform: the program is ending";
        return false;
    }
    const Curl& curl = LoadCurl();
    CURL* handle = curl.loaded ? curl.easyInit() : nullptr;
    if (!handle) {
        response->error = "curl_easy_init: libcurl is not available";
        return false;
    }
    Transfer transfer{curl, handle, request, response, progress};
    curl_slist* headers = nullptr;
    bool typed = false;
    for (const std::string& line : request.headers) {
        headers = curl.slistAppend(headers, line.c_str());
        typed = typed || strncasecmp(line.c_str(), "Content-Type:", 13) == 0;
    }
    // A body goes with the caller's headers only, not a type of libcurl's choosing.
    if (request.hasBody && !typed) headers = curl.slistAppend(headers, "Content-Type:");
    curl.setopt(handle, CURLOPT_URL, request.url.c_str());
    curl.setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl.setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl.setopt(handle, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl.setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl.setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl.setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl.setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.setopt(handle, CURLOPT_XFERINFOFUNCTION, CancelCheck);
    curl.setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl.setopt(handle, CURLOPT_USERAGENT, "Korvane HTTP");
    curl.setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (const char* authority = getenv("KORVANE_HTTPS_CA_FILE"); authority && *authority)
        curl.setopt(handle, CURLOPT_CAINFO, authority);
    if (request.connectMilliseconds > 0)
        curl.setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, (long)request.connectMilliseconds);
    if (request.idleMilliseconds > 0) {
        // Below one byte a second for that long: nothing came or went.
        curl.setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl.setopt(handle, CURLOPT_LOW_SPEED_TIME, (long)((request.idleMilliseconds + 999) / 1000));
    }
    if (request.totalMilliseconds > 0) curl.setopt(handle, CURLOPT_TIMEOUT_MS, (long)request.totalMilliseconds);
    curl.setopt(handle, CURLOPT_MAXREDIRS, (long)request.mostRedirects);
    SetMethodAndBody(curl, handle, request);
    const CURLcode code = curl.perform(handle);
    long status = 0;
    curl.getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response->status = int32_t(status);
    if (transfer.tooLong) {
        response->body.clear();
        response->error = "curl_easy_perform: the response body is longer than " +
                          std::to_string(request.bodyLimit) + " bytes";
    } else if (code != CURLE_OK) {
        response->error = std::string("curl_easy_perform: ") + curl.strerror(code);
        // Part of an answer that ran out of time, or of a redirect beyond the
        // last one allowed, is no answer.
        if (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_TOO_MANY_REDIRECTS) response->body.clear();
    }
    curl.cleanup(handle);
    if (headers) curl.slistFree(headers);
    return code == CURLE_OK && !transfer.tooLong;
}

void Host_HttpSetCancelled(bool cancelled) { g_Cancelled.store(cancelled); }
