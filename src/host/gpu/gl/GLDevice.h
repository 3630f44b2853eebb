// The device over OpenGL 3.3 core. Everything draws into framebuffer
// objects whose row 0 is the image's top row (the projection is flipped on
// the way out of the vertex shader); Present blits the back buffer to the
// window flipped back. The fixed-function pipeline is emulated by shader
// programs generated for the few state combinations that change their code;
// everything else reaches them as uniforms.
#pragma once

#include "host/gpu/Device.h"

#include <memory>
#include <string>

struct HostWindow;

namespace gpu {

struct GLDeviceOptions {
    // Decode DXT textures to 32 bits even where the driver keeps them
    // compressed (as on drivers without S3TC).
    bool softwareDxt = false;
};

// Makes a context on the window (which must be made for OpenGL) and the
// device on it. Null with a reason in error when the context cannot be made.
// A device's calls run on its own context: Reset makes it current again
// after another device's calls.
std::unique_ptr<Device> CreateGLDevice(HostWindow* window, const PresentParameters& params,
                                       std::string* error,
                                       const GLDeviceOptions& options = GLDeviceOptions{});

}  // namespace gpu
