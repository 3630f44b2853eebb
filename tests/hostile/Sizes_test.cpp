// Script-fed sizes: a small input must not make the runtime allocate
// gigabytes or recurse beyond the machine stack. Each case is an image of the
// corpus run by the real program.
#include "hostile/HostileGame.h"

namespace hostile {
namespace {

// 16384 columns by 16384 rows from 32 KB: far more cells than the text fills.
void WriteCsvFiles(const fs::path& folder) {
    std::string wide(16383, ',');
    wide += '\n';
    wide += std::string(16383, '\n');
    std::ofstream(folder / "big.csv", std::ios::binary) << wide;
    std::ofstream(folder / "small.csv", std::ios::binary) << "a,b,c\n1,2,3\n";
}

Game CsvGrid() {
    Game g;
    g.create = Set("big", Call("load_csv", {Str("big.csv")})) + Print(Var("big")) +
               Set("small", Call("load_csv", {Str("small.csv")})) +
               Print(Call("ds_grid_width", {Var("small")})) + Print(Call("ds_grid_height", {Var("small")})) +
               Print(Call("ds_grid_get", {Var("small"), Num(2), Num(1)})) + Drop(Call("game_end"));
    return g;
}

Game StringResults() {
    Game g;
    g.create = Print(Call("string_length", {Call("string_repeat", {Str("abcd"), Num(1e9)})})) +
               Print(Call("string_repeat", {Str("ab"), Num(3)})) +
               Set("s", Call("string_repeat", {Str("a"), Num(100000)})) +
               Print(Call("string_length", {Call("string_replace_all", {Var("s"), Str("a"), Var("s")})})) +
               Print(Call("string_replace_all", {Str("aaa"), Str("a"), Str("aa")})) + Drop(Call("game_end"));
    return g;
}

constexpr double kDepth = 100000;

// Maps, lists and arrays nested 100,000 deep, encoded, destroyed and freed.
Game NestedContainers() {
    Game g;
    g.create =
        // maps: json_encode, then the destroy of the outermost takes them all
        Set("root", Call("ds_map_create")) + Set("cur", Var("root")) +
        Loop("i", Num(kDepth),
             Set("m", Call("ds_map_create")) + Drop(Call("ds_map_add_map", {Var("cur"), Str("k"), Var("m")})) +
                 Set("cur", Var("m"))) +
        Print(Call("string_length", {Call("json_encode", {Var("root")})})) +
        Drop(Call("ds_map_destroy", {Var("root")})) + Print(Call("ds_exists", {Var("cur"), Num(1)})) +
        // lists marked as nested lists
        Set("root", Call("ds_list_create")) + Set("cur", Var("root")) +
        Loop("j", Num(kDepth),
             Set("l", Call("ds_list_create")) + Drop(Call("ds_list_add", {Var("cur"), Var("l")})) +
                 Drop(Call("ds_list_mark_as_list", {Var("cur"), Num(0)})) + Set("cur", Var("l"))) +
        Drop(Call("ds_list_destroy", {Var("root")})) + Print(Call("ds_exists", {Var("cur"), Num(2)})) +
        // counted arrays, each holding the one before
        Set("a", Num(0)) + Loop("k", Num(kDepth), Set("a", Call("array_create", {Num(1), Var("a")}))) +
        Print(Call("string_length", {Call("string", {Var("a")})})) + Set("a", Num(0)) + Print(Str("arrays freed")) +
        // a deep JSON text is refused, not followed
        Set("deep", Call("string_insert", {Call("string_repeat", {Str("["), Num(kDepth)}),
                                           Call("string_repeat", {Str("]"), Num(kDepth)}), Num(1)})) +
        Print(Call("json_decode", {Var("deep")})) + Drop(Call("game_end"));
    return g;
}

const Case kCases[] = {
    {"size_csv_grid.win", CsvGrid,
     {"load_csv - 16384 columns by 16384 rows are more cells than a text of 32767 bytes holds", "-1", "3", "2", "3"},
     WriteCsvFiles},
    {"size_string_results.win", StringResults,
     {"string_repeat : the result would be 4000000000 bytes", "0", "ababab",
      "string_replace_all : the result would be 10000000000 bytes", "0", "aaaaaa"}},
    // 100,000 levels of `{ "k": ... }` around `{ }`; the array text is 10
    // characters a level, "{ { " then " },  }", around the innermost 0.
    {"size_nested_containers.win", NestedContainers, {"900003", "0", "0", "1000001", "arrays freed", "-1"}},
};

class SizeImages : public ::testing::TestWithParam<Case> {};

TEST_P(SizeImages, EndCleanlyWithBoundedResults) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Corpus, SizeImages, ::testing::ValuesIn(kCases), CaseName);

// Rewrites this file's images: KORVANE_WRITE_CORPUS=1 test_hostile --gtest_filter=*WriteSizeCorpus*
TEST(HostileCorpus, WriteSizeCorpus) { WriteCorpus(kCases); }

}  // namespace
}  // namespace hostile
