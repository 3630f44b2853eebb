// Built-in groups of drawing, 3D, shaders, vertex formats and vertex buffers.
#pragma once

// Enters the group's built-ins into the registry.
void InitGraphicFunctions();
// Enters the group's built-ins into the registry.
void Init3DFunctions();
// Enters the group's built-ins into the registry.
void InitShaderFunctions();
// Enters the group's built-ins into the registry.
void InitVertexFormatFunctions();
// Enters the group's built-ins into the registry.
void InitVertexBufferFunctions();
