// A written game makes HTTP requests against a local server and reads their
// events: text answers, a POST, a general request with headers, a 404, an
// unreachable port, nine requests at once, a download to a file and the
// progress of a long answer.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/PythonHttpServer.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;
using script::Set;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Key(const char* name) { return Call("ds_map_find_value", {"self.async_load", Quoted(name)}); }

constexpr int FINAL_EVENTS = 16;

WrittenGame HttpGame(const std::string& base, const std::string& unreachable) {
    std::string create = "push.d 0\npop.v.d global done\npush.d 0\npop.v.d self steps\n";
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
    for (int i = 0; i < 9; ++i) create += Do("http_get", {Quoted(base + "/slow")});
    create += PrintLine("refused", {Call("http_get", {Quoted("ftp://127.0.0.1/x")})});
    create += PrintLine("refused", {Call("http_get", {Quoted("HTTP://127.0.0.1/x")})});

    std::string event = Key("status") + "push.d 1\nset.d.v eq\nbf final\n";
    event += PrintLine("progress", {Key("id"), Key("sizeDownloaded"), Key("contentLength")});
    event += "b over\nfinal:\n";
    event += PrintLine("done", {Key("id"), Key("status"), Key("http_status"),
                                Call("ds_map_find_value", {Key("response_headers"), Quoted("X-Test")})});
    event += PrintLine("result", {Key("id"), Call("string_copy", {Key("result"), "1", "60"})});
    event += PrintLine("length", {Key("id"), Call("string_length", {Key("result")})});
    event += "push.v global done\npush.d 1\nadd.d.v\npop.v.v global done\n"
             "push.v global done\npush.d " + std::to_string(FINAL_EVENTS) + "\nset.d.v ge\nbf over\n"
             "call.i game_end 0\npopz.v\nover:\n";

    WrittenGame game;
    game.builtinVariables = {"async_load"};
    WrittenObject client;
    client.record.name = "oClient";
    client.events = {{0, 0, create}, {7, 62, event}, {3, 0, CountStepsAndEndAt(900)}};
    game.objects = {client};
    RoomRecord room;
    room.name = "rmHttp";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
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

    EXPECT_EQ(PrintedNumbers(out, "id"), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(PrintedNumbers(out, "refused"), (std::vector<double>{-1, -1}));
    const auto done = ById(out, "done");
    const auto result = ById(out, "result");
    ASSERT_EQ(done.size(), (size_t)FINAL_EVENTS) << out;
    using Row = std::vector<std::string>;
    EXPECT_EQ(done.at(0), (Row{"0", "200", "yes"}));
    EXPECT_EQ(result.at(0), (Row{"hello", "body"}));
    EXPECT_EQ(result.at(1), (Row{"POST|a=1&b=2|application/x-www-form-urlencoded|"}));
    EXPECT_EQ(result.at(2), (Row{"PUT|ten", "bytes!||given"}));
    EXPECT_EQ(done.at(3), (Row{"0", "404", "yes"}));
    EXPECT_EQ(result.at(3), (Row{"no", "such", "page"}));
    EXPECT_EQ(done.at(4), (Row{"-1", "200", "undefined"}));
    EXPECT_EQ(done.at(5), (Row{"0", "200", "yes"}));
    EXPECT_EQ(folder.Read("data/Project/dl/hello.txt"), "hello body");
    EXPECT_EQ(done.at(6), (Row{"0", "200", "undefined"}));
    EXPECT_EQ(ById(out, "length").at(6), (Row{std::to_string(98304 * 32)}));
    for (int id = 7; id < 16; ++id) EXPECT_EQ(result.at(id), (Row{"slow"})) << id;
    EXPECT_EQ(server.MostAtOnce(), 8);  // the long answer and seven slow ones; two slow ones waited
    EXPECT_NE(folder.Read("release.txt").find("HttpError:curl_easy_perform: "), std::string::npos);

    // The long answer reported its progress before its end, and so may any
    // answer caught between its headers and its end.
    int longProgress = 0;
    for (const auto& row : PrintedRows(out, "progress")) {
        EXPECT_LE(std::stod(row[1]), std::stod(row[2])) << row[0];
        if (row[0] != "6") continue;
        ++longProgress;
        EXPECT_EQ(row[2], std::to_string(98304 * 32));
    }
    EXPECT_GT(longProgress, 0) << out;
}

}  // namespace
