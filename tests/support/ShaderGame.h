// A written game for the shader tests: bytecode 16 and version 2, one room
// of 320 x 240 holding one instance of an object with the given create and
// draw code, the given shaders, and the named globals.
#pragma once

#include <string>
#include <vector>

#include "support/WrittenGame.h"

inline std::vector<uint8_t> WrittenShaderGame(const std::string& create, const std::string& draw,
                                              const std::vector<ShaderRecord>& shaders,
                                              const std::vector<std::string>& globals) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.majorVersion = 2;
    header.windowWidth = 320;
    header.windowHeight = 240;
    header.lastInstanceId = 100002;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    WriteChunk_SHDR(w, shaders);
    RoomRecord room = OneInstanceLayerRoom("rmShaders", 320, 240);
    const std::vector<ScriptedObject> objects = {{"oShaders", true, {{0, 0, create}, {8, 0, draw}}}};
    std::map<std::string, int32_t> scopes;
    for (const std::string& name : globals) scopes[name] = WRITTEN_GLOBAL;
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, scopes);
}
