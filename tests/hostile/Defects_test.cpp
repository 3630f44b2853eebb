// Defects found by running the built runtime: list positions past what can
// be allocated, irandom below zero, characters beyond U+FFFF and dates far
// past the year 3000; and 1,000 seeded large positions and sizes given to
// the container built-ins. Each case is an image of the corpus run by the
// real program.
#include <cmath>
#include <random>

#include "hostile/HostileGame.h"

namespace hostile {
namespace {

// label=value on a line of its own.
std::string Show(const std::string& label, const std::string& expr) {
    return Print(Str(label + "=") + Call("string", {expr}) + "add.v.v\n");
}

Game ListPositions() {
    Game g;
    g.create = Set("l", Call("ds_list_create")) + Drop(Call("ds_list_add", {Var("l"), Num(5)})) +
               Drop(Call("ds_list_set", {Var("l"), Num(268435440), Num(1)})) +
               Drop(Call("ds_list_set_pre", {Var("l"), Num(2147483647), Num(1)})) +
               Drop(Call("ds_list_set_post", {Var("l"), Num(2147483647), Num(1)})) +
               Show("size", Call("ds_list_size", {Var("l")})) +
               Show("first", Call("ds_list_find_value", {Var("l"), Num(0)})) +
               Drop(Call("ds_list_set", {Var("l"), Num(3), Num(7)})) +
               Show("grown", Call("ds_list_size", {Var("l")})) + Drop(Call("game_end"));
    return g;
}

// irandom below zero draws -(r mod |n - 1|): the first draws of seed 1.
Game NegativeIrandom() {
    Game g;
    g.create = Drop(Call("random_set_seed", {Num(1)}));
    for (int i = 0; i < 3; ++i) g.create += Show("neg" + std::to_string(i), Call("irandom", {Num(-3)}));
    g.create += Drop(Call("random_set_seed", {Num(1)}));
    g.create += Show("pos", Call("irandom", {Num(3)})) + Drop(Call("game_end"));
    return g;
}

// One rule for every string built-in: a UTF-8 sequence is one whole
// character, four-byte ones included, and chr writes what ord reads.
Game WholeCharacters() {
    Game g;
    // chr keeps the low 16 bits of its code, so a character past them
    // comes from its UTF-8 bytes (F0 9F 98 80).
    const std::string smile = Call("base64_decode", {Str("8J+YgA==")});
    const std::string s = smile + Str("a") + "add.v.v\n";  // U+1F600 then 'a'
    const std::pair<const char*, std::string> rows[] = {
        {"ord_smile", Call("ord", {smile})},
        {"ord_chr_1F600", Call("ord", {Call("chr", {Num(0x1F600)})})},
        {"ord_chr_10000", Call("ord", {Call("chr", {Num(0x10000)})})},
        {"ord_chr_10FFFF", Call("ord", {Call("chr", {Num(0x10FFFF)})})},
        {"ord_chr_20AC", Call("ord", {Call("chr", {Num(0x20AC)})})},
        {"length", Call("string_length", {s})},
        {"bytes", Call("string_byte_length", {s})},
        {"byte_1", Call("string_byte_at", {s, Num(1)})},
        {"char_at_1", Call("ord", {Call("string_char_at", {s, Num(1)})})},
        {"char_at_2", Call("string_char_at", {s, Num(2)})},
        {"ord_at_1", Call("string_ord_at", {s, Num(1)})},
        {"pos_a", Call("string_pos", {Str("a"), s})},
        {"copy_2_1", Call("string_copy", {s, Num(2), Num(1)})},
        {"delete_1_1", Call("string_delete", {s, Num(1), Num(1)})},
        {"insert_length", Call("string_length", {Call("string_insert", {Str("b"), s, Num(2)})})},
        {"insert_ord_2", Call("string_ord_at", {Call("string_insert", {Str("b"), s, Num(2)}), Num(2)})},
        {"chr_0_length", Call("string_length", {Call("chr", {Num(0)})})},
    };
    for (const auto& [label, expr] : rows) g.create += Show(label, expr);
    g.create += Drop(Call("game_end"));
    return g;
}

// Dates keep the range of the system's 64-bit time functions, far past the
// year 3000. At noon, so the day is the same in every time zone.
Game LateDates() {
    Game g;
    auto create = [](double year, double month, double day) {
        return Call("date_create_datetime", {Num(year), Num(month), Num(day), Num(12), Num(0), Num(0)});
    };
    auto fields = [](const std::string& label, const std::string& date) {
        return Show(label + "_year", Call("date_get_year", {date})) + Show(label + "_month", Call("date_get_month", {date})) +
               Show(label + "_day", Call("date_get_day", {date}));
    };
    g.create = fields("created_3001", create(3001, 6, 15)) + fields("created_huge", create(2147483647, 6, 15)) +
               fields("created_2000", create(2000, 6, 15)) +
               fields("moved_1000_years", Call("date_inc_year", {create(2024, 1, 31), Num(1000)})) +
               // A move before 1970 gives the failure value, not a moment of 1969.
               Show("moved_before_1970", Call("date_inc_year", {create(2024, 1, 31), Num(-100)})) +
               Drop(Call("game_end"));
    return g;
}

// Positions and sizes no container can hold: past 2^29 slots (8 GiB), or
// negative, mixed with small ones that work.
double Wild(std::mt19937& random) {
    switch (random() % 4) {
    case 0: return (double)(random() % 64);
    case 1: return -(double)(random() % 2147483648u) - 1;
    default: return (double)((1u << 29) + random() % ((1u << 31) - (1u << 29)));
    }
}

Game ContainerFuzz() {
    std::mt19937 random(76);
    Game g;
    g.create = Set("l", Call("ds_list_create")) + Set("g", Call("ds_grid_create", {Num(4), Num(4)})) +
               Set("a", Call("array_create", {Num(4), Num(0)}));
    const char* const listCalls[] = {"ds_list_set", "ds_list_set_pre", "ds_list_set_post", "ds_list_insert",
                                     "ds_list_replace"};
    for (int i = 0; i < 1000; ++i) {
        const double p = Wild(random), q = Wild(random);
        switch (i % 10) {
        case 0: case 1: case 2:
            g.create += Drop(Call(listCalls[random() % 5], {Var("l"), Num(p), Num(i)}));
            break;
        case 3: g.create += Drop(Call("ds_list_delete", {Var("l"), Num(p)})); break;
        case 4: g.create += Drop(Call("ds_list_find_value", {Var("l"), Num(p)})); break;
        case 5:
            g.create += Drop(Call("ds_grid_destroy", {Var("g")})) +
                        Set("g", Call("ds_grid_create", {Num(p), Num(q)}));
            break;
        case 6:
            // A size of 0 or less ends the game by design; the fuzz keeps to 1 and up.
            g.create += Drop(Call("ds_grid_resize", {Var("g"), Num(std::fabs(p) + 1), Num(std::fabs(q) + 1)}));
            break;
        case 7:
            g.create += Drop(Call("ds_grid_set", {Var("g"), Num(p), Num(q), Num(i)})) +
                        Drop(Call("ds_grid_get", {Var("g"), Num(q), Num(p)}));
            break;
        case 8: g.create += Drop(Call("array_set", {Var("a"), Num(p), Num(i)})); break;
        default: g.create += Drop(Call("array_create", {Num(p), Num(1)})); break;
        }
    }
    g.create += Show("list", Call("ds_list_size", {Var("l")})) + Print(Str("fuzz done")) + Drop(Call("game_end"));
    return g;
}

const Case kCases[] = {
    {"size_list_positions.win", ListPositions,
     {"Out of Memory allocating 4294967312 bytes", "Out of Memory allocating 34359738624 bytes", "size=1\n",
      "first=5\n", "grown=4\n"}},
    {"size_container_fuzz.win", ContainerFuzz, {"fuzz done"}},
    {"text_negative_irandom.win", NegativeIrandom, {"neg0=-2\n", "neg1=", "neg2=", "pos="}},
    {"text_whole_characters.win", WholeCharacters,
     {"ord_smile=128512\n", "ord_chr_1F600=62976\n", "ord_chr_10000=0\n", "ord_chr_10FFFF=65535\n", "ord_chr_20AC=8364\n",
      "length=2\n", "bytes=5\n", "byte_1=-16\n", "char_at_1=128512\n", "char_at_2=a\n", "ord_at_1=128512\n",
      "pos_a=2\n", "copy_2_1=a\n", "delete_1_1=a\n", "insert_length=3\n", "insert_ord_2=98\n",
      "chr_0_length=0\n"}},
    {"text_late_dates.win", LateDates,
     {"created_3001_year=3001\n", "created_3001_month=6\n", "created_3001_day=15\n",
      "created_huge_year=2147483647\n", "created_huge_month=6\n", "created_huge_day=15\n",
      "created_2000_year=2000\n", "created_2000_month=6\n", "created_2000_day=15\n",
      "moved_1000_years_year=3024\n", "moved_1000_years_month=1\n", "moved_1000_years_day=31\n",
      "moved_before_1970=-1\n"}},
};

class DefectImages : public ::testing::TestWithParam<Case> {};

TEST_P(DefectImages, PrintWhatTheRulesGive) {
    const RunResult run = RunCase(GetParam());
    EXPECT_EQ(run.out.find("dates earlier than 1 Jan 1970"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DefectImages, ::testing::ValuesIn(kCases), CaseName);

// Rewrites this file's images: KORVANE_WRITE_CORPUS=1 test_hostile --gtest_filter=*WriteDefectCorpus*
TEST(HostileCorpus, WriteDefectCorpus) { WriteCorpus(kCases); }

}  // namespace
}  // namespace hostile
