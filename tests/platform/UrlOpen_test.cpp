// url_open's refusals and what the desktop opener receives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Platform_URL.h"
#include "support/ErrorTrap.h"
#include "support/Patience.h"
#include "support/TempGameFolders.h"

namespace {

// A fake opener first on PATH that writes its arguments to a file.
class UrlOpen : public TempGameFolders {
protected:
    void SetUp() override {
        TempGameFolders::SetUp();
        StandIn(game);
        std::filesystem::create_directories(game + "/bin");
        const std::string opener = game + "/bin/xdg-open";
        // The script puts each argument in its own brackets, so a split address would show. It
        // writes to a .tmp file and then renames it, so once the record exists it is complete and
        // Received cannot read half of it.
        std::ofstream(opener) << "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done > '" << record
                              << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        savedPath = getenv("PATH");
        // The folder goes in front of the old PATH and does not replace it, because the script
        // still has to find mv.
        setenv("PATH", (game + "/bin:" + savedPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        TempGameFolders::TearDown();
    }

    double Open(std::vector<RValue> args) {
        RValue result;
        F_UrlOpen(result, nullptr, nullptr, (int)args.size(), args.data());
        return result.val;
    }
    // What the opener received, once it has written it ("" when it never ran
    // within the wait given; a wait of 0 waits the tests' patience).
    std::string Received(int waitMs = 0) {
        patience::Eventually([this] { return std::filesystem::exists(record); }, std::chrono::milliseconds(20),
                             waitMs > 0 ? std::chrono::milliseconds(waitMs) : std::chrono::milliseconds(patience::kPatience));
        std::ifstream in(record);
        std::stringstream all;
        all << in.rdbuf();
        // Removing the record makes the next call wait for a new one instead of reading this
        // answer again.
        std::filesystem::remove(record);
        return all.str();
    }

    // The process id keeps test processes running at the same time from reading each other's
    // record.
    std::string record = "/tmp/korvane_opened_" + std::to_string(getpid());
    std::string savedPath;
    ErrorTrap trap;
};

TEST_F(UrlOpen, RefusedAddressesStartNothing) {
    // The upper-case FILE shows that the protocol is compared without regard to case, and the C:
    // path that a colon alone does not make a protocol.
    const std::pair<std::vector<RValue>, const char*> cases[] = {
        {{RValue::String("http://a"), RValue::String("b")}, "Illegal argument count"},
        {{RValue::Real(1)}, "Illegal argument type"},
        {{RValue::String("FILE:///etc/passwd")}, "file URI protocol not support."},
        {{RValue::String("file:/etc/passwd")}, "file URI protocol not support."},
        {{RValue::String("not_saved.html")}, "Protocol missing from URL. Should start with http, https, mailto etc or "
                                             "reference a saved or included file."},
        {{RValue::String("C:\\page.html")}, "Protocol missing from URL."},
    };
    for (const auto& [args, message] : cases) {
        // Without the reset, a message left by an earlier case could satisfy this one.
        trap.Reset();
        EXPECT_EQ(Open(args), 0) << message;
        EXPECT_TRUE(trap.Says(message)) << trap.Text();
    }
    // One check covers all the cases: an opener started by mistake gets 200 ms to leave its
    // record.
    EXPECT_EQ(Received(200), "");
}

TEST_F(UrlOpen, TheOpenerGetsTheAddressWholeAndFilesAsFileAddresses) {
    EXPECT_EQ(Open({RValue::String("mailto:someone@example.com")}), 0);
    EXPECT_EQ(Received(), "[mailto:someone@example.com]");
    // Quotes, $(id) and backquotes must arrive unchanged inside a single pair of brackets, which
    // shows that no shell has expanded them. The doubled slash after the host is reduced to one,
    // while the one after "http:" stays.
    EXPECT_EQ(Open({RValue::String("http://x.org//a b?\"q\"&$(id);`id`")}), 0);
    EXPECT_EQ(Received(), "[http://x.org/a b?\"q\"&$(id);`id`]");
    // A bare name passes as an address only if the file exists, so it is created in the game
    // folder first; not_saved.html above is refused for lack of one.
    std::ofstream(game + "/shipped.html") << "<p>";
    EXPECT_EQ(Open({RValue::String("shipped.html")}), 0);
    EXPECT_EQ(Received(), "[file://" + game + "/shipped.html]");
    EXPECT_FALSE(trap.Raised());

    RValue domain;
    F_UrlGetDomain(domain, nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(ValueStringText(domain), "localhost");
}

}  // namespace
