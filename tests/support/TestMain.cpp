// Every test program starts like the runtime does: the layers' hooks are in
// place before any test registers or runs game code.
#include <gtest/gtest.h>

#include "run/LayerHooks_Install.h"

int main(int argc, char** argv) {
    InstallLayerHooks();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
