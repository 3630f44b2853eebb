// A written game makes HTTP requests against a local server and reads their
// events: text answers, a POST, a general request with headers, a 404, an
// unreachable port, nine requests at once, a download to a file and the
// progress of a long answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <string>

#include "io/HTTP_Request.h"
#include "support/Patience.h"
#include "support/PythonHttpServer.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;
using script::Set;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Key(const char* name) { return Call("ds_map_find_value", {"self.async_load", Quoted(name)}); }

// A game of one instance of oClient, in a room of the name given, with its
// create code, its HTTP event and its step.
WrittenGame ClientGame(const char* roomName, const std::string& create, const std::string& httpEvent,
                       const std::string& step) {
    WrittenGame game;
    game.builtinVariables = {"async_load"};
    WrittenObject client;
    client.record.name = "oClient";
    client.events = {{0, 0, create}, {7, 62, httpEvent}, {3, 0, step}};
    game.objects = {client};
    RoomRecord room;
    room.name = roomName;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    game.UseSmallRooms();
    return game;
}

// Counts the event in global.done and ends the game at the count given.
std::string EndAtEvents(size_t count) {
    return "push.v global done\npush.d 1\nadd.d.v\npop.v.v global done\npush.v global done\npush.d " +
           std::to_string(count) + "\nset.d.v ge\nbf over\ncall.i game_end 0\npopz.v\nover:\n";
}

constexpr int FINAL_EVENTS = 16;

WrittenGame HttpGame(const std::string& base, const std::string& unreachable) {
    // The slow ones first: eight start at once and the ninth waits.
    std::string create = "push.d 0\npop.v.d global done\npush.d 0\npop.v.d self steps\n";
    for (int i = 0; i < 9; ++i) create += Do("http_get", {Quoted(base + "/slow")});
    create += PrintLine("id", {Call("http_get", {Quoted(base + "/hello")})});
    create += PrintLine("id", {Call("http_post_string", {Quoted(base + "/echo"), Quoted("a=1&b=2")})});
    create += Set("global.h", "ds_map_create", {});
    create += Do("ds_map_add", {"global.h", Quoted("X-Extra"), Quoted("given")});
    create += Do("ds_map_add", {"global.h", "7", Quoted("number keys are skipped")});
    create += PrintLine("id", {Call("http_request", {Quoted(base + "/echo"), Quoted("PUT"), "global.h",
                                                     Quoted("ten bytes!")})});
    create += PrintLine("id", {Call("http_get", {Quoted(base + "/missing")})});
    create += PrintLine("id", {Call("http_get", {Quoted(unreachable)})});
    create += PrintLine("id", {Call("http_get_file", {Quoted(base + "/hello"), Quoted("dl/hello.txt")})});
    create += PrintLine("id", {Call("http_get", {Quoted(base + "/big")})});
    create += PrintLine("refused", {Call("http_get", {Quoted("ftp://127.0.0.1/x")})});
    create += PrintLine("refused", {Call("http_get", {Quoted("HTTP://127.0.0.1/x")})});

    std::string event = Key("status") + "push.d 1\nset.d.v eq\nbf final\n";
    event += PrintLine("progress", {Key("id"), Key("sizeDownloaded"), Key("contentLength")});
    event += "b over\nfinal:\n";
    event += PrintLine("done", {Key("id"), Key("status"), Key("http_status"),
                                Call("ds_map_find_value", {Key("response_headers"), Quoted("X-Test")})});
    event += PrintLine("result", {Key("id"), Call("string_copy", {Key("result"), "1", "60"})});
    event += PrintLine("length", {Key("id"), Call("string_length", {Key("result")})});
    event += EndAtEvents(FINAL_EVENTS);
    return ClientGame("rmHttp", create, event, CountStepsAndEndAt(900));
}

// The rows printed with the tag, by the request id in their first column.
std::map<int, std::vector<std::string>> ById(const std::string& output, const std::string& tag) {
    std::map<int, std::vector<std::string>> rows;
    for (auto& row : PrintedRows(output, tag)) {
        const int id = std::stoi(row[0]);
        row.erase(row.begin());
        rows[id] = row;
    }
    return rows;
}

TEST(WrittenHttp, RequestsDeliverTheirMapsAndEightRunAtOnce) {
    PythonHttpServer server;
    GameFolder folder;
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    const GameFolder::Result run =
        folder.Run(HttpGame(server.Base(), unreachable).Write(), "-debugoutput release.txt",
                   "XDG_DATA_HOME='" + (folder / "data").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const std::string& out = run.output;

    EXPECT_EQ(PrintedNumbers(out, "id"), (std::vector<double>{9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(PrintedNumbers(out, "refused"), (std::vector<double>{-1, -1}));
    const auto done = ById(out, "done");
    const auto result = ById(out, "result");
    ASSERT_EQ(done.size(), (size_t)FINAL_EVENTS) << out;
    using Row = std::vector<std::string>;
    for (int id = 0; id < 9; ++id) EXPECT_EQ(result.at(id), (Row{"slow"})) << id;
    EXPECT_EQ(server.MostAtOnce(), 8);  // the ninth slow one waited for a free thread
    EXPECT_EQ(done.at(9), (Row{"0", "200", "yes"}));
    EXPECT_EQ(result.at(9), (Row{"hello", "body"}));
    EXPECT_EQ(result.at(10), (Row{"POST|a=1&b=2|application/x-www-form-urlencoded|"}));
    EXPECT_EQ(result.at(11), (Row{"PUT|ten", "bytes!||given"}));
    EXPECT_EQ(done.at(12), (Row{"0", "404", "yes"}));
    EXPECT_EQ(result.at(12), (Row{"no", "such", "page"}));
    EXPECT_EQ(done.at(13), (Row{"-1", "200", "undefined"}));
    EXPECT_EQ(done.at(14), (Row{"0", "200", "yes"}));
    EXPECT_EQ(folder.Read("data/Project/dl/hello.txt"), "hello body");
    EXPECT_EQ(done.at(15), (Row{"0", "200", "undefined"}));
    EXPECT_EQ(ById(out, "length").at(15), (Row{std::to_string(98304 * 32)}));
    EXPECT_NE(folder.Read("release.txt").find("HttpError:curl_easy_perform: "), std::string::npos);

    // The long answer reported its progress before its end, and so may any
    // answer caught between its headers and its end.
    int longProgress = 0;
    for (const auto& row : PrintedRows(out, "progress")) {
        EXPECT_LE(std::stod(row[1]), std::stod(row[2])) << row[0];
        if (row[0] != "15") continue;
        ++longProgress;
        EXPECT_EQ(row[2], std::to_string(98304 * 32));
    }
    EXPECT_GT(longProgress, 0) << out;
}

}  // namespace

namespace {

// A test authority and a certificate for 127.0.0.1 signed by it, made by openssl.
struct TestCertificates {
    explicit TestCertificates(const GameFolder& folder) : dir((folder / "tls").string()) {
        const std::string d = "'" + dir + "'";
        const std::string commands =
            "mkdir -p " + d + " && cd " + d +
            " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=KorvaneTestCA"
            " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1"
            " && printf 'subjectAltName=IP:127.0.0.1' > names"
            " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
            " -extfile names";
        EXPECT_EQ(std::system(("{ " + commands + "; } >/dev/null 2>&1").c_str()), 0);
    }
    std::string dir;
};

WrittenGame OneGet(const std::string& url) {
    std::string event = PrintLine("done", {Key("status"), Key("http_status")});
    event += PrintLine("result", {Key("result")});
    event += "call.i game_end 0\npopz.v\n";
    return ClientGame("rmHttps", "push.d 0\npop.v.d self steps\n" + Do("http_get", {Quoted(url)}), event,
                      CountStepsAndEndAt(600));
}

TEST(WrittenHttp, HttpsIsVerifiedAgainstTheAuthorityGiven) {
    GameFolder folder;
    TestCertificates tls(folder);
    PythonHttpServer server(tls.dir + "/server.pem", tls.dir + "/server.key");
    const std::vector<uint8_t> image = OneGet(server.Base("https") + "/hello").Write();

    const GameFolder::Result trusted = folder.Run(image, "", "KORVANE_HTTPS_CA_FILE='" + tls.dir + "/ca.pem'");
    ASSERT_EQ(trusted.exitCode, 0) << trusted.errors << trusted.output;
    EXPECT_EQ(PrintedRows(trusted.output, "done"), (std::vector<std::vector<std::string>>{{"0", "200"}}));
    EXPECT_EQ(PrintedRows(trusted.output, "result"), (std::vector<std::vector<std::string>>{{"hello", "body"}}));

    // The system's authorities do not know the test's: nothing arrives.
    GameFolder second;
    const GameFolder::Result untrusted = second.Run(image, "-debugoutput release.txt");
    ASSERT_EQ(untrusted.exitCode, 0) << untrusted.errors << untrusted.output;
    EXPECT_EQ(PrintedRows(untrusted.output, "done"), (std::vector<std::vector<std::string>>{{"-1", "200"}}));
    EXPECT_NE(second.Read("release.txt").find("HttpError:curl_easy_perform: "), std::string::npos);
}

}  // namespace

namespace {

// Servers that never answer, run by python3 before the game starts: one
// takes connections and reads the requests, one lets no connection through
// (its queue is full). It writes their ports, then reports how many
// requests it took and how many of those the game gave up.
constexpr const char* kSilentServers = R"PY(
import socket, time
silent = socket.socket()
silent.bind(('127.0.0.1', 0))
silent.listen(16)
full = socket.socket()
full.bind(('127.0.0.1', 0))
full.listen(0)
queued = []
for _ in range(4):
    q = socket.socket()
    q.setblocking(False)
    try:
        q.connect(full.getsockname())
    except BlockingIOError:
        pass
    queued.append(q)
time.sleep(0.1)
open('ports.tmp', 'w').write('%d %d\n' % (silent.getsockname()[1], full.getsockname()[1]))
import os
os.rename('ports.tmp', 'ports')
silent.settimeout(60)
held = []
try:
    while len(held) < 8:
        held.append(silent.accept()[0])
except OSError:
    pass
print('taken', len(held), flush=True)
given_up = 0
for c in held:
    c.settimeout(60)
    try:
        while c.recv(4096):
            pass
        given_up += 1
    except OSError:
        pass
print('given up', given_up, flush=True)
)PY";

// Eight requests to the silent server take every request thread; one to the
// full queue and one to a healthy server wait for a thread. The time-outs
// of options.ini end the silent ones with the failed-request event, and the
// two waiting ones then run: nothing is starved and the run takes seconds.
TEST(WrittenHttp, SilentServersTimeOutAndLeaveTheirThreadsToTheRequestsWaiting) {
    PythonHttpServer healthy;
    GameFolder folder;
    std::ofstream(folder / "silent.py") << kSilentServers;
    std::system(("cd '" + folder.Path().string() + "' && python3 silent.py >silent.txt 2>&1 &").c_str());
    for (int wait = 0; wait < 600 && !std::filesystem::exists(folder / "ports"); ++wait) usleep(50000);
    std::ifstream ports(folder / "ports");
    int silentPort = 0, fullPort = 0;
    ports >> silentPort >> fullPort;
    ASSERT_GT(fullPort, 0);
    std::ofstream(folder / "options.ini") << "[Http]\nConnectTimeout=1500\nIdleTimeout=2000\n";

    const std::string silent = "http://127.0.0.1:" + std::to_string(silentPort) + "/never";
    std::string create = "push.d 0\npop.v.d global done\npush.d 0\npop.v.d self steps\n";
    create += Set("global.start", "get_timer", {});
    for (int i = 0; i < 8; ++i) create += Do("http_get", {Quoted(silent)});
    create += Do("http_get", {Quoted("http://127.0.0.1:" + std::to_string(fullPort) + "/queued")});
    create += Do("http_get", {Quoted(healthy.Base() + "/hello")});
    const std::string elapsed = "call.i get_timer 0\npush.v global start\nsub.v.v\npush.d 1000\ndiv.d.v\n";
    std::string event = Key("status") + "push.d 1\nset.d.v eq\nbt over\n";
    event += PrintLine("done", {Key("id"), Key("status"), Key("http_status"), Key("result"), elapsed});
    event += EndAtEvents(10);
    const WrittenGame game = ClientGame("rmSilent", create, event, CountStepsAndEndAt(3600, PrintLine("steps", {})));

    const GameFolder::Result run = folder.Run(game.Write(), "-debugoutput release.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const auto done = ById(run.output, "done");
    ASSERT_EQ(done.size(), 10u) << run.output;
    for (int id = 0; id < 9; ++id) {
        const std::vector<std::string>& row = done.at(id);
        ASSERT_EQ(row.size(), 3u) << id << "\n" << run.output;  // the empty result prints nothing
        EXPECT_EQ(row[0], "-1") << id;
        EXPECT_EQ(row[1], "200") << id;
        // A time-out never ends a request early; a starved one would take minutes.
        EXPECT_GE(std::stod(row[2]), 1400) << id;
        EXPECT_LT(std::stod(row[2]), 30000) << id;
    }
    EXPECT_EQ(done.at(9), (std::vector<std::string>{"0", "200", "hello", "body", done.at(9).back()}));
    // The queued request waited for a thread the silent ones held: alone it
    // would end with its own time-out, near 1.5 s; the game measures in
    // whole steps, so the bound keeps a margin below two time-outs.
    EXPECT_GE(std::stod(done.at(8)[2]), 2400);
    EXPECT_NE(folder.Read("release.txt").find("HttpError:curl_easy_perform: Timeout was reached"), std::string::npos)
        << folder.Read("release.txt");
    // The silent server saw its eight requests go.
    patience::Eventually([&] { return folder.Read("silent.txt").find("given up 8") != std::string::npos; },
                         std::chrono::milliseconds(50));
    EXPECT_EQ(folder.Read("silent.txt"), "taken 8\ngiven up 8\n");
}

}  // namespace

namespace {

// A game that ends while its request waits on a server that never answers:
// the end of the run cancels the transfer and waits for its worker, so the
// program ends cleanly in about the game's own time, not the request's
// time-outs. Those are ten minutes here (options.ini), so a run that waited
// for them stands out from any start a busy machine slows down.
TEST(WrittenHttp, AGameEndingWithARequestPendingEndsAtOnce) {
    GameFolder folder;
    std::ofstream(folder / "mute.py") << "import socket, time, os\n"
                                         "s = socket.socket()\ns.bind(('127.0.0.1', 0))\ns.listen(4)\n"
                                         "open('port.tmp', 'w').write(str(s.getsockname()[1]))\n"
                                         "os.rename('port.tmp', 'port')\n"
                                         "c = s.accept()[0]\ntime.sleep(900)\n";
    std::ofstream(folder / "options.ini") << "[Http]\nIdleTimeout=600000\nTotalTimeout=600000\n";
    std::system(("cd '" + folder.Path().string() + "' && { timeout 900 python3 mute.py >/dev/null 2>&1 & echo $! >server.pid; }").c_str());
    for (int wait = 0; wait < 600 && !std::filesystem::exists(folder / "port"); ++wait) usleep(50000);
    std::string port;
    std::ifstream(folder / "port") >> port;
    ASSERT_FALSE(port.empty());

    WrittenGame game;
    WrittenObject client;
    client.record.name = "oClient";
    client.events = {{0, 0, "push.d 0\npop.v.d self steps\n" + Do("http_get", {Quoted("http://127.0.0.1:" + port + "/")})},
                     {3, 0, CountStepsAndEndAt(20)}};
    game.objects = {client};
    RoomRecord room;
    room.name = "rmPending";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    game.UseSmallRooms();

    const GameFolder::Result run = folder.Run(game.Write());
    std::system(("kill $(cat '" + (folder / "server.pid").string() + "') 2>/dev/null").c_str());
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_LT(run.seconds, 300.0);  // the request's time-outs alone are longer
}

}  // namespace

namespace {

// A game that makes the requests given, all in its first step, and prints
// each one's end: its id, status, HTTP status, result and the seconds since
// the requests were made; it ends once the last has come (or after 60 s of
// steps).
WrittenGame RequestsGame(const std::vector<std::string>& urls) {
    std::string create = "push.d 0\npop.v.d global done\npush.d 0\npop.v.d self steps\n";
    create += Set("global.start", "get_timer", {});
    for (const std::string& url : urls) create += Do("http_get", {Quoted(url)});
    const std::string elapsed = "call.i get_timer 0\npush.v global start\nsub.v.v\npush.d 1000000\ndiv.d.v\n";
    std::string event = Key("status") + "push.d 1\nset.d.v eq\nbt over\n";
    event += PrintLine("done", {Key("id"), Key("status"), Key("http_status"), Key("result"), elapsed});
    event += EndAtEvents(urls.size());
    return ClientGame("rmRequests", create, event, CountStepsAndEndAt(3600, PrintLine("steps", {})));
}

// A server that answers each of eight requests with its headers at once and
// then its body at two bytes a second, for up to 90 s; it writes its port,
// then reports how many requests came and how many the game gave up.
constexpr const char* kTrickleServer = R"PY(
import os, socket, threading, time
server = socket.socket()
server.bind(('127.0.0.1', 0))
server.listen(16)
open('port.tmp', 'w').write(str(server.getsockname()[1]))
os.rename('port.tmp', 'port')
given_up = []
def trickle(c):
    start = time.time()
    c.settimeout(10)
    try:
        c.recv(4096)
        c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n')
        while time.time() < start + 90:
            c.sendall(b'..')
            time.sleep(1)
    except OSError:
        given_up.append(time.time() - start)
server.settimeout(60)
threads = []
try:
    while len(threads) < 8:
        thread = threading.Thread(target=trickle, args=(server.accept()[0],))
        thread.start()
        threads.append(thread)
except OSError:
    pass
for thread in threads:
    thread.join()
print('taken', len(threads), flush=True)
print('given up', len(given_up), flush=True)
)PY";

// Eight requests to a server that trickles its answer hold the eight places
// for a while, yet a ninth to a healthy server starts once they have run
// long, and ends first; the total time-out then ends the eight, each event
// with "status" -1 and nothing of the part of its body that had come.
TEST(WrittenHttp, TricklingServersEndAtTheTotalTimeOutAndStarveNoRequest) {
    PythonHttpServer healthy;
    GameFolder folder;
    std::ofstream(folder / "trickle.py") << kTrickleServer;
    std::system(("cd '" + folder.Path().string() + "' && timeout 150 python3 trickle.py >trickle.txt 2>&1 &").c_str());
    for (int wait = 0; wait < 600 && !std::filesystem::exists(folder / "port"); ++wait) usleep(50000);
    std::string port;
    std::ifstream(folder / "port") >> port;
    ASSERT_FALSE(port.empty());
    constexpr int kTotalTimeout = 8000;
    std::ofstream(folder / "options.ini") << "[Http]\nTotalTimeout=" << kTotalTimeout << "\n";

    std::vector<std::string> urls(8, "http://127.0.0.1:" + port + "/slowly");
    urls.push_back(healthy.Base() + "/hello");
    const GameFolder::Result run = folder.Run(RequestsGame(urls).Write(), "-debugoutput release.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const auto rows = PrintedRows(run.output, "done");
    ASSERT_EQ(rows.size(), 9u) << run.output;
    // The healthy request came first, although it was made last.
    EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].end() - 1),
              (std::vector<std::string>{"8", "0", "200", "hello", "body"}));
    double latest = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        // The empty result prints nothing.
        ASSERT_EQ(rows[i].size(), 4u) << run.output;
        EXPECT_LT(std::stoi(rows[i][0]), 8) << run.output;
        EXPECT_EQ(rows[i][1], "-1");
        EXPECT_EQ(rows[i][2], "200");
        // Never before the time-out; without it they would run until the
        // trickling server stops, after 150 s.
        EXPECT_GE(std::stod(rows[i][3]) * 1000, kTotalTimeout - 100);
        EXPECT_LT(std::stod(rows[i][3]), 120);
        latest = std::max(latest, std::stod(rows[i][3]));
    }
    EXPECT_NE(folder.Read("release.txt").find("HttpError:curl_easy_perform: Timeout was reached"), std::string::npos);
    patience::Eventually([&] { return folder.Read("trickle.txt").find("given up") != std::string::npos; },
                         std::chrono::milliseconds(50));
    EXPECT_EQ(folder.Read("trickle.txt"), "taken 8\ngiven up 8\n");
    std::cout << "the healthy request ended after " << rows[0].back() << " s, the trickling ones by " << latest
              << " s\n";
}

// A redirect that points at itself ends with the failed-request event after
// the tenth hop; a chain of ten hops still arrives, one of eleven does not.
TEST(WrittenHttp, RedirectsStopAfterTenHops) {
    PythonHttpServer server;
    GameFolder folder;
    const GameFolder::Result run = folder.Run(
        RequestsGame({server.Base() + "/loop", server.Base() + "/hop/10", server.Base() + "/hop/11"}).Write(),
        "-debugoutput release.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    std::map<int, std::vector<std::string>> done = ById(run.output, "done");
    ASSERT_EQ(done.size(), 3u) << run.output;
    using Row = std::vector<std::string>;
    std::string seconds;
    for (auto& [id, row] : done) {
        seconds += " " + row.back();
        row.pop_back();
    }
    EXPECT_EQ(done.at(0), (Row{"-1", "302"}));
    EXPECT_EQ(done.at(1), (Row{"0", "200", "arrived"}));
    EXPECT_EQ(done.at(2), (Row{"-1", "302"}));
    const std::string log = server.RequestLog();
    size_t loops = 0;
    for (size_t at = log.find("GET /loop\n"); at != std::string::npos; at = log.find("GET /loop\n", at + 1)) ++loops;
    EXPECT_EQ(loops, 11u) << log;  // the request and ten redirects
    EXPECT_EQ(log.find("GET /hop/0\n"), log.rfind("GET /hop/0\n"));
    EXPECT_NE(log.find("GET /hop/0\n"), std::string::npos);
    EXPECT_NE(folder.Read("release.txt").find("HttpError:curl_easy_perform: Number of redirects hit maximum amount"),
              std::string::npos)
        << folder.Read("release.txt");
    std::cout << "the three requests ended after" << seconds << " s\n";
}

}  // namespace

namespace {

// One http_request of a game: where, how, its header lines and its body text.
struct GeneralRequest {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// A game that makes the general requests given, all in its first step, and
// prints each one's end: "done" with its id, status, HTTP status, its
// X-Test and Content-Length headers and the seconds since the requests
// were made, and "result" with its id and result. It ends once the last
// has come (or after 60 s of steps).
WrittenGame GeneralRequestsGame(const std::vector<GeneralRequest>& requests) {
    std::string create = "push.d 0\npop.v.d global done\npush.d 0\npop.v.d self steps\n";
    create += Set("global.start", "get_timer", {});
    for (const GeneralRequest& request : requests) {
        create += Set("global.h", "ds_map_create", {});
        for (const auto& [name, value] : request.headers)
            create += Do("ds_map_add", {"global.h", Quoted(name), Quoted(value)});
        create += Do("http_request", {Quoted(request.url), Quoted(request.method), "global.h", Quoted(request.body)});
    }
    const std::string elapsed = "call.i get_timer 0\npush.v global start\nsub.v.v\npush.d 1000000\ndiv.d.v\n";
    auto header = [](const char* name) {
        return Call("ds_map_find_value", {Key("response_headers"), Quoted(name)});
    };
    std::string event = Key("status") + "push.d 1\nset.d.v eq\nbt over\n";
    event += PrintLine("done", {Key("id"), Key("status"), Key("http_status"), header("X-Test"),
                                header("Content-Length"), elapsed});
    event += PrintLine("result", {Key("id"), Key("result")});
    event += EndAtEvents(requests.size());
    return ClientGame("rmGeneral", create, event, CountStepsAndEndAt(3600, PrintLine("steps", {})));
}

// Redirects as the protocol has them: a 303 leads on with a GET and no body
// whatever the method, a 301 or 302 turns a POST into a GET, and every
// other redirect keeps the method and the body; the caller's credentials go
// along to the same host but not to another.
TEST(WrittenHttp, RedirectsChangeTheMethodOnlyWhereTheProtocolSays) {
    PythonHttpServer server;
    GameFolder folder;
    const std::string base = server.Base();
    const std::vector<std::pair<std::string, std::string>> extra = {{"X-Extra", "given"}};
    const std::vector<std::pair<std::string, std::string>> credentials = {{"Authorization", "Bearer secret"}};
    struct Case {
        GeneralRequest request;
        std::string result;  // as printed: the words after the id
        std::string arrived;  // the request line the server saw last for it
    };
    const std::vector<Case> cases = {
        {{base + "/to/303", "PUT", extra, "payload"}, "GET|||given", "GET /echo"},
        {{base + "/to/303", "DELETE", extra, "payload"}, "GET|||given", "GET /echo"},
        {{base + "/to/303", "POST", extra, "payload"}, "GET|||given", "GET /echo"},
        {{base + "/to/307", "PUT", extra, "payload"}, "PUT|payload||given", "PUT /echo"},
        {{base + "/to/308", "DELETE", extra, "payload"}, "DELETE|payload||given", "DELETE /echo"},
        {{base + "/to/307", "POST", extra, "payload"}, "POST|payload||given", "POST /echo"},
        {{base + "/to/302", "PUT", extra, "payload"}, "PUT|payload||given", "PUT /echo"},
        {{base + "/to/301", "POST", extra, "payload"}, "GET|||given", "GET /echo"},
        {{base + "/near/307", "PUT", credentials, ""}, "Bearer secret", "PUT /auth"},
        {{base + "/far/307", "PUT", credentials, ""}, "none", "PUT /auth"},
    };
    std::vector<GeneralRequest> requests;
    for (const Case& c : cases) requests.push_back(c.request);
    const GameFolder::Result run = folder.Run(GeneralRequestsGame(requests).Write(), "-debugoutput release.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const auto done = ById(run.output, "done");
    const auto result = ById(run.output, "result");
    ASSERT_EQ(done.size(), cases.size()) << run.output;
    for (size_t id = 0; id < cases.size(); ++id) {
        EXPECT_EQ(done.at((int)id)[0], "0") << id << "\n" << run.output;
        EXPECT_EQ(done.at((int)id)[1], "200") << id;
        std::string words;
        for (const std::string& word : result.at((int)id)) words += (words.empty() ? "" : " ") + word;
        EXPECT_EQ(words, cases[id].result) << id << " " << cases[id].request.method << " " << cases[id].request.url;
    }
    // Each redirect was followed once, with the method the protocol gives.
    const std::string log = server.RequestLog();
    for (const Case& c : cases) {
        const std::string path = c.request.url.substr(base.size());
        EXPECT_NE(log.find(c.request.method + " " + path + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find(c.arrived + "\n"), std::string::npos) << log;
    }
    size_t arrivals = 0;
    for (size_t at = log.find(" /echo\n"); at != std::string::npos; at = log.find(" /echo\n", at + 1)) ++arrivals;
    EXPECT_EQ(arrivals, 8u) << log;
    EXPECT_EQ(folder.Read("release.txt").find("HttpError:"), std::string::npos) << folder.Read("release.txt");
}

// A HEAD whose answer announces a body ends as soon as its headers are in,
// with the status and the headers and no failure; a body that stalls after
// three of its hundred bytes ends at the idle time-out with the three.
TEST(WrittenHttp, AHeadEndsAtItsHeadersAndAStalledBodyKeepsWhatCame) {
    PythonHttpServer server;
    GameFolder folder;
    // Long enough that a HEAD waiting for its announced body stands out.
    std::ofstream(folder / "options.ini") << "[Http]\nIdleTimeout=3000\nTotalTimeout=100000\n";
    const std::vector<GeneralRequest> requests = {{server.Base() + "/head", "HEAD", {}, ""},
                                                  {server.Base() + "/stall", "GET", {}, ""}};
    const GameFolder::Result run = folder.Run(GeneralRequestsGame(requests).Write(), "-debugoutput release.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    auto done = ById(run.output, "done");
    const auto result = ById(run.output, "result");
    ASSERT_EQ(done.size(), 2u) << run.output;
    const double headSeconds = std::stod(done.at(0).back());
    const double stallSeconds = std::stod(done.at(1).back());
    done.at(0).pop_back();
    done.at(1).pop_back();
    using Row = std::vector<std::string>;
    // No byte of a body comes with a HEAD: "status" -1, as for any answer
    // without one; the announced length is among the headers.
    EXPECT_EQ(done.at(0), (Row{"-1", "200", "yes", "1000"}));
    EXPECT_EQ(result.at(0), Row{});
    EXPECT_EQ(done.at(1), (Row{"0", "200", "undefined", "100"}));
    EXPECT_EQ(result.at(1), (Row{"abc"}));
    // The HEAD came first and long before any time-out; the stalled body at
    // the idle time-out.
    EXPECT_LT(headSeconds, stallSeconds);
    EXPECT_GE(stallSeconds * 1000, 2900);
    EXPECT_NE(server.RequestLog().find("HEAD /head\n"), std::string::npos) << server.RequestLog();
    const std::string release = folder.Read("release.txt");
    size_t failures = 0;
    for (size_t at = release.find("HttpError:"); at != std::string::npos; at = release.find("HttpError:", at + 1))
        ++failures;
    EXPECT_EQ(failures, 1u) << release;  // the stalled body's alone
    EXPECT_NE(release.find("HttpError:curl_easy_perform: Timeout was reached"), std::string::npos) << release;
}

}  // namespace

namespace {

// Addresses with spaces and the other characters a browser escapes go out
// escaped, part by part: escapes already there stay, the fragment stays
// home, dot segments go and so do the spaces around the address.
TEST(WrittenHttp, AddressesGoOutAsABrowserEscapesThem) {
    PythonHttpServer server;
    GameFolder folder;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/path/a b", "/path/a%20b"},
        {"/path/q?x=a b&y=<'>`{}", "/path/q?x=a%20b&y=%3C%27%3E`{}"},
        {"/path/{a}`<b>|^", "/path/%7Ba%7D%60%3Cb%3E|^"},
        {"/path/kept%20as%2Fgiven", "/path/kept%20as%2Fgiven"},
        {"/path/caf\xc3\xa9", "/path/caf%C3%A9"},
        {"/path/frag?q=1#a b", "/path/frag?q=1"},
        {"/path/dots/./x/../y", "/path/dots/y"},
        {"/path/trail  ", "/path/trail"},
    };
    std::vector<std::string> urls;
    for (const auto& [given, sent] : cases) urls.push_back(server.Base() + given);
    const GameFolder::Result run = folder.Run(RequestsGame(urls).Write(), "-debugoutput release.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const auto done = ById(run.output, "done");
    ASSERT_EQ(done.size(), cases.size()) << run.output << folder.Read("release.txt");
    for (size_t id = 0; id < cases.size(); ++id) {
        const std::vector<std::string>& row = done.at((int)id);
        ASSERT_EQ(row.size(), 4u) << cases[id].first << "\n" << run.output;
        EXPECT_EQ(row[0], "0") << cases[id].first;
        EXPECT_EQ(row[1], "200") << cases[id].first;
        EXPECT_EQ(row[2], cases[id].second) << cases[id].first;
    }
    EXPECT_EQ(folder.Read("release.txt").find("HttpError:"), std::string::npos) << folder.Read("release.txt");
}

// A steady download of 2 MB over 14 s, as text, into a buffer and to a file,
// and a server silent for 16 s. With the answer time-out at 12 s (the test
// seam shortens it from minutes), the downloads that keep coming run to
// their end while the silent one fails at the time-out; with a total time-out
// of 12 s in options.ini every request fails there, "status" -1 with nothing
// of the body, so that no part passes for the whole.
TEST(WrittenHttp, ASteadyDownloadRunsPastTheAnswerTimeOutAndATotalTimeOutFailsIt) {
    PythonHttpServer server;
    constexpr int kBytes = 2000000;
    const std::string steady = Quoted(server.Base() + "/steady/14/" + std::to_string(kBytes));
    std::string create = "push.d 0\npop.v.d global done\npush.d 0\npop.v.d self steps\n";
    create += Set("global.start", "get_timer", {});
    create += Set("global.b", "buffer_create", {"1", "1", "1"});
    create += Do("http_get", {steady});
    create += Do("http_request", {steady, Quoted("GET"), Call("ds_map_create", {}), "global.b"});
    create += Do("http_get_file", {steady, Quoted("dl/steady.bin")});
    create += Do("http_get", {Quoted(server.Base() + "/late/16")});
    const std::string elapsed = "call.i get_timer 0\npush.v global start\nsub.v.v\npush.d 1000000\ndiv.d.v\n";
    std::string event = Key("status") + "push.d 1\nset.d.v eq\nbt over\n";
    event += PrintLine("done", {Key("id"), Key("status"), Key("http_status"), elapsed});
    event += Key("id") + "push.d 1\nset.d.v eq\nbf text\n";
    event += PrintLine("buffer", {Key("result"), Key("sizeDownloaded"), Call("buffer_tell", {"global.b"})});
    event += "b shown\ntext:\n" + PrintLine("length", {Key("id"), Call("string_length", {Key("result")})}) + "shown:\n";
    event += EndAtEvents(4);
    const std::vector<uint8_t> image = ClientGame("rmSteady", create, event, CountStepsAndEndAt(3600)).Write();

    GameFolder seam, total;
    std::ofstream(total / "options.ini") << "[Http]\nTotalTimeout=12000\n";
    auto start = [&](const GameFolder& folder, const std::string& environment) {
        return std::async(std::launch::async, [&folder, &image, environment] {
            return folder.Run(image, "-debugoutput release.txt",
                              environment + " XDG_DATA_HOME='" + (folder / "data").string() + "'");
        });
    };
    auto seamRun = start(seam, std::string(HTTP_ANSWER_TIMEOUT_VARIABLE) + "=12000");
    auto totalRun = start(total, "");
    const GameFolder::Result runs[] = {seamRun.get(), totalRun.get()};
    using Row = std::vector<std::string>;
    for (int k = 0; k < 2; ++k) {
        const GameFolder& folder = k == 0 ? seam : total;
        const GameFolder::Result& run = runs[k];
        SCOPED_TRACE(k == 0 ? "answer time-out" : "total time-out");
        ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
        auto done = ById(run.output, "done");
        ASSERT_EQ(done.size(), 4u) << run.output;
        std::map<int, double> seconds;
        for (auto& [id, row] : done) {
            seconds[id] = std::stod(row.back());
            row.pop_back();
        }
        const auto length = ById(run.output, "length");
        const std::vector<std::vector<std::string>> buffer = PrintedRows(run.output, "buffer");
        const std::string release = folder.Read("release.txt");
        // The silent server fails either way, never before the 12 s.
        EXPECT_EQ(done.at(3), (Row{"-1", "200"}));
        EXPECT_GE(seconds[3], 11.9);
        if (k == 0) {
            for (int id = 0; id < 3; ++id) EXPECT_EQ(done.at(id), (Row{"0", "200"})) << id;
            EXPECT_EQ(length.at(0), Row{std::to_string(kBytes)});
            const std::string b = std::to_string(kBytes);
            EXPECT_EQ(buffer, (std::vector<Row>{{b, b, b}}));
            EXPECT_EQ(std::filesystem::file_size(folder / "data/Project/dl/steady.bin"), (uintmax_t)kBytes);
            // Past the answer time-out: the server takes 14 s to send it all.
            EXPECT_GE(seconds[0], 13.5);
            EXPECT_NE(release.find("HttpError:curl_easy_perform: Timeout was reached: no answer within 12000 ms"),
                      std::string::npos)
                << release;
        } else {
            for (int id = 0; id < 3; ++id) {
                EXPECT_EQ(done.at(id), (Row{"-1", "200"})) << id << "\n" << release;
                EXPECT_GE(seconds[id], 11.9) << id;
            }
            EXPECT_EQ(length.at(0), Row{"0"});
            EXPECT_EQ(buffer, (std::vector<Row>{{"0", "0", "0"}}));
            EXPECT_FALSE(std::filesystem::exists(folder / "data/Project/dl/steady.bin"));
            EXPECT_NE(release.find("HttpError:curl_easy_perform: Timeout was reached: the whole request took longer "
                                   "than 12000 ms"),
                      std::string::npos)
                << release;
        }
    }
}

}  // namespace
