// The overlay, persona names, screenshots, the user, the app and the game
// languages. Started and taken down with Steam; the built-ins are entered from
// Steam_Functions.cpp and, but for steam_activate_overlay, run only while
// Steam is initialised.
#pragma once
#include "base/Builtin.h"

// The overlay notification's holder, its flag clear.
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
// The screenshot-request holder, its flag clear; the library is asked to
// leave screenshots the player asks for to the game.
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();

void F_SteamActivateOverlay(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamIsOverlayEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamIsOverlayActivated(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamActivateOverlayBrowser(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamActivateOverlayUser(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamActivateOverlayStore(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamGetPersonaName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamGetUserPersonaName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamIsScreenshotRequested(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamSendScreenshot(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamIsUserLoggedOn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamGetUserSteamId(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamGetUserAccountId(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamGetAppId(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamCurrentGameLanguage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamAvailableLanguages(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
