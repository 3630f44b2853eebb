// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> Graphics3DBuiltinRows();  // Function_3D.cpp
std::span<const BuiltinRow> BufferTransferBuiltinRows();  // Function_BufferTransfer.cpp
std::span<const BuiltinRow> ColourBuiltinRows();  // Function_Colour.cpp
std::span<const BuiltinRow> GraphicBuiltinRows();  // Function_Graphic.cpp
std::span<const BuiltinRow> ShaderBuiltinRows();  // Function_Shader.cpp
std::span<const BuiltinRow> SurfaceBuiltinRows();  // Function_Surface.cpp
std::span<const BuiltinRow> VertexBufferBuiltinRows();  // Function_VertexBuffer.cpp
std::span<const BuiltinRow> Graphics3DModelBuiltinRows();  // Graphics_3D_Model.cpp
std::span<const BuiltinRow> VertexFormatBuiltinRows();  // VertexFormat.cpp
