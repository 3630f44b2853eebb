// A small skeleton by hand: a root bone and an arm turned a quarter, a
// square region and a red half-transparent mesh on them, a bounding box
// around the square, and two animations ("walk" keys the arm and an event
// at 0.5 s, "wave" scales the root over 0.99 s and hides the square at
// 0.5 s). The atlas has one 64 x 64 page with the two regions side by side.
#pragma once
#include <cstdint>
#include <vector>

#include "host/gpu/image/PngEncoder.h"

namespace fixture {

// The page: the square region (top-left 32 x 32) in four 16 x 16 quarters,
// red, green / blue, white; the tri region (top-right) yellow; grey below.
inline uint32_t SkeletonPageTexel(int x, int y) {
    if (y >= 32) return 0x808080;
    if (x >= 32) return 0xFFFF00;
    static const uint32_t kQuarters[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    return kQuarters[(y >= 16) * 2 + (x >= 16)];
}

inline std::vector<uint8_t> SkeletonPagePng() {
    std::vector<uint8_t> rgba(64 * 64 * 4);
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint32_t c = SkeletonPageTexel(x, y);
            uint8_t* p = &rgba[size_t(y * 64 + x) * 4];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = 255;
        }
        rows.push_back(&rgba[size_t(y) * 64 * 4]);
    }
    std::vector<uint8_t> png;
    auto append = [](void* out, const uint8_t* bytes, size_t size) {
        auto* v = static_cast<std::vector<uint8_t>*>(out);
        v->insert(v->end(), bytes, bytes + size);
        return true;
    };
    if (gpu::EncodePng(rows.data(), 64, 64, append, &png) != gpu::PngWriteStage::Done) png.clear();
    return png;
}

inline constexpr const char* kSkeletonAtlas = R"(
page.png
size: 64,64
format: RGBA8888
filter: Linear,Linear
repeat: none
square
  rotate: false
  xy: 0, 0
  size: 32, 32
  orig: 32, 32
  offset: 0, 0
  index: -1
tri
  rotate: false
  xy: 32, 0
  size: 32, 32
  orig: 32, 32
  offset: 0, 0
  index: -1
)";

inline constexpr const char* kSkeletonJson = R"({
"skeleton": {"spine": "3.7.94", "width": 32, "height": 32},
"bones": [
  {"name": "root"},
  {"name": "arm", "parent": "root", "length": 20, "x": 10, "rotation": 90}
],
"slots": [
  {"name": "body", "bone": "root", "attachment": "square"},
  {"name": "hand", "bone": "arm", "attachment": "tri", "color": "ff000080"},
  {"name": "hit", "bone": "root", "attachment": "box"}
],
"skins": {"default": {
  "body": {"square": {"x": 0, "y": 0, "width": 32, "height": 32}},
  "hand": {"tri": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
                   "vertices": [0, 0, 10, 0, 0, 10], "hull": 3}},
  "hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-16, -16, 16, -16, 16, 16, -16, 16]}}
}},
"events": {"step": {"int": 7, "float": 0.5, "string": "left"}},
"animations": {
  "walk": {
    "bones": {"arm": {
      "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}],
      "translate": [{"time": 0, "x": 0, "y": 0, "curve": "stepped"}, {"time": 1, "x": 10, "y": 0}]
    }},
    "events": [{"time": 0.5, "name": "step"}]
  },
  "wave": {
    "bones": {"root": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.99, "x": 2, "y": 2}]}},
    "slots": {"body": {"attachment": [{"time": 0.5, "name": null}]}}
  }
}
})";

}  // namespace fixture
