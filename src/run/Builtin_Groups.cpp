/*
 * Assembles two built-in groups by calling the registrars of several folders in a fixed sequence.
 * Functions from other folders are passed in as arguments, so a registrar can enter them among its
 * own rows.
 */
#include "run/Builtin_Groups.h"

#include "debug/Function_Debugger.h"
#include "graphics/Function_Graphic.h"
#include "object/Function_Misc.h"
#include "object/Function_Path.h"
#include "object/Function_Skeleton.h"
#include "object/Instance_Draw.h"
#include "platform/Function_Desktop.h"
#include "platform/Function_External.h"
#include "room/Function_Tile.h"
#include "window/Function_Window.h"
#include "sprite/Function_SpriteDraw.h"
#include "sprite/Function_Texture.h"

// The call order sets the order in which the rows are entered, so moving a line reorders the
// group.
void InitGraphicFunctions() {
    InitWindowFunctions();
    RegisterDrawingRows(F_DrawPath);
    RegisterTextureRows();
    RegisterSpriteDrawRows(F_DrawSelf);
    RegisterTileAndSurfaceRows(TileRows());
    RegisterSkeletonRows();
    InitVectorAntiAliasFunctions();
}

void InitMiscFunctions() {
    // Handlers are matched by field name, and designated initializers must follow the struct's
    // declaration order.
    RegisterMiscRows({
        .registerExternalRows = RegisterExternalRows,
        .windowHandle = F_WindowHandle,
        .windowDevice = F_WindowDevice,
        .debugGetCallstack = F_DebugGetCallstack,
        .setProgramPriority = F_SetProgramPriority,
        .setApplicationTitle = F_SetApplicationTitle,
        .clipboardHasText = F_ClipboardHasText,
        .clipboardSetText = F_ClipboardSetText,
        .clipboardGetText = F_ClipboardGetText,
    });
}
