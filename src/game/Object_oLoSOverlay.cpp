// oLoSOverlay: darkens the room except the two eyes' view cones. The cones
// are subtracted from an opaque black surface, which is then drawn over the
// room at alpha 0.8. The surface goes with the overlay: when it is cleaned up
// and when its room ends (this game's rooms end without clean-up events).
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "graphics/Function_Graphic.h"
#include "sprite/Function_SpriteDraw.h"
#include "graphics/Function_Surface.h"

namespace {

using namespace game;

RValue s_callResult;
constexpr int32_t BM_NORMAL = 0, BM_SUBTRACT = 3;
constexpr uint32_t WHITE = 0xFFFFFF;

bool SurfaceExists(CInstance* self, CInstance* other, RValue& surface) {
    const bool exists = kvl::Truth(kvl::Call(self, other, s_callResult, fn::surface_exists, {&surface}));
    FreeAndClearRValue(s_callResult);
    return exists;
}

// The surface is made again whenever it is gone (a display reset frees it).
void MakeSurfaceIfGone(CInstance* self, CInstance* other) {
    RValue& surface = kvl::Slot(self, LoSOverlay);
    if (SurfaceExists(self, other, surface)) return;
    RValue size = kvl::Real(1024);
    kvl::Call(self, other, s_callResult, fn::surface_create, {&size, &size});
    surface = s_callResult;
    FreeAndClearRValue(s_callResult);
    SurfaceSetTarget(kvl::Integer(surface));
    RValue black = kvl::Real(0), clear = kvl::Real(0);
    kvl::CallIgnoringResult(self, other, s_callResult, fn::draw_clear_alpha, {&black, &clear});
    SurfaceResetTarget();
}

// The cone sprite points up at rotation 0, so it turns by the eye's angle less 90.
void SubtractCone(CInstance* self, int32_t eye) {
    kvl::Local x, y, angle;
    kvl::GetBuiltinOnTarget(eye, var::x, x);
    kvl::GetBuiltinOnTarget(eye, var::y, y);
    kvl::GetSlotOnTarget(eye, eyeAngle, angle);
    DrawSpriteExt(self, sLoSCone, 0, (float)kvl::Number(x), (float)kvl::Number(y), 1, 1,
                  (float)(kvl::Number(angle) - 90), WHITE, 1);
}

// Frees the surface when there is one; the variable then names none.
void FreeSurface(const char* name, CInstance* self, CInstance* other) {
    StackTraceRecord trace(name, 0);
    trace.line = 1;
    RValue& surface = kvl::Slot(self, LoSOverlay);
    if (!SurfaceExists(self, other, surface)) return;
    trace.line = 2;
    kvl::CallIgnoringResult(self, other, s_callResult, fn::surface_free, {&surface});
    kvl::SetReal(surface, -4);
}

}  // namespace

KVL_EVENT(oLoSOverlay_Create_0) {
    StackTraceRecord trace("kvl_Object_oLoSOverlay_Create_0", 0);
    trace.line = 1;
    kvl::SetReal(kvl::Slot(self, LoSOverlay), -4);
}

KVL_EVENT(oLoSOverlay_Draw_0) {
    StackTraceRecord trace("kvl_Object_oLoSOverlay_Draw_0", 0);
    trace.line = 1;
    MakeSurfaceIfGone(self, other);
    trace.line = 8;
    RValue& surface = kvl::Slot(self, LoSOverlay);
    SurfaceSetTarget(kvl::Integer(surface));
    RValue black = kvl::Real(0);
    kvl::CallIgnoringResult(self, other, s_callResult, fn::draw_clear, {&black});
    trace.line = 10;
    DrawSetBlendMode(BM_SUBTRACT);
    SubtractCone(self, oLeftEye);
    SubtractCone(self, oRightEye);
    DrawSetBlendMode(BM_NORMAL);
    SurfaceResetTarget();
    trace.line = 15;
    RValue origin = kvl::Real(0), scale = kvl::Real(1), rotation = kvl::Real(0), colour = kvl::Real(16777215),
           alpha = kvl::Real(0.8);
    kvl::CallIgnoringResult(self, other, s_callResult, fn::draw_surface_ext,
                            {&surface, &origin, &origin, &scale, &scale, &rotation, &colour, &alpha});
}

KVL_EVENT(oLoSOverlay_CleanUp_0) { FreeSurface("kvl_Object_oLoSOverlay_CleanUp_0", self, other); }
KVL_EVENT(oLoSOverlay_Other_5) { FreeSurface("kvl_Object_oLoSOverlay_Other_5", self, other); }
