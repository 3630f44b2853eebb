// The usage report goes out once, after the first frame, only when the
// game's header asks for it and the game names the service's address.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <zlib.h>

#include <algorithm>
#include <string>

#include "base/Hashes.h"
#include "platform/Platform_UsageReport.h"
#include "support/PythonHttpServer.h"
#include "support/WrittenGame.h"

namespace {

// The game ends after 20 steps, or, when it waits for its report, once the
// file "sent" appears (the test makes it when the server has the request; a
// report still on its way when the game ends is dropped, which on a busy
// machine a fixed step count cannot rule out); 3600 steps bound a lost one.
const std::string kEndWhenSent =
    "push.s \"sent\"\nconv.s.v\ncall.i file_exists 1\npush.d 0.5\nset.d.v gt\nbf notSent\n"
    "call.i game_end 0\npopz.v\nnotSent:\n";

WrittenGame ReportingGame(uint32_t flag, bool waitForReport = false) {
    WrittenGame game;
    game.header.usageReportFlag = flag;
    game.header.projectName = "Re\"port\ner";  // texts of the game stay inside their JSON strings
    game.header.majorVersion = 2, game.header.minorVersion = 5, game.header.release = 1, game.header.build = 9;
    WrittenObject waiter;
    waiter.record.name = "oWaiter";
    waiter.events = {{0, 0, "push.d 0\npop.v.d self steps\n"}, {3, 0, waitForReport ? kEndWhenSent + CountStepsAndEndAt(3600) : CountStepsAndEndAt(20)}};
    game.objects = {waiter};
    RoomRecord room;
    room.name = "rmReport";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += (char)std::stoi(text.substr(i + 1, 2), nullptr, 16);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Inflated(const std::string& base64) {
    std::vector<uint8_t> packed(base64.size());
    packed.resize(Base64Decode(base64.c_str(), packed.size() + 1, packed.data(), false));
    std::vector<uint8_t> text(1 << 16);
    uLongf length = (uLongf)text.size();
    EXPECT_EQ(uncompress(text.data(), &length, packed.data(), (uLong)packed.size()), Z_OK);
    return std::string((const char*)text.data(), length);
}

TEST(UsageReport, TheReportDecodesToItsFieldsAndItsCheckMatches) {
    GameFolder folder;
    std::system(("cd '" + folder.Path().string() +
                 "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2"
                 " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1")
                    .c_str());
    PythonHttpServer server((folder / "cert.pem").string(), (folder / "key.pem").string());
    const std::string endpoint = server.Base("https");
    std::ofstream(folder / "options.ini") << "[Usage]\nEndpoint=" << endpoint << "\n";
    const GameFolder::Result run =
        folder.Run(ReportingGame(1, true).Write(), "",
                   "KORVANE_HTTPS_CA_FILE='" + (folder / "cert.pem").string() + "'",
                   "for i in $(seq 600); do [ -s '" + server.RequestLogPath() + "' ] && break; sleep 0.1; done; touch sent");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;

    const std::string log = server.RequestLog();
    ASSERT_EQ(log.rfind("GET /pingback?data=", 0), 0u) << log;
    ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;  // one report only
    const std::string path = log.substr(4, log.size() - 5);
    const size_t data = path.find("data=") + 5, validate = path.find("&validate=");
    const std::string base64 = PercentDecoded(path.substr(data, validate - data));
    const std::string text = Inflated(base64);
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');
    json_object* parsed = json_tokener_parse(text.c_str());
    EXPECT_NE(parsed, nullptr) << text;
    json_object_put(parsed);
    for (const char* field : {"{\"mID\" : \"", ", \"mUS\" : \"00000000000000000000000000000000\", ",
                              "\"gN\" : \"Re\\\"port\\ner\", ", "\"gV\" : \"2.5.1.9\", ", "\"osT\" : \"0\", ",
                              // "64" only for a 32-bit program under a 64-bit system; this build is 64-bit.
                              "\"w64\" : \"32\",", "\"gpad\" : \""})
        EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;
    // The check is two consecutive bytes of the salted digest at one of twelve offsets.
    bool matched = false;
    for (int draw = 0; draw < 12; ++draw)
        matched = matched || UsageReport_Address(endpoint, text, draw) == endpoint + path;
    EXPECT_TRUE(matched) << path;
}

TEST(UsageReport, NothingIsSentWithoutAnAddressOrWithoutTheFlag) {
    PythonHttpServer server;
    for (const bool named : {false, true}) {
        GameFolder folder;
        if (named) std::ofstream(folder / "options.ini") << "[Usage]\nEndpoint=https://127.0.0.1:" << server.Port() << "\n";
        const GameFolder::Result run = folder.Run(ReportingGame(named ? 0 : 1).Write());
        ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    }
    EXPECT_EQ(server.RequestLog(), "");
}

TEST(UsageReport, AddressesArePercentEncoded) {
    EXPECT_EQ(URLEncode("aZ09-_.~+/= &"), "aZ09-_.~%2B%2F%3D%20%26");
    EXPECT_EQ(URLEncode(""), "");
}

}  // namespace
