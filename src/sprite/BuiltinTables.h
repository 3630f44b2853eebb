// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> ParticleBuiltinRows();  // Function_Particle.cpp
std::span<const BuiltinRow> ResourceBuiltinRows();  // Function_Resource.cpp
std::span<const BuiltinRow> ResourceAssetsBuiltinRows();  // Function_ResourceAssets.cpp
std::span<const BuiltinRow> SpriteDrawBuiltinRows();  // Function_SpriteDraw.cpp
std::span<const BuiltinRow> SpriteResourceBuiltinRows();  // Function_SpriteResource.cpp
std::span<const BuiltinRow> TextureBuiltinRows();  // Function_Texture.cpp
