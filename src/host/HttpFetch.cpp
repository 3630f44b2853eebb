#include "host/HttpFetch.h"

#include <curl/curl.h>

#include <mutex>

namespace {

// Process-wide set-up, once, before the first transfer of any thread.
void InitialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t AppendBody(char* data, size_t size, size_t count, void* context) {
    auto* body = static_cast<std::vector<uint8_t>*>(context);
    body->insert(body->end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size * count);
    return size * count;
}

}  // namespace

bool Host_HttpGet(const char* url, HostHttpResponse* response) {
    InitialiseCurl();
    CURL* curl = curl_easy_init();
    if (!curl) {
        response->error = "curl_easy_init: no transfer could be made";
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response->body);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Korvane HTTP");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response->status = int32_t(status);
    if (code != CURLE_OK) response->error = std::string("curl_easy_perform: ") + curl_easy_strerror(code);
    curl_easy_cleanup(curl);
    return code == CURLE_OK;
}
