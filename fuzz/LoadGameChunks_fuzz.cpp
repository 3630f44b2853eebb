// libFuzzer target for the two passes over a game image. Built by hand with
// clang (see fuzz/README.md); not part of the CMake build.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "graphics/Texture.h"
#include "run/LoadGame.h"
#include "run/LayerHooks_Install.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InstallLayerHooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_Headless = true;
    g_GameChangeReturns = true;  // a name without an id ends the game, not the process
    std::vector<uint8_t> image(data, data + size);
    if (Code_Load(image.data(), image.size())) LoadGameChunks(image.data(), image.size());
    LoadGame_Free();
    GR_Texture_Shutdown();
    Function_Free();
    g_LoadedImage.data = nullptr;
    g_LoadedImage.size = 0;
    return 0;
}
