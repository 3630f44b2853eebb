// Mutated Ogg Vorbis files run by the real program under the sanitizers.
// A seeded generator damages the encoded test tones (bytes flipped or
// overwritten, granule positions and segment tables rewritten with the page
// checksum mended so the damage reaches the decoder, pages dropped,
// repeated or cut); each batch of files is one game that decodes every file
// whole at load, plays it from memory once and looping, streams it looping
// from a file, and plays it in a looping and in a one-shot sync group, which
// it destroys. Every run must end by itself, with no sanitizer report.
//
// CI runs 16 files. KORVANE_OGG_MUTATIONS=400 (scripts/hostile-ogg) runs
// more; KORVANE_OGG_SEED picks the seed; KORVANE_OGG_SHARD=k/n runs only
// the batches whose number is k modulo n (the files are those of the whole
// run), so that n processes share one seed's files.
#include <cstdio>
#include <cstring>
#include <random>

#include "hostile/HostileGame.h"

namespace hostile {
namespace {

constexpr int kBatch = 16;  // files a game; a sync group holds 32 sounds

int EnvNumber(const char* name, int fallback) {
    const char* text = getenv(name);
    return text && *text ? atoi(text) : fallback;
}

// ---- Ogg pages ----

uint32_t PageChecksum(const uint8_t* page, size_t length) {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) crc = (crc << 8) ^ table[((crc >> 24) & 0xff) ^ page[i]];
    return crc;
}

using Page = std::vector<uint8_t>;

std::vector<Page> Pages(const std::vector<uint8_t>& file) {
    std::vector<Page> pages;
    for (size_t at = 0; at + 27 <= file.size() && memcmp(&file[at], "OggS", 4) == 0;) {
        const size_t segments = file[at + 26];
        if (at + 27 + segments > file.size()) break;
        size_t length = 27 + segments;
        for (size_t s = 0; s < segments; ++s) length += file[at + 27 + s];
        if (at + length > file.size()) break;
        pages.emplace_back(file.begin() + (long)at, file.begin() + (long)(at + length));
        at += length;
    }
    return pages;
}

void MendChecksum(Page& page) {
    memset(&page[22], 0, 4);
    const uint32_t crc = PageChecksum(page.data(), page.size());
    memcpy(&page[22], &crc, 4);
}

std::vector<uint8_t> Join(const std::vector<Page>& pages) {
    std::vector<uint8_t> file;
    for (const Page& page : pages) file.insert(file.end(), page.begin(), page.end());
    return file;
}

// ---- Mutations ----

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& original, std::mt19937& random) {
    std::vector<Page> pages = Pages(original);
    auto pick = [&](size_t n) { return n == 0 ? 0 : (size_t)(random() % n); };
    const int64_t granules[] = {INT64_MAX, INT64_MIN, -1, 0, 1, 1ll << 31, 1ll << 62, 22050, (int64_t)random()};
    const int mutations = 1 + (int)pick(3);
    for (int m = 0; m < mutations && !pages.empty(); ++m) {
        Page& page = pages[pick(pages.size())];
        switch (pick(8)) {
        case 0:  // a granule position from the edges
            memcpy(&page[6], &granules[pick(std::size(granules))], 8);
            MendChecksum(page);
            break;
        case 1: {  // bytes of the body flipped, the checksum mended
            const size_t body = 27 + (size_t)page[26];
            if (page.size() <= body) break;
            for (int k = 0; k < 1 + (int)pick(8); ++k) page[body + pick(page.size() - body)] ^= (uint8_t)(1u << pick(8));
            MendChecksum(page);
            break;
        }
        case 2:  // a run of the body overwritten
            for (size_t k = pick(page.size()), n = pick(64); k < page.size() && n > 0; ++k, --n)
                page[k] = (uint8_t)random();
            MendChecksum(page);
            break;
        case 3:  // the header's flags and sequence number
            page[5] = (uint8_t)random();
            page[18 + pick(4)] = (uint8_t)random();
            MendChecksum(page);
            break;
        case 4:  // a page dropped
            pages.erase(pages.begin() + (long)pick(pages.size()));
            break;
        case 5:  // a page repeated
            pages.insert(pages.begin() + (long)pick(pages.size() + 1), pages[pick(pages.size())]);
            break;
        case 6:  // the segment table claims other lengths (the page then runs into the next)
            if (page[26] > 0) {
                // An earlier mutation may have made the table longer than
                // the page; the draws stay those of every other run.
                const size_t at = 27 + pick(page[26]);
                const auto value = (uint8_t)random();
                if (at < page.size()) page[at] = value;
            }
            MendChecksum(page);
            break;
        default:  // a byte anywhere, the checksum left wrong
            page[pick(page.size())] ^= (uint8_t)(1u + pick(255));
            break;
        }
    }
    std::vector<uint8_t> file = Join(pages);
    if (pick(6) == 0 && file.size() > 64) file.resize(58 + pick(file.size() - 58));  // cut short
    return file;
}

// ---- The game of one batch ----

// Sounds 3i, 3i + 1 and 3i + 2 are file i decoded whole at load, held
// compressed in memory, and streamed from "f<i>.ogg".
Game BatchGame(const std::vector<std::vector<uint8_t>>& files) {
    static std::vector<std::string> names;
    names.clear();
    names.reserve(files.size() * 3);
    Game g;
    g.audio = files;
    for (size_t i = 0; i < files.size(); ++i) {
        for (const char* kind : {"w", "m", "f"}) names.push_back(kind + std::to_string(i) + ".ogg");
        const uint32_t flags[] = {103, 102, 1};
        for (int k = 0; k < 3; ++k) {
            SoundRecord sound;
            sound.name = names[3 * i + (size_t)k].c_str();
            sound.fileName = sound.name;
            sound.extension = ".ogg";
            sound.flags = flags[k];
            sound.audioIndex = k == 2 ? -1 : (int32_t)i;
            g.sounds.push_back(sound);
        }
    }
    std::string create = Set("looping", Call("audio_create_sync_group", {Num(1)})) +
                         Set("once", Call("audio_create_sync_group", {Num(0)}));
    for (size_t i = 0; i < files.size(); ++i) {
        const double whole = 3.0 * (double)i, memory = whole + 1, file = whole + 2;
        create += Drop(Call("audio_play_sound", {Num(whole), Num(0), Num(0)})) +
                  Drop(Call("audio_play_sound", {Num(memory), Num(0), Num(0)})) +
                  Drop(Call("audio_play_sound", {Num(memory), Num(0), Num(1)})) +
                  Drop(Call("audio_play_sound", {Num(file), Num(0), Num(1)})) +
                  Drop(Call("audio_sound_length", {Num(memory)})) +
                  Drop(Call("audio_play_in_sync_group", {Var(i % 2 ? "looping" : "once"), Num(memory)}));
    }
    create += Drop(Call("audio_start_sync_group", {Var("looping")})) +
              Drop(Call("audio_start_sync_group", {Var("once")})) + Set("steps", Num(0)) + Print(Str("playing"));
    g.create = create;
    g.step = Set("steps", Var("steps") + "push.d 1\nadd.d.v\n") + Var("steps") + "push.d 40\nset.d.v ge\nbf go_on\n" +
             Drop(Call("audio_sync_group_get_track_pos", {Var("looping")})) +
             Drop(Call("audio_destroy_sync_group", {Var("looping")})) +
             Drop(Call("audio_destroy_sync_group", {Var("once")})) + Drop(Call("audio_stop_all")) +
             Print(Str("destroyed")) + Drop(Call("game_end")) + "go_on:\n";
    return g;
}

std::vector<std::vector<uint8_t>> Originals() {
    std::vector<std::vector<uint8_t>> files;
    for (const char* name : {"tone_mono.ogg", "tone_stereo.ogg", "tone_mono_high.ogg"})
        files.push_back(ReadFileBytes(std::string(KORVANE_OGG_DIR) + "/" + name));
    files.push_back(ReadFileBytes((kCorpus / "ogg_no_samples.ogg").string()));
    return files;
}

// A run ends by itself inside the limit; the limit only ends a hang.
constexpr int kRunLimitSeconds = 240;

TEST(MutatedOgg, EveryBatchEndsCleanlyUnderTheSanitizers) {
    const int count = EnvNumber("KORVANE_OGG_MUTATIONS", 16);
    const uint32_t seed = (uint32_t)EnvNumber("KORVANE_OGG_SEED", 156);
    const std::vector<std::vector<uint8_t>> originals = Originals();
    for (const auto& original : originals) ASSERT_FALSE(original.empty());
    int shard = 0, shards = 1;
    if (const char* text = getenv("KORVANE_OGG_SHARD"); text && sscanf(text, "%d/%d", &shard, &shards) != 2)
        shard = 0, shards = 1;
    ASSERT_TRUE(shards >= 1 && shard >= 0 && shard < shards) << "KORVANE_OGG_SHARD is k/n with 0 <= k < n";
    std::mt19937 random(seed);
    int clean = 0, ran = 0;
    for (int first = 0; first < count; first += kBatch) {
        std::vector<std::vector<uint8_t>> files;
        for (int i = first; i < count && i < first + kBatch; ++i)
            files.push_back(Mutate(originals[random() % originals.size()], random));
        if ((first / kBatch) % shards != shard) continue;
        ++ran;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", files " + std::to_string(first) + " to " +
                     std::to_string(first + (int)files.size() - 1));
        GameFolder folder;
        for (size_t i = 0; i < files.size(); ++i)
            WriteFileBytes((folder.Path() / ("f" + std::to_string(i) + ".ogg")).string(), files[i]);
        WriteFileBytes((folder.Path() / "batch.win").string(), Write(BatchGame(files)));
        const RunResult run = RunImage(folder.Path() / "batch.win", folder.Path(), kRunLimitSeconds);
        const bool failedBefore = HasFailure();
        ExpectCleanRun(run, {"playing", "destroyed"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (HasFailure() && !failedBefore) {
            // Keeps the batch that failed, to be run again by hand.
            const fs::path kept = fs::temp_directory_path() / ("korvane-ogg-batch-" + std::to_string(seed) + "-" +
                                                               std::to_string(first));
            std::error_code ignored;
            fs::copy(folder.Path(), kept, fs::copy_options::recursive, ignored);
            ADD_FAILURE() << "the batch is kept in " << kept.string();
        } else {
            ++clean;
        }
    }
    printf("%d of %d batches of mutated Ogg files (seed %u, %d files, shard %d/%d) ended cleanly\n", clean, ran, seed,
           count, shard, shards);
}

}  // namespace
}  // namespace hostile
