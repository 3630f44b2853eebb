// Hostile graphics input: image sizes from scripts far beyond memory, surface
// grabs at positions near 2^31, shader texts nested deeper than any real one,
// skeleton files whose members are of the wrong kind, strip frame counts
// beyond the strip's width, an image file declaring far more pixels than it
// holds and a font whose glyphs are thousands of ems. Each is refused with its message; the run ends
// cleanly under the sanitizers. Each case is an image of the corpus run by the
// real program.
#include "hostile/HostileGame.h"

#include "support/SkeletonFixture.h"

namespace hostile {
namespace {

constexpr double kIntMax = 2147483647, kIntMin = -2147483648.0;

Game BitmapSizes() {
    Game g;
    g.create = Set("b", Call("background_create_colour", {Num(65536), Num(16384), Num(255)})) +
               Print(Call("background_get_width", {Var("b")})) +
               Set("g", Call("background_create_gradient", {Num(16384), Num(65537), Num(255), Num(0), Num(1)})) +
               Print(Call("background_get_width", {Var("g")})) +
               Set("s", Call("background_create_colour", {Num(4), Num(3), Num(255)})) +
               Print(Call("background_get_height", {Var("s")})) + Drop(Call("game_end"));
    return g;
}

Game SurfaceGrabs() {
    Game g;
    const std::string grab = "sprite_create_from_surface";
    auto spriteFrom = [&](double x, double y, double w, double h) {
        return Call(grab, {Var("s"), Num(x), Num(y), Num(w), Num(h), Num(0), Num(0), Num(0), Num(0)});
    };
    g.create =
        Set("s", Call("surface_create", {Num(64), Num(64)})) + Set("t", Call("surface_create", {Num(64), Num(64)})) +
        // The whole int range as a size: refused before anything is made.
        Set("a", spriteFrom(0, -1000, kIntMax, kIntMax)) + Print(Call("sprite_get_width", {Var("a")})) +
        // Positions whose ends pass 2^31: zeros outside the surface.
        Set("b", spriteFrom(kIntMax - 40, kIntMax - 40, 16, 16)) + Print(Call("sprite_get_width", {Var("b")})) +
        Set("c", spriteFrom(kIntMin, kIntMin, 16, 16)) + Print(Call("sprite_get_height", {Var("c")})) +
        Set("d", Call("background_create_from_surface",
                      {Var("s"), Num(0), Num(0), Num(kIntMax), Num(2), Num(0), Num(0)})) +
        Print(Call("background_get_width", {Var("d")})) +
        Drop(Call("surface_copy_part",
                  {Var("t"), Num(kIntMin), Num(kIntMin), Var("s"), Num(kIntMin), Num(kIntMax), Num(kIntMax), Num(kIntMax)})) +
        Drop(Call("surface_copy_part",
                  {Var("t"), Num(kIntMax), Num(0), Var("s"), Num(kIntMin), Num(0), Num(kIntMax), Num(kIntMax)})) +
        Print(Call("surface_getpixel", {Var("s"), Num(kIntMax), Num(kIntMax)})) + Print(Str("grabs done")) +
        Drop(Call("game_end"));
    return g;
}

// Deeper than the translator follows: parentheses, blocks and definitions
// doubling a line; a plain shader beside them still compiles.
const std::string& DeepPixel() {
    static const std::string text = "float4 main() : COLOR0 { return " + std::string(5000, '(') + "1" +
                                    std::string(5000, ')') + "; }";
    return text;
}
const std::string& DeepBlocks() {
    static const std::string text =
        "float4 main() : COLOR0 { " + std::string(5000, '{') + std::string(5000, '}') + " return 1; }";
    return text;
}
const std::string& DoublingDefines() {
    static const std::string text = [] {
        std::string t = "#define A0 1\n";
        for (int i = 1; i < 40; ++i)
            t += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " + A" + std::to_string(i - 1) + "\n";
        return t + "float4 main() : COLOR0 { return A39; }";
    }();
    return text;
}
constexpr const char* kVertex = R"(
uniform float4x4 kv_Matrices[5];
float4 main(float4 p : POSITION) : POSITION { return mul(kv_Matrices[4], p); }
)";
constexpr const char* kPlainPixel = "float4 main() : COLOR0 { return float4(1, 0, 0, 1); }";

Game ShaderNesting() {
    Game g;
    auto shader = [](const char* name, const char* pixel) {
        ShaderRecord s;
        s.name = name;
        s.sources[4] = kVertex;
        s.sources[5] = pixel;
        return s;
    };
    g.shaders = {shader("shDeep", DeepPixel().c_str()), shader("shBlocks", DeepBlocks().c_str()),
                 shader("shDefines", DoublingDefines().c_str()), shader("shPlain", kPlainPixel)};
    for (int i = 0; i < 4; ++i) g.create += Print(Call("shader_is_compiled", {Num(i)}));
    g.create += Drop(Call("game_end"));
    return g;
}

// Skeleton files whose objects are something else: each a file with the
// atlas of the fixture beside it.
struct BadSkeleton {
    const char* name;
    const char* json;
    const char* message;
};
// A mesh of three points whose last triangle index is the given number.
#define MESH_WITH_TRIANGLE(index)                                                                          \
    R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"m"}],)"               \
    R"("skins":{"default":{"s":{"m":{"type":"mesh","path":"square","uvs":[0,0,1,0,1,1],)"               \
    R"("triangles":[0,1,)" index R"(],"vertices":[0,0,32,0,32,32]}}}}})"
const BadSkeleton kBadSkeletons[] = {
    {"anim_list", R"({"bones":[{"name":"root"}],"animations":[1,2]})", "\"animations\" is not an object"},
    {"anim_number", R"({"bones":[{"name":"root"}],"animations":{"a":5}})", "Animation a is not an object"},
    {"anim_bones", R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":3}}})",
     "\"bones\" of animation a is not an object"},
    {"anim_slots", R"({"bones":[{"name":"root"}],"animations":{"a":{"slots":"x"}}})",
     "\"slots\" of animation a is not an object"},
    {"bone_timelines", R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"root":[1]}}}})",
     "Timelines of bone root is not an object"},
    {"slot_timelines",
     R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],"animations":{"a":{"slots":{"s":"x"}}}})",
     "Timelines of slot s is not an object"},
    {"skins_number", R"({"bones":[{"name":"root"}],"skins":5})", "\"skins\" is not an object"},
    {"skin_number", R"({"bones":[{"name":"root"}],"skins":{"default":5}})", "Skin default is not an object"},
    {"skin_slot", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],"skins":{"default":{"s":7}}})",
     "Skin slot s is not an object"},
    {"events_list", R"({"bones":[{"name":"root"}],"events":[1]})", "\"events\" is not an object"},
    // Triangle indices no 16-bit index holds: each refuses the file, none
    // wraps into the mesh's range.
    {"mesh_minus_one", MESH_WITH_TRIANGLE("-1"), "Mesh triangle out of range: m"},
    {"mesh_below_float", MESH_WITH_TRIANGLE("-1e39"), "Mesh triangle out of range: m"},
    {"mesh_two_to_31", MESH_WITH_TRIANGLE("2147483648"), "Mesh triangle out of range: m"},
    {"mesh_wraps_to_zero", MESH_WITH_TRIANGLE("65536"), "Mesh triangle out of range: m"},
    {"mesh_wraps_to_one", MESH_WITH_TRIANGLE("65537"), "Mesh triangle out of range: m"},
};
#undef MESH_WITH_TRIANGLE

void WriteSkeletonFiles(const fs::path& folder) {
    WriteFileBytes(folder / "page.png", fixture::SkeletonPagePng());
    for (const BadSkeleton& s : kBadSkeletons) {
        std::ofstream(folder / (std::string(s.name) + ".json"), std::ios::binary) << s.json;
        std::ofstream(folder / (std::string(s.name) + ".atlas"), std::ios::binary) << fixture::kSkeletonAtlas;
    }
}

Game SkeletonFiles() {
    Game g;
    for (const BadSkeleton& s : kBadSkeletons)
        g.create += Print(Call("sprite_add", {Str(std::string(s.name) + ".json"), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    g.create += Print(Str("skeletons done")) + Drop(Call("game_end"));
    return g;
}

std::vector<std::string> SkeletonLines() {
    std::vector<std::string> lines;
    for (const BadSkeleton& s : kBadSkeletons) lines.push_back(std::string("Spine Error:") + s.message);
    return lines;
}

// A strip 32 pixels wide holds 32 frames at most.
void WriteStrip(const fs::path& folder) { WriteFileBytes(folder / "strip.png", PngSuiteFile("basn6a08.png")); }

Game StripFrames() {
    Game g;
    g.create = Set("a", Call("sprite_add", {Str("strip.png"), Num(1e9), Num(0), Num(0), Num(0), Num(0)})) +
               Print(Call("sprite_get_number", {Var("a")})) + Print(Call("sprite_get_width", {Var("a")})) +
               Drop(Call("sprite_replace", {Var("a"), Str("strip.png"), Num(kIntMax), Num(0), Num(0), Num(0), Num(0)})) +
               Print(Call("sprite_get_number", {Var("a")})) +
               Set("b", Call("sprite_add", {Str("strip.png"), Num(4), Num(0), Num(0), Num(0), Num(0)})) +
               Print(Call("sprite_get_number", {Var("b")})) + Print(Call("sprite_get_width", {Var("b")})) +
               Drop(Call("game_end"));
    return g;
}

// A surface freed while a pushed level still restores it as the target: the
// game is told, the surface is gone at once, and drawing on through the
// resets (into its texture, kept until then) is safe.
Game OuterTargetFreed() {
    Game g;
    g.create = Set("a", Call("surface_create", {Num(16), Num(16)})) +
               Set("b", Call("surface_create", {Num(16), Num(16)})) +
               Drop(Call("surface_set_target", {Var("a")})) + Drop(Call("surface_set_target", {Var("b")})) +
               Drop(Call("surface_free", {Var("a")})) + Print(Call("surface_exists", {Var("a")})) +
               Drop(Call("surface_reset_target")) +
               Drop(Call("draw_rectangle", {Num(0), Num(0), Num(8), Num(8), Num(0)})) +
               Print(Call("surface_exists", {Var("a")})) + Drop(Call("surface_reset_target")) +
               Print(Call("surface_exists", {Var("a")})) + Print(Call("surface_exists", {Var("b")})) +
               Set("c", Call("surface_create", {Num(16), Num(16)})) + Print(Call("surface_exists", {Var("c")})) +
               Drop(Call("surface_free", {Var("b")})) + Drop(Call("surface_free", {Var("c")})) + Drop(Call("game_end"));
    return g;
}

// A 12 KB PNG declaring 10,000 x 10,000 pixels, added as a sprite strip and
// replacing a sprite: refused at its header, before anything is expanded.
void WriteHugeImage(const fs::path& folder) {
    WriteFileBytes(folder / "huge.png", ReadFileBytes((kCorpus / "gfx_huge_image.png").string()));
}

Game HugeImage() {
    Game g;
    g.create = Print(Call("sprite_add", {Str("huge.png"), Num(4), Num(0), Num(0), Num(0), Num(0)})) +
               Set("t", Call("surface_create", {Num(4), Num(4)})) +
               Set("s", Call("sprite_create_from_surface",
                             {Var("t"), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0), Num(0), Num(0)})) +
               Print(Call("sprite_replace", {Var("s"), Str("huge.png"), Num(1), Num(0), Num(0), Num(0), Num(0)})) +
               Print(Str("went on")) + Drop(Call("game_end"));
    return g;
}

// A font whose glyphs are 2,000 em square: refused at its load, so no glyph
// is ever rendered; measuring and drawing with it find no glyphs.
void WriteHugeGlyphs(const fs::path& folder) {
    WriteFileBytes(folder / "huge.ttf", ReadFileBytes((kCorpus / "gfx_huge_glyphs.ttf").string()));
}

Game HugeGlyphs() {
    Game g;
    g.create = Set("f", Call("font_add", {Str("huge.ttf"), Num(12), Num(0), Num(0), Num(32), Num(128)})) +
               Drop(Call("draw_set_font", {Var("f")})) + Print(Call("string_width", {Str("ABBA")})) +
               Drop(Call("draw_text", {Num(0), Num(0), Str("ABBA")})) + Print(Str("went on")) +
               Drop(Call("game_end"));
    return g;
}

// What a case prints, and the refusals the runtime logs, each in order.
struct GraphicsCase {
    Case run;
    std::vector<std::string> logged;
};

const GraphicsCase kGraphicsCases[] = {
    {{"gfx_bitmap_sizes.win", BitmapSizes, {"0", "0", "3"}},
     {"An image of 65536 x 16384 pixels is too large to make", "An image of 16384 x 65537 pixels is too large to make"}},
    {{"gfx_surface_grabs.win", SurfaceGrabs, {"0", "16", "16", "0", "0", "grabs done"}},
     {"Trying to grab 2147483647 x 2147483647 pixels from a surface: too large to make",
      "Trying to grab data from outside surface bounds: x = 2147483607, y = 2147483607, w = 16, h = 16",
      "Trying to grab data from outside surface bounds: x = -2147483648, y = -2147483648, w = 16, h = 16",
      "Trying to grab 2147483647 x 2 pixels from a surface: too large to make"}},
    {{"gfx_shader_nesting.win", ShaderNesting, {"0", "0", "0", "1"}},
     {"shDeep", "nesting deeper than 256 levels is not supported", "shBlocks", "nesting deeper than 256 levels",
      "shDefines", "the #define expansions exceed 262144 tokens"}},
    {{"gfx_skeleton_files.win", SkeletonFiles, {"skeletons done"}, WriteSkeletonFiles}, SkeletonLines()},
    {{"gfx_strip_frames.win", StripFrames, {"32", "1", "32", "4", "8"}, WriteStrip},
     {"CSprite::LoadStrip :: 1000000000 frames do not fit a strip 32 pixels wide",
      "CSprite::LoadStrip :: 2147483647 frames do not fit a strip 32 pixels wide"}},
    {{"gfx_outer_target_freed.win", OuterTargetFreed,
      {"Cannot free this surface - call surface_reset_target before calling surface_free", "0", "0", "0", "1", "1"}},
     {}},
    {{"gfx_huge_image.win", HugeImage, {"-1", "0", "went on"}, WriteHugeImage},
     {"ReadPNG :: a PNG error occured", "ReadPNG :: a PNG error occured"}},
    {{"gfx_huge_glyphs.win", HugeGlyphs, {"0", "went on"}, WriteHugeGlyphs},
     {"FreeType :: glyph of character 65 in font file huge.ttf is 32000 x 32000 pixels at size 12, larger than the "
      "glyph texture (1024): font refused"}},
};

const Case kCases[] = {kGraphicsCases[0].run, kGraphicsCases[1].run, kGraphicsCases[2].run, kGraphicsCases[3].run,
                       kGraphicsCases[4].run, kGraphicsCases[5].run, kGraphicsCases[6].run, kGraphicsCases[7].run};

class GraphicsImages : public ::testing::TestWithParam<GraphicsCase> {};

TEST_P(GraphicsImages, RefuseWithAMessageAndEndCleanly) {
    const RunResult run = RunCase(GetParam().run, 180);
    size_t at = 0;
    for (const std::string& line : GetParam().logged) {
        const size_t found = run.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing \"" << line << "\" in\n" << run.log;
        at = found + line.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, GraphicsImages, ::testing::ValuesIn(kGraphicsCases),
                         [](const ::testing::TestParamInfo<GraphicsCase>& info) {
                             const std::string name = info.param.run.file;
                             return name.substr(0, name.find('.'));
                         });

// Rewrites this file's images: KORVANE_WRITE_CORPUS=1 test_hostile --gtest_filter=*WriteGraphicsCorpus*
TEST(HostileCorpus, WriteGraphicsCorpus) { WriteCorpus(kCases); }

}  // namespace
}  // namespace hostile
