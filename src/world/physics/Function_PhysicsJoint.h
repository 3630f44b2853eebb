// The joint built-ins: joints between the bodies of two instances, their
// fields and motors.
#pragma once

// Declares the functions behind the script's joint calls, which share one signature so that a
// table can hold them. Arguments arrive in args, counted by argc, and an answer goes into result;
// self and other are the instances that the special values -1 and -2 stand for. RValue and
// CInstance are only named, as references and pointers need no more.
struct RValue;
class CInstance;

void F_PhysicsJointDistanceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointRopeCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointRevoluteCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointPrismaticCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointPulleyCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointWheelCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointGearCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointWeldCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointFrictionCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// From here on argument 0 is the id a create call returned.
void F_PhysicsJointEnableMotor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointGetValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointSetValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PhysicsJointDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
