// The runtime side of the compiled game: taking its link record and image,
// naming the variables its code links against, and checking its code indices.
#pragma once
#include <cstddef>
#include <cstdint>

struct GameLinkRecord;

using TFillGameLinkRecord = void (*)(GameLinkRecord* record);

// The routine that fills the link record: the one set below, else the
// program's own game, else null (the program carries no game).
TFillGameLinkRecord CompiledGame_LinkRoutine();
// Tests link a game of their own; null goes back to the program's.
void CompiledGame_SetLinkRoutine(TFillGameLinkRecord routine);

// Allocates g_LoadedImage.linkRecord and has the game fill it; the code count
// becomes the number of code units. False when the program carries no game.
bool CompiledGame_Link();
// When the record carries an image: a writable copy of it (the loader
// patches the image) in *image and *size, true. False, with nothing
// changed, when the record names no image.
bool CompiledGame_TakeImage(uint8_t** image, size_t* size);
// Before the first chunk: the record's positive variable counts become the
// game's; the name tables are sized to them and name their slots after the
// variable links by position; built-in variable links get their index.
void CompiledGame_NameVariables();
// After the last chunk: every variable link takes the variable id of its
// name, every function link the built-in's registry index (-1 when none).
void CompiledGame_BindLinks();
// Whether a code index from the image lies below the code table's size
// (always while no compiled game is linked; a negative index binds nothing). A refused index is reported on
// the release console, naming what asked for it.
bool CompiledGame_AcceptCodeIndex(int64_t codeIndex, const char* user);
// Frees the link record (the game's tables stay where the game keeps them).
void CompiledGame_Free();
