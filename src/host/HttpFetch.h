// One HTTP or HTTPS GET through libcurl, run to its end on the calling
// thread (a worker's): the status, the body and, on failure, why.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HostHttpResponse {
    int32_t status = 0;  // 0 when no answer arrived
    std::vector<uint8_t> body;
    std::string error;  // "<operation>: <reason>" of the failure, else empty
};

// False when the transfer failed (what arrived before stays in the body).
bool Host_HttpGet(const char* url, HostHttpResponse* response);
