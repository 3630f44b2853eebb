// Fonts and the text drawing state.
#pragma once

void Font_Shutdown();
void TextState_Reset();
void TextState_Free();
