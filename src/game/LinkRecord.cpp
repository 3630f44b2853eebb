#include "game/LinkRecord.h"

// This program carries no compiled game: the record stays empty and the game
// is read from its file.
void FillGameLinkRecord(GameLinkRecord*) {}
