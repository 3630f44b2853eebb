// A written game run by the program copies a surface onto itself with
// surface_copy_part and surface_copy, the rectangles overlapping: every
// pixel read back afterwards is what copying the source rectangle first and
// then writing it would give (a model here), never a smear of one row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace surface_self_copy {

constexpr int kWidth = 8, kHeight = 4;

// A different script colour (0xBBGGRR) at every pixel.
uint32_t Pattern(int x, int y) {
    return uint32_t(10 + x * 30) | uint32_t(20 + y * 60) << 8 | uint32_t(5 + x * 7 + y * 11) << 16;
}

struct SelfCopy {
    const char* name;
    int x, y;  // where the rectangle goes
    int sourceX, sourceY, width, height;
    bool whole;  // surface_copy (the whole surface as the source)
};

const SelfCopy kCopies[] = {
    {"right", 1, 0, 0, 0, 6, 4, false},
    {"down", 0, 1, 0, 0, kWidth, kHeight, true},
    {"upLeft", 0, 0, 2, 1, 5, 3, false},
    {"overEdge", 3, 2, 0, 0, 8, 4, false},
};

// The surface after the copy: the source rectangle (clipped to the surface
// at both ends) taken first, then written.
std::vector<uint32_t> Expected(const SelfCopy& copy) {
    std::vector<uint32_t> before(kWidth * kHeight), after;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) before[size_t(y * kWidth + x)] = Pattern(x, y);
    after = before;
    for (int dy = 0; dy < copy.height; ++dy)
        for (int dx = 0; dx < copy.width; ++dx) {
            const int sx = copy.sourceX + dx, sy = copy.sourceY + dy, tx = copy.x + dx, ty = copy.y + dy;
            if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight || tx < 0 || ty < 0 || tx >= kWidth || ty >= kHeight)
                continue;
            after[size_t(ty * kWidth + tx)] = before[size_t(sy * kWidth + sx)];
        }
    return after;
}

std::string CopyAndPrint(const SelfCopy& copy) {
    std::string code = script::Set("self.s", "surface_create", {std::to_string(kWidth), std::to_string(kHeight)}) +
                       script::Do("surface_set_target", {"self.s"}) + script::Do("draw_clear_alpha", {"0", "1"});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            code += script::Do("draw_point_colour", {std::to_string(x), std::to_string(y), std::to_string(Pattern(x, y))});
    code += script::Do("surface_reset_target", {});
    const auto n = [](int v) { return std::to_string(v); };
    code += copy.whole ? script::Do("surface_copy", {"self.s", n(copy.x), n(copy.y), "self.s"})
                       : script::Do("surface_copy_part", {"self.s", n(copy.x), n(copy.y), "self.s", n(copy.sourceX),
                                                  n(copy.sourceY), n(copy.width), n(copy.height)});
    for (int y = 0; y < kHeight; ++y) {
        std::vector<std::string> row;
        for (int x = 0; x < kWidth; ++x) row.push_back(script::Call("surface_getpixel", {"self.s", n(x), n(y)}));
        code += PrintLine(std::string(copy.name) + " " + n(y), row);
    }
    return code + script::Do("surface_free", {"self.s"});
}

std::vector<uint8_t> SelfCopyGame() {
    WrittenGame game;
    WrittenObject copier;
    copier.record.name = "oCopier";
    std::string draw;
    for (const SelfCopy& copy : kCopies) draw += CopyAndPrint(copy);
    // The first Draw event makes the copies.
    copier.events = {{0, 0, "push.d 0\npop.v.d self steps\npush.d 0\npop.v.d self drawn\n"},
                     {8, 0, "push.v self drawn\npush.d 0\nset.d.v eq\nbf drawnBefore\n" + draw +
                                "push.d 1\npop.v.d self drawn\ndrawnBefore:\n"},
                     {3, 0, CountStepsAndEndAt(3)}};
    game.objects = {copier};
    RoomRecord room;
    room.name = "rmCopies";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return game.Write();
}

TEST(WrittenSurfaceSelfCopy, ACopyOntoItsOwnSurfaceReadsTheSourceBeforeWriting) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(SelfCopyGame());
    ASSERT_EQ(run.exitCode, 0) << run.errors.substr(0, 4000);
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors.substr(0, 4000);
    for (const SelfCopy& copy : kCopies) {
        SCOPED_TRACE(copy.name);
        const auto rows = PrintedRows(run.output, copy.name);
        ASSERT_EQ(rows.size(), size_t(kHeight)) << run.output;
        const std::vector<uint32_t> expected = Expected(copy);
        for (int y = 0; y < kHeight; ++y) {
            ASSERT_EQ(rows[size_t(y)].size(), size_t(kWidth + 1));
            ASSERT_EQ(rows[size_t(y)][0], std::to_string(y));
            for (int x = 0; x < kWidth; ++x)
                EXPECT_EQ(rows[size_t(y)][size_t(x) + 1], std::to_string(expected[size_t(y * kWidth + x)]))
                    << "pixel " << x << ", " << y;
        }
    }
}

}  // namespace surface_self_copy
