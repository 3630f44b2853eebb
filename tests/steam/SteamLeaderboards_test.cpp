// Leaderboards through the fake library: uploads and downloads held back
// until their leaderboard is found, the events they end in, and the entries
// text games read as JSON.
#include <cstdlib>
#include <fstream>

#include "steam/SteamGame.h"

using namespace steam_test;
using script::Call;
using script::Do;
using script::Set;

namespace {

// Runs small written games against the fake Steam library and checks what they leave behind.
// LeaderboardGame() issues the requests, and the code from EventPrinter() prints each answer and
// saves its entries text. The fixture runs that game once, and its tests read the shared SteamRun:
// printed lines, the fake's calls, the release console and saved files. Requests made before a
// leaderboard is found wait for it, so the order of calls matters as much as their number. The
// edge cases run games of their own.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Script code that reads one key of the event's map. A key the event does not carry prints as
// "undefined", which the expected lines count on.
std::string Found(const std::string& key) { return Call("ds_map_find_value", {"self.async_load", Str(key)}); }

// Each Steam event: one "ev" line; a download's entries text goes to the
// file "entries<id>.json" of the save area.
std::string EventPrinter() {
    // The script joins three values on the stack: "entries", the id as a string, and ".json", so
    // download 2 writes entries2.json.
    const std::string fileName = "push.s \"entries\"\nconv.s.v\n" + Found("id") +
                                 "call.i string 1\nadd.v.v\npush.s \".json\"\nconv.s.v\nadd.v.v\n";
    // The order of these nine values is the format of the expected event lines. They are compared
    // whole, so a change here must be made there too.
    return Print("ev", {Found("event_type"), Found("id"), Found("post_id"), Found("status"), Found("success"),
                        Found("updated"), Found("score"), Found("lb_name"), Found("num_entries")}) +
           Set("self.f", "file_text_open_write", {fileName}) +
           Do("file_text_write_string", {"self.f", Call("string", {Found("entries")})}) +
           Do("file_text_close", {"self.f"});
}

std::vector<std::string> EventLines(const std::string& output) {
    std::vector<std::string> lines;
    std::stringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ev ", 0) == 0) lines.push_back(line.substr(3));
    return lines;
}

// Matches whole lines and gives the first place, so two results can be compared to tell which call
// came earlier; -1 means not found.
int IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    for (size_t n = 0; n < lines.size(); ++n)
        if (lines[n] == line) return int(n);
    return -1;
}

// Python's json module reads the text; its answer is what the script printed.
std::string PythonReads(const std::string& text, const std::string& script) {
    // Error output goes to the same file as the answer, so a parse error comes back as text and
    // fails the comparison with its reason shown. The entries are written in binary to keep their
    // bytes exact.
    GameFolder folder;
    std::ofstream(folder / "entries.json", std::ios::binary) << text;
    std::ofstream(folder / "read.py") << "import json, sys\nd = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                      << script;
    const std::string command = "python3 '" + (folder / "read.py").string() + "' '" +
                                (folder / "entries.json").string() + "' > '" + (folder / "out.txt").string() + "' 2>&1";
    std::system(command.c_str());
    return folder.Read("out.txt");
}

// Upload ids count from 1 and download ids from 0, and both are given out at the request, before
// the leaderboard is found. The upload to "missing" uses up post id 4.
SteamGameCode LeaderboardGame() {
    SteamGameCode code;
    // Before the first service nothing is found: everything waits.
    code.create = Print("posts", {Call("steam_upload_score_ext", {Str("slow"), "10", "1"}),
                                  Call("steam_upload_score_ext", {Str("slow"), "20", "1"}),
                                  Call("steam_upload_score", {Str("slow"), "30"})}) +
                  Print("gets", {Call("steam_download_scores", {Str("slow"), "1", "150"}),
                                 Call("steam_download_friends_scores", {Str("slow")}),
                                 Call("steam_download_scores", {Str("missing"), "1", "10"}),
                                 Call("steam_download_scores_around_user", {Str("flaky"), "-2", "2"})}) +
                  Do("steam_upload_score", {Str("missing"), "5"});
    // By the first step "slow" is found: these go at once.
    code.firstStep = Set("self.b", "buffer_create", {"300", "0", "1"});
    // Bytes 1 to 5 leave the buffer's position at 5, and the upload takes the bytes up to that
    // position. The seek to 300 further down makes the next upload too long.
    for (int n = 1; n <= 5; ++n) code.firstStep += Do("buffer_write", {"self.b", "1", std::to_string(n)});
    code.firstStep += Print("direct", {Call("steam_upload_score_buffer", {Str("slow"), "40", "self.b"})});
    code.firstStep += Do("buffer_seek", {"self.b", "0", "300"});
    code.firstStep += Print("direct", {Call("steam_upload_score_buffer_ext", {Str("slow"), "50", "self.b", "1"})});
    // The second request comes while the first is still unanswered; both must share one call to
    // the library.
    code.firstStep += Print("made", {Call("steam_create_leaderboard", {Str("made"), "2", "1"}),
                                     Call("steam_create_leaderboard", {Str("made"), "2", "1"})});
    code.firstStep += Print("nobuffer", {Call("steam_upload_score_buffer", {Str("slow"), "60", "77"})});
    code.asyncEvent = EventPrinter();
    code.lastStep = 14;  // the flaky leaderboard's retries run out first
    return code;
}

// The backslashes are doubled so that the settings file holds escapes for the fake to undo: \t
// there becomes a real tab in the player's name. 150 entries are more than one download returns.
const char* const kLeaderboardSettings =
    "entries=150\nentry_details=2\npersona.0=Al \\\"Q\\\" \\\\ tab\\there\\x01\npersona.1=\\xc3\\xa9l\\xc3\\xa8ve\n"
    "board.missing=missing\nboard.flaky=ioerror\n";

// The tests share one run, since each run starts the whole program. They must leave it unchanged,
// or the result would depend on their order.
class SteamLeaderboards : public testing::Test {
protected:
    static void SetUpTestSuite() {
        run_ = new SteamRun(RunSteamGame(SteamGame(-480, LeaderboardGame()), kLeaderboardSettings));
    }
    static void TearDownTestSuite() { delete run_; }
    static SteamRun* run_;
};
SteamRun* SteamLeaderboards::run_ = nullptr;

TEST_F(SteamLeaderboards, WaitingUploadsGoNewestFirstWithMethodOne) {
    ASSERT_EQ(run_->result.exitCode, 0) << run_->result.errors;
    EXPECT_EQ(Printed(run_->result.output, "posts"), "1 2 3");
    const int third = IndexOf(run_->calls, "UploadLeaderboardScore slow 1 30 0");
    const int second = IndexOf(run_->calls, "UploadLeaderboardScore slow 1 20 0");
    const int first = IndexOf(run_->calls, "UploadLeaderboardScore slow 1 10 0");
    ASSERT_GE(third, 0);
    // A missing line has index -1. With the third known to be found, these two comparisons also
    // prove that the second and first were.
    EXPECT_LT(third, second);
    EXPECT_LT(second, first);
    EXPECT_EQ(run_->Count("FindLeaderboard slow"), 1) << "one find for every use before it is found";
    // An upload to a leaderboard that does not exist vanishes.
    EXPECT_FALSE(run_->Called("UploadLeaderboardScore missing"));
    for (int post = 1; post <= 3; ++post)
        EXPECT_GE(IndexOf(EventLines(run_->result.output), "leaderboard_upload undefined " + std::to_string(post) +
                                                               " undefined 1 1 " + std::to_string(post * 10) +
                                                               " slow undefined"),
                  0)
            << run_->result.output;
}

TEST_F(SteamLeaderboards, BufferDetailsAreWholeLittleEndianIntegersUpTo256Bytes) {
    ASSERT_EQ(run_->result.exitCode, 0);
    // Two lines carry this tag and Printed() returns the first, the id of the upload with score
    // 40.
    EXPECT_EQ(Printed(run_->result.output, "direct"), "5");  // post id 4 went to the missing leaderboard
    // Five bytes make two integers, the second completed with zero bytes.
    EXPECT_EQ(run_->Count("UploadLeaderboardScore slow 1 40 2 67305985 5"), 1);
    // 300 bytes are cut to 256: 64 integers; forced uploads use method 2.
    EXPECT_TRUE(run_->Called("UploadLeaderboardScore slow 2 50 64 67305985 5 0 ")) << run_->result.output;
    EXPECT_TRUE(Has(run_->release,
                    "steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of "
                    "256 bytes\n"));
    EXPECT_TRUE(Has(run_->release, "buffer index 77 does not exist - no data will be uploaded\n"));
    // A buffer that does not exist costs the details, not the score: the upload still goes out
    // with a count of 0.
    EXPECT_EQ(run_->Count("UploadLeaderboardScore slow 1 60 0"), 1);
}

TEST_F(SteamLeaderboards, CreateAsksOnceWithItsSortAndDisplay) {
    EXPECT_EQ(Printed(run_->result.output, "made"), "1 1");
    EXPECT_EQ(run_->Count("FindOrCreateLeaderboard made 2 1"), 1);
    EXPECT_TRUE(Has(run_->release, "found leaderboard: made\n"));
}

TEST_F(SteamLeaderboards, DownloadsEndInEventsAndMissingOnesFail) {
    const std::vector<std::string> events = EventLines(run_->result.output);
    EXPECT_EQ(Printed(run_->result.output, "gets"), "0 1 2 3");
    // The game asked for 1 to 150 and the library is called with that range, but the event reports
    // 100 entries.
    EXPECT_GE(IndexOf(events, "leaderboard_download 0 undefined 0 undefined undefined undefined slow 100"), 0)
        << run_->result.output;
    EXPECT_GE(IndexOf(events, "leaderboard_download 1 undefined 0 undefined undefined undefined slow 100"), 0);
    // A failed download still ends in an event, with status -1 and 0 for both name and count, so a
    // waiting game gets an answer.
    EXPECT_GE(IndexOf(events, "leaderboard_download 2 undefined -1 undefined undefined undefined 0 0"), 0);
    EXPECT_TRUE(run_->Called("DownloadLeaderboardEntries slow 0 1 150"));
    EXPECT_TRUE(run_->Called("DownloadLeaderboardEntries slow 2 0 0"));
    EXPECT_TRUE(Has(run_->release, "Failed to find leaderboard \"missing\"\n"));
    EXPECT_TRUE(Has(run_->release, "got scores for lb:slow 100 entries\n"));
}

TEST_F(SteamLeaderboards, FindRetriesAfterIoErrorsHaveALimit) {
    // Ten counts the first attempt as well as the retries.
    EXPECT_EQ(run_->Count("FindLeaderboard flaky"), 10);
    EXPECT_TRUE(Has(run_->release, "IO Error finding leaderboard \"flaky\" - retrying\n"));
    // The waiting download is delivered failed once the finding stops.
    EXPECT_GE(IndexOf(EventLines(run_->result.output),
                      "leaderboard_download 3 undefined -1 undefined undefined "
                      "undefined 0 0"),
              0)
        << run_->result.output;
}

TEST_F(SteamLeaderboards, TheEntriesTextIsJsonWithEscapedNamesAndBase64Details) {
    // A fatal check, because at() below throws when the file was not written.
    ASSERT_EQ(run_->saved.count("entries0.json"), 1u) << run_->result.output;
    const std::string& text = run_->saved.at("entries0.json");
    EXPECT_EQ(run_->saved.at("entries2.json"), "0");  // a failed download has no text
    const std::string read =
        PythonReads(text,
                    "e = d['entries']\nprint(len(e))\nprint(repr(e[0]['name']))\nprint(e[1]['name'])\n"
                    "print(e[0]['score'], e[0]['rank'], e[99]['score'], e[99]['rank'])\nimport base64, struct\n"
                    "print(struct.unpack('<2i', base64.b64decode(e[7]['data'])))\n");
    // Entry n has score 1000 - n, rank n + 1 and details 100n and 100n + 1: entry 99 gives 901 and
    // 100, entry 7 gives 700 and 701.
    EXPECT_EQ(read, "100\n'Al \"Q\" \\\\ tab\\there\\x01'\n\xc3\xa9l\xc3\xa8ve\n1000 1 901 100\n(700, 701)\n");
    EXPECT_TRUE(Has(text,
                    "{ \"name\":\"Al \\\"Q\\\" \\\\ tab\\u0009here\\u0001\" , \"score\":1000 , \"rank\":1, "
                    "\"data\":\"AAAAAAEAAAA=\" },\n"))
        << text.substr(0, 200);
}

TEST(SteamLeaderboardEdges, NoEntriesAndNoDetailsAndNotLoggedOn) {
    SteamGameCode code;
    code.create = Do("steam_download_scores", {Str("empty"), "1", "10"});
    code.asyncEvent = EventPrinter();
    SteamRun run = RunSteamGame(SteamGame(-480, code), "entries=0\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    // Indexing with [] gives an empty string for a file that was not written, so the comparison
    // fails instead of throwing.
    EXPECT_EQ(run.saved["entries0.json"], "{\n\"entries\": [\n]}") << run.result.output;

    // Without entry_details the entry has no "data" key at all. The event code set above stays in
    // place for this run.
    code.create = Do("steam_download_scores", {Str("plain"), "1", "1"});
    run = RunSteamGame(SteamGame(-480, code), "entries=1\n");
    EXPECT_EQ(run.saved["entries0.json"],
              "{\n\"entries\": [\n{ \"name\":\"Player 0\" , \"score\":1000 , \"rank\":1 }\n]}");

    code.create = Print(
        "off", {Call("steam_create_leaderboard", {Str("x"), "1", "1"}), Call("steam_upload_score", {Str("x"), "1"}),
                Call("steam_download_scores", {Str("x"), "1", "2"})});
    run = RunSteamGame(SteamGame(-480, code), "logged_on=0\n");
    // Creating answers 0, while upload and download answer -1. Nothing is kept waiting either, as
    // no find reaches the library.
    EXPECT_EQ(Printed(run.result.output, "off"), "0 -1 -1");
    for (const char* line : {"Create leaderboard failed: must be logged on\n",
                             "Upload score failed: must be logged on\n", "Download scores failed: must be logged on\n"})
        EXPECT_TRUE(Has(run.release, line)) << line;
    EXPECT_FALSE(run.Called("FindLeaderboard"));
}

}  // namespace
