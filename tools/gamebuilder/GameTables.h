// The built-in game's resource tables: what its compiled routines rely on.
// Resource indices are the positions in these tables; the routines use them
// as constants. The builder writes the image from them and the tests read
// the loaded image back against them.
#pragma once
#include <cstdint>

namespace game_tables {

// Event types and the subtypes the game uses.
constexpr int32_t EV_CREATE = 0, EV_DESTROY = 1, EV_ALARM = 2, EV_STEP = 3, EV_OTHER = 7, EV_DRAW = 8,
                  EV_CLEANUP = 12;
constexpr int32_t STEP_BEGIN = 1, OTHER_GAME_START = 2, OTHER_ROOM_END = 5, OTHER_ANIMATION_END = 7,
                  OTHER_USER_0 = 10, DRAW_GUI = 64, DRAW_END = 73;

constexpr int32_t kWindowWidth = 960, kWindowHeight = 540;
constexpr uint32_t kLastInstanceId = 100036;
constexpr uint32_t kLastTileId = 10000000;
// Vertical sync and the mouse cursor; not full screen, and never the
// variable-list mode.
constexpr uint32_t kOptionFlags = 0x2 | 0x20;
// Options chunk flags: the audio engine (bit 2) and the mouse cursor (bit 4).
constexpr uint32_t kOptionsChunkFlags = 1u << 2 | 1u << 4;
constexpr uint32_t kPageSize = 2048;

struct ScriptEntry {
    const char* name;
    uint32_t codeIndex;
};
inline constexpr ScriptEntry kScripts[] = {
    {"room_go_to_next", 0},
    {"retry", 1},
    {"quit_game", 2},
    {"fire_logo_tongue", 3},
};

struct EventEntry {
    int32_t type, subtype;
    uint32_t codeIndex;
};
constexpr int32_t kNone = -1;
constexpr int32_t kNoParent = -100;
constexpr int kMaxEvents = 5;
struct ObjectEntry {
    const char* name;
    int32_t sprite;  // kNone: none
    int32_t depth;
    int32_t parent;  // kNoParent: none
    bool persistent;
    int eventCount;
    EventEntry events[kMaxEvents];
};

// Object indices the tables below refer to.
enum ObjectIndex : int32_t {
    oMasterControl, oPlayer, oGameControl, oClickable, oButton, oMusicButton, oSFXButton, oFullScreenButton,
    oTitleControl, oLeftEye, oRightEye, oEdible, oTongue, oLoSOverlay, oMouth, oHealthBars, oWasp, oBug,
    oSpawnPoint, oYum, oYuk, oWinControl, oLostControl, oTitleMouth, oTitleTongue, oLogoBack, kObjectCount
};

// Sprite indices.
enum SpriteIndex : int32_t {
    sPlayerBase, sprite1, sEye, sprite3, sBugPlaceholder, sTongue, sTongueLength, sLoSCone, sMouth, sHealthBar,
    sHealthBarBG, sYum, sYuck, sWasp, sWhite2px, sHowToPlay, sLogo, sCredit, sAButtonPressed, sDButtonPressed,
    sLeftButtonPressed, sRightButtonPressed, sAButton, sDButton, sLeftButton, sRightButton, sWinLizzard,
    sYouWinText, sLostLizzard, sYouLostText, sLogoBack, sMusicOn, sMusicOff, sSFXOff, sSFXOn, sFullScreenOn,
    sFullScreenOff, kSpriteCount
};

inline constexpr ObjectEntry kObjects[kObjectCount] = {
    {"oMasterControl", kNone, 0, kNoParent, true, 3,
     {{EV_CREATE, 0, 4}, {EV_STEP, 0, 5}, {EV_OTHER, OTHER_GAME_START, 6}}},
    {"oPlayer", sPlayerBase, 0, kNoParent, false, 5,
     {{EV_CREATE, 0, 7}, {EV_ALARM, 1, 8}, {EV_ALARM, 0, 9}, {EV_STEP, 0, 10}, {EV_DRAW, 0, 11}}},
    {"oGameControl", kNone, 10, kNoParent, false, 2, {{EV_CREATE, 0, 12}, {EV_STEP, 0, 13}}},
    {"oClickable", kNone, 0, kNoParent, false, 1, {{EV_CREATE, 0, 14}}},
    {"oButton", sprite1, 0, oClickable, false, 4,
     {{EV_CREATE, 0, 15}, {EV_OTHER, OTHER_USER_0, 16}, {EV_DRAW, DRAW_END, 17}, {EV_DRAW, 0, 18}}},
    {"oMusicButton", sMusicOn, -10, oClickable, false, 2, {{EV_OTHER, OTHER_USER_0, 19}, {EV_DRAW, 0, 20}}},
    {"oSFXButton", sSFXOn, -10, oClickable, false, 2, {{EV_OTHER, OTHER_USER_0, 21}, {EV_DRAW, 0, 22}}},
    {"oFullScreenButton", sSFXOn, -10, oClickable, false, 2, {{EV_OTHER, OTHER_USER_0, 23}, {EV_DRAW, 0, 24}}},
    {"oTitleControl", kNone, 0, kNoParent, false, 3, {{EV_CREATE, 0, 25}, {EV_STEP, 0, 26}, {EV_DRAW, 0, 27}}},
    {"oLeftEye", sEye, -1, kNoParent, false, 3,
     {{EV_CREATE, 0, 28}, {EV_STEP, STEP_BEGIN, 29}, {EV_STEP, 0, 30}}},
    {"oRightEye", sEye, -1, kNoParent, false, 3,
     {{EV_CREATE, 0, 31}, {EV_STEP, STEP_BEGIN, 32}, {EV_STEP, 0, 33}}},
    {"oEdible", kNone, 0, kNoParent, false, 5,
     {{EV_CREATE, 0, 34}, {EV_DESTROY, 0, 35}, {EV_ALARM, 0, 36}, {EV_STEP, 0, 37}, {EV_DRAW, 0, 38}}},
    {"oTongue", sTongue, 0, kNoParent, false, 4,
     {{EV_CREATE, 0, 39}, {EV_DESTROY, 0, 40}, {EV_STEP, 0, 41}, {EV_DRAW, 0, 42}}},
    // The overlay frees its surface when it is cleaned up and when its room
    // ends (rooms of this data version end without clean-up events).
    {"oLoSOverlay", kNone, 0, kNoParent, false, 4,
     {{EV_CREATE, 0, 43}, {EV_DRAW, 0, 44}, {EV_CLEANUP, 0, 76}, {EV_OTHER, OTHER_ROOM_END, 77}}},
    {"oMouth", sMouth, 2, kNoParent, false, 3, {{EV_CREATE, 0, 45}, {EV_STEP, 0, 46}, {EV_DRAW, 0, 47}}},
    {"oHealthBars", kNone, -20, kNoParent, false, 1, {{EV_DRAW, 0, 48}}},
    {"oWasp", sWasp, 0, oEdible, false, 1, {{EV_CREATE, 0, 49}}},
    {"oBug", sBugPlaceholder, 0, oEdible, false, 1, {{EV_CREATE, 0, 50}}},
    {"oSpawnPoint", kNone, 0, kNoParent, false, 2, {{EV_CREATE, 0, 51}, {EV_ALARM, 0, 52}}},
    {"oYum", sYum, 0, kNoParent, false, 4,
     {{EV_CREATE, 0, 53}, {EV_STEP, 0, 54}, {EV_DRAW, DRAW_GUI, 55}, {EV_DRAW, 0, 56}}},
    {"oYuk", sYuck, 0, kNoParent, false, 4,
     {{EV_CREATE, 0, 57}, {EV_STEP, 0, 58}, {EV_DRAW, DRAW_GUI, 59}, {EV_DRAW, 0, 60}}},
    {"oWinControl", kNone, 0, kNoParent, false, 4,
     {{EV_CREATE, 0, 61}, {EV_ALARM, 0, 62}, {EV_STEP, 0, 63}, {EV_DRAW, 0, 64}}},
    {"oLostControl", kNone, 0, kNoParent, false, 4,
     {{EV_CREATE, 0, 65}, {EV_ALARM, 0, 66}, {EV_STEP, 0, 67}, {EV_DRAW, 0, 68}}},
    {"oTitleMouth", sMouth, 2, kNoParent, false, 4,
     {{EV_CREATE, 0, 69}, {EV_STEP, 0, 70}, {EV_OTHER, OTHER_ANIMATION_END, 71}, {EV_DRAW, 0, 72}}},
    {"oTitleTongue", sTongue, 1, kNoParent, false, 3, {{EV_CREATE, 0, 73}, {EV_STEP, 0, 74}, {EV_DRAW, 0, 75}}},
    {"oLogoBack", sLogoBack, 4, kNoParent, false, 0, {}},
};
// Code indices 0..3 are the scripts, 4..77 the events.
constexpr uint32_t kCodeCount = 78;

struct PlacedInstance {
    int32_t object, x, y, id;
};
constexpr int kMaxPlaced = 32;
struct RoomEntry {
    const char* name;
    bool showColour;
    bool secondBackground;  // slot 1 shows background1
    int placedCount;
    PlacedInstance placed[kMaxPlaced];
};
constexpr int32_t kRoomWidth = 960, kRoomHeight = 540, kRoomSpeed = 60;
// Stored as 0xBBGGRR.
constexpr uint32_t kRoomColour = 0xC0C0C0;
inline constexpr RoomEntry kRooms[] = {
    {"titleScreen", true, false, 2, {{oMasterControl, 256, 160, 100000}, {oTitleControl, 192, 192, 100001}}},
    {"game", false, true, 32,
     {{oGameControl, 192, 576, 100002}, {oSpawnPoint, 192, 416, 100003}, {oSpawnPoint, 55, 336, 100004},
      {oSpawnPoint, 43, 126, 100005},   {oSpawnPoint, 238, 148, 100006}, {oSpawnPoint, 365, 149, 100007},
      {oSpawnPoint, 309, 102, 100008},  {oSpawnPoint, 494, 245, 100009}, {oSpawnPoint, 558, 201, 100010},
      {oSpawnPoint, 466, 150, 100011},  {oSpawnPoint, 431, 41, 100012},  {oSpawnPoint, 540, 80, 100013},
      {oSpawnPoint, 637, 119, 100014},  {oSpawnPoint, 713, 154, 100015}, {oSpawnPoint, 879, 213, 100016},
      {oSpawnPoint, 723, 70, 100017},   {oSpawnPoint, 845, 281, 100018}, {oSpawnPoint, 822, 38, 100019},
      {oSpawnPoint, 932, 137, 100020},  {oSpawnPoint, 671, 366, 100021}, {oSpawnPoint, 809, 412, 100022},
      {oSpawnPoint, 716, 324, 100023},  {oSpawnPoint, 909, 392, 100024}, {oSpawnPoint, 161, 247, 100025},
      {oSpawnPoint, 210, 54, 100026},   {oSpawnPoint, 251, 315, 100027}, {oSpawnPoint, 47, 454, 100028},
      {oSpawnPoint, 53, 18, 100029},    {oSpawnPoint, 808, 184, 100030}, {oSpawnPoint, 875, 81, 100031},
      {oSpawnPoint, 640, 256, 100032},  {oSpawnPoint, 116, 421, 100033}}},
    {"winRoom", true, false, 1, {{oWinControl, 192, 224, 100034}}},
    {"lostRoom", true, false, 1, {{oLostControl, 384, 256, 100035}}},
};
constexpr int kRoomCount = 4;

struct SpriteEntry {
    const char* name;
    int32_t width, height;
    int32_t xorigin, yorigin;
    int32_t frames;
    int32_t left, top, right, bottom;  // bounding box
};
inline constexpr SpriteEntry kSprites[kSpriteCount] = {
    {"sPlayerBase", 200, 171, 107, 171, 1, 15, 30, 199, 170},
    {"sprite1", 156, 65, 78, 32, 1, 0, 0, 155, 64},
    {"sEye", 74, 74, 37, 37, 1, 1, 3, 71, 72},
    {"sprite3", 50, 50, 25, 25, 7, 0, 0, 49, 49},
    {"sBugPlaceholder", 95, 86, 47, 43, 7, 0, 0, 94, 85},
    {"sTongue", 105, 56, 105, 28, 1, 12, 4, 104, 50},
    {"sTongueLength", 2, 30, 0, 15, 1, 0, 7, 1, 20},
    {"sLoSCone", 587, 1015, 291, 979, 1, 0, 0, 586, 1001},
    {"sMouth", 200, 171, 103, 171, 4, 24, 0, 185, 130},
    {"sHealthBar", 244, 11, 0, 0, 1, 0, 0, 243, 10},
    {"sHealthBarBG", 368, 56, 0, 0, 1, 0, 3, 365, 55},
    {"sYum", 150, 78, 65, 40, 1, 0, 0, 149, 77},
    {"sYuck", 150, 134, 73, 72, 1, 0, 0, 149, 133},
    {"sWasp", 80, 70, 40, 35, 7, 0, 0, 79, 69},
    {"sWhite2px", 2, 2, 0, 0, 1, 0, 0, 1, 1},
    {"sHowToPlay", 510, 453, 0, 0, 1, 0, 0, 509, 452},
    {"sLogo", 230, 250, 0, 0, 1, 12, 1, 217, 177},
    // The title screen draws the credits at (38, 270): the panel starts 16 px
    // down, below the logo card's foot (y 279), and 12 px in, right of the
    // music toggle's value line (centred on x 34).
    {"sCredit", 338, 105, 0, 0, 1, 12, 16, 335, 102},
    {"sAButtonPressed", 41, 40, 0, 0, 1, 0, 0, 40, 39},
    {"sDButtonPressed", 41, 40, 0, 0, 1, 0, 0, 40, 39},
    {"sLeftButtonPressed", 41, 40, 0, 0, 1, 0, 0, 39, 39},
    {"sRightButtonPressed", 42, 40, 0, 0, 1, 2, 0, 41, 39},
    {"sAButton", 41, 40, 0, 0, 1, 0, 0, 40, 39},
    {"sDButton", 41, 40, 0, 0, 1, 0, 0, 40, 39},
    {"sLeftButton", 41, 40, 0, 0, 1, 0, 0, 39, 39},
    {"sRightButton", 42, 40, 0, 0, 1, 2, 0, 41, 39},
    {"sWinLizzard", 726, 426, 714, 174, 1, 9, 1, 725, 419},
    {"sYouWinText", 273, 139, 0, 0, 1, 7, 6, 266, 133},
    {"sLostLizzard", 717, 426, 714, 174, 1, 0, 1, 716, 417},
    {"sYouLostText", 281, 140, 0, 0, 1, 3, 0, 275, 136},
    {"sLogoBack", 230, 250, 0, 0, 1, 2, 26, 223, 249},
    {"sMusicOn", 38, 38, 0, 0, 1, 0, 0, 37, 37},
    {"sMusicOff", 38, 38, 0, 0, 1, 0, 0, 37, 37},
    {"sSFXOff", 38, 38, 0, 0, 1, 0, 0, 37, 37},
    {"sSFXOn", 38, 38, 0, 0, 1, 0, 0, 37, 37},
    {"sFullScreenOn", 38, 38, 0, 0, 1, 0, 0, 37, 37},
    {"sFullScreenOff", 38, 38, 0, 0, 1, 0, 0, 37, 37},
};

// The lettering of the title screen's pictures, one line each: in the
// sprite's own pixels, centred on centreX with its baseline at baseline, in
// DejaVu Sans (bold or book) at a pixel size. The builder draws them from
// here; the title screen's layout test finds each line in the window.
struct ArtText {
    int32_t sprite;
    const char* text;
    bool bold;
    double size, centreX, baseline;
    uint32_t colour;  // 0xRRGGBB
};
inline constexpr ArtText kTitleTexts[] = {
    // Under the head, clear of the lower eye drawn over it (local y <= 156
    // at any angle).
    {sLogo, "Lizard Lunch", true, 21, 115, 172, 0x1B5E20},
    {sCredit, "A Korvane game", true, 24, 174, 47, 0xFFD54F},
    {sCredit, "pictures and sounds made in code", false, 16, 174, 71, 0xFFF8E1},
    {sCredit, "lettering: DejaVu Sans", false, 14, 174, 93, 0xB0BEC5},
    {sHowToPlay, "How to play", true, 34, 255, 50, 0x2E7D32},
    // Left of the key pictures (x 227 and on) drawn over the picture.
    {sHowToPlay, "A and D turn", false, 20, 117, 110, 0x1B1B1B},
    {sHowToPlay, "the left eye;", false, 20, 117, 136, 0x1B1B1B},
    {sHowToPlay, "the arrow keys", false, 20, 117, 178, 0x1B1B1B},
    {sHowToPlay, "the right eye.", false, 20, 117, 204, 0x1B1B1B},
    // Below the demonstration eyes (down to y 224).
    {sHowToPlay, "Look at a creature long enough", false, 19, 255, 252, 0x1B1B1B},
    {sHowToPlay, "and the lizard snaps it up.", false, 19, 255, 276, 0x1B1B1B},
    {sHowToPlay, "Bugs: yum!", true, 20, 180, 340, 0x2E7D32},
    {sHowToPlay, "Wasps: yuck!", true, 20, 411, 340, 0xC62828},
    {sHowToPlay, "Fill the hunger bar to win;", false, 19, 255, 404, 0x1B1B1B},
    {sHowToPlay, "let it run empty and you lose.", false, 19, 255, 428, 0x1B1B1B},
};

constexpr int kBackgroundCount = 2;
inline constexpr const char* kBackgroundNames[kBackgroundCount] = {"background0", "background1"};
constexpr int32_t kBackgroundWidth = 960, kBackgroundHeight = 540;

// Stored kinds: streamed from a file, a buffer made at load, compressed data
// kept in memory.
constexpr uint32_t SOUND_STREAMED = 100, SOUND_BUFFERED = 101, SOUND_COMPRESSED = 102;
struct SoundEntry {
    const char* name;
    uint32_t kind;
    const char* fileName;
    const char* extension;
    int32_t audioEntry;   // kNone: no data in the image
    uint32_t entryBytes;  // length of the embedded file
};
inline constexpr SoundEntry kSounds[] = {
    {"sndBGMusic", SOUND_STREAMED, "sndBGMusic.ogg", ".ogg", kNone, 0},
    {"sndSpitOut", SOUND_BUFFERED, "sndSpitOut.mp3", ".mp3", 0, 31618},
    {"sndSpitIn", SOUND_BUFFERED, "sndSpitIn.mp3", ".mp3", 1, 21912},
    {"sndMmm", SOUND_COMPRESSED, "sndMmm.mp3", ".mp3", 2, 8980},
    {"sndUhh", SOUND_COMPRESSED, "sndUhh.mp3", ".mp3", 3, 7386},
};
constexpr int kSoundCount = 5;
constexpr int kAudioEntryCount = 4;
// The looping music written beside the game.
constexpr const char* kMusicFileName = "sndBGMusic.ogg";
constexpr double kMusicSeconds = 32.0;

struct FontEntry {
    const char* name;
    const char* face;
    uint32_t size;
    uint16_t first, last;
    uint32_t glyphCount;
    const char* characters;  // what the sheet holds; null: first to last
};
constexpr uint32_t kGlyphSheetSize = 256;
inline constexpr FontEntry kFonts[] = {
    {"fComic24pt", "Comic Zine OT", 24, 32, 127, 96, nullptr},
    // What the menu buttons write ("Start", "Quit", "Again", "Retry",
    // "no text set") and the music toggle's "1" or "0", with the letters and
    // a little punctuation.
    {"fNexa24", "Nexa Rust Sans Black", 24, 32, 122, 59,
     " !-.01?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
};
constexpr int kFontCount = 2;

inline constexpr const char* kNamedOptions[][2] = {{"@@SleepMargin", "10"}, {"@@DrawColour", "4294967295"}};

// Chunks the game has but leaves empty.
inline constexpr const char* kEmptyChunks[] = {"CODE", "VARI", "FUNC", "PATH", "SHDR", "TMLN", "EXTN", "AGRP", "GLOB"};

}  // namespace game_tables
