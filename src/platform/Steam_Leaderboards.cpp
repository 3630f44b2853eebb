/*
 * Serves the steam_*_leaderboard and score built-ins, whose calls are answered later by events. A
 * score can only be sent or fetched with a leaderboard's handle, so the first use of a name starts
 * a find, and requests wait in s_queue until it answers. A found leaderboard releases its requests
 * through SendQueue; a failed one ends them through FailQueue. Upload results are posted straight
 * from their handler, while downloads fill the buffer of an asynchronous record, which
 * DownloadCompletion later turns into the event. Leaderboards_Create empties the table and the
 * queue before use.
 */
#include "platform/Steam_Leaderboards.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/DsMapBuilders.h"
#include "base/Hashes.h"
#include "base/IBuffer.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/Support_Data_Structures.h"
#include "code/Code_Function.h"
#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"
#include "platform/BuiltinTables.h"
#include "platform/Steam_Library.h"
#include "platform/Steam_Main.h"

namespace {

namespace Op = SteamUserStatsOp;

// Upload and download events both carry this subtype; games tell them apart by "event_type".
constexpr int32_t kSteamEventSubtype = 69;
constexpr int kNameBytes = 128;
constexpr int32_t kMaxEntries = 100;
constexpr int32_t kMaxDetails = 64;
// Must stay equal to kMaxDetails * 4: 64 integers of 4 bytes are 256 bytes.
constexpr int32_t kMaxDetailBytes = 256;
// A leaderboard whose find keeps failing on I/O is given up after this many
// tries, so a library that never answers does not keep a handler busy forever.
constexpr int kFindRetryLimit = 10;

// A record is in one of two states: while found is false a find is under way and handle means
// nothing; once found is true, handle can be used. A leaderboard that cannot be found loses its
// record.
struct LeaderboardRecord {
    uint64_t handle = 0;
    char name[kNameBytes] = {};
    bool found = false;
    bool createRequested = false;
};

// One waiting upload or download. Uploads use score, postId and details; downloads use kind, the
// range and requestId.
struct LeaderboardRequest {
    char name[kNameBytes] = {};
    bool isUpload = false;
    int32_t kind = 0;
    int32_t score = 0;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    int32_t requestId = -1;  // the download's asynchronous record
    LeaderboardRequest* next = nullptr;
    uint32_t postId = 0;
    std::vector<int32_t> details;
};

// The result buffer of a download's asynchronous record.
struct LeaderboardDownloadResult {
    // The members are fixed arrays without pointers, since the struct is laid over the raw bytes
    // of a record's buffer. Only the first entryCount entries and details are filled.
    uint64_t leaderboard;
    char name[kNameBytes];
    int32_t entryCount;
    SteamLeaderboardEntry entries[kMaxEntries];
    struct {
        int32_t count;
        int32_t values[kMaxDetails];
    } details[kMaxEntries];
};

// Growth and removal move the records, so a pointer from FindRecord or AddRecord must not be kept
// across either. The handlers hold the name and look it up again.
std::vector<LeaderboardRecord> s_table;
LeaderboardRequest* s_queue = nullptr;
// Starts at 1, which keeps the first ids apart from the -1 of a failed upload.
uint32_t s_nextPostId = 1;

// Names are kept and compared over their first 127 bytes, always ending.
void CopyName(char (&to)[kNameBytes], const char* from) {
    std::strncpy(to, from ? from : "", kNameBytes - 1);
    // strncpy writes no terminator when the source fills all 127 bytes, so the last byte is set
    // here.
    to[kNameBytes - 1] = '\0';
}

LeaderboardRecord* FindRecord(const char* name) {
    for (LeaderboardRecord& record : s_table)
        if (std::strncmp(record.name, name, kNameBytes - 1) == 0) return &record;
    return nullptr;
}

LeaderboardRecord& AddRecord(const char* name, bool createRequested) {
    // The table grows 64 places at a time.
    if (s_table.size() == s_table.capacity()) s_table.reserve(s_table.capacity() + 64);
    s_table.emplace_back();
    CopyName(s_table.back().name, name);
    s_table.back().createRequested = createRequested;
    return s_table.back();
}

// The last record takes the removed one's place.
void RemoveRecord(LeaderboardRecord* record) {
    *record = s_table.back();
    // When the removed record is itself the last, the copy changes nothing and only this step
    // counts.
    s_table.pop_back();
}

bool LoggedOn() { return SteamCall<bool>(kSteamUser, SteamUserOp::LoggedOn); }

std::string LibraryName(uint64_t leaderboard) {
    // The library's text is copied at once, and a null becomes empty, so callers can always pass
    // the name on.
    const char* name = SteamCall<const char*>(kSteamUserStats, Op::GetLeaderboardName, leaderboard);
    return name ? name : "";
}

HTTP_REQ_CONTEXT* PendingRecord(int32_t id) {
    // Held for the walk, as the list of pending requests is shared. A null result means that the
    // record is no longer pending, which callers have to expect.
    DsMutexLock lock;
    for (HTTP_REQ_CONTEXT* record = g_AsyncRequests.pending; record; record = record->next)
        if (record->id == id) return record;
    return nullptr;
}

// ---- Handlers ----

class CLeaderboardUploadHandler final : public SteamCallResult<SteamLeaderboardScoreUploaded> {
public:
    explicit CLeaderboardUploadHandler(uint32_t postId)
        : SteamCallResult(SteamCallbackId::LeaderboardScoreUploaded), postId_(postId) {}

private:
    bool OnResult(const SteamLeaderboardScoreUploaded& result, bool ioFailure) override {
        const std::string name = LibraryName(result.leaderboard);
        if (ioFailure)
            g_ReleaseConsole->Output("IO Error uploading score %d to \"%s\"\n", result.score, name.c_str());
        else if (!result.success)
            g_ReleaseConsole->Output("Failed to upload score %d to \"%s\"\n", result.score, name.c_str());
        else if (result.scoreChanged)
            g_ReleaseConsole->Output("uploaded score %d to lb %s - score was updated\n", result.score, name.c_str());
        else
            g_ReleaseConsole->Output("uploaded score %d to lb %s - score was not updated\n", result.score,
                                     name.c_str());
        // A score that arrived but did not beat the old one is a success with "updated" 0; after a
        // failure both are 0.
        const bool success = !ioFailure && result.success;
        const int32_t map =
            AsyncMap_Create({{"event_type", "leaderboard_upload"},
                             {"lb_name", name.c_str()},
                             {"success", success ? 1 : 0},
                             {"updated", success && result.scoreChanged ? 1 : 0},
                             {"post_id", postId_},
                             {"score", result.score}});
        Async_PostDsMapEvent(map, kSteamEventSubtype);
        // False tells the base class that this handler is finished; CLeaderboardFindHandler
        // returns true when it has bound itself to another call.
        return false;
    }
    uint32_t postId_;
};

class CLeaderboardDownloadHandler final : public SteamCallResult<SteamLeaderboardScoresDownloaded> {
public:
    explicit CLeaderboardDownloadHandler(int32_t requestId)
        : SteamCallResult(SteamCallbackId::LeaderboardScoresDownloaded), requestId_(requestId) {}

private:
    bool OnResult(const SteamLeaderboardScoresDownloaded& downloaded, bool ioFailure) override {
        // Looked up by id and not held as a pointer, because the record may be gone by the time
        // the library answers.
        HTTP_REQ_CONTEXT* record = PendingRecord(requestId_);
        if (!record) {
            g_ReleaseConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
            return false;
        }
        if (ioFailure) {
            record->http_status = -1;
            g_ReleaseConsole->Output("Download leaderboard scores: IO Failure\n");
        } else {
            record->http_status = 1;
            Fill(*reinterpret_cast<LeaderboardDownloadResult*>(record->buffer), downloaded);
        }
        // Set last, after the status and the buffer, since this state marks the record as ready
        // for DownloadCompletion.
        record->state = HTTP_REQ_STATE_DONE;
        return false;
    }

    static void Fill(LeaderboardDownloadResult& result, const SteamLeaderboardScoresDownloaded& downloaded) {
        // Keeps the count within the arrays: an answer of 250 entries is cut to the first 100, a
        // negative one to 0.
        result.entryCount = std::clamp(downloaded.entryCount, 0, kMaxEntries);
        result.leaderboard = downloaded.leaderboard;
        CopyName(result.name, LibraryName(downloaded.leaderboard).c_str());
        g_ReleaseConsole->Output("got scores for lb:%s %d entries\n", result.name, result.entryCount);
        for (int32_t n = 0; n < result.entryCount; ++n) {
            auto& details = result.details[n];
            // The library writes the entry and up to 64 detail values directly into the buffer.
            // The entry's own detailCount is clamped afterwards, so later readers stay inside
            // values.
            SteamCall<bool>(kSteamUserStats, Op::GetDownloadedLeaderboardEntry, downloaded.entries, n,
                            &result.entries[n], details.values, kMaxDetails);
            details.count = std::clamp(result.entries[n].detailCount, 0, kMaxDetails);
        }
    }
    int32_t requestId_;
};

void SendDownload(uint64_t leaderboard, int32_t requestId, int32_t kind, int32_t start, int32_t end) {
    const SteamCallHandle call =
        SteamCall<SteamCallHandle>(kSteamUserStats, Op::DownloadLeaderboardEntries, leaderboard, kind, start, end);
    (new CLeaderboardDownloadHandler(requestId))->Bind(call);
}

void SendUpload(uint64_t leaderboard, int32_t method, int32_t score, const std::vector<int32_t>& details,
                uint32_t postId) {
    const SteamCallHandle call = SteamCall<SteamCallHandle>(kSteamUserStats, Op::UploadLeaderboardScore, leaderboard,
                                                            method, score, details.data(), int32_t(details.size()));
    (new CLeaderboardUploadHandler(postId))->Bind(call);
}

// Sends every waiting request whose leaderboard is now found, newest first.
void SendQueue() {
    // link points at the pointer that leads to the current request, so unlinking works alike at
    // the head and in the middle. After a removal link stays put, because it already leads to the
    // next request.
    for (LeaderboardRequest** link = &s_queue; *link;) {
        LeaderboardRequest* request = *link;
        const LeaderboardRecord* record = FindRecord(request->name);
        if (!record || !record->found) {
            link = &request->next;
            continue;
        }
        if (request->isUpload) {
            g_ReleaseConsole->Output("Sending queued LB post: %s, %d \n", request->name, request->score);
            SendUpload(record->handle, 1, request->score, request->details, request->postId);
        } else {
            g_ReleaseConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n",
                                     LibraryName(record->handle).c_str(), request->requestId, request->kind,
                                     request->rangeStart, request->rangeEnd);
            SendDownload(record->handle, request->requestId, request->kind, request->rangeStart, request->rangeEnd);
        }
        *link = request->next;
        delete request;
    }
}

// The leaderboard does not exist: waiting downloads are delivered failed,
// waiting uploads are dropped.
void FailQueue(const char* name) {
    for (LeaderboardRequest** link = &s_queue; *link;) {
        LeaderboardRequest* request = *link;
        // Compared over the same 127 bytes as FindRecord, so a request and its record always agree
        // on the name.
        if (std::strncmp(request->name, name, kNameBytes - 1) != 0) {
            link = &request->next;
            continue;
        }
        if (!request->isUpload) {
            // Marking the record done with a negative status makes DownloadCompletion deliver the
            // failure. A dropped upload has no such record, so its post id never gets an event.
            if (HTTP_REQ_CONTEXT* record = PendingRecord(request->requestId)) {
                record->http_status = -1;
                record->state = HTTP_REQ_STATE_DONE;
            }
        }
        *link = request->next;
        delete request;
    }
}

class CLeaderboardFindHandler final : public SteamCallResult<SteamLeaderboardFindResult> {
public:
    CLeaderboardFindHandler(const char* name, bool create, int32_t sortMethod, int32_t displayType)
        : SteamCallResult(SteamCallbackId::LeaderboardFindResult),
          create_(create),
          sortMethod_(sortMethod),
          displayType_(displayType) {
        // The handler keeps its own copy of the name, since the caller's text need not last until
        // the library answers.
        CopyName(name_, name);
    }
    // Issues the find (or find-or-create) and waits for its result.
    void Start() { Bind(Issue()); }

private:
    SteamCallHandle Issue() const {
        if (create_)
            return SteamCall<SteamCallHandle>(kSteamUserStats, Op::FindOrCreateLeaderboard, name_, sortMethod_,
                                              displayType_);
        return SteamCall<SteamCallHandle>(kSteamUserStats, Op::FindLeaderboard, name_);
    }

    bool OnResult(const SteamLeaderboardFindResult& result, bool ioFailure) override {
        // Looked up afresh for each answer, because the table may have been emptied or rearranged
        // since the call.
        LeaderboardRecord* record = FindRecord(name_);
        if (!record) {
            g_ReleaseConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", name_);
            return false;
        }
        if (ioFailure) {
            g_ReleaseConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", name_);
            // Counted before the comparison: failures 1 to 9 issue the call again and the tenth
            // gives up, so ten tries are made in all. Returning true keeps this handler for the
            // new call.
            if (++retries_ < kFindRetryLimit) {
                Bind(Issue());
                return true;
            }
            g_ReleaseConsole->Output("Giving up finding leaderboard \"%s\" after %d tries\n", name_, retries_);
        } else if (result.found) {
            g_ReleaseConsole->Output("found leaderboard: %s\n", name_);
            // Both members must be set before SendQueue, which reads the flag and the handle from
            // the table.
            record->found = true;
            record->handle = result.leaderboard;
            SendQueue();
            return false;
        } else {
            g_ReleaseConsole->Output("Failed to find leaderboard \"%s\"\n", name_);
        }
        // Ends the waiting requests and drops the record, so the next use of this name starts a
        // new find instead of waiting for an answer that will not come.
        FailQueue(name_);
        RemoveRecord(record);
        return false;
    }

    char name_[kNameBytes];
    bool create_;
    int32_t sortMethod_;
    int32_t displayType_;
    int retries_ = 0;
};

// The handle of a found leaderboard; otherwise false, and a first use of
// the name starts its find.
bool LookupHandle(const char* name, uint64_t* handle) {
    // A record that is not yet found gives false without a second find, so repeated requests share
    // the one under way. handle is then written as well, so callers must go by the return value.
    if (const LeaderboardRecord* record = FindRecord(name)) {
        *handle = record->handle;
        return record->found;
    }
    // Entered before the find starts, because the handler reports an error if it has no record to
    // fill in. The two zeros after false are not used by a plain find.
    AddRecord(name, false);
    (new CLeaderboardFindHandler(name, false, 0, 0))->Start();
    return false;
}

void Enqueue(LeaderboardRequest* request) {
    request->next = s_queue;
    s_queue = request;
}

// ---- Uploads ----

// The bytes of the buffer up to its position, as little-endian integers,
// the last completed with zero bytes.
std::vector<int32_t> DetailsOf(int32_t bufferIndex) {
    // The built-ins without a buffer pass -1, which means no details and gives no message.
    if (bufferIndex < 0) return {};
    IBuffer* buffer = BufferManager_Get(bufferIndex);
    if (!buffer) {
        g_ReleaseConsole->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        return {};
    }
    int32_t bytes = std::clamp(buffer->position, 0, buffer->size);
    if (bytes > kMaxDetailBytes) {
        g_ReleaseConsole->Output(
            "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", bytes);
        bytes = kMaxDetailBytes;
    }
    // Rounds up to whole integers: 10 bytes give 3 integers, the last two bytes zero, and the full
    // 256 bytes give 64.
    std::vector<int32_t> details(size_t(bytes + 3) / 4, 0);
    if (bytes > 0) std::memcpy(details.data(), buffer->data, size_t(bytes));
    return details;
}

// Gives the post id that the later event repeats as "post_id", or -1 when the user is not logged
// on. An id is returned for a queued upload as well, before it is known whether the leaderboard
// exists.
double UploadScore(const char* name, int32_t score, int32_t bufferIndex, bool forced) {
    if (!LoggedOn()) {
        g_ReleaseConsole->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    std::vector<int32_t> details = DetailsOf(bufferIndex);
    const uint32_t postId = s_nextPostId++;
    uint64_t handle = 0;
    if (LookupHandle(name, &handle)) {
        // In Steam's numbering 1 keeps the better of the old and new scores, and 2 replaces the
        // old score in any case.
        SendUpload(handle, forced ? 2 : 1, score, details, postId);
    } else {
        // The find is already started when the request joins the queue. This relies on its answer
        // coming in a later callback and never from inside Start.
        auto* request = new LeaderboardRequest();
        CopyName(request->name, name);
        request->isUpload = true;
        request->score = score;
        request->postId = postId;
        request->details = std::move(details);
        Enqueue(request);
    }
    return postId;
}

// ---- Downloads ----

// A player name inside a JSON string: quotes and backslashes escaped, and
// control characters too, since games read the text as JSON.
void AppendJsonText(std::string& out, const char* text) {
    for (const char* c = text ? text : ""; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += char(byte);
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += char(byte);
        }
    }
}

// Builds one JSON object, such as { "name":"Ann" , "score":500 , "rank":3 }. When the entry has
// details, their raw bytes follow as Base64 under "data"; without details the key is left out.
std::string EntryText(const SteamLeaderboardEntry& entry, const int32_t* details, int32_t detailCount) {
    std::string text = "{ \"name\":\"";
    AppendJsonText(text,
                   SteamCall<const char*>(kSteamFriends, SteamFriendsOp::GetFriendPersonaName, entry.steamIdUser));
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "\" , \"score\":%d , \"rank\":%d", entry.score, entry.globalRank);
    text += numbers;
    if (detailCount > 0) {
        std::string data(Base64EncodedSize(size_t(detailCount) * 4), '\0');
        Base64Encode(details, size_t(detailCount) * 4, data.data());
        // Going through c_str() ends the text at the encoder's terminator and drops any spare
        // bytes of the buffer.
        text += ", \"data\":\"" + std::string(data.c_str()) + "\" }";
    } else {
        text += " }";
    }
    return text;
}

std::string EntriesText(const LeaderboardDownloadResult& result) {
    std::string text = "{\n\"entries\": [\n";
    for (int32_t n = 0; n < result.entryCount; ++n) {
        text += EntryText(result.entries[n], result.details[n].values, result.details[n].count);
        // The comma goes only between entries, so the list stays valid JSON, also when it is
        // empty.
        text += n + 1 < result.entryCount ? ",\n" : "\n";
    }
    return text + "]}";
}

int32_t DownloadCompletion(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    // The handlers set 1 for success and -1 for failure. After a failure the buffer was not
    // filled, so nothing is read from it below.
    const bool failed = record->http_status < 0;
    const auto& result = *reinterpret_cast<const LeaderboardDownloadResult*>(record->buffer);
    const std::string entries = failed ? std::string() : EntriesText(result);
    // A failed download's name and entries are the number 0.
    *map = AsyncMap_Create({{"event_type", "leaderboard_download"},
                            {"id", record->id},
                            {"status", failed ? -1 : 0},
                            {"lb_name", failed ? nullptr : result.name},
                            {"num_entries", failed ? 0 : result.entryCount},
                            {"entries", failed ? nullptr : entries.c_str()}});
    return kSteamEventSubtype;
}

double DownloadScores(const char* name, int32_t kind, int32_t start, int32_t end) {
    if (!LoggedOn()) {
        g_ReleaseConsole->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    // Made before the lookup, so that a sent download and a queued one both have an id to return.
    // The size given is that of the struct which Fill later lays over the buffer.
    auto* record = new HTTP_REQ_CONTEXT(nullptr, int32_t(sizeof(LeaderboardDownloadResult)), DownloadCompletion,
                                        nullptr, nullptr, false);
    const int32_t requestId = record->id;
    uint64_t handle = 0;
    if (LookupHandle(name, &handle)) {
        SendDownload(handle, requestId, kind, start, end);
    } else {
        auto* request = new LeaderboardRequest();
        CopyName(request->name, name);
        request->kind = kind;
        request->rangeStart = start;
        request->rangeEnd = end;
        request->requestId = requestId;
        Enqueue(request);
    }
    return requestId;
}

double CreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) {
    if (!LoggedOn()) {
        g_ReleaseConsole->Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    LeaderboardRecord* record = FindRecord(name);
    // Nothing more to do when the leaderboard is known or its creation is already asked for. If
    // only a plain find is under way, a find-or-create is started beside it.
    if (record && (record->found || record->createRequested)) return 1;
    if (record)
        record->createRequested = true;
    else
        AddRecord(name, true);
    (new CLeaderboardFindHandler(name, true, sortMethod, displayType))->Start();
    // Says that the request was started or not needed, not that the leaderboard exists; the
    // outcome shows only in the console and in later requests.
    return 1;
}

// ---- Built-ins ----

const char* Name(RValue* args, int index) {
    const char* name = ZZGetString(args, index);
    return name ? name : "";
}

// Turns a body that gives a number into a built-in, with -1 as the answer while Steam is off. The
// bodies below can therefore call the library without checking.
template <double (*Body)(RValue* args)>
void SteamOnly(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, g_bSteamInitialised ? Body(args) : -1.0);
}

double Create(RValue* args) { return CreateLeaderboard(Name(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2)); }
double Upload(RValue* args) { return UploadScore(Name(args, 0), ZZGetInt32(args, 1), -1, false); }
double UploadExt(RValue* args) { return UploadScore(Name(args, 0), ZZGetInt32(args, 1), -1, ZZGetBool(args, 2)); }
double UploadBuffer(RValue* args) {
    return UploadScore(Name(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2), false);
}
double UploadBufferExt(RValue* args) {
    return UploadScore(Name(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetBool(args, 3));
}
// The second argument is Steam's kind of request: 0 for the global ranking, 1 for the ranks around
// the user and 2 for friends. Around the user the range counts from the user's own rank; for
// friends Steam ignores it, hence the zeros there.
double Download(RValue* args) { return DownloadScores(Name(args, 0), 0, ZZGetInt32(args, 1), ZZGetInt32(args, 2)); }
double DownloadAroundUser(RValue* args) {
    return DownloadScores(Name(args, 0), 1, ZZGetInt32(args, 1), ZZGetInt32(args, 2));
}
double DownloadFriends(RValue* args) { return DownloadScores(Name(args, 0), 2, 0, 0); }

}  // namespace

void Leaderboards_Create() {
    // Clears whatever an earlier start left behind, so calling this twice is harmless.
    Leaderboards_Free();
    s_table.reserve(64);
}

// Empties the table and the queue. s_nextPostId is left alone, so uploads after a restart do not
// reuse earlier ids.
void Leaderboards_Free() {
    s_table = {};
    while (LeaderboardRequest* request = s_queue) {
        // The head moves on before the delete, since next is part of the request being freed.
        s_queue = request->next;
        delete request;
    }
}

std::span<const BuiltinRow> SteamLeaderboardsBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"steam_create_leaderboard", SteamOnly<Create>, 3, 0},
        {"steam_upload_score", SteamOnly<Upload>, 2, 0},
        {"steam_download_scores_around_user", SteamOnly<DownloadAroundUser>, 3, 0},
        {"steam_download_scores", SteamOnly<Download>, 3, 0},
        {"steam_download_friends_scores", SteamOnly<DownloadFriends>, 1, 0},
        {"steam_upload_score_buffer", SteamOnly<UploadBuffer>, 3, 0},
        {"steam_upload_score_ext", SteamOnly<UploadExt>, 3, 0},
        {"steam_upload_score_buffer_ext", SteamOnly<UploadBufferExt>, 4, 0},
    };
    return rows;
}
