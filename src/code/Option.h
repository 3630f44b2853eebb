// Game options.
#pragma once

// "Abort on all errors": every reported error ends the game.
inline bool g_OptionAbortOnAllErrors = false;
