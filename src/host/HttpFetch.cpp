#include "host/HttpFetch.h"

#include <curl/curl.h>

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
                      find(curl.strerror, "curl_easy_strerror");
        if (curl.loaded) curl.globalInit(CURL_GLOBAL_DEFAULT);
    });
    return curl;
}

size_t AppendBody(char* data, size_t size, size_t count, void* context) {
    auto* body = static_cast<std::vector<uint8_t>*>(context);
    body->insert(body->end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size * count);
    return size * count;
}

}  // namespace

bool Host_HttpGet(const char* url, HostHttpResponse* response) {
    const Curl& curl = LoadCurl();
    CURL* handle = curl.loaded ? curl.easyInit() : nullptr;
    if (!handle) {
        response->error = "curl_easy_init: libcurl is not available";
        return false;
    }
    curl.setopt(handle, CURLOPT_URL, url);
    curl.setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl.setopt(handle, CURLOPT_WRITEDATA, &response->body);
    curl.setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl.setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.setopt(handle, CURLOPT_USERAGENT, "Korvane HTTP");
    curl.setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode code = curl.perform(handle);
    long status = 0;
    curl.getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response->status = int32_t(status);
    if (code != CURLE_OK) response->error = std::string("curl_easy_perform: ") + curl.strerror(code);
    curl.cleanup(handle);
    return code == CURLE_OK;
}
