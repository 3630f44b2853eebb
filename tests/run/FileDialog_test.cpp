/*
 * Drives the file dialogs from the filter string down to the chooser program and back to the game.
 * The first two tests compare plain results: the default extension and the argument list built for
 * `zenity`. The next group puts a small shell script in the chooser's place, which records its
 * arguments and prints a prepared path. The last group calls the dialog built-ins and checks which
 * lists in `g_FileAccess` a picked file enters. Environment variables carry all the set-up, so
 * they must be in place before a dialog is opened.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "host/Dialog.h"
#include "io/LoadSave.h"
#include "run/Builtin_Order.h"
#include "window/Function_Interaction.h"
#include "support/BuiltinCall.h"
#include "support/ScopedEnvironment.h"

namespace {

// The first pattern after the first `|` decides: `*.txt;*.log` gives `txt`. The wildcards `*.*`
// and `*` name no extension, and text without a `|`, such as `notes.txt`, holds no pattern at all.
TEST(FileDialog, DefaultExtensionIsTheFirstPatternsOwn) {
    const struct {
        const char* filter;
        const char* extension;
    } cases[] = {
        {"Images|*.png|All|*.*", "png"},
        {"Text|*.txt;*.log|All|*.*", "txt"},
        {"All|*.*", ""},
        {"Any|*", ""},
        {"notes.txt", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileDialog_DefaultExtension(c.filter), c.extension) << c.filter;
    EXPECT_EQ(FileDialog_DefaultExtension(nullptr), "");
}

// Each value is one element of the vector, so spaces, semicolons and `$(...)` in the title stay
// plain text. The relative name `save.png` is joined to the folder, and the `;` between patterns
// becomes a space.
TEST(FileDialog, ChooserArgumentsKeepEveryValueWhole) {
    auto arguments = FileDialog_ChooserArguments(true, "Images|*.png;*.jpg|All|*.*", "save.png", "/tmp/games",
                                                 "Pick; $(rm -rf ~) `x`");
    std::vector<std::string> expected = {
        "zenity",
        "--file-selection",
        "--save",
        "--confirm-overwrite",
        "--title=Pick; $(rm -rf ~) `x`",
        "--filename=/tmp/games/save.png",
        "--file-filter=Images | *.png *.jpg",
        "--file-filter=All | *.*",
    };
    EXPECT_EQ(arguments, expected);
    // An absolute name keeps its own folder; no title, no filter, no option.
    EXPECT_EQ(FileDialog_ChooserArguments(false, nullptr, "/home/a.txt", "/tmp", nullptr),
              (std::vector<std::string>{"zenity", "--file-selection", "--filename=/home/a.txt"}));
}

// Writes a chooser program of that script into folder and makes it the one
// found, with a display present.
void InstallChooser(const char* folder, const char* script, ScopedEnvironment& env) {
    std::string program = std::string(folder) + "/zenity";
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before it is made executable and run.
    std::ofstream(program) << "#!/bin/sh\n" << script;
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // An offscreen video driver makes the dialogs give nothing, so a value inherited from the
    // caller must not remain.
    env.Set("SDL_VIDEODRIVER", nullptr);
    env.Set("DISPLAY", ":99");
    // The folder replaces the whole PATH, so an installed `zenity` cannot be found instead. The
    // scripts must therefore get by with shell builtins such as `printf`, `[` and `echo`.
    env.Set("PATH", folder);
}

// A stand-in chooser program in a folder of its own on PATH: it writes its
// arguments one a line and prints the path it is told to.
class ChooserProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(mkdtemp(m_folder), nullptr);
        m_arguments = std::string(m_folder) + "/arguments";
        // The arguments are written before `CHOOSER_PRINTS` is looked at, so they are recorded for
        // a cancelled dialog too. An empty value ends the script with status 1.
        InstallChooser(m_folder,
                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$CHOOSER_ARGUMENTS\"\n"
                       "[ -n \"$CHOOSER_PRINTS\" ] || exit 1\nprintf '%s\\n' \"$CHOOSER_PRINTS\"\n",
                       m_env);
        m_env.Set("CHOOSER_ARGUMENTS", m_arguments.c_str());
    }
    void TearDown() override {
        // `rmdir` removes only an empty folder, so both files go first. The arguments file is
        // absent if the chooser never ran, and that failed `unlink` does no harm.
        unlink(m_arguments.c_str());
        unlink((std::string(m_folder) + "/zenity").c_str());
        rmdir(m_folder);
    }
    std::string ArgumentsSeen() {
        std::stringstream text;
        text << std::ifstream(m_arguments).rdbuf();
        return text.str();
    }

    // `mkdtemp` replaces the six X's in place, so this has to be a writable array and not a
    // pointer to a literal.
    char m_folder[32] = "/tmp/korvane-chooserXXXXXX";
    std::string m_arguments;
    ScopedEnvironment m_env;
};

TEST_F(ChooserProgram, ALongPathComesBackWhole) {
    // The path has 5 + 400 + 14 = 419 characters and a space, and names no existing file. It must
    // come back without the newline the script prints after it.
    std::string path = "/tmp/" + std::string(400, 'd') + "/save file.png";
    m_env.Set("CHOOSER_PRINTS", path.c_str());
    EXPECT_EQ(FileDialog_Open("Images|*.png", "", "", "Load $(id)"), path);
    EXPECT_EQ(ArgumentsSeen(), "--file-selection\n--title=Load $(id)\n--file-filter=Images | *.png\n");
}

// `/tmp/slot1` takes `png` from the first pattern, while `/tmp/slot1.sav` already has an extension
// and keeps it.
TEST_F(ChooserProgram, SaveAddsTheDefaultExtensionToABareName) {
    m_env.Set("CHOOSER_PRINTS", "/tmp/slot1");
    EXPECT_EQ(FileDialog_Save("Images|*.png|All|*.*", "slot1", nullptr, nullptr), "/tmp/slot1.png");
    m_env.Set("CHOOSER_PRINTS", "/tmp/slot1.sav");
    EXPECT_EQ(FileDialog_Save("Images|*.png|All|*.*", "slot1", nullptr, nullptr), "/tmp/slot1.sav");
}

TEST_F(ChooserProgram, CancelledMissingOrHeadlessGivesNothing) {
    m_env.Set("CHOOSER_PRINTS", nullptr);  // the program ends with status 1, as a cancel does
    EXPECT_EQ(FileDialog_Open("", "", "", ""), std::nullopt);
    m_env.Set("CHOOSER_PRINTS", "/tmp/picked");
    m_env.Set("PATH", "/nonexistent-korvane");
    EXPECT_EQ(FileDialog_Open("", "", "", ""), std::nullopt);
    m_env.Set("PATH", m_folder);
    // The chooser can be found again and would print a path, so the video driver alone accounts
    // for the empty result.
    m_env.Set("SDL_VIDEODRIVER", "offscreen");
    EXPECT_EQ(FileDialog_Save("", "", "", ""), std::nullopt);
}

class FileNameBuiltins : public BuiltinTable {
protected:
    FileNameBuiltins() : BuiltinTable([] { RegisterBuiltinGroup("Interaction.."); }) {}
    void TearDown() override {
        // The lists are global. A file admitted by one test would otherwise break the null checks
        // of another.
        Whitelist_FreeAll();
        BuiltinTable::TearDown();
    }
};

TEST_F(FileNameBuiltins, HeadlessDialogsAreCancelledAndAdmitNothing) {
    ScopedEnvironment env;
    env.Set("SDL_VIDEODRIVER", "offscreen");
    EXPECT_EQ(Text("get_open_filename", {S("Images|*.png|All|*.*"), S("a.png")}), "");
    EXPECT_EQ(Text("get_save_filename_ext", {S("Images|*.png"), S("a.png"), S("/tmp"), S("Save")}), "");
    EXPECT_EQ(g_FileAccess.readable, nullptr);
    EXPECT_EQ(g_FileAccess.writable, nullptr);
}

TEST_F(FileNameBuiltins, APickedFileJoinsItsList) {
    char folder[] = "/tmp/korvane-pickXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ScopedEnvironment env;
    // This script ignores its arguments, so the open and the save dialog both answer with the same
    // path.
    InstallChooser(folder, "echo /tmp/picked.txt\n", env);
    EXPECT_EQ(Text("get_open_filename_ext", {S("Text|*.txt"), S(""), S(""), S("")}), "/tmp/picked.txt");
    EXPECT_TRUE(Whitelist_Match(g_FileAccess.readable, "/tmp/picked.txt"));
    // Checked before the save dialog runs: picking a file to open must not make it writable.
    EXPECT_EQ(g_FileAccess.writable, nullptr);
    EXPECT_EQ(Text("get_save_filename", {S("Text|*.txt"), S("")}), "/tmp/picked.txt");
    EXPECT_TRUE(Whitelist_Match(g_FileAccess.writable, "/tmp/picked.txt"));
    unlink((std::string(folder) + "/zenity").c_str());
    rmdir(folder);
}

}  // namespace
