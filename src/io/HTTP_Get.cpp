// HTTP requests on worker threads, eight at a time (a slow one gives its
// place up, see HTTP_SLOW_REQUEST): a worker fills only its own job; once a
// step the reaper, on the main thread, hands each finished job's result to
// its record, which the asynchronous pass then delivers. The workers stay for
// later requests: a new thread per request costs milliseconds on a busy
// machine. While a response is read, the record's poll copies the worker's
// progress so that progress events can follow it.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "host/Clock.h"
#include "host/Environment.h"
#include "host/HostThread.h"
#include "host/HttpFetch.h"
#include "io/HTTP_Request.h"

namespace {

constexpr int32_t HTTP_REQ_STATE_POST_WAITING = 8;
constexpr int32_t HTTP_REQ_STATE_GET_WAITING = 9;
constexpr int32_t HTTP_REQ_STATE_FULL_WAITING = 10;

// The answer time-out: the default, or the test seam's.
int32_t DefaultAnswerTimeout() {
    const char* text = Host_GetEnvironmentVariable(HTTP_ANSWER_TIMEOUT_VARIABLE);
    const long long value = text ? strtoll(text, nullptr, 10) : 0;
    return value > 0 && value <= INT32_MAX ? (int32_t)value : HTTP_ANSWER_TIMEOUT;
}

// The run's limits of a transfer (its options file may set them).
struct HttpLimits {
    int64_t bodyLimit = HTTP_BODY_LIMIT;
    int32_t connectTimeout = HTTP_CONNECT_TIMEOUT;
    int32_t idleTimeout = HTTP_IDLE_TIMEOUT;
    int32_t answerTimeout = DefaultAnswerTimeout();
    int32_t totalTimeout = 0;  // none
};
HttpLimits g_Limits;

// What a browser escapes in each part of an address: the path, the query
// and the fragment. Spaces, control characters and bytes beyond ASCII are
// escaped everywhere.
bool EscapedInPath(unsigned char c) { return strchr("\"<>`{}", c) != nullptr; }
bool EscapedInQuery(unsigned char c) { return strchr("\"<>'", c) != nullptr; }
bool EscapedInFragment(unsigned char c) { return strchr("\"<>`", c) != nullptr; }

struct HttpJob;

// A record that knows its job while the job lives.
struct HttpRecord : HTTP_REQ_CONTEXT {
    using HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT;
    HttpJob* job = nullptr;
    bool failed = false;
};

struct HttpJob {
    HttpRecord* record = nullptr;
    HostHttpRequest request;
    HostHttpResponse response;
    HostHttpProgress progress;
    // When a worker took the job (host clock microseconds; 0 before).
    std::atomic<int64_t> begun{0};
    std::atomic<bool> finished{false};
};

// Main thread only. Never destroyed: a run that ends while transfers go on
// leaves them to the process's end.
std::vector<HttpJob*>& g_Running = *new std::vector<HttpJob*>;
std::deque<HttpJob*>& g_Waiting = *new std::deque<HttpJob*>;

// Jobs handed to the workers, and the workers. Never destroyed: workers
// wait on them until the process ends.
struct WorkerPool {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<HttpJob*> handed;  // a null job stops the worker that takes it
    int workers = 0;
    std::vector<HostThread*> threads;
};
WorkerPool& g_Pool = *new WorkerPool;

// How long a worker that has finished a job looks for the next one before
// it sleeps: a game making its requests one after another hands the next
// over within microseconds, while a sleeping thread takes tens of them to
// wake on a busy machine, a large part of a request on this machine.
constexpr int64_t kLingerMicroseconds = 1000;

// The next job handed over (null stops the worker): looked for while the
// linger lasts, then waited for.
HttpJob* TakeJob(bool linger) {
    const int64_t until = linger ? Host_ClockMicroseconds() + kLingerMicroseconds : 0;
    std::unique_lock<std::mutex> hold(g_Pool.lock);
    while (g_Pool.handed.empty() && linger && Host_ClockMicroseconds() < until) {
        hold.unlock();
        HostThread_Yield();
        hold.lock();
    }
    g_Pool.ready.wait(hold, [] { return !g_Pool.handed.empty(); });
    HttpJob* job = g_Pool.handed.front();
    g_Pool.handed.pop_front();
    return job;
}

uint32_t RunWorker(void*) {
    for (bool linger = false;; linger = true) {
        HttpJob* job = TakeJob(linger);
        if (!job) return 0;
        job->begun.store(Host_ClockMicroseconds());
        Host_HttpRequest(job->request, &job->response, &job->progress);
        job->finished.store(true, std::memory_order_release);
    }
}

// A worker for every running job; false when none exists and none can be made.
bool EnsureWorker() {
    if (g_Pool.workers >= (int)g_Running.size() + 1) return true;
    uint32_t error = 0;
    HostThread* thread = Host_ThreadCreate(RunWorker, nullptr, &error);
    if (!thread) {
        g_ReleaseConsole->Output("Create Http Thread: error %u\n", error);
        return g_Pool.workers > 0;
    }
    ++g_Pool.workers;
    g_Pool.threads.push_back(thread);
    return true;
}

bool StillPending(const HTTP_REQ_CONTEXT* record) {
    for (const HTTP_REQ_CONTEXT* r = g_AsyncRequests.pending; r; r = r->next)
        if (r == record) return true;
    return false;
}

// Under "DsMutex", from the list walk: a reading job's progress.
void PollProgress(HTTP_REQ_CONTEXT* record) {
    const HttpJob* job = static_cast<HttpRecord*>(record)->job;
    if (!job || record->state == HTTP_REQ_STATE_DONE || !job->progress.reading.load()) return;
    record->state = HTTP_REQ_STATE_PROGRESS;
    record->content_length = (int32_t)std::clamp<int64_t>(job->progress.contentLength.load(), -1, INT32_MAX);
    record->received = (int32_t)std::min<int64_t>(job->progress.received.load(), INT32_MAX);
}

// Whether a running job still holds one of the eight places: it has not yet
// run for HTTP_SLOW_REQUEST (a job no worker has taken yet has not begun).
bool HoldsPlace(const HttpJob* job) {
    const int64_t begun = job->begun.load();
    return begun == 0 || Host_ClockMicroseconds() - begun < (int64_t)HTTP_SLOW_REQUEST * 1000;
}

bool RoomToStart() {
    if ((int)g_Running.size() >= HTTP_MOST_RUNNING) return false;
    return std::count_if(g_Running.begin(), g_Running.end(), HoldsPlace) < HTTP_REQUESTS_AT_ONCE;
}

bool Start(HttpJob* job) {
    if (!RoomToStart()) return false;
    job->record->state = HTTP_REQ_STATE_NEW;
    if (!EnsureWorker()) {
        DsMutexLock lock;
        job->record->job = nullptr;
        job->record->state = HTTP_REQ_STATE_DONE;  // delivered with no bytes
        delete job;
        return true;
    }
    g_Running.push_back(job);
    {
        std::lock_guard<std::mutex> hold(g_Pool.lock);
        g_Pool.handed.push_back(job);
    }
    g_Pool.ready.notify_one();
    return true;
}

// The worker's result into its record (which may have been dropped since).
void Finish(HttpJob* job) {
    DsMutexLock lock;
    if (!StillPending(job->record)) return;
    HttpRecord* record = job->record;
    record->job = nullptr;
    const std::vector<uint8_t>& body = job->response.body;
    if (int64_t(body.size()) > record->buffer_size) {
        MEM_FREE(record->buffer);
        record->buffer = static_cast<uint8_t*>(MEM_ALLOC(body.size()));
        record->buffer_size = int32_t(body.size());
    }
    if (!body.empty()) std::memcpy(record->buffer, body.data(), body.size());
    record->received = int32_t(body.size());
    // A request that got no answer keeps the status it started with.
    if (job->response.status > 0) record->http_status = job->response.status;
    record->ParseHeaders(job->response.headers.c_str());
    record->failed = !job->response.error.empty();
    if (!job->response.error.empty() && g_AsyncRequests.logHttpErrors)
        g_ReleaseConsole->Output("HttpError:%s\n", job->response.error.c_str());
    record->state = HTTP_REQ_STATE_DONE;
}

bool Submit(HostHttpRequest request, int32_t waitingState, HTTP_COMPLETION_ROUTINE completion,
            HTTP_CLEANUP_ROUTINE cleanup, void* userData) {
    auto* job = new HttpJob;
    job->request = std::move(request);
    job->request.bodyLimit = g_Limits.bodyLimit;
    job->request.connectMilliseconds = g_Limits.connectTimeout;
    job->request.idleMilliseconds = g_Limits.idleTimeout;
    job->request.answerMilliseconds = g_Limits.answerTimeout;
    job->request.totalMilliseconds = g_Limits.totalTimeout;
    job->request.mostRedirects = HTTP_MOST_REDIRECTS;
    // No receive buffer up front: Finish sizes it to the body, so a small
    // answer costs no large block to allocate and fill.
    job->record = new HttpRecord(job->request.url.c_str(), 0, completion, cleanup, userData, false);
    // The event names the address as the game gave it.
    job->request.url = Http_CanonicalUrl(job->request.url);
    job->record->received = 0;
    job->record->job = job;
    job->record->poll = PollProgress;
    if (Start(job)) return true;
    job->record->state = waitingState;
    g_Waiting.push_back(job);
    return false;
}

}  // namespace

std::string Http_CanonicalUrl(const std::string& url) {
    size_t begin = 0, end = url.size();
    while (begin < end && (unsigned char)url[begin] <= ' ') ++begin;
    while (end > begin && (unsigned char)url[end - 1] <= ' ') --end;
    const size_t schemeEnd = url.find("://", begin);
    const size_t pathStart =
        schemeEnd == std::string::npos || schemeEnd >= end ? begin : url.find_first_of("/?#", schemeEnd + 3);
    std::string canonical;
    bool (*escaped)(unsigned char) = EscapedInPath;
    for (size_t i = begin; i < end; ++i) {
        const auto c = (unsigned char)url[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (i >= pathStart && c == '?' && escaped == EscapedInPath) escaped = EscapedInQuery;
        if (i >= pathStart && c == '#' && escaped != EscapedInFragment) {
            escaped = EscapedInFragment;
            canonical += '#';
            continue;
        }
        if (i >= pathStart && (c <= ' ' || c >= 0x7F || escaped(c))) {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            canonical += hex;
        } else {
            canonical += (char)c;
        }
    }
    return canonical;
}

bool HttpGet(const char* url, int32_t, HTTP_COMPLETION_ROUTINE completion, HTTP_CLEANUP_ROUTINE cleanup,
             void* userData) {
    HostHttpRequest request;
    request.url = url ? url : "";
    return Submit(std::move(request), HTTP_REQ_STATE_GET_WAITING, completion, cleanup, userData);
}

bool HttpPost(const char* url, const char* body, HTTP_COMPLETION_ROUTINE completion, HTTP_CLEANUP_ROUTINE cleanup,
              void* userData) {
    HostHttpRequest request;
    request.url = url ? url : "";
    request.method = "POST";
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.hasBody = true;
    if (body) request.body.assign(body, body + strlen(body));
    return Submit(std::move(request), HTTP_REQ_STATE_POST_WAITING, completion, cleanup, userData);
}

bool HttpRequest(const char* url, const char* method, const char* headerText, const void* body,
                 HTTP_COMPLETION_ROUTINE completion, HTTP_CLEANUP_ROUTINE cleanup, void* userData,
                 int32_t bodyLength) {
    HostHttpRequest request;
    request.url = url ? url : "";
    request.method = method && *method ? method : "GET";
    for (const char* p = headerText; p && *p;) {
        const char* end = strstr(p, "\r\n");
        const std::string line = end ? std::string(p, end) : std::string(p);
        if (!line.empty()) request.headers.push_back(line);
        p = end ? end + 2 : p + line.size();
    }
    if (body) {
        const auto* bytes = static_cast<const uint8_t*>(body);
        const size_t length = bodyLength < 0 ? strlen(static_cast<const char*>(body)) : (size_t)bodyLength;
        request.hasBody = true;
        request.body.assign(bytes, bytes + length);
    }
    return Submit(std::move(request), HTTP_REQ_STATE_FULL_WAITING, completion, cleanup, userData);
}

bool Http_RequestFailed(const HTTP_REQ_CONTEXT* record) {
    return record && static_cast<const HttpRecord*>(record)->failed;
}

void Http_ResetLimits() { g_Limits = HttpLimits{}; }

void Http_SetBodyLimit(int64_t bytes) { g_Limits.bodyLimit = bytes > 0 ? bytes : HTTP_BODY_LIMIT; }

void Http_SetTimeouts(int32_t connectMilliseconds, int32_t idleMilliseconds, int32_t totalMilliseconds) {
    g_Limits.connectTimeout = connectMilliseconds > 0 ? connectMilliseconds : HTTP_CONNECT_TIMEOUT;
    g_Limits.idleTimeout = idleMilliseconds > 0 ? idleMilliseconds : HTTP_IDLE_TIMEOUT;
    g_Limits.totalTimeout = std::max(totalMilliseconds, 0);
}

void Http_StopWorkers() {
    Host_HttpSetCancelled(true);
    {
        std::lock_guard<std::mutex> hold(g_Pool.lock);
        for (int i = 0; i < g_Pool.workers; ++i) g_Pool.handed.push_back(nullptr);
    }
    g_Pool.ready.notify_all();
    for (HostThread* thread : g_Pool.threads) Host_ThreadJoin(thread);
    g_Pool.threads.clear();
    g_Pool.workers = 0;
    Host_HttpSetCancelled(false);  // a later run in this process starts afresh
}

void ReapHttpThreads() {
    for (size_t i = 0; i < g_Running.size();) {
        HttpJob* job = g_Running[i];
        if (!job->finished.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        Finish(job);
        delete job;
        g_Running[i] = g_Running.back();
        g_Running.pop_back();
    }
    while (!g_Waiting.empty() && Start(g_Waiting.front())) g_Waiting.pop_front();
}
