// The asynchronous dialogs do not stop the game: show_message_async,
// show_question_async and get_string_async return their request id at once,
// the dialog stays on screen while the game steps on, and the player's answer
// (keys pressed on an X server of its own) arrives as the dialog event.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

#include "support/ScriptCalls.h"
#include "support/WrittenGameOnX.h"
#include "support/XKeys.h"

namespace {

using namespace xrun;
using script::Call;

// The dialog windows' sizes: a message or question, and an input.
constexpr int DIALOG_WIDTH = 400, MESSAGE_HEIGHT = 110, INPUT_HEIGHT = 150;
// The step the game reports while its dialog is still open.
constexpr int WAITED_STEP = 30;

std::string Found(const char* key) {
    return Call("ds_map_find_value", {"self.async_load", std::string("\"") + key + "\""});
}

// Asks with the call at its creation and prints the id and the step count
// then; prints "waiting" at step 30; prints the answer with the step count
// at which it arrived, then ends (or after 6000 steps).
std::vector<uint8_t> AskingGame(const std::string& ask) {
    WrittenGame game;
    game.builtinVariables = {"async_load"};
    game.header.lastInstanceId = 100001;
    const std::string create =
        "push.d 0\npop.v.d self steps\n" + PrintLine("asked", {ask, "push.v self steps\n"});
    const std::string waiting = "push.v self steps\npush.d " + std::to_string(WAITED_STEP) +
                                "\nset.d.v eq\nbf notYet\n" + PrintLine("waiting", {"push.v self steps\n"}) +
                                "notYet:\n";
    WrittenObject asker;
    asker.record.name = "oAsker";
    asker.events = {{0, 0, create},
                    {3, 0, CountStepsAndEndAt(6000) + waiting},
                    {7, 63, PrintLine("answered", {"push.v self steps\n", Found("id"), Found("status"),
                                                   Found("value"), Found("result")}) +
                                "call.i game_end 0\npopz.v\n"}};
    game.objects = {asker};
    RoomRecord room;
    room.name = "rmAsk";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return game.Write();
}

using xrun::Press;

TEST(AsyncDialogsOnX, TheGameStepsOnWhileTheDialogWaitsAndTheAnswerArrivesAsTheEvent) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    struct Case {
        const char* what;
        std::string ask;
        int height;
        std::vector<KeySym> keys;
        std::vector<std::string> answer;  // id, status, value, result (none when empty)
    };
    const Case cases[] = {
        {"message", Call("show_message_async", {"\"Hello there\""}), MESSAGE_HEIGHT, {XK_Return},
         {"0", "1", "undefined", "undefined"}},
        {"question", Call("show_question_async", {"\"Again?\""}), MESSAGE_HEIGHT, {XK_Return}, {"0", "1", "1", "1"}},
        {"input", Call("get_string_async", {"\"Your name?\"", "\"\""}), INPUT_HEIGHT, {XK_k, XK_7, XK_Return},
         {"0", "1", "0", "k7"}},
        {"cancelled input", Call("get_integer_async", {"\"How many?\"", "\"12\""}), INPUT_HEIGHT, {XK_Escape},
         {"0", "0", "0"}},
    };
    for (const Case& c : cases) {
        GameFolder folder;
        bool keysSent = false;
        const RunResult run = RunOnX(
            folder, AskingGame(c.ask),
            [&](Display* display, int left, int top) {
                // The game must have stepped on while the dialog stayed up.
                if (folder.Read("out.txt").find("waiting ") == std::string::npos) return false;
                XTestFakeMotionEvent(display, -1, left + 40, top + 20, CurrentTime);
                XSync(display, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                for (KeySym key : c.keys) Press(display, key);
                keysSent = true;
                return true;
            },
            DIALOG_WIDTH, c.height);
        ASSERT_TRUE(run.shown) << c.what << ": no dialog window appeared\n" << run.output;
        EXPECT_TRUE(keysSent) << c.what;
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
        // The id came back at once, in the creation step.
        EXPECT_EQ(PrintedRows(run.output, "asked"), (std::vector<std::vector<std::string>>{{"0", "0"}}))
            << c.what << "\n" << run.output;
        EXPECT_EQ(PrintedRows(run.output, "waiting"),
                  (std::vector<std::vector<std::string>>{{std::to_string(WAITED_STEP)}}))
            << c.what << "\n" << run.output;
        const auto answers = PrintedRows(run.output, "answered");
        ASSERT_EQ(answers.size(), 1u) << c.what << "\n" << run.output;
        std::vector<std::string> answer = answers[0];
        ASSERT_FALSE(answer.empty()) << c.what;
        EXPECT_GT(std::stoi(answer[0]), WAITED_STEP) << c.what << ": the answer came after the game stepped on";
        answer.erase(answer.begin());
        EXPECT_EQ(answer, c.answer) << c.what << "\n" << run.output;
    }
}

}  // namespace
