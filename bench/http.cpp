// Sequential HTTP GETs of a 1 KB body on loopback through the runtime's
// request path (worker thread, record, reaper, result map) against libcurl's
// easy interface in a plain loop (a handle per request, as the runtime makes
// one) in the same run. Goal: at most 1.3x the plain loop's time per GET.
// The same request made on the calling thread is measured beside them: the
// floor that the worker, the record and the result map add to. The summary
// comes from rounds of the runtime's GETs and curl's taken in turn: five
// rounds of the whole 1000 GETs a side, and nine shorter ones.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "host/HttpFetch.h"
#include "io/HTTP_Request.h"
#include "run/Run_Async.h"
#include "support/Loopback.h"

namespace {

constexpr size_t BODY_BYTES = 1024;
constexpr int GETS = 1000;
constexpr int kRounds = 9;

// Answers every connection with the same 1 KB body, one request each.
class LoopbackServer {
public:
    LoopbackServer() {
        listener_ = BindLoopback(&port_);
        listen(listener_, 64);
        answer_ = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(BODY_BYTES) + "\r\nConnection: close\r\n\r\n" +
                  std::string(BODY_BYTES, 'k');
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/body"; }

private:
    void Serve() {
        for (;;) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char chunk[2048];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(client, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                request.append(chunk, (size_t)n);
            }
            send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            close(client);
        }
    }
    int listener_ = -1;
    int port_ = 0;
    std::string answer_;
    std::thread thread_;
};

LoopbackServer& Server() {
    static LoopbackServer server;
    return server;
}

int64_t g_BytesDelivered = 0;
bool g_Delivered = false;

int32_t CountingCompletion(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map) {
    g_BytesDelivered += record->received;
    g_Delivered = true;
    return HttpCompletion_Text(record, userData, map);
}

// A game's loop: the asynchronous pass until the result is delivered.
void RuntimeGetOnce(const std::string& url) {
    g_Delivered = false;
    HttpGet(url.c_str(), 0, CountingCompletion, nullptr, nullptr);
    while (!g_Delivered) {
        HandleAsyncEvents();
        if (!g_Delivered) std::this_thread::yield();
    }
}

void BM_RuntimeGet(benchmark::State& state) {
    const std::string url = Server().Url();
    g_BytesDelivered = 0;
    for (auto _ : state) RuntimeGetOnce(url);
    CheckWorkload(state, (double)g_BytesDelivered);
}

size_t Count(char*, size_t size, size_t count, void* bytes) {
    *static_cast<int64_t*>(bytes) += (int64_t)(size * count);
    return size * count;
}

void CurlGetOnce(const std::string& url, int64_t* bytes) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Count);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, bytes);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_perform(handle);
    curl_easy_cleanup(handle);
}

void BM_CurlEasyLoop(benchmark::State& state) {
    const std::string url = Server().Url();
    int64_t bytes = 0;
    for (auto _ : state) CurlGetOnce(url, &bytes);
    CheckWorkload(state, (double)bytes);
}

// The same request on the calling thread: the floor the worker adds to.
void BM_HostRequest(benchmark::State& state) {
    HostHttpRequest request;
    request.url = Server().Url();
    int64_t bytes = 0;
    for (auto _ : state) {
        HostHttpResponse response;
        Host_HttpRequest(request, &response, nullptr);
        bytes += (int64_t)response.body.size();
    }
    CheckWorkload(state, (double)bytes);
}

BENCHMARK(BM_HostRequest)->Iterations(GETS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RuntimeGet)->Iterations(GETS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurlEasyLoop)->Iterations(GETS)->Unit(benchmark::kMicrosecond);

// The runtime's GETs and curl's in turn, rounds of getsPerRound each in wall
// time (the worker and the server are other threads); every GET of both
// must bring its whole body.
void PrintGetRounds(const char* what, int rounds, int getsPerRound) {
    const std::string url = Server().Url();
    int64_t curlBytes = 0;
    g_BytesDelivered = 0;
    const Rounds timed = AlternateRounds(
        rounds,
        [&] {
            for (int i = 0; i < getsPerRound; ++i) RuntimeGetOnce(url);
        },
        [&] {
            for (int i = 0; i < getsPerRound; ++i) CurlGetOnce(url, &curlBytes);
        });
    const int64_t expected = int64_t(rounds) * getsPerRound * int64_t(BODY_BYTES);
    if (g_BytesDelivered != expected || curlBytes != expected) {
        fprintf(stderr, "%s: %lld runtime and %lld curl bytes of %lld came\n", what, (long long)g_BytesDelivered,
                (long long)curlBytes, (long long)expected);
        ++WorkloadFailures();
        return;
    }
    PrintRounds(what, timed, "us", 1e6 / getsPerRound, "<= 1.30x");
}

}  // namespace

int main(int argc, char** argv) {
    const bool shortRun = IsShortRun(argc, argv);
    const int getsPerRound = shortRun ? 10 : 200;
    const int wholeRuns = shortRun ? 1 : 5;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return RunBenchmarks(argc, argv, [&](RecordingReporter&) {
        char what[96];
        printf("\n");
        // The whole 1000 GETs of the table's runs a side, taken in turn.
        snprintf(what, sizeof what, "%d GETs of %zu bytes, runtime / curl easy loop, per GET", GETS, BODY_BYTES);
        PrintGetRounds(what, wholeRuns, shortRun ? 10 : GETS);
        snprintf(what, sizeof what, "GETs alternated with curl's, %d rounds of %d, per GET", kRounds, getsPerRound);
        PrintGetRounds(what, shortRun ? 1 : kRounds, getsPerRound);
    });
}
