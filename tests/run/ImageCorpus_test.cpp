// Malformed images: every file of the corpus and thousands of deterministic
// mutations of a valid image go through both passes. Under the sanitizers a
// read or write outside the image fails the test; every load must end with a
// result, never a crash.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "GameImageFixture.h"
#include "support/Patience.h"

namespace {

void TestRoutine(RValue&, CInstance*, CInstance*, int, RValue*) {}

// A valid image with every chunk the start-up reads.
std::vector<uint8_t> FullImage(uint8_t version, uint32_t major) {
    const bool current = version >= 15;
    ImageWriter w;
    HeaderRecord h;
    h.bytecodeVersion = version;
    h.majorVersion = major;
    h.roomOrder = {0, 1};
    h.displayName = "Corpus";
    WriteChunk_GEN8(w, h);
    w.BeginChunk("DAFL");
    w.U8(0);
    w.EndChunk();
    std::vector<uint32_t> pages = WriteChunk_TPAG(w, {{{1, 2, 3}, 0}, {{}, 1}});
    WriteChunk_TXTR(w, {{1, 5, {0x89, 'P', 'N', 'G'}}, {0, 0, {'R', 'A', 'W', ' '}}}, major >= 2);
    std::vector<uint32_t> words = {Instruction(1), 0, Instruction(17) & ~(1u << 30), Instruction(2), 0,
                                   Instruction(3), 0};
    std::vector<uint32_t> bodies = WriteChunk_CODE(w, {{"kvl_Script_a", words}, {"kvl_Script_b", {Instruction(4), 0}}}, current);
    WriteChunk_VARI(w, {1, 2, 1}, {{"x", -1, 0, {bodies[0], bodies[0] + 12}}, {"y", -5, 0, {bodies[1]}}}, current);
    WriteChunk_FUNC(w, {{"corpus_fn", {bodies[0] + 20}}}, {{"kvl_Script_a", {{0, "i"}}}}, current);
    WriteChunk_GLOB(w, {0});
    return w.Finish();
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

void SetLengthWord(std::vector<uint8_t>& image) {
    if (image.size() < 8) return;
    uint32_t length = (uint32_t)(image.size() - 8);
    memcpy(&image[4], &length, 4);
}

// An image the program itself loads and runs headless to its end: a header,
// an empty room chunk and the empty code chunks of a game without code (a
// headless game without rooms ends at once).
std::vector<uint8_t> RunnableImage() {
    ImageWriter w;
    HeaderRecord h;
    h.majorVersion = 2;
    h.displayName = "Runnable";
    WriteChunk_GEN8(w, h);
    WriteChunk_ROOM(w, {});
    for (const char* tag : {"CODE", "VARI", "FUNC"}) {
        w.BeginChunk(tag);
        w.EndChunk();
    }
    return w.Finish();
}

// One damage of a seeded kind: truncation, bit flips or a wild word.
void Mutate(std::vector<uint8_t>& image, std::mt19937& random, int kind) {
    switch (kind % 4) {
        case 0:  // truncation, with and without a matching length word
            image.resize(random() % image.size());
            if (random() % 2) SetLengthWord(image);
            break;
        case 1:  // byte flips
            for (int i = 0, n = 1 + (int)(random() % 4); i < n; ++i)
                image[random() % image.size()] ^= (uint8_t)(1u << (random() % 8));
            break;
        case 2: {  // huge or negative words where counts, offsets and distances lie
            const uint32_t values[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000000u, 0xFFFFFFF8u,
                                       (uint32_t)image.size()};
            uint32_t v = values[random() % 6];
            memcpy(&image[(random() % (image.size() / 4)) * 4], &v, 4);
            break;
        }
        default: {  // a random word anywhere, unaligned
            uint32_t v = random();
            memcpy(&image[random() % (image.size() - 3)], &v, 4);
            break;
        }
    }
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

const std::filesystem::path kCorpus = std::filesystem::path(KORVANE_TEST_DATA) / "run" / "corpus";

}  // namespace

class ImageCorpusTest : public ImageLoadTest {
protected:
    void SetUp() override {
        ImageLoadTest::SetUp();
        int id;
        if (!Function_Find("corpus_fn", &id)) Function_Add("corpus_fn", TestRoutine, 0, 0);
    }
    // Loads a copy in a block of its exact size; the result may be anything.
    void Survive(const std::vector<uint8_t>& image) {
        std::vector<uint8_t> copy(image);
        uint8_t* block = copy.empty() ? nullptr : new uint8_t[copy.size()];
        if (block) memcpy(block, copy.data(), copy.size());
        if (Code_Load(block, copy.size())) LoadGameChunks(block, copy.size());
        LoadGame_Free();
        GR_Texture_Shutdown();
        g_LoadedImage.data = nullptr;
        g_LoadedImage.size = 0;
        Function_Free();
        Function_Add("corpus_fn", TestRoutine, 0, 0);
        m_trap.Reset();
        m_release.text[0] = '\0';
        delete[] block;
    }
};

TEST_F(ImageCorpusTest, ValidImagesLoad) {
    for (uint8_t version : {13, 14, 15}) {
        for (uint32_t major : {1u, 2u}) {
            ASSERT_TRUE(Load(FullImage(version, major))) << (int)version << Released() << m_trap.Text();
            LoadGame_Free();
        }
    }
}

TEST_F(ImageCorpusTest, EveryCorpusFileLoadsOrFailsCleanly) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Survive(bytes);
        ++files;
    }
    EXPECT_GE(files, 10);
}

TEST_F(ImageCorpusTest, MutationsOfAValidImageNeverCrash) {
    std::mt19937 random(20261214);
    for (uint8_t version : {14, 15}) {
        const std::vector<uint8_t> valid = FullImage(version, version == 15 ? 2 : 1);
        for (int round = 0; round < 1500; ++round) {
            std::vector<uint8_t> image = valid;
            Mutate(image, random, round);
            Survive(image);
        }
    }
}

// The program itself on damaged images: each one either loads and runs, or
// its load ends with exit code 1 and the reason on standard error, and no
// room of it starts. Never a crash, never a sanitizer report.
TEST(DamagedImageRuns, ALoadFailureEndsTheRunBeforeAnyRoom) {
    char pattern[] = "/tmp/korvane-damaged-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::vector<uint8_t> valid = RunnableImage();
    std::vector<std::string> names;
    auto add = [&](const std::vector<uint8_t>& image) {
        names.push_back("image" + std::to_string(names.size()));
        WriteFile(folder / (names.back() + ".win"), image);
    };
    add(valid);
    // A valid start cut at 160 bytes whose length word says 152.
    std::vector<uint8_t> cut(valid.begin(), valid.begin() + 160);
    uint32_t length = 152;
    memcpy(&cut[4], &length, 4);
    add(cut);
    std::mt19937 random(1214);
    for (int round = 0; round < 46; ++round) {
        std::vector<uint8_t> image = valid;
        Mutate(image, random, round);
        add(image);
    }
    // Three at a time; a sanitizer report exits with its own code, and a
    // damaged room order may leave a loaded game running until the timeout.
    // A run starts a real GL device, whose shaders the software driver
    // compiles: seconds under the sanitizers on a loaded machine. The
    // undamaged game ends by itself and is given the tests' whole patience;
    // a damaged one that is still running after 30 s is ended. As in the
    // other runs with a GL device, leaks are not looked for: LeakSanitizer's
    // own tracer crashes scanning the driver's thread storage at exit.
    const std::string command =
        "cd '" + folder.string() + "' && ls *.win | sed 's/\\.win$//' | xargs -P 3 -I{} sh -c '"
        "limit=30; [ {} = image0 ] && limit=" + std::to_string(patience::kPatience.count()) + "; "
        "ASAN_OPTIONS=exitcode=86:detect_leaks=0 UBSAN_OPTIONS=exitcode=86 timeout $limit " + std::string(KORVANE_BINARY) +
        " -headless -game {}.win -output {}.trace -debugoutput {}.release >{}.out 2>{}.err; echo $? >{}.rc'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    int refused = 0;
    for (const std::string& name : names) {
        const std::string rc = ReadText(folder / (name + ".rc"));
        const std::string err = ReadText(folder / (name + ".err"));
        const std::string trace = ReadText(folder / (name + ".trace"));
        const bool ranARoom = trace.find("Run_Start") != std::string::npos;
        SCOPED_TRACE(name + " exit " + rc + err);
        ASSERT_TRUE(rc == "0\n" || rc == "1\n" || rc == "124\n");
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos);
        EXPECT_EQ(err.find("runtime error"), std::string::npos);
        // A damaged game ended before it got as far as a room (the machine
        // was slow) says nothing either way.
        if (rc == "124\n" && !ranARoom) continue;
        if (rc == "1\n") {
            ++refused;
            EXPECT_FALSE(ranARoom);
            // The reason follows the path on the one line.
            const std::string line = "korvane: failed to load the game " + (folder / (name + ".win")).string() + ": ";
            EXPECT_NE(err.find(line), std::string::npos);
        } else {
            EXPECT_TRUE(ranARoom);
        }
    }
    EXPECT_EQ(ReadText(folder / "image0.rc"), "0\n") << "the undamaged image runs";
    EXPECT_EQ(ReadText(folder / "image1.rc"), "1\n") << "the cut image is refused";
    EXPECT_GE(refused, 10);
    std::filesystem::remove_all(folder);
}

// Rewrites the committed corpus: KORVANE_WRITE_CORPUS=1 test_run --gtest_filter=*WriteCorpus*
TEST_F(ImageCorpusTest, WriteCorpus) {
    if (!getenv("KORVANE_WRITE_CORPUS")) GTEST_SKIP() << "set KORVANE_WRITE_CORPUS to rewrite the corpus";
    std::filesystem::create_directories(kCorpus);
    WriteFile(kCorpus / "valid_v15_major2.img", FullImage(15, 2));
    WriteFile(kCorpus / "valid_v14.img", FullImage(14, 1));
    WriteFile(kCorpus / "valid_v13.img", FullImage(13, 1));
    std::vector<uint8_t> image = FullImage(15, 2);
    auto mutate = [&](const char* name, auto change) {
        std::vector<uint8_t> copy = image;
        change(copy);
        WriteFile(kCorpus / name, copy);
    };
    mutate("truncated_half.img", [](auto& b) { b.resize(b.size() / 2); SetLengthWord(b); });
    mutate("length_word_off_by_one.img", [](auto& b) { b[4]--; });
    mutate("header_only_head.img", [](auto& b) { b.resize(20); SetLengthWord(b); });
    mutate("chunk_length_huge.img", [](auto& b) { memset(&b[12], 0xFF, 4); });
    mutate("tpag_count_huge.img", [](auto& b) {
        uint8_t* at = (uint8_t*)memmem(b.data(), b.size(), "TPAG", 4);
        memset(at + 8, 0xFF, 4);
    });
    mutate("code_offset_past_end.img", [](auto& b) {
        uint8_t* at = (uint8_t*)memmem(b.data(), b.size(), "CODE", 4);
        memset(at + 12, 0xF0, 4);
    });
    mutate("vari_chain_wild.img", [](auto& b) {
        uint8_t* at = (uint8_t*)memmem(b.data(), b.size(), "VARI", 4);
        memset(at + 8 + 12 + 16, 0x7F, 4);  // first reference of the first variable
    });
    mutate("func_count_huge.img", [](auto& b) {
        uint8_t* at = (uint8_t*)memmem(b.data(), b.size(), "FUNC", 4);
        memset(at + 8, 0xFF, 4);
    });
    mutate("empty.img", [](auto& b) { b.clear(); });
}
