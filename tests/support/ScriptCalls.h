// Assembler text for written games: built-in calls with literal or variable
// arguments, and small PNG files made in memory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/gpu/image/PngEncoder.h"

namespace script {

// An argument: a number ("12"), a string ("\"name.png\""), a variable
// ("global.s", "self.x") or code that leaves one value (a Call).
inline std::string Push(const std::string& value) {
    if (value.find('\n') != std::string::npos) return value;
    if (!value.empty() && value[0] == '"') return "push.s " + value + "\nconv.s.v\n";
    const size_t dot = value.find('.');
    if (dot != std::string::npos && !std::isdigit((unsigned char)value[0]) && value[0] != '-')
        return "push.v " + value.substr(0, dot) + " " + value.substr(dot + 1) + "\n";
    return "push.d " + value + "\nconv.d.v\n";
}

// The call, its result left on the stack (arguments pushed last first).
inline std::string Call(const std::string& name, const std::vector<std::string>& args) {
    std::string code;
    for (auto a = args.rbegin(); a != args.rend(); ++a) code += Push(*a);
    return code + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}

// The call with its result dropped, or stored in a variable ("global.s").
inline std::string Do(const std::string& name, const std::vector<std::string>& args) {
    return Call(name, args) + "popz.v\n";
}
inline std::string Set(const std::string& variable, const std::string& name, const std::vector<std::string>& args) {
    const size_t dot = variable.find('.');
    return Call(name, args) + "pop.v.v " + variable.substr(0, dot) + " " + variable.substr(dot + 1) + "\n";
}

// A PNG of width x height whose pixel (x, y) is the RGBA word rgba(x, y)
// (red in the top byte).
inline std::vector<uint8_t> Png(int width, int height, const std::function<uint32_t(int, int)>& rgba) {
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = rgba(x, y);
            uint8_t* o = &bytes[(size_t(y) * width + x) * 4];
            o[0] = uint8_t(p >> 24), o[1] = uint8_t(p >> 16), o[2] = uint8_t(p >> 8), o[3] = uint8_t(p);
        }
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < height; ++y) rows.push_back(&bytes[size_t(y) * width * 4]);
    std::vector<uint8_t> png;
    auto append = [](void* out, const uint8_t* data, size_t size) {
        auto* v = static_cast<std::vector<uint8_t>*>(out);
        v->insert(v->end(), data, data + size);
        return true;
    };
    EXPECT_EQ(gpu::EncodePng(rows.data(), uint32_t(width), uint32_t(height), append, &png), gpu::PngWriteStage::Done);
    return png;
}

}  // namespace script
