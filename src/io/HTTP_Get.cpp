// HTTP GET requests on worker threads, at most eight at a time: a worker
// fills only its own job; once a step the reaper, on the main thread, joins
// the finished workers and hands each result to its record, which the
// asynchronous pass then delivers.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "host/HostThread.h"
#include "host/HttpFetch.h"
#include "io/HTTP_Request.h"

bool g_HttpErrorLogging = false;

namespace {

constexpr int kMostThreads = 8;
constexpr int32_t kReceiveBuffer = 131072;
constexpr int32_t HTTP_REQ_STATE_GET_WAITING = 9;

struct HttpJob {
    HTTP_REQ_CONTEXT* record = nullptr;
    std::string url;
    HostThread* thread = nullptr;
    HostHttpResponse response;
    std::atomic<bool> finished{false};
};

// Main thread only. Never destroyed: a run that ends while transfers go on
// leaves them to the process's end.
std::vector<HttpJob*>& g_Running = *new std::vector<HttpJob*>;
std::deque<HttpJob*>& g_Waiting = *new std::deque<HttpJob*>;

uint32_t RunGet(void* argument) {
    auto* job = static_cast<HttpJob*>(argument);
    Host_HttpGet(job->url.c_str(), &job->response);
    job->finished.store(true, std::memory_order_release);
    return 0;
}

bool Start(HttpJob* job) {
    if (int(g_Running.size()) >= kMostThreads) return false;
    uint32_t error = 0;
    job->record->state = 1;
    job->thread = Host_ThreadCreate(RunGet, job, &error);
    if (!job->thread) {
        g_ReleaseConsole->Output("Create Http Thread: error %u\n", error);
        job->record->state = HTTP_REQ_STATE_DONE;  // delivered with no bytes
        delete job;
        return true;
    }
    g_Running.push_back(job);
    return true;
}

bool StillPending(const HTTP_REQ_CONTEXT* record) {
    for (const HTTP_REQ_CONTEXT* r = PendingAsyncList; r; r = r->next)
        if (r == record) return true;
    return false;
}

// The worker's result into its record (which may have been dropped since).
void Finish(HttpJob* job) {
    DsMutexLock lock;
    if (!StillPending(job->record)) return;
    HTTP_REQ_CONTEXT* record = job->record;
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
    if (!job->response.error.empty() && g_HttpErrorLogging)
        g_ReleaseConsole->Output("HttpError:%s\n", job->response.error.c_str());
    record->state = HTTP_REQ_STATE_DONE;
}

}  // namespace

bool HttpGet(const char* url, int32_t, HTTP_COMPLETION_ROUTINE completion, HTTP_CLEANUP_ROUTINE cleanup,
             void* userData) {
    auto* job = new HttpJob;
    job->url = url ? url : "";
    job->record = new HTTP_REQ_CONTEXT(url, kReceiveBuffer, completion, cleanup, userData, false);
    job->record->received = 0;
    if (Start(job)) return true;
    job->record->state = HTTP_REQ_STATE_GET_WAITING;
    g_Waiting.push_back(job);
    return false;
}

void ReapHttpThreads() {
    for (size_t i = 0; i < g_Running.size();) {
        HttpJob* job = g_Running[i];
        if (!job->finished.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        Host_ThreadJoin(job->thread);
        Finish(job);
        delete job;
        g_Running[i] = g_Running.back();
        g_Running.pop_back();
    }
    while (!g_Waiting.empty() && Start(g_Waiting.front())) g_Waiting.pop_front();
}
