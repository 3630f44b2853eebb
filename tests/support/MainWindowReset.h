#pragma once
// For tests that open the game's main window: closing it this way leaves the
// process as it was before any window (none open, none recorded as closed by
// the user, the window record at its defaults), so the suites that run after
// it in the same process do not see a game whose window has gone.
#include "window/GameWindow.h"

inline void CloseMainWindowForLaterTests() {
    if (g_MainWindow) DestroyMainWindow();
    g_MainWindowDestroyed = false;
    g_Window = WindowState{};
}
