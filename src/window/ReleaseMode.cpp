#include "window/ReleaseMode.h"

#include "base/DS_Grid.h"
#include "code/Base_Builtins.h"
#include "graphics/Buffer_Vertex.h"

bool g_ReleaseMode = false;

void SetReleaseMode(bool release) {
    g_ReleaseMode = release;
    // The grids' checks flag, their cell accessors and the vertex writers
    // follow the switch.
    DsChecksEnabled = release ? 0 : 1;
    SetDsGridAccessors(DsChecksEnabled);
    SetVertexWriterMode(!release);
}
