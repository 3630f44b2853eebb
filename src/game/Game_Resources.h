// Resource indices of the built-in game's image, as its routines use them.
#pragma once
#include <cstdint>

namespace game {

// Names for the numeric indices by which the routines refer to objects, sprites, rooms, sounds,
// fonts and scripts. The enums are unscoped with an int32_t base, so a name goes straight into a
// call that takes an index or into kvl::Real. An object index serves both to create an instance
// and as the target of a slot read or write.
enum Object : int32_t {
    oMasterControl = 0,
    oPlayer = 1,
    oGameControl = 2,
    oClickable = 3,
    oButton = 4,
    oMusicButton = 5,
    oSFXButton = 6,
    oFullScreenButton = 7,
    oTitleControl = 8,
    oLeftEye = 9,
    oRightEye = 10,
    oEdible = 11,
    oTongue = 12,
    oLoSOverlay = 13,
    oMouth = 14,
    oHealthBars = 15,
    oWasp = 16,
    oBug = 17,
    oSpawnPoint = 18,
    oYum = 19,
    oYuk = 20,
    oWinControl = 21,
    oLostControl = 22,
    oTitleMouth = 23,
    oTitleTongue = 24,
    oLogoBack = 25,
};

enum Sprite : int32_t {
    sPlayerBase = 0,
    sprite1 = 1,
    sEye = 2,
    sprite3 = 3,
    sBugPlaceholder = 4,
    sTongue = 5,
    sTongueLength = 6,
    sLoSCone = 7,
    sMouth = 8,
    sHealthBar = 9,
    sHealthBarBG = 10,
    sYum = 11,
    sYuck = 12,
    sWasp = 13,
    sWhite2px = 14,
    sHowToPlay = 15,
    sLogo = 16,
    sCredit = 17,
    sAButtonPressed = 18,
    sDButtonPressed = 19,
    sLeftButtonPressed = 20,
    sRightButtonPressed = 21,
    sAButton = 22,
    sDButton = 23,
    sLeftButton = 24,
    sRightButton = 25,
    sWinLizzard = 26,
    sYouWinText = 27,
    sLostLizzard = 28,
    sYouLostText = 29,
    sLogoBack = 30,
    sMusicOn = 31,
    sMusicOff = 32,
    sSFXOff = 33,
    sSFXOn = 34,
    sFullScreenOn = 35,
    sFullScreenOff = 36,
};

// The retry script wraps gameRoom, which is 1, in a real and passes it to room_goto.
enum Room : int32_t { titleScreen = 0, gameRoom = 1, winRoom = 2, lostRoom = 3 };

enum Sound : int32_t { sndBGMusic = 0, sndSpitOut = 1, sndSpitIn = 2, sndMmm = 3, sndUhh = 4 };

enum Font : int32_t { fComic24pt = 0, fNexa24 = 1 };

// Index 0 is a real script, so zero can't stand for "no script"; oClickable fills its click slots
// with -4 instead.
enum Script : int32_t { room_go_to_next = 0, retry = 1, quit_game = 2, fire_logo_tongue = 3 };

}  // namespace game
