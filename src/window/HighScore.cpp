/*
 * Keeps ten scores in one static table, best first, and moves them between scripts, the screen and
 * a small binary file. Adding a score finds its place, shifts the lower ones down and marks the
 * table as changed; a complete write or any read clears that mark. The file is the four magic
 * bytes, the total length and then ten records of name and score, built whole in memory before it
 * is written. The built-ins at the end are thin wrappers, and those that once opened a window now
 * only store settings and empty the input.
 */
#include "window/HighScore.h"

#include <cstdio>
#include <cstring>

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Variable_BuiltIn.h"
#include "host/FileSystem.h"
#include "host/OpenFile.h"
#include "io/LoadSave.h"
#include "io/Support_File.h"
#include "sprite/Font_Draw.h"
#include "window/BuiltinTables.h"
#include "window/Input.h"

namespace {

constexpr char MAGIC[4] = {'H', 'I', 'S', 'C'};
constexpr uint32_t LONGEST_NAME = 256;
// Fills a name up to a multiple of four bytes. The reader skips these bytes by length and does not
// look at their value.
constexpr uint8_t PADDING = 0xF0;

struct Entry {
    // Unset means no name at all, which HighScore_Name reports as null; an empty string is a
    // different state.
    std::optional<std::string> name;
    int32_t score = 0;
};

// Display settings that the scripting language still accepts; nothing
// shows a high-score window, so nothing reads them.
struct Settings {
    std::string caption = "Top Ten Players";
    // The exception among these settings: HighScore_Clear does read it and copies it into every
    // place.
    std::string nobody = "<nobody>";
    std::string escapeLine = "press <Escape> to close";
    std::string fontName = "Times New Roman";
    int32_t background = -1;
    int32_t backColour = 0x00F0FBFF;
    int32_t newColour = 0x000000FF;
    int32_t otherColour = 0;
    int32_t fontSize = 12;
    bool border = true;
};

Entry s_table[HIGHSCORE_PLACES];
// Set only by HighScore_Add; cleared by a complete write and by every read.
bool s_changed = false;
Settings s_settings;

// Turns a place from 1 to 10 into an entry, and anything else into null, which the callers treat
// as nothing to do or as empty.
Entry* EntryAt(int place) { return place >= 1 && place <= HIGHSCORE_PLACES ? &s_table[place - 1] : nullptr; }

void AppendWord(std::string& out, uint32_t word) {
    // Lowest byte first on any machine, so 258 becomes the bytes 2, 1, 0, 0. ReadWord puts them
    // together in the same order.
    for (int i = 0; i < 4; ++i) out += (char)((word >> (8 * i)) & 0xFF);
}

uint32_t ReadWord(const uint8_t* at) {
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}

// Rounds up to a multiple of four: 5 gives 8, while 8 stays 8.
uint32_t Padded(uint32_t length) { return (length + 3) & ~3u; }

void AppendEntry(std::string& out, const Entry& entry) {
    // A nameless entry takes eight zero bytes: length 0 and score 0, whatever its score field
    // holds.
    if (!entry.name) {
        AppendWord(out, 0);
        AppendWord(out, 0);
        return;
    }
    const uint32_t length = (uint32_t)entry.name->size();
    AppendWord(out, length);
    out += *entry.name;
    out.append(Padded(length) - length, (char)PADDING);
    AppendWord(out, (uint32_t)entry.score);
}

// Reads the entries in place; a record running past the end or naming more
// than the longest name ends the reading, the rest keeping what they held.
void ReadEntries(const uint8_t* bytes, uint32_t length) {
    // Skips the magic and the total length, which HighScore_Read has already checked.
    uint32_t at = 8;
    for (Entry& entry : s_table) {
        if (at + 4 > length) return;
        const uint32_t nameLength = ReadWord(bytes + at);
        // This test comes before the sum below, so a huge length from a damaged file cannot make
        // the offset wrap round.
        if (nameLength > LONGEST_NAME) return;
        // A name of 5 bytes in a record at 8 is padded to 8, so its score is at 20 and the next
        // record starts at 24.
        const uint32_t scoreAt = at + 4 + Padded(nameLength);
        if (scoreAt + 4 > length) return;
        // The whole record is known to fit by now, so an entry is replaced completely or not at
        // all.
        entry.name.reset();
        if (nameLength) entry.name = std::string((const char*)bytes + at + 4, nameLength);
        entry.score = (int32_t)ReadWord(bytes + scoreAt);
        at = scoreAt + 4;
    }
}

void ClearInput() { IO_Clear(); }

const char* ArgText(int argc, RValue* args, int index) { return ArgString(argc, args, index); }

int32_t CurrentScore() {
    const int32_t index = Variable_BuiltIn_Find("score");
    RValue value{};
    // Without such a variable, or when its getter fails, the score counts as 0.
    if (index < 0 || !g_BuiltinVariables[index].getter(nullptr, ARRAY_INDEX_WHOLE, value)) return 0;
    return ZZGetInt32(&value, 0);
}

}  // namespace

void HighScore_SetEntry(int place, const char* name, int32_t score) {
    Entry* entry = EntryAt(place);
    if (!entry) return;
    entry->name = std::string(name ? name : "");
    entry->score = score;
}

void HighScore_Add(const char* name, int32_t score) {
    // Stops at the first place with a lower score, so an equal score goes below the older one:
    // adding 80 to 90, 80, 80, 50 gives place 4. This relies on the table being in falling order.
    int place = 1;
    while (place <= HIGHSCORE_PLACES && s_table[place - 1].score >= score) ++place;
    if (place > HIGHSCORE_PLACES) return;
    // Moves entries down from the bottom so that each is copied before it is overwritten; the old
    // tenth drops out. For place 10 the loop does not run and the last entry is simply replaced.
    for (int i = HIGHSCORE_PLACES - 1; i >= place; --i) s_table[i] = s_table[i - 1];
    HighScore_SetEntry(place, name, score);
    s_changed = true;
}

int32_t HighScore_Value(int place) {
    const Entry* entry = EntryAt(place);
    return entry ? entry->score : 0;
}

const char* HighScore_Name(int place) {
    const Entry* entry = EntryAt(place);
    return entry && entry->name ? entry->name->c_str() : nullptr;
}

void HighScore_Clear() {
    for (Entry& entry : s_table) entry = Entry{s_settings.nobody, 0};
}

std::string HighScore_FileBytes() {
    std::string out(MAGIC, 4);
    // Holds the place of the total length, which is only known once the records are in. A table
    // cleared with the default text has records of 4 + 8 + 4 bytes, so the total is 8 + 160 = 168.
    AppendWord(out, 0);
    for (const Entry& entry : s_table) AppendEntry(out, entry);
    const uint32_t total = (uint32_t)out.size();
    for (int i = 0; i < 4; ++i) out[4 + i] = (char)((total >> (8 * i)) & 0xFF);
    return out;
}

// The table goes to a side file first and replaces the old one only when it
// is whole; a failed write keeps the old table and leaves the change pending.
bool HighScore_Write(const char* path) {
    MakeFileDirectories(path);
    const std::string side = std::string(path) + ".new";
    FILE* file = OpenFileUTF8(side.c_str(), "wb");
    if (!file) return false;
    const std::string bytes = HighScore_FileBytes();
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed first, whatever the write gave, because buffered bytes can still fail to
    // reach the disk at that point. The rename is tried only after both have succeeded.
    if (fclose(file) != 0 || !written || !Host_RenameFile(side.c_str(), path)) {
        Host_DeleteFile(side.c_str());
        return false;
    }
    s_changed = false;
    return true;
}

void HighScore_Read(const char* path) {
    s_changed = false;
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadFileWhole(path, &length);
    if (!bytes) return;
    // The length test guards the reads after it. A stored total beyond the real size marks a cut
    // file, which is left unread; extra bytes after the total are accepted.
    if (length >= 8 && memcmp(bytes, MAGIC, 4) == 0 && ReadWord(bytes + 4) <= (uint32_t)length) {
        ReadEntries(bytes, (uint32_t)length);
    }
    MemFree(bytes);
}

bool HighScore_Changed() { return s_changed; }

void HighScore_ResetSettings() { s_settings = Settings{}; }

void F_HighscoreShow(RValue&, CInstance*, CInstance*, int, RValue*) { ClearInput(); }

void F_HighscoreSetBackground(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    s_settings.background = ArgInt32(argc, args, 0);
}

void F_HighscoreSetBorder(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    s_settings.border = argc > 0 && ZZGetBool(args, 0);
}

void F_HighscoreSetFont(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = ArgText(argc, args, 0);
    // Without a name the size is left alone too, so the old font stays as a pair.
    if (!name) return;
    s_settings.fontName = name;
    s_settings.fontSize = ArgInt32(argc, args, 1);
}

void F_HighscoreSetStrings(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const char* texts[3];
    for (int i = 0; i < 3; ++i) texts[i] = ArgText(argc, args, i);
    // A std::string cannot be built from null, so a missing text becomes an empty one.
    s_settings.caption = texts[0] ? texts[0] : "";
    s_settings.nobody = texts[1] ? texts[1] : "";
    s_settings.escapeLine = texts[2] ? texts[2] : "";
}

void F_HighscoreSetColors(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    s_settings.backColour = ArgInt32(argc, args, 0);
    s_settings.newColour = ArgInt32(argc, args, 1);
    s_settings.otherColour = ArgInt32(argc, args, 2);
}

// Argument 0 is not used; the settings start at argument 1.
void F_HighscoreShowExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    s_settings.background = ArgInt32(argc, args, 1);
    s_settings.border = argc > 2 && ZZGetBool(args, 2);
    s_settings.newColour = ArgInt32(argc, args, 3);
    s_settings.otherColour = ArgInt32(argc, args, 4);
    const char* font = ArgText(argc, args, 5);
    s_settings.fontName = font ? font : "";
    s_settings.fontSize = ArgInt32(argc, args, 6);
    ClearInput();
}

void F_HighscoreClear(RValue&, CInstance*, CInstance*, int, RValue*) { HighScore_Clear(); }

void F_HighscoreAdd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    HighScore_Add(ArgText(argc, args, 0), ArgInt32(argc, args, 1));
}

void F_HighscoreAddCurrent(RValue&, CInstance*, CInstance*, int, RValue*) {
    HighScore_Add("DEFAULT", CurrentScore());
    ClearInput();
}

void F_HighscoreValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, HighScore_Value(ArgInt32(argc, args, 0)));
}

void F_HighscoreName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = HighScore_Name(ArgInt32(argc, args, 0));
    ZZCreateString(result, name ? name : "");
}

void F_DrawHighscore(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t x1 = ArgInt32(argc, args, 0), y1 = ArgInt32(argc, args, 1);
    const int32_t x2 = ArgInt32(argc, args, 2), y2 = ArgInt32(argc, args, 3);
    // Whole-number division: from 10 to 215 the step is 20, so the rows start at 10, 30 and so on
    // to 190.
    const int32_t rowStep = (y2 - y1) / HIGHSCORE_PLACES;
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place) {
        const float y = (float)(y1 + (place - 1) * rowStep);
        const char* name = HighScore_Name(place);
        GR_Text_Draw((float)x1, y, name ? name : "", -1, -1);
        char score[256];
        snprintf(score, sizeof score, "%d", HighScore_Value(place));
        // Subtracting the width lines the scores up on the right: with x2 at 300, a score 42 wide
        // is drawn at 258.
        GR_Text_Draw((float)(x2 - GR_Text_Width(score, -1, -1)), y, score, -1, -1);
    }
}

std::span<const BuiltinRow> HighScoreBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"highscore_show", F_HighscoreShow, 1, 0},
        {"highscore_set_background", F_HighscoreSetBackground, 1, 0},
        {"highscore_set_border", F_HighscoreSetBorder, 1, 0},
        {"highscore_set_font", F_HighscoreSetFont, 3, 0},
        {"highscore_set_strings", F_HighscoreSetStrings, 3, 0},
        {"highscore_set_colors", F_HighscoreSetColors, 3, 0},
        {"highscore_show_ext", F_HighscoreShowExt, 7, 0},
        {"highscore_clear", F_HighscoreClear, 0, 0},
        {"highscore_add", F_HighscoreAdd, 2, 0},
        {"highscore_add_current", F_HighscoreAddCurrent, 0, 0},
        {"highscore_value", F_HighscoreValue, 1, 0},
        {"highscore_name", F_HighscoreName, 1, 0},
        {"draw_highscore", F_DrawHighscore, 4, 0},
    };
    return rows;
}
