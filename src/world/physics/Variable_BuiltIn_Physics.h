// The physics rows of the instance group of built-in variables: the body of
// the instance an access runs for, in room units.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

// Enters the physics rows, in their order, into the registry.
void Variable_BuiltIn_RegisterPhysicsRows();

// Read by the debugger's instance view as well.
bool Variable_GetPhysicsPositionX(CInstance* self, int32_t arrayIndex, RValue& out);
bool Variable_GetPhysicsPositionY(CInstance* self, int32_t arrayIndex, RValue& out);
bool Variable_GetPhysicsLinearVelocityX(CInstance* self, int32_t arrayIndex, RValue& out);
bool Variable_GetPhysicsLinearVelocityY(CInstance* self, int32_t arrayIndex, RValue& out);
bool Variable_GetPhysicsSpeedX(CInstance* self, int32_t arrayIndex, RValue& out);
bool Variable_GetPhysicsSpeedY(CInstance* self, int32_t arrayIndex, RValue& out);
bool Variable_GetPhysicsCentreX(CInstance* self, int32_t arrayIndex, RValue& out);
bool Variable_GetPhysicsCentreY(CInstance* self, int32_t arrayIndex, RValue& out);
