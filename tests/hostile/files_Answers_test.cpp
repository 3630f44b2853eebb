// Files, CSV, buffers, zip and the achievement cache, run by the real program:
// each image shows the answer a game gets, or the bound that stops a script's
// number from sizing an allocation. The CSV memory case measures the peak
// resident memory of the run.
#include "hostile/HostileGame.h"

namespace hostile {
namespace {

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- CSV ----

// Three files that differ only in their last line break: the text after
// the last break is a line too. A line break inside quotes ends its line.
void WriteCsvLineFiles(const fs::path& folder) {
    WriteBytes(folder / "ended.csv", "a,b\n1,2\n");
    WriteBytes(folder / "trailing.csv", "a,b\n1,2");
    WriteBytes(folder / "unended.csv", "a,b");
    WriteBytes(folder / "quoted.csv", "\"one\ntwo\",x\n");
    // Quoted commas and doubled quotes on a last line without a break.
    WriteBytes(folder / "rows.csv", "a,b\n1,\"x,y\"\n\"p\"\"q\",3");
}

std::string ShowGrid(const std::string& file) {
    const std::string grid = file.substr(0, file.find('.'));
    return Set(grid, Call("load_csv", {Str(file)})) + Print(Var(grid)) +
           Print(Call("ds_grid_width", {Var(grid)})) + Print(Call("ds_grid_height", {Var(grid)}));
}

Game CsvLines() {
    Game g;
    g.create = ShowGrid("ended.csv") + Print(Call("ds_grid_get", {Var("ended"), Num(1), Num(1)})) +
               ShowGrid("trailing.csv") + Print(Call("ds_grid_get", {Var("trailing"), Num(1), Num(1)})) +
               ShowGrid("unended.csv") + ShowGrid("quoted.csv") +
               Print(Call("ds_grid_get", {Var("quoted"), Num(0), Num(1)})) + ShowGrid("rows.csv") +
               Print(Call("ds_grid_get", {Var("rows"), Num(1), Num(1)})) +
               Print(Call("ds_grid_get", {Var("rows"), Num(0), Num(2)})) +
               Print(Call("ds_grid_get", {Var("rows"), Num(1), Num(2)})) + Drop(Call("game_end"));
    return g;
}

// Two million commas on the first line and 63 line breaks: the rectangle it
// implies has 126 million cells, 2 GB of values.
constexpr size_t kCommas = 2000000;
constexpr size_t kBreaks = 63;
void WriteCommaFile(const fs::path& folder) {
    WriteBytes(folder / "grid.csv", std::string(kCommas, ',') + std::string(kBreaks, '\n'));
}
// The same game with a file of one line: the run's memory without the load.
void WriteSmallCsv(const fs::path& folder) { WriteBytes(folder / "grid.csv", "a\n"); }

Game CsvMemory() {
    Game g;
    g.create = Print(Call("load_csv", {Str("grid.csv")})) + Drop(Call("game_end"));
    return g;
}

// ---- Buffers ----

constexpr double kFixed = 0, kGrow = 1, kU8 = 1;
constexpr double kFar = 2000000000;

std::string Bytes(const std::string& buffer, double size) {
    return Print(Call("buffer_base64_encode", {Var(buffer), Num(0), Num(size)}));
}

void WriteThreeBytes(const fs::path& folder) { WriteBytes(folder / "three.bin", std::string("\x01\x02\x03", 3)); }

Game BufferGrowth() {
    Game g;
    g.create =
        Set("n", Num(0)) +
        Set("src", Call("buffer_create", {Num(4), Num(kFixed), Num(1)})) +
        Drop(Call("buffer_fill", {Var("src"), Num(0), Num(kU8), Num(7), Num(4)})) +
        // a grow buffer copied into past its end grows, the gap zeroed
        Set("grow", Call("buffer_create", {Num(4), Num(kGrow), Num(1)})) +
        Drop(Call("buffer_copy", {Var("src"), Num(0), Num(4), Var("grow"), Num(6)})) +
        Print(Call("buffer_get_size", {Var("grow")})) + Bytes("grow", 10) +
        // but not from two billion bytes past it
        Drop(Call("buffer_copy", {Var("src"), Num(0), Num(4), Var("grow"), Num(kFar)})) +
        Print(Call("buffer_get_size", {Var("grow")})) +
        // the group load grows fixed buffers too, with the same bound
        Set("fixed", Call("buffer_create", {Num(16), Num(kFixed), Num(1)})) +
        Print(Call("buffer_load_async", {Var("fixed"), Str("three.bin"), Num(kFar), Num(-1)})) +
        Set("small", Call("buffer_create", {Num(4), Num(kFixed), Num(1)})) +
        Drop(Call("buffer_load_async", {Var("small"), Str("three.bin"), Num(6), Num(-1)})) +
        // the decoder's whole block: three bytes and four zeros
        Set("decoded", Call("buffer_base64_decode", {Str("YWJj")})) +
        Print(Call("buffer_get_size", {Var("decoded")})) + Bytes("decoded", 7) +
        // into a buffer at an offset only the decoded bytes go
        Set("into", Call("buffer_create", {Num(8), Num(kFixed), Num(1)})) +
        Drop(Call("buffer_fill", {Var("into"), Num(0), Num(kU8), Num(9), Num(8)})) +
        Drop(Call("buffer_base64_decode_ext", {Var("into"), Str("YWJj"), Num(2)})) + Bytes("into", 8);
    // The group runs in the asynchronous stage of the first step.
    g.step = Set("n", Var("n") + Num(1) + "add.v.v\n") + Var("n") + Num(3) + "set.v.v eq\nbf wait\n" +
             Print(Call("buffer_get_size", {Var("fixed")})) + Print(Call("buffer_get_size", {Var("small")})) +
             Bytes("small", 9) + Drop(Call("game_end")) + "wait:\n";
    return g;
}

// ---- Zip and the file search ----

// An archive with an empty file, a file, a folder and an empty file in it.
void WriteArchive(const fs::path& folder) {
    const std::string script =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w')\n"
        "z.writestr('empty.txt','')\n"
        "z.writestr('full.txt','hi')\n"
        "z.writestr('sub/','')\n"
        "z.writestr('sub/none.txt','')\n";
    WriteBytes(folder / "pack.py", script);
    ASSERT_EQ(std::system(("python3 '" + (folder / "pack.py").string() + "' '" + (folder / "pack.zip").string() + "'").c_str()), 0);
}

Game ZipEntries() {
    Game g;
    g.create = Print(Call("zip_unzip", {Str("pack.zip"), Str("out")})) +
               Print(Call("file_exists", {Str("out/full.txt")})) + Print(Call("file_exists", {Str("out/empty.txt")})) +
               Print(Call("file_exists", {Str("out/sub/none.txt")})) + Drop(Call("game_end"));
    return g;
}

void WriteSaves(const fs::path& folder) {
    WriteBytes(folder / ".hidden.sav", "h");
    WriteBytes(folder / "plain.sav", "p");
}

constexpr double kHidden = 2;

Game HiddenSearch() {
    Game g;
    g.create = Print(Call("file_find_first", {Str("*.sav"), Num(kHidden)})) +
               Print(Call("string_length", {Call("file_find_next")})) +
               Print(Call("file_find_first", {Str("*.sav"), Num(0)})) +
               Print(Call("string_length", {Call("file_find_next")})) + Drop(Call("file_find_close")) +
               Drop(Call("game_end"));
    return g;
}

// ---- The achievement cache ----

Game EndAtOnce() {
    Game g;
    g.create = Print(Str("ended")) + Drop(Call("game_end"));
    return g;
}

const Case kCases[] = {
    {"files_csv_lines.win", CsvLines, {"0\n2\n2\n2\n", "1\n2\n2\n2\n", "2\n2\n1\n", "3\n1\n2\ntwo\n", "4\n2\n3\nx,y\np\"q\n3\n"}, WriteCsvLineFiles},
    {"files_buffer_growth.win",
     BufferGrowth,
     {"10", "AAAAAAAABwcHBw==",
      "buffer_copy: destination offset 2000000000 lies more than 67108864 bytes past the end of the buffer", "10",
      "buffer_load_async: destination offset 2000000000 lies more than 67108864 bytes past the end of the buffer",
      "-1", "7", "YWJjAAAAAA==", "CQlhYmMJCQk=", "16", "9", "AAAAAAAAAQID"},
     WriteThreeBytes},
    {"files_zip_entries.win", ZipEntries, {"4", "1", "0", "0"}, WriteArchive},
    {"files_hidden_search.win", HiddenSearch, {".hidden.sav", "0", "plain.sav", "0"}, WriteSaves},
    {"files_csv_memory.win", CsvMemory, {"0"}, WriteSmallCsv},
    {"files_end_at_once.win", EndAtOnce, {"ended"}},
};

const Case& Named(const char* file) {
    for (const Case& c : kCases)
        if (strcmp(c.file, file) == 0) return c;
    throw std::runtime_error(file);
}

class FileAnswers : public ::testing::TestWithParam<Case> {};

TEST_P(FileAnswers, GiveTheirAnswers) { RunCase(GetParam(), 120); }

INSTANTIATE_TEST_SUITE_P(Corpus, FileAnswers, ::testing::ValuesIn(kCases), CaseName);

// The load of the comma file is refused; the memory of the run is that of a
// run whose file has one line, plus less than ten times the file's size.
TEST(FileAnswersMemory, ACsvOfCommasCostsLessThanTenTimesTheFile) {
    const Case& c = Named("files_csv_memory.win");
    GameFolder small, big;
    WriteSmallCsv(small.Path());
    WriteCommaFile(big.Path());
    for (const GameFolder* folder : {&small, &big}) fs::copy_file(kCorpus / c.file, folder->Path() / c.file);
    const RunResult base = RunImage(small.Path() / c.file, small.Path(), 120, true);
    const RunResult run = RunImage(big.Path() / c.file, big.Path(), 120, true);
    ExpectCleanRun(base, {"0"});
    ExpectCleanRun(run, {"load_csv - 2000001 columns by 63 rows are more cells than a text of 2000063 bytes holds",
                         "-1"});
    const long fileKb = (long)((kCommas + kBreaks) / 1024);
    const long addedKb = run.peakKb - base.peakKb;
    EXPECT_LT(addedKb, 10 * fileKb) << "peak " << run.peakKb << " KB against " << base.peakKb << " KB";
    std::printf("load_csv of %ld KB: peak %ld KB, %ld KB more than a one-line file (%.1f times the file)\n", fileKb,
                run.peakKb, addedKb, (double)addedKb / (double)fileKb);
}

// A cache file cut inside its fourth record keeps its three whole records,
// and the save at the end of the run writes every byte back.
TEST(FileAnswersAchievements, ACutCacheKeepsItsWholeRecordsAndItsBytes) {
    std::string file;
    auto record = [&](uint32_t kind, const std::string& name, uint32_t value) {
        for (int i = 0; i < 4; ++i) file += char(kind >> (8 * i));
        file += name + '\0';
        for (int i = 0; i < 4; ++i) file += char(value >> (8 * i));
    };
    record(1, "first", 5);
    record(2, "second", 0x3fc00000);
    record(1, "third", 7);
    file += std::string("\x01\0\0\0four", 8);  // a name without its NUL
    const Case& c = Named("files_end_at_once.win");
    GameFolder folder;
    // The save folder is named from the game's name, one folder below the prefix.
    const fs::path saved = folder.Path() / ".local" / "share" / "Project" / "playerachievementcache.dat";
    WriteBytes(saved, file);
    fs::copy_file(kCorpus / c.file, folder.Path() / c.file);
    const RunResult run = RunImage(folder.Path() / c.file, folder.Path(), 120);
    ExpectCleanRun(run, {"ended"});
    EXPECT_NE((run.out + run.log).find("The achievement cache playerachievementcache.dat holds 3 whole records and 8 "
                                       "bytes of a damaged one, which are kept as they are."),
              std::string::npos)
        << run.out << run.log;
    EXPECT_EQ(ReadFileText(saved), file);
}

// Rewrites this file's images: KORVANE_WRITE_CORPUS=1 test_hostile --gtest_filter=*WriteFileAnswerCorpus*
TEST(HostileCorpus, WriteFileAnswerCorpus) { WriteCorpus(kCases); }

}  // namespace
}  // namespace hostile
