// One HTTP or HTTPS request through libcurl, run to its end on the calling
// thread (a worker's): the status, the headers, the body and, on failure,
// why. HTTPS is verified against the system's certificates, or against the
// authority file named by KORVANE_HTTPS_CA_FILE.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct HostHttpRequest {
    std::string url;
    std::string method = "GET";  // "GET", "POST" or any other verb
    std::vector<std::string> headers;  // "Name: value" lines
    bool hasBody = false;
    std::vector<uint8_t> body;
    int64_t bodyLimit = INT64_MAX;  // a longer response body fails the request
    // Failing time-outs, 0 for none: the connection (and its TLS handshake)
    // must be made within connectMilliseconds, and the transfer fails once
    // nothing has moved either way for idleMilliseconds (whole seconds,
    // rounded up).
    int32_t connectMilliseconds = 0;
    int32_t idleMilliseconds = 0;
    // A transfer fails when no answer has begun (no headers, no byte of a
    // body) within answerMilliseconds, and when the whole of it, redirects
    // included, has not ended within totalMilliseconds; 0 for no limit. An
    // answer that keeps coming is ended by totalMilliseconds alone. So does
    // one asked to follow more than mostRedirects redirects (-1: any number).
    // A transfer the idle time-out ends keeps what had come of its body; one
    // the other limits end keeps nothing, so that no part passes for the
    // whole. A 303 is followed with a GET (no body), a 301 or 302 of a POST
    // too; other redirects keep the method and the body. A HEAD reads no
    // body, whatever the answer's headers announce.
    int32_t answerMilliseconds = 0;
    int32_t totalMilliseconds = 0;
    int32_t mostRedirects = -1;
};

struct HostHttpResponse {
    int32_t status = 0;  // 0 when no answer arrived
    std::vector<uint8_t> body;
    std::string headers;  // the last response's header lines, "\r\n" after each
    std::string error;  // "<operation>: <reason>" of the failure, else empty
};

// What a running request has got so far, for progress reports on another thread.
struct HostHttpProgress {
    std::atomic<bool> reading{false};  // the headers are in; the body is coming
    std::atomic<int64_t> contentLength{-1};
    std::atomic<int64_t> received{0};
};

// False when the transfer failed (what arrived before stays in the body).
bool Host_HttpRequest(const HostHttpRequest& request, HostHttpResponse* response, HostHttpProgress* progress);

// While on, every running transfer ends soon (within a second) with a failure
// and a new one fails at once: for the end of a run, so that no worker is
// inside the TLS library while the exit handlers tear it down.
void Host_HttpSetCancelled(bool cancelled);
