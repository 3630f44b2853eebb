#include "graphics/Function_Graphic.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitGraphicFunctions() {}
void Init3DFunctions() {}
void InitShaderFunctions() {}
void InitVertexFormatFunctions() {}
void InitVertexBufferFunctions() {}
