// The built-in game's image as the builder makes it: the same bytes on every
// build, loaded through the chunk walk into the resources its routines count
// on, with its art on one page and sounds that decode.
#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GameTables.h"
#include "code/GameHeader.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/CompiledCode.h"
#include "code/LinkRecord.h"
#include "code/Event_Class.h"
#include "code/Script_Class.h"
#include "code/Script_Main.h"
#include "graphics/Graphics_Image.h"
#include "world/object/Event.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/GameImageFixture.h"
#include "sound/Audio_Class.h"
#include "sound/Audio_Main.h"
#include "sprite/Font_Class.h"
#include "sprite/Font_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

using namespace game_tables;

namespace {

// A file that cannot be opened gives an empty vector, not an error, so callers must check for
// emptiness themselves before they trust a comparison or index into the bytes.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        fclose(file);
    }
    return bytes;
}

const std::string kGameDir = KORVANE_GAME_DIR;

// What the build wrote: the image and the music.
struct BuiltGame {
    // Member initialisers do the reading, so making a BuiltGame loads both files; one that is
    // missing leaves its vector empty.
    std::vector<uint8_t> image = ReadFile(kGameDir + "/data.win");
    std::vector<uint8_t> music = ReadFile(kGameDir + "/" + kMusicFileName);
};
// The files are read on the first call and kept for the rest of the run. Tests share this one copy
// by const reference, so none can change what the next one sees.
const BuiltGame& Game() {
    static const BuiltGame game;
    return game;
}

// Copies instead of casting, because offsets in the image or in a sound file need not be aligned
// for a uint32_t. The bytes are taken in the host's own order.
uint32_t U32(const uint8_t* at) {
    uint32_t v;
    memcpy(&v, at, 4);
    return v;
}

// A chunk's payload in an image, by walking the chunks.
bool FindChunk(const std::vector<uint8_t>& image, const char* tag, uint32_t* offset, uint32_t* length) {
    // The walk starts past the 8-byte tag and length of the outer container. Each chunk is a
    // 4-byte tag, a 4-byte payload length and the payload, so a chunk at 8 with 20 payload bytes
    // puts the next one at 8 + 8 + 20 = 36. The loop condition makes sure a whole tag and length
    // are there before they are read.
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + U32(&image[at + 4])) {
        if (memcmp(&image[at], tag, 4) == 0) {
            *offset = uint32_t(at + 8);
            *length = U32(&image[at + 4]);
            return true;
        }
    }
    // The outputs keep the caller's values when the tag is not found, so they mean something only
    // after a true result.
    return false;
}

// Tremor over a file in memory.
struct MemoryFile {
    // Borrowed, not copied: the vector must outlive the decoder that reads through it.
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};
// Follows the contract of fread: it returns whole items, not bytes, and 0 at the end of the data.
// With 10 bytes left, a request for 4096 items of size 1 copies 10 and returns 10; the next call
// copies nothing and returns 0, which Tremor takes as end of file.
size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    auto* file = static_cast<MemoryFile*>(source);
    const size_t n = std::min(size * count, file->bytes->size() - file->at);
    memcpy(out, file->bytes->data() + file->at, n);
    file->at += n;
    return size ? n / size : 0;
}

// Decodes a whole Ogg Vorbis file to 16-bit samples; false when Tremor
// refuses it.
bool DecodeOgg(const std::vector<uint8_t>& bytes, std::vector<int16_t>* samples, long* rate) {
    MemoryFile file{&bytes};
    OggVorbis_File vf;
    // The null entries are seek, close and tell. Without seek Tremor treats the source as a stream
    // and reads it once from front to back, and without close ov_clear leaves the source alone,
    // which suits a MemoryFile on the stack.
    const ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return false;
    *rate = ov_info(&vf, -1)->rate;
    char buffer[16384];
    int section = 0;
    long n;
    // Tremor's ov_read gives signed 16-bit samples and returns a count of bytes, hence n / 2
    // below: 4096 bytes are 2048 samples. One call may fill less than the buffer, so only a result
    // of 0 or less ends the loop.
    while ((n = ov_read(&vf, buffer, sizeof buffer, &section)) > 0) {
        const auto* pcm = reinterpret_cast<const int16_t*>(buffer);
        samples->insert(samples->end(), pcm, pcm + n / 2);
    }
    ov_clear(&vf);
    // 0 is a clean end of file and a negative value an error in the stream, so damage in the
    // middle fails the decode even though the earlier samples were already appended.
    return n == 0;
}

// The compiled game's table of routines by code index, as the routines name
// themselves.
const char* const kCodeNames[kCodeCount] = {
    "kvl_Script_room_go_to_next", "kvl_Script_retry", "kvl_Script_quit_game", "kvl_Script_fire_logo_tongue",
    "kvl_Object_oMasterControl_Create_0", "kvl_Object_oMasterControl_Step_0", "kvl_Object_oMasterControl_Other_2",
    "kvl_Object_oPlayer_Create_0", "kvl_Object_oPlayer_Alarm_1", "kvl_Object_oPlayer_Alarm_0",
    "kvl_Object_oPlayer_Step_0", "kvl_Object_oPlayer_Draw_0", "kvl_Object_oGameControl_Create_0",
    "kvl_Object_oGameControl_Step_0", "kvl_Object_oClickable_Create_0", "kvl_Object_oButton_Create_0",
    "kvl_Object_oButton_Other_10", "kvl_Object_oButton_Draw_73", "kvl_Object_oButton_Draw_0",
    "kvl_Object_oMusicButton_Other_10", "kvl_Object_oMusicButton_Draw_0", "kvl_Object_oSFXButton_Other_10",
    "kvl_Object_oSFXButton_Draw_0", "kvl_Object_oFullScreenButton_Other_10", "kvl_Object_oFullScreenButton_Draw_0",
    "kvl_Object_oTitleControl_Create_0", "kvl_Object_oTitleControl_Step_0", "kvl_Object_oTitleControl_Draw_0",
    "kvl_Object_oLeftEye_Create_0", "kvl_Object_oLeftEye_Step_1", "kvl_Object_oLeftEye_Step_0",
    "kvl_Object_oRightEye_Create_0", "kvl_Object_oRightEye_Step_1", "kvl_Object_oRightEye_Step_0",
    "kvl_Object_oEdible_Create_0", "kvl_Object_oEdible_Destroy_0", "kvl_Object_oEdible_Alarm_0",
    "kvl_Object_oEdible_Step_0", "kvl_Object_oEdible_Draw_0", "kvl_Object_oTongue_Create_0",
    "kvl_Object_oTongue_Destroy_0", "kvl_Object_oTongue_Step_0", "kvl_Object_oTongue_Draw_0",
    "kvl_Object_oLoSOverlay_Create_0", "kvl_Object_oLoSOverlay_Draw_0", "kvl_Object_oMouth_Create_0",
    "kvl_Object_oMouth_Step_0", "kvl_Object_oMouth_Draw_0", "kvl_Object_oHealthBars_Draw_0",
    "kvl_Object_oWasp_Create_0", "kvl_Object_oBug_Create_0", "kvl_Object_oSpawnPoint_Create_0",
    "kvl_Object_oSpawnPoint_Alarm_0", "kvl_Object_oYum_Create_0", "kvl_Object_oYum_Step_0",
    "kvl_Object_oYum_Draw_64", "kvl_Object_oYum_Draw_0", "kvl_Object_oYuk_Create_0", "kvl_Object_oYuk_Step_0",
    "kvl_Object_oYuk_Draw_64", "kvl_Object_oYuk_Draw_0", "kvl_Object_oWinControl_Create_0",
    "kvl_Object_oWinControl_Alarm_0", "kvl_Object_oWinControl_Step_0", "kvl_Object_oWinControl_Draw_0",
    "kvl_Object_oLostControl_Create_0", "kvl_Object_oLostControl_Alarm_0", "kvl_Object_oLostControl_Step_0",
    "kvl_Object_oLostControl_Draw_0", "kvl_Object_oTitleMouth_Create_0", "kvl_Object_oTitleMouth_Step_0",
    "kvl_Object_oTitleMouth_Other_7", "kvl_Object_oTitleMouth_Draw_0", "kvl_Object_oTitleTongue_Create_0",
    "kvl_Object_oTitleTongue_Step_0", "kvl_Object_oTitleTongue_Draw_0", "kvl_Object_oLoSOverlay_CleanUp_0",
    "kvl_Object_oLoSOverlay_Other_5",
};

// Has static storage because the loaded scripts and events keep pointers to its entries, which the
// binding test compares by address.
NativeEntry g_codeTable[kCodeCount];
// Stands in for a compiled game's link module. The routine pointers are null, as the test looks at
// which entry each script or event got and never runs one. The other fields of the record are left
// as they came.
void LinkCodeTableOnly(GameLinkRecord* record) {
    for (uint32_t i = 0; i < kCodeCount; ++i) g_codeTable[i] = {kCodeNames[i], nullptr};
    record->codeCount = int32_t(kCodeCount);
    record->codeTable = g_codeTable;
}

// The rooms and objects of the last load are freed here; the next load
// would free them otherwise.
class GameDataLoad : public ImageLoadTest {
protected:
    // GoogleTest calls this even after a failed ASSERT has ended the test body, so a load that was
    // checked only in part is still freed before the next test. The base class's own clean-up
    // follows last.
    void TearDown() override {
        CompiledGame_Free();
        Room_Free();
        Object_Free();
        ImageLoadTest::TearDown();
    }
};

TEST(GameData, BuildingAgainGivesTheSameBytes) {
    // An empty build output would make the comparisons below meaningless, so the test stops here
    // if either file could not be read.
    ASSERT_FALSE(Game().image.empty());
    ASSERT_FALSE(Game().music.empty());
    // mkdtemp writes the folder's real name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char folder[] = "/tmp/korvane_game_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string command = std::string(KORVANE_GAME_BUILDER) + " " + folder;
    // system gives 0 only when the shell could run the builder and the builder itself exited with
    // 0.
    ASSERT_EQ(system(command.c_str()), 0);
    for (const char* name : {"data.win", kMusicFileName, "contact_sheet.png"}) {
        const std::string path = std::string(folder) + "/" + name;
        const std::vector<uint8_t> again = ReadFile(path);
        // Checked apart from the comparison: if the builder wrote the file in neither place, both
        // reads would be empty and compare as equal.
        EXPECT_FALSE(again.empty()) << name;
        EXPECT_TRUE(again == ReadFile(kGameDir + "/" + name)) << name << " differs from the build's";
        remove(path.c_str());
    }
    // rmdir takes only an empty folder, which is why the loop removes each file once it has been
    // compared.
    rmdir(folder);
}

TEST_F(GameDataLoad, HeaderScriptsAndEmptyChunks) {
    ASSERT_TRUE(Load(Game().image)) << Released();
    EXPECT_EQ(g_GameHeader.windowWidth, kWindowWidth);
    EXPECT_EQ(g_GameHeader.windowHeight, kWindowHeight);
    // Asserted, not just expected, because the loop below indexes roomOrder up to kRoomCount. The
    // rooms are then expected in index order: entry 0 is room 0, entry 1 is room 1.
    ASSERT_EQ(g_GameHeader.roomOrderCount, kRoomCount);
    for (int32_t r = 0; r < kRoomCount; ++r) EXPECT_EQ(g_GameHeader.roomOrder[r], r);
    EXPECT_EQ(g_LastInstanceID, kLastInstanceId);
    EXPECT_EQ(g_LastTileID, kLastTileId);
    EXPECT_FALSE(VariableListMode());
    ASSERT_EQ(Script_Count(), 4);
    // A script's index is its row in kScripts, and the row's code index leads on to the code
    // table. The binding test relies on the same pairing.
    for (int32_t s = 0; s < 4; ++s) {
        EXPECT_STREQ(Script_Name(s), kScripts[s].name);
        EXPECT_EQ(Script_Data(s)->codeIndex, int32_t(kScripts[s].codeIndex));
    }
    for (const char* tag : kEmptyChunks) {
        // Starts at 1 so that a chunk that was not found, which leaves length untouched, cannot
        // pass for an empty one.
        uint32_t offset = 0, length = 1;
        EXPECT_TRUE(FindChunk(Game().image, tag, &offset, &length)) << tag;
        EXPECT_EQ(length, 0u) << tag;
    }
}

TEST_F(GameDataLoad, ObjectsWithTheirParentsAndEventCode) {
    ASSERT_TRUE(Load(Game().image)) << Released();
    ASSERT_EQ(Object_Count(), kObjectCount);
    for (int32_t i = 0; i < kObjectCount; ++i) {
        const ObjectEntry& expected = kObjects[i];
        ObjectDef* object = Object_Data(i);
        // Stops before the dereferences below; the index is streamed because the trace with the
        // object's name is not yet set.
        ASSERT_NE(object, nullptr) << i;
        SCOPED_TRACE(expected.name);
        EXPECT_STREQ(object->name, expected.name);
        EXPECT_EQ(object->sprite, expected.sprite);
        EXPECT_EQ(object->depth, expected.depth);
        EXPECT_EQ(object->parent, expected.parent);
        EXPECT_EQ((object->flags & OBJECT_PERSISTENT) != 0, expected.persistent);
        EXPECT_NE(object->flags & OBJECT_VISIBLE, 0u);
        EXPECT_EQ(object->flags & OBJECT_SOLID, 0u);
        for (int e = 0; e < expected.eventCount; ++e) {
            const EventEntry& event = expected.events[e];
            CEvent* found = object->GetEvent(event.type, event.subtype);
            // Both parts are needed: the event must exist and also have code attached before its
            // index can be read.
            ASSERT_TRUE(found && found->code) << event.type << "," << event.subtype;
            EXPECT_EQ(found->code->index, int32_t(event.codeIndex));
        }
    }
    // Children answer through their parents.
    int32_t owner = -1;
    // Going by kCodeNames, oWasp and oBug have just a create routine each. Their destroy, alarm,
    // step and draw events must therefore be found by climbing to oEdible, and owner reports the
    // object where the search ended.
    for (int32_t child : {oWasp, oBug}) {
        for (int32_t type : {EV_DESTROY, EV_ALARM, EV_STEP, EV_DRAW}) {
            CEvent* event = FindEvent(child, type, 0, &owner);
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(owner, oEdible);
        }
    }
    // These buttons have no create routine of their own. The owner must be oClickable and not
    // oButton, which has a create event too: entry 14 of kCodeNames is oClickable's, entry 15 is
    // oButton's.
    for (int32_t child : {oMusicButton, oSFXButton, oFullScreenButton}) {
        ASSERT_NE(FindEvent(child, EV_CREATE, 0, &owner), nullptr);
        EXPECT_EQ(owner, oClickable);
        EXPECT_EQ(FindEvent(child, EV_CREATE, 0, &owner)->code->index, 14);
    }
}

TEST_F(GameDataLoad, RoomsWithTheirInstancesAndBackgrounds) {
    ASSERT_TRUE(Load(Game().image)) << Released();
    ASSERT_EQ(Room_Count(), kRoomCount);
    for (int32_t r = 0; r < kRoomCount; ++r) {
        const game_tables::RoomEntry& expected = kRooms[r];
        SCOPED_TRACE(expected.name);
        CRoom* room = Room_Data(r);
        ASSERT_NE(room, nullptr);
        EXPECT_STREQ(Room_Name(r), expected.name);
        EXPECT_EQ(room->width, kRoomWidth);
        EXPECT_EQ(room->height, kRoomHeight);
        EXPECT_EQ(room->GetSpeed(), kRoomSpeed);
        EXPECT_EQ(room->persistent, 0);
        EXPECT_EQ(room->colour, kRoomColour);
        EXPECT_EQ(room->showColour != 0, expected.showColour);
        EXPECT_EQ(room->viewsEnabled, 0);
        EXPECT_EQ(room->tileCount, 0);
        EXPECT_EQ(room->creationCode, nullptr);
        // Slot 0 shows background 0 in every room, tiled both ways. Slot 1 is used only by rooms
        // whose table row asks for it, and its picture is compared only then.
        EXPECT_TRUE(room->backgrounds[0].visible);
        EXPECT_EQ(room->backgrounds[0].index, 0);
        EXPECT_TRUE(room->backgrounds[0].htiled && room->backgrounds[0].vtiled);
        EXPECT_EQ(room->backgrounds[1].visible != 0, expected.secondBackground);
        if (expected.secondBackground) {
            EXPECT_EQ(room->backgrounds[1].index, 1);
        }
        ASSERT_TRUE(room->instanceRecords);
        // The count is asserted first because the loop indexes the records. They are compared by
        // position, so the order of placement is checked along with the values.
        ASSERT_EQ(room->instanceRecords->Count(), uint32_t(expected.placedCount));
        for (int i = 0; i < expected.placedCount; ++i) {
            const RoomInstanceRecord* placed = room->instanceRecords->items[size_t(i)];
            EXPECT_EQ(placed->objectIndex, expected.placed[i].object);
            EXPECT_EQ(placed->x, expected.placed[i].x);
            EXPECT_EQ(placed->y, expected.placed[i].y);
            EXPECT_EQ(placed->id, expected.placed[i].id);
            EXPECT_EQ(placed->xscale, 1.0f);
            EXPECT_EQ(placed->rotation, 0.0f);
            EXPECT_EQ(placed->colour, 0xFFFFFFFFu);
        }
    }
}

TEST_F(GameDataLoad, SpritesAndFonts) {
    ASSERT_TRUE(Load(Game().image)) << Released();
    ASSERT_EQ(Sprite_Count(), kSpriteCount);
    for (int32_t s = 0; s < kSpriteCount; ++s) {
        const SpriteEntry& expected = kSprites[s];
        SCOPED_TRACE(expected.name);
        CSprite* sprite = Sprite_Data(s);
        ASSERT_NE(sprite, nullptr);
        EXPECT_STREQ(Sprite_Name(s), expected.name);
        EXPECT_EQ(sprite->width, expected.width);
        EXPECT_EQ(sprite->height, expected.height);
        EXPECT_EQ(sprite->xorigin, expected.xorigin);
        EXPECT_EQ(sprite->yorigin, expected.yorigin);
        EXPECT_EQ(sprite->frameCount, expected.frames);
        EXPECT_EQ(sprite->bboxLeft, expected.left);
        EXPECT_EQ(sprite->bboxTop, expected.top);
        EXPECT_EQ(sprite->bboxRight, expected.right);
        EXPECT_EQ(sprite->bboxBottom, expected.bottom);
        EXPECT_EQ(sprite->bboxMode, 0);
        EXPECT_FALSE(sprite->precise || sprite->transparent || sprite->smooth || sprite->preload);
        // One page entry per frame: the image test further down counts on the same sum when it
        // checks the size of TPAG.
        EXPECT_EQ(sprite->pageEntries.size(), size_t(expected.frames));
    }
    ASSERT_EQ(Font_Count(), kFontCount);
    for (int32_t f = 0; f < kFontCount; ++f) {
        const FontEntry& expected = kFonts[f];
        CFontKV* font = Font_Data(f);
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->GetName(), expected.face);
        EXPECT_EQ(font->GetSize(), int32_t(expected.size));
        EXPECT_FALSE(font->IsBold() || font->IsItalic());
        EXPECT_EQ(font->GetFirst(), expected.first);
        EXPECT_EQ(font->GetLast(), expected.last);
        // The count comes from the table, while the loop that follows asks for particular
        // characters. Those repeat letters, which costs only a second lookup, and the uint8_t cast
        // keeps a char from turning into a negative index.
        EXPECT_EQ(font->GlyphCount(), int32_t(expected.glyphCount));
        // What the menu buttons write has its glyphs.
        for (char c : std::string("StartQuitAgainRetryno text set01"))
            EXPECT_NE(font->GetGlyph(uint8_t(c)), nullptr) << expected.name << " '" << c << "'";
    }
}

TEST_F(GameDataLoad, SoundsAndTheirEmbeddedFiles) {
    ASSERT_TRUE(Load(Game().image)) << Released();
    ASSERT_EQ(Audio_Count(), kSoundCount);
    for (int32_t s = 0; s < kSoundCount; ++s) {
        const SoundEntry& expected = kSounds[s];
        SCOPED_TRACE(expected.name);
        EXPECT_STREQ(Audio_GetName(s), expected.name);
        CAudioAsset* asset = Audio_GetSound(s);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->fileName, expected.fileName);
        EXPECT_EQ(asset->gain, 1.0f);
        EXPECT_EQ(asset->group, 0);
        // Together these two lines tell the kinds apart: a buffered sound has neither flag, a
        // streamed one has both, and any other kind is compressed but not streamed.
        EXPECT_EQ(asset->streamed != 0, expected.kind == SOUND_STREAMED);
        EXPECT_EQ(asset->compressed != 0, expected.kind != SOUND_BUFFERED);
        EXPECT_EQ(asset->decompressOnLoad, 0);
        EXPECT_EQ(asset->audioIndex, expected.audioEntry);
        // A negative entry marks a sound with no bytes in the image, so its data pointer stays
        // null.
        if (expected.audioEntry < 0) {
            EXPECT_EQ(asset->data, nullptr);
        } else {
            ASSERT_NE(asset->data, nullptr);
            // data points at the entry's leading 4-byte length, not at the first byte of the sound
            // file; the file follows that word.
            EXPECT_EQ(U32(asset->data), expected.entryBytes);
        }
    }
}

// Every script and event of the image binds to the routine of its name in
// the compiled game's code table.
TEST_F(GameDataLoad, EveryCodeIndexBindsToTheRoutineOfItsName) {
    // The table has to be linked before the load, so that there are routines to bind to. The link
    // routine is then set back to null, so that it does not reach the tests that run later.
    CompiledGame_SetLinkRoutine(LinkCodeTableOnly);
    ASSERT_TRUE(CompiledGame_Link());
    CompiledGame_SetLinkRoutine(nullptr);
    // The old value is put back before the ASSERT below, since a failed ASSERT returns from the
    // test at once and would leave native mode on for the tests that follow.
    const bool savedNativeMode = g_NativeMode;
    g_NativeMode = true;
    const bool loaded = Load(Game().image);
    // Script_Prepare is skipped when the load failed, and both results are kept so that they can
    // be judged after the mode is restored.
    const bool compiled = loaded && Script_Prepare();
    g_NativeMode = savedNativeMode;
    ASSERT_TRUE(loaded && compiled) << Released();
    for (int32_t s = 0; s < Script_Count(); ++s) {
        const NativeEntry* native = Script_Data(s)->native;
        ASSERT_NE(native, nullptr) << kScripts[s].name;
        EXPECT_STREQ(native->name, (std::string("kvl_Script_") + kScripts[s].name).c_str());
    }
    // Starts with the scripts, which were checked just above; the loop adds one for each event in
    // the object tables.
    int bound = Script_Count();
    for (int32_t i = 0; i < kObjectCount; ++i) {
        for (int e = 0; e < kObjects[i].eventCount; ++e) {
            const EventEntry& event = kObjects[i].events[e];
            CEvent* found = Object_Data(i)->GetEvent(event.type, event.subtype);
            ASSERT_TRUE(found && found->code && found->code->native) << kObjects[i].name;
            // Comparing addresses proves that the event got the entry at its own code index, not
            // merely one with an equal name.
            EXPECT_EQ(found->code->native, &g_codeTable[event.codeIndex]);
            const std::string prefix = std::string("kvl_Object_") + kObjects[i].name + "_";
            // rfind with position 0 looks only at the start, so 0 means the routine's name begins
            // with the prefix. The closing underscore in the prefix keeps one object's name from
            // matching a longer one that starts the same way.
            EXPECT_EQ(std::string(found->code->native->name).rfind(prefix, 0), 0u) << found->code->native->name;
            ++bound;
        }
    }
    EXPECT_EQ(bound, int(kCodeCount)) << "every routine serves one script or event";
}

// The background records name their pictures, 960 x 540 on the page.
TEST(GameData, BackgroundsNameTheirPictures) {
    // Read from the raw bytes, without a load, so these tests need no fixture. A list chunk holds
    // a count and then that many 4-byte offsets, measured from the start of the image and not from
    // the chunk.
    const std::vector<uint8_t>& image = Game().image;
    uint32_t at = 0, length = 0;
    ASSERT_TRUE(FindChunk(image, "BGND", &at, &length));
    ASSERT_EQ(U32(&image[at]), uint32_t(kBackgroundCount));
    for (uint32_t b = 0; b < uint32_t(kBackgroundCount); ++b) {
        // Skips the count and b offsets: background 1 has its offset at at + 8. In the record it
        // leads to, word 0 is the offset of the name, words 1 to 3 are flags and word 4, at byte
        // 16, is the offset of the page entry.
        const uint8_t* entry = &image[U32(&image[at + 4 + 4 * b])];
        EXPECT_STREQ(reinterpret_cast<const char*>(&image[U32(entry)]), kBackgroundNames[b]);
        for (int flag = 1; flag <= 3; ++flag) EXPECT_EQ(U32(entry + 4 * flag), 0u) << "transparent, smooth, preload";
        int16_t page[11];
        // A page entry is eleven 16-bit values, 22 bytes. Values 2 and 3 are the size of the
        // region on the page; 8 and 9 must repeat it, so the picture is stored unscaled.
        memcpy(page, &image[U32(entry + 16)], sizeof page);
        EXPECT_EQ(page[2], kBackgroundWidth);
        EXPECT_EQ(page[3], kBackgroundHeight);
        EXPECT_EQ(page[8], kBackgroundWidth);
        EXPECT_EQ(page[9], kBackgroundHeight);
    }
}

// Every frame, background and glyph sheet has its own region inside the
// page, and no sprite frame is blank.
TEST(GameData, EveryPictureHasItsOwnRegionOnOnePage) {
    const std::vector<uint8_t>& image = Game().image;
    uint32_t at = 0, length = 0;
    ASSERT_TRUE(FindChunk(image, "TXTR", &at, &length));
    ASSERT_EQ(U32(&image[at]), 1u) << "one page";
    // The first offset in TXTR leads to the page's record, and the second word of that record is
    // the offset of the PNG itself.
    const uint32_t dataAt = U32(&image[U32(&image[at + 4]) + 4]);
    int32_t width = 0, height = 0;
    // The length passed is what remains of the image from there on, an upper bound and not the
    // PNG's own size.
    const uint32_t* page = LoadPNGFromMemory(&image[dataAt], uint32_t(image.size() - dataAt), &width, &height);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(width, int32_t(kPageSize));
    ASSERT_EQ(height, int32_t(kPageSize));

    ASSERT_TRUE(FindChunk(image, "TPAG", &at, &length));
    const uint32_t count = U32(&image[at]);
    // Expects one entry for each sprite frame, background and font sheet, so a picture that was
    // left out or stored twice changes the count.
    size_t frames = kBackgroundCount + kFontCount;
    for (const SpriteEntry& s : kSprites) frames += size_t(s.frames);
    ASSERT_EQ(count, frames);
    struct Region {
        int32_t x, y, w, h;
    };
    std::vector<Region> regions;
    for (uint32_t i = 0; i < count; ++i) {
        int16_t f[11];
        memcpy(f, &image[U32(&image[at + 4 + 4 * i])], sizeof f);
        EXPECT_EQ(f[10], 0) << "page index of entry " << i;
        const Region r{f[0], f[1], f[2], f[3]};
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= width && r.y + r.h <= height) << i;
        // Each region is tested against those already kept, so every pair meets once. The edges
        // are half-open: a region at x 0 with width 10 and one at x 10 only touch, because 10 < 10
        // is false, and do not count as overlapping.
        for (size_t j = 0; j < regions.size(); ++j) {
            const Region& o = regions[j];
            EXPECT_FALSE(r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h)
                << "entries " << j << " and " << i << " overlap";
        }
        regions.push_back(r);
    }
    // Counts on the sprite frames coming first in TPAG, with backgrounds and fonts after them. The
    // counts are added to i instead of being subtracted from the unsigned size, which could wrap.
    // With 10 regions, 2 backgrounds and 2 fonts, i runs from 0 to 5.
    for (size_t i = 0; i + kBackgroundCount + kFontCount < regions.size(); ++i) {
        const Region& r = regions[i];
        // One pixel with a non-zero top byte, its alpha, is enough; both loops stop as soon as it
        // is found.
        bool seen = false;
        for (int32_t y = r.y; y < r.y + r.h && !seen; ++y)
            for (int32_t x = r.x; x < r.x + r.w && !seen; ++x) seen = (page[size_t(y) * size_t(width) + size_t(x)] >> 24) != 0;
        EXPECT_TRUE(seen) << "sprite frame entry " << i << " is blank";
    }
    // Called after the last read of page, whose pixels came from the PNG reader.
    FreePNGReader();
}

TEST(GameData, WaveEntriesParseAndOggEntriesDecode) {
    const std::vector<uint8_t>& image = Game().image;
    uint32_t at = 0, length = 0;
    ASSERT_TRUE(FindChunk(image, "AUDO", &at, &length));
    ASSERT_EQ(U32(&image[at]), uint32_t(kAudioEntryCount));
    for (const SoundEntry& sound : kSounds) {
        if (sound.audioEntry < 0) continue;
        SCOPED_TRACE(sound.name);
        const uint32_t entry = U32(&image[at + 4 + 4 * uint32_t(sound.audioEntry)]);
        ASSERT_EQ(U32(&image[entry]), sound.entryBytes);
        // Skips the 4-byte length in front, so that offsets in file are those of the sound file
        // itself.
        const std::vector<uint8_t> file(image.begin() + entry + 4, image.begin() + entry + 4 + sound.entryBytes);
        if (sound.kind == SOUND_BUFFERED) {
            ASSERT_EQ(memcmp(file.data(), "RIFF", 4), 0);
            // A RIFF size leaves out the 8 bytes of tag and size before it, and the data size
            // leaves out the 44-byte header. A file of 1044 bytes must state 1036 here and 1000
            // below.
            EXPECT_EQ(U32(&file[4]), sound.entryBytes - 8);
            EXPECT_EQ(memcmp(&file[8], "WAVEfmt ", 8), 0);
            // Finding the tag at 36 also fixes the layout: a 16-byte format block ends there, with
            // no other chunk before the samples.
            EXPECT_EQ(memcmp(&file[36], "data", 4), 0);
            EXPECT_EQ(U32(&file[40]), sound.entryBytes - 44);
            // Mono 16-bit PCM, its byte rate and block size agreeing.
            uint16_t format[4];
            memcpy(format, &file[20], sizeof format);
            EXPECT_EQ(format[0], 1) << "PCM";
            EXPECT_EQ(format[1], 1) << "mono";
            EXPECT_GT(U32(&file[24]), 0u);
            // Two bytes per sample and one channel, so the byte rate is twice the sample rate:
            // 22050 Hz gives 44100.
            EXPECT_EQ(U32(&file[28]), U32(&file[24]) * 2);
            // Reads two 16-bit fields at once: the block size at byte 32 is the low half and the
            // bits per sample at byte 34 the high half.
            EXPECT_EQ(U32(&file[32]), 16u << 16 | 2u) << "2-byte blocks of 16 bits";
        } else {
            std::vector<int16_t> samples;
            long rate = 0;
            ASSERT_TRUE(DecodeOgg(file, &samples, &rate));
            EXPECT_GT(samples.size(), size_t(rate) / 4) << "at least a quarter of a second";
        }
    }
}

TEST(GameData, MusicLoopsWithoutAClick) {
    std::vector<int16_t> samples;
    long rate = 0;
    ASSERT_TRUE(DecodeOgg(Game().music, &samples, &rate));
    // Guards the division below.
    ASSERT_GT(rate, 0);
    EXPECT_GE(double(samples.size()) / double(rate), 30.0);
    // The seam steps no further than neighbouring samples do elsewhere.
    EXPECT_LE(std::abs(int32_t(samples.back()) - int32_t(samples.front())), 600);
    // Held in 32 bits because the magnitude of -32768 does not fit an int16_t. The limit of 3000
    // is about 9 percent of full scale, so a silent or nearly silent track fails even though it
    // would pass the seam check.
    int32_t peak = 0;
    for (int16_t s : samples) peak = std::max<int32_t>(peak, std::abs(int32_t(s)));
    EXPECT_GT(peak, 3000) << "the music is heard";
}

}  // namespace
