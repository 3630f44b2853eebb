#include "host/HttpFetch.h"

#include <curl/curl.h>

#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "host/Clock.h"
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

struct Transfer {
    const Curl& curl;
    CURL* handle;
    const HostHttpRequest& request;
    HostHttpResponse* response;
    HostHttpProgress* progress;
    int64_t started = Host_ClockMicroseconds();
    bool tooLong = false;
    bool answered = false;  // headers or a byte of a body have come
    bool late = false;  // no answer began within answerMilliseconds
};

// libcurl asks this about once a second and on every read or write; a
// non-zero answer ends the transfer.
int CancelCheck(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    if (g_Cancelled.load(std::memory_order_relaxed)) return 1;
    auto* t = static_cast<Transfer*>(context);
    const int32_t limit = t->request.answerMilliseconds;
    if (limit > 0 && !t->answered && Host_ClockMicroseconds() - t->started > (int64_t)limit * 1000) t->late = true;
    return t->late ? 1 : 0;
}

size_t AppendBody(char* data, size_t size, size_t count, void* context) {
    auto* t = static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    std::vector<uint8_t>& body = t->response->body;
    if ((int64_t)(body.size() + bytes) > t->request.bodyLimit) {
        t->tooLong = true;
        return 0;  // ends the transfer
    }
    t->answered = true;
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
        t->answered = true;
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

// One request of a transfer: the first, or one a redirect leads to.
struct Hop {
    std::string url;
    std::string method;
    bool withBody = false;
    // The caller's credentials (its Authorization and Cookie headers) go only
    // where the first request went.
    bool withCredentials = true;
};

void SetMethodAndBody(const Curl& curl, CURL* handle, const Hop& hop, const std::vector<uint8_t>& body) {
    // From a plain GET: the handle may carry an earlier hop's method.
    curl.setopt(handle, CURLOPT_HTTPGET, 1L);
    curl.setopt(handle, CURLOPT_CUSTOMREQUEST, (const char*)nullptr);
    if (hop.method == "HEAD") {
        // The answer to a HEAD has no body, whatever its headers announce.
        curl.setopt(handle, CURLOPT_NOBODY, 1L);
        return;
    }
    if (hop.method == "POST") {
        curl.setopt(handle, CURLOPT_POST, 1L);
    } else if (hop.method != "GET") {
        curl.setopt(handle, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
    if (hop.withBody) {
        if (hop.method == "GET") curl.setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
        curl.setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)body.size());
        curl.setopt(handle, CURLOPT_POSTFIELDS, body.empty() ? "" : (const char*)body.data());
    } else if (hop.method == "POST") {
        curl.setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)0);
        curl.setopt(handle, CURLOPT_POSTFIELDS, "");
    }
}

bool StartsWithName(const std::string& line, const char* name) {
    return strncasecmp(line.c_str(), name, strlen(name)) == 0;
}

// The caller's header lines for a hop: without its credentials where they do
// not go, and without the body's length and type when the body was dropped.
curl_slist* HopHeaders(const Curl& curl, const HostHttpRequest& request, const Hop& hop) {
    curl_slist* headers = nullptr;
    bool typed = false;
    for (const std::string& line : request.headers) {
        if (!hop.withCredentials && (StartsWithName(line, "Authorization:") || StartsWithName(line, "Cookie:")))
            continue;
        if (!hop.withBody && (StartsWithName(line, "Content-Length:") || StartsWithName(line, "Content-Type:")) &&
            request.hasBody)
            continue;
        headers = curl.slistAppend(headers, line.c_str());
        typed = typed || StartsWithName(line, "Content-Type:");
    }
    // A body goes with the caller's headers only, not a type of libcurl's choosing.
    if (hop.withBody && !typed) headers = curl.slistAppend(headers, "Content-Type:");
    return headers;
}

// libcurl follows the redirects of these methods as the protocol has them
// (a POST becomes a GET on 301, 302 and 303; 307 and 308 keep it). It would
// keep any other method on a 303, so those are followed hop by hop here.
bool CurlFollows(const std::string& method) { return method == "GET" || method == "POST" || method == "HEAD"; }

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// "scheme://host:port" of an address, lower case, with the scheme's port
// when none is given; credentials in it are left out.
std::string OriginOf(const std::string& url) {
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return url;
    std::string scheme = url.substr(0, schemeEnd);
    const size_t hostStart = schemeEnd + 3;
    std::string authority = url.substr(hostStart, url.find_first_of("/?#", hostStart) - hostStart);
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string origin = scheme + "://" + authority;
    for (char& c : origin) c = (char)tolower((unsigned char)c);
    const size_t colon = authority.rfind(':'), bracket = authority.rfind(']');
    const bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
    if (!hasPort) origin += StartsWithName(scheme, "https") ? ":443" : ":80";
    return origin;
}

// One hop: its method, body and headers, then the transfer.
CURLcode PerformHop(Transfer& transfer, const Hop& hop) {
    const Curl& curl = transfer.curl;
    curl_slist* headers = HopHeaders(curl, transfer.request, hop);
    curl.setopt(transfer.handle, CURLOPT_URL, hop.url.c_str());
    curl.setopt(transfer.handle, CURLOPT_HTTPHEADER, headers);
    SetMethodAndBody(curl, transfer.handle, hop, transfer.request.body);
    const CURLcode code = curl.perform(transfer.handle);
    curl.setopt(transfer.handle, CURLOPT_HTTPHEADER, (curl_slist*)nullptr);
    if (headers) curl.slistFree(headers);
    return code;
}

// A method libcurl would not follow as the protocol has it, one hop at a
// time: a 303 leads on with a GET and no body, any other redirect with the
// same method and body; the total time-out and the redirect limit cover all
// hops, and what a redirect answer carried is dropped.
CURLcode PerformFollowingHere(Transfer& transfer) {
    const HostHttpRequest& request = transfer.request;
    const Curl& curl = transfer.curl;
    curl.setopt(transfer.handle, CURLOPT_FOLLOWLOCATION, 0L);
    const std::string firstOrigin = OriginOf(request.url);
    Hop hop{request.url, request.method, request.hasBody, true};
    for (int32_t redirects = 0;; ++redirects) {
        if (request.totalMilliseconds > 0) {
            const int64_t left = request.totalMilliseconds - (Host_ClockMicroseconds() - transfer.started) / 1000;
            if (left <= 0) return CURLE_OPERATION_TIMEDOUT;
            curl.setopt(transfer.handle, CURLOPT_TIMEOUT_MS, (long)left);
        }
        const CURLcode code = PerformHop(transfer, hop);
        long status = 0;
        char* location = nullptr;
        curl.getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
        curl.getinfo(transfer.handle, CURLINFO_REDIRECT_URL, &location);
        if (code != CURLE_OK || !IsRedirect(status) || !location) return code;
        if (request.mostRedirects >= 0 && redirects >= request.mostRedirects) return CURLE_TOO_MANY_REDIRECTS;
        hop.url = location;
        hop.withCredentials = OriginOf(hop.url) == firstOrigin;
        if (status == 303) {
            hop.method = "GET";
            hop.withBody = false;
        }
        transfer.response->body.clear();
        if (transfer.progress) transfer.progress->received.store(0);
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
    curl.setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl.setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl.setopt(handle, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl.setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl.setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.setopt(handle, CURLOPT_XFERINFOFUNCTION, CancelCheck);
    curl.setopt(handle, CURLOPT_XFERINFODATA, &transfer);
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
    CURLcode code;
    if (CurlFollows(request.method)) {
        curl.setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl.setopt(handle, CURLOPT_MAXREDIRS, (long)request.mostRedirects);
        if (request.totalMilliseconds > 0) curl.setopt(handle, CURLOPT_TIMEOUT_MS, (long)request.totalMilliseconds);
        code = PerformHop(transfer, Hop{request.url, request.method, request.hasBody, true});
    } else {
        code = PerformFollowingHere(transfer);
    }
    long status = 0;
    curl.getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response->status = int32_t(status);
    // libcurl's total time-out can end a transfer a fraction of a millisecond
    // before the limit by libcurl's own clock (11.9995 s seen for 12 s), and
    // that clock starts after this one. A time-out within this slack of the
    // limit is the total one: read without it, the cut part of a body would
    // pass for an answer that stalled.
    constexpr int64_t kTimerSlackMicroseconds = 2000;
    const int64_t elapsed = Host_ClockMicroseconds() - transfer.started;
    const bool overTime = code == CURLE_OPERATION_TIMEDOUT && request.totalMilliseconds > 0 &&
                          elapsed + kTimerSlackMicroseconds >= int64_t(request.totalMilliseconds) * 1000;
    if (transfer.tooLong) {
        response->body.clear();
        response->error = "curl_easy_perform: the response body is longer than " +
                          std::to_string(request.bodyLimit) + " bytes";
    } else if (transfer.late && !g_Cancelled.load()) {
        response->body.clear();
        response->error = "curl_easy_perform: Timeout was reached: no answer within " +
                          std::to_string(request.answerMilliseconds) + " ms";
    } else if (code != CURLE_OK) {
        response->error = std::string("curl_easy_perform: ") + curl.strerror(code);
        if (overTime) response->error += ": the whole request took longer than " +
                                         std::to_string(request.totalMilliseconds) + " ms";
        // Part of a redirect beyond the last one allowed is no answer, nor is
        // the part of one that the total time-out cut; what came of an
        // answer that stalled stays.
        if (code == CURLE_TOO_MANY_REDIRECTS || overTime) response->body.clear();
    }
    curl.cleanup(handle);
    return code == CURLE_OK && !transfer.tooLong;
}

void Host_HttpSetCancelled(bool cancelled) { g_Cancelled.store(cancelled); }
