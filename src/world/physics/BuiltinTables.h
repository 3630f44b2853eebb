// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> PhysicsBuiltinRows();  // Function_Physics.cpp
std::span<const BuiltinRow> PhysicsJointBuiltinRows();  // Function_PhysicsJoint.cpp
std::span<const BuiltinRow> PhysicsParticleBuiltinRows();  // Function_PhysicsParticle.cpp
