// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> GameBuiltinRows();  // Function_Game.cpp
std::span<const BuiltinRow> MiscBuiltinRows();  // Function_Misc.cpp
std::span<const BuiltinRow> MotionBuiltinRows();  // Function_Motion.cpp
std::span<const BuiltinRow> PathBuiltinRows();  // Function_Path.cpp
std::span<const BuiltinRow> ResourceObjectBuiltinRows();  // Function_ResourceObject.cpp
std::span<const BuiltinRow> SkeletonBuiltinRows();  // Function_Skeleton.cpp
std::span<const BuiltinRow> InstanceDrawBuiltinRows();  // Instance_Draw.cpp
