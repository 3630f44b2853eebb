// The liquid particle built-ins: particles, groups, the system's settings,
// export into buffers and drawing with sprite frames.
#pragma once

// Declares the entry points for particles, particle groups and the settings of the particle
// system, all with one signature so that a single function pointer type fits every one of them.
// Values go in through the argument array and come back through the result reference, since the
// functions themselves return nothing. RValue and CInstance appear only as references and
// pointers, so forward declarations are enough here; code that reads an argument or fills a result
// needs the full definitions.
struct RValue;
class CInstance;

// The signature does not say which values a function expects: args points at them and argc counts
// them, so the compiler cannot catch a call with too few or in the wrong order. Keep the parameter
// list identical across the header, or a pointer to one function no longer has the type of the
// others.
void F_PhysicsParticleCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleDeleteRegionCircle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleDeleteRegionBox(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleDeleteRegionPoly(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleSetFlags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleSetCategoryFlags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleDraw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleDrawExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// No destination or size appears among the parameters, so where the data goes has to travel inside
// args like any other value.
void F_PhysicsParticleGetData(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGetDataParticle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A group is put together over several calls, begin, shape, points and end, so the order in which
// a script makes them matters.
void F_PhysicsParticleGroupBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupCircle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupBox(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupPolygon(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupAddPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupJoin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupGetData(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleSetGroupFlags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGetGroupFlags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupGetMass(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupGetInertia(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Centre, velocity and position are split by axis because a call has a single result to fill;
// reading both coordinates takes two calls.
void F_PhysicsParticleGroupGetCentreX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupGetCentreY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupGetVelX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupGetVelY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupGetAngVel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupGetX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupGetY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGroupGetAngle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The five settings from here on come as matching getters and setters, so a setting added to one
// half needs its partner in the other.
void F_PhysicsParticleGetMaxCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGetRadius(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGetDensity(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGetDamping(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleGetGravityScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleSetMaxCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleSetRadius(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleSetDensity(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleSetDamping(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsParticleSetGravityScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
