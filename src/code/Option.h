// Game options.
#pragma once

// "Abort on all errors": every reported error ends the game.
inline bool g_OptionAbortOnAllErrors = false;
// 0x400000: by-id reads of missing list variables give 12345678.9 and false.
inline bool g_OptionMissingVariableMark = false;
