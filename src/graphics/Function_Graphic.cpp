#include "graphics/Function_Graphic.h"

#include "graphics/Function_Colour.h"
#include "graphics/Function_SpriteDraw.h"
#include "graphics/Function_Surface.h"
#include "graphics/Function_Texture.h"

void InitGraphicFunctions() {
    InitColourFunctions();
    InitTextureFunctions();
    InitSpriteDrawFunctions();
    InitCornerIdFunction();
    InitSurfaceFunctions();
}
// Nothing of these kinds exists yet, so there is nothing to enter.
void Init3DFunctions() {}
void InitShaderFunctions() {}
void InitVertexFormatFunctions() {}
void InitVertexBufferFunctions() {}
