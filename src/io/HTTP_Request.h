// Asynchronous requests: every operation that finishes outside the step
// (HTTP transfers, dialogs, buffer group saves and loads, audio loading,
// extension and platform callbacks) is a record on one pending list. A
// producer marks its record finished; once a step the application delivers
// every finished record to the scripts as an asynchronous event, with
// async_load naming its result map (built and posted by io/AsyncMap.h).
// Records are made on any thread; the list is guarded by "DsMutex".
#pragma once
#include <cstdint>
#include <string>

struct HTTP_REQ_CONTEXT;
// Builds the result: writes the map index and returns the event subtype.
using HTTP_COMPLETION_ROUTINE = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map);
using HTTP_CLEANUP_ROUTINE = void (*)(HTTP_REQ_CONTEXT* request);
typedef void (*HTTP_PROCESS_ROUTINE)(HTTP_REQ_CONTEXT* request);

constexpr int32_t HTTP_REQ_STATE_NEW = 1;
// A progress report is due every step.
constexpr int32_t HTTP_REQ_STATE_PROGRESS = 3;
// Finished: deliver and remove.
constexpr int32_t HTTP_REQ_STATE_DONE = 7;

struct HTTP_REQ_CONTEXT {
    // A record of its own, on no list (a producer that walks it itself).
    HTTP_REQ_CONTEXT() = default;
    // Linked at the head of the pending list, or at its tail with append;
    // takes the next request id and a map of its own.
    HTTP_REQ_CONTEXT(const char* name, int32_t bufferSize, HTTP_COMPLETION_ROUTINE completion,
                     HTTP_CLEANUP_ROUTINE cleanup, void* userData, bool append);
    virtual ~HTTP_REQ_CONTEXT();
    // Adds every "Key: value" line of the header text (lines end in "\r\n")
    // to the record's own map as two strings; other lines are skipped.
    void ParseHeaders(const char* headers);
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t active = 1;  // a delivery walk passes over a record with 0
    int32_t state = HTTP_REQ_STATE_NEW;
    HTTP_COMPLETION_ROUTINE completion = nullptr;
    HTTP_CLEANUP_ROUTINE cleanup = nullptr;
    // Called on every delivery walk before the state is examined.
    HTTP_PROCESS_ROUTINE poll = nullptr;
    void* user_data = nullptr;  // the producer's
    char* name = nullptr;       // own copy; for HTTP the URL
    int32_t id = 0;
    int32_t http_status = 200;
    int32_t map = -1;
    int32_t reserved = 0;
    uint8_t* buffer = nullptr;  // buffer_size bytes of 0xFF at the start
    int32_t buffer_size = 0;
    int32_t received = 0;
    int32_t content_length = -1;
};

// The run's pending list (guarded by "DsMutex") and next request id; the map
// of the asynchronous event being performed (-1 outside one) is g_AsyncLoad.
struct AsyncRequests {
    HTTP_REQ_CONTEXT* pending = nullptr;
    int32_t nextId = 0;
    // Set by the callers that want transfer failures printed ("HttpError:").
    bool logHttpErrors = false;
};
extern AsyncRequests g_AsyncRequests;

// The progress report of a transfer: its map, subtype 62.
int32_t Async_HttpProgressMap(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map);
// Drops every record undelivered and numbers requests afresh (the end of a run).
void Async_FreePending();

// The address as a browser sends it: without the spaces and control
// characters around it and the tabs and line breaks in it, and with a
// space, a control character, a byte beyond ASCII and the characters a
// browser escapes in each part (path, query, fragment) written as %XX. The
// scheme and the host stay as they are, and so do escapes already there.
std::string Http_CanonicalUrl(const std::string& url);
// HTTP GET on a worker thread (at most eight run; more wait their turn):
// the record enters the pending list at once and is finished by the reaper,
// its buffer holding the body and http_status the answer's status (200 when
// none came). True when the transfer started now.
bool HttpGet(const char* url, int32_t unused, HTTP_COMPLETION_ROUTINE completion, HTTP_CLEANUP_ROUTINE cleanup,
             void* userData);
// A POST of the text (may be null) as a form body.
bool HttpPost(const char* url, const char* body, HTTP_COMPLETION_ROUTINE completion, HTTP_CLEANUP_ROUTINE cleanup,
              void* userData);
// Any method with header lines ("Name: value\r\n" each) and a body (null:
// none; bodyLength -1: a NUL-terminated text).
bool HttpRequest(const char* url, const char* method, const char* headerText, const void* body,
                 HTTP_COMPLETION_ROUTINE completion, HTTP_CLEANUP_ROUTINE cleanup, void* userData,
                 int32_t bodyLength);
// True when the transfer of an HTTP record failed (no answer, or one refused).
bool Http_RequestFailed(const HTTP_REQ_CONTEXT* record);
// The maps of the HTTP event (subtype 62): the answer as text, written to the
// file named by the user data (a resolved save path), or copied into the
// buffer whose index is the user data.
int32_t HttpCompletion_Text(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map);
int32_t HttpCompletion_File(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map);
int32_t HttpCompletion_Buffer(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map);
// A response body longer than this fails its request: nothing of it is kept.
constexpr int64_t HTTP_BODY_LIMIT = (int64_t)256 << 20;
// Changes the limit for the requests made after (0: back to the default).
void Http_SetBodyLimit(int64_t bytes);
// The default limits and time-outs again (the end of a run).
void Http_ResetLimits();
// Every request fails when its connection is not made within the connect
// time-out, when nothing moves for the idle time-out, or when no answer has
// begun within the answer time-out, so that a silent or trickling server
// holds a request thread only that long; an answer that keeps coming runs
// to its end. A request the idle time-out ends carries what of the body had
// come ("status" 0), or "status" -1 when nothing had. The options file may
// also set a total time-out for the whole request: one it ends carries
// nothing ("status" -1), so that no part of a body passes for the whole.
// Milliseconds; the idle one counts in whole seconds. Set for the requests
// made after; 0 or less brings a default back (no total time-out).
constexpr int32_t HTTP_CONNECT_TIMEOUT = 60000;
constexpr int32_t HTTP_IDLE_TIMEOUT = 30000;
constexpr int32_t HTTP_ANSWER_TIMEOUT = 120000;
// A test seam: the environment variable of this name, a number of
// milliseconds, takes the answer time-out's place, so that tests see it at
// work in seconds rather than minutes.
constexpr const char* HTTP_ANSWER_TIMEOUT_VARIABLE = "KORVANE_TEST_HTTP_ANSWER_TIMEOUT";
void Http_SetTimeouts(int32_t connectMilliseconds, int32_t idleMilliseconds, int32_t totalMilliseconds);
// A request whose server redirects it more often than this fails.
constexpr int32_t HTTP_MOST_REDIRECTS = 10;
// Eight requests run at once and later ones wait their turn, but a request
// that has run this long gives up its place among the eight (it runs on), so
// that slow servers never keep a request to a healthy one from starting; no
// more than HTTP_MOST_RUNNING run at once in all. Milliseconds.
constexpr int32_t HTTP_REQUESTS_AT_ONCE = 8;
constexpr int32_t HTTP_SLOW_REQUEST = 3000;
constexpr int32_t HTTP_MOST_RUNNING = 64;
// Once a step, before the pending list is walked: finished transfers hand
// their results to their records, and waiting ones start.
void ReapHttpThreads();
// For the end of a run: cancels the running transfers, stops the workers and
// waits for them, so none is inside libcurl or the TLS library at exit. A
// later request starts new workers.
void Http_StopWorkers();
