// A written game copies between buffers of every kind into wrap buffers
// (and wrapping sources into the others), with negative offsets and sizes
// and counts far past the wrap buffer's size; each destination's size and
// MD5 must match a Python model that copies byte by byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/PythonModel.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

constexpr int kFixed = 0, kGrow = 1, kWrap = 2;

struct CopyCase {
    int sourceType, sourceSize, sourceOffset, size, destType, destSize, destOffset;
};
// The first copies a large buffer whole into a 7-byte wrap buffer, as
// buffer_copy(B, -5, -1, W, -7) does.
constexpr CopyCase kCases[] = {
    {kGrow, 3000000, -5, -1, kWrap, 7, -7},    {kGrow, 1000, 10, 500, kWrap, 7, 3},
    {kFixed, 1000, 990, -1, kWrap, 13, -20},   {kWrap, 5, 3, 100, kWrap, 7, 2},
    {kWrap, 11, -4, 1000, kWrap, 8, -3},       {kWrap, 9, 4, 50, kFixed, 40, 5},
    {kWrap, 9, 4, 50, kGrow, 10, 30},          {kFixed, 100, 20, 30, kWrap, 64, 50},
    {kGrow, 200000, -1, -3, kWrap, 1, 0},      {kWrap, 7, -100, -1, kWrap, 7, -1},
    {kGrow, 50000, 1234, 40000, kWrap, 4096, 4000}, {kWrap, 3, 1, 7, kWrap, 5, 4},
};

// Bytes 1 2 3 4 (the source) or 10 11 12 13 (the destination) repeated,
// 0 in a last partial group, then the bytes at 0-2 and at the last 9
// places poked.
std::string Filled(const std::string& variable, int type, int size, uint32_t pattern, int poked) {
    using script::Do;
    using script::Set;
    const std::string buffer = "global." + variable;
    std::string code = Set(buffer, "buffer_create", {std::to_string(size), std::to_string(type), "1"});
    code += Do("buffer_fill", {buffer, "0", "5", std::to_string(pattern), std::to_string(size)});
    for (int k = 0; k < 3 && k < size; ++k) code += Do("buffer_poke", {buffer, std::to_string(k), "1", std::to_string(poked + k)});
    for (int k = 1; k <= 9 && k <= size; ++k)
        code += Do("buffer_poke", {buffer, std::to_string(size - k), "1", std::to_string(poked + 16 + k)});
    return code;
}

std::vector<uint8_t> CopyGame() {
    using script::Call;
    using script::Do;
    std::string code;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const CopyCase& c = kCases[i];
        code += Filled("s", c.sourceType, c.sourceSize, 0x04030201u, 0xC0);
        code += Filled("d", c.destType, c.destSize, 0x0D0C0B0Au, 0x80);
        code += Do("buffer_copy", {"global.s", std::to_string(c.sourceOffset), std::to_string(c.size), "global.d",
                                   std::to_string(c.destOffset)});
        code += PrintLine("case" + std::to_string(i),
                          {Call("buffer_get_size", {"global.d"}),
                           Call("buffer_md5", {"global.d", "0", Call("buffer_get_size", {"global.d"})})});
        code += Do("buffer_delete", {"global.s"}) + Do("buffer_delete", {"global.d"});
    }
    code += Do("game_end", {});
    ImageWriter w;
    const HeaderRecord header = WriteGameHeader(w);
    RoomRecord room;
    room.name = "rmCopies";
    room.instances.push_back({0, 0, 0, 100001});
    return FinishWrittenGame(w, header.bytecodeVersion, {{"oCopies", false, {{0, 0, code.c_str()}}}}, {room},
                             {{"s", WRITTEN_GLOBAL}, {"d", WRITTEN_GLOBAL}});
}

// The model: the same buffers, each copy clamped as the buffer kinds say,
// then made byte by byte, a later byte over an earlier one.
const char* const kModel = R"(
import hashlib
FIXED, GROW, WRAP = 0, 1, 2

def filled(size, pattern, poked):
    b = bytearray(size)
    for i in range(size - size % 4):
        b[i] = pattern[i % 4]
    for k in range(min(3, size)):
        b[k] = poked + k
    for k in range(1, min(9, size) + 1):
        b[size - k] = poked + 16 + k
    return b

def copy(src, stype, soff, n, dst, dtype, doff):
    S, D = len(src), len(dst)
    swrap, dwrap, grow = stype == WRAP, dtype == WRAP, dtype == GROW or D == 0
    count = S if n < 0 else n
    if swrap:
        soff %= S
        if soff + count <= S:
            swrap = False
    else:
        soff = min(max(soff, 0), S - 1)
        count = min(count, S - soff)
    if grow:
        doff = max(doff, 0)
        if doff + count > D:
            dst.extend(bytes(doff + count - D))
    elif dwrap:
        doff %= D
    else:
        doff = max(doff, 0)
        if doff >= D:
            return
        count = min(count, D - doff)
    D = len(dst)
    for i in range(count):
        dst[(doff + i) % D] = src[(soff + i) % S]

for i, (st, ss, so, n, dt, ds, do) in enumerate(CASES):
    src = filled(ss, (1, 2, 3, 4), 0xC0)
    dst = filled(ds, (10, 11, 12, 13), 0x80)
    copy(src, st, so, n, dst, dt, do)
    print("case%d %d %s" % (i, len(dst), hashlib.md5(bytes(dst)).hexdigest()))
)";

std::vector<std::string> ModelLines() {
    std::string program = "CASES = [";
    // Appended piece by piece: gcc 12's Release build misreads a chain of
    // "(" + std::to_string(...) as copying more than an object can hold.
    for (const CopyCase& c : kCases) {
        const int fields[] = {c.sourceType, c.sourceSize, c.sourceOffset, c.size, c.destType, c.destSize, c.destOffset};
        program += '(';
        for (size_t i = 0; i < std::size(fields); ++i) {
            if (i > 0) program += ',';
            program += std::to_string(fields[i]);
        }
        program += "),";
    }
    program += "]\n";
    program += kModel;
    return PythonLines(program, "wrap_copy_model.py");
}

// The output's lines that begin with "case".
std::vector<std::string> CaseLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        if (output.compare(at, 4, "case") == 0) lines.push_back(output.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(WrittenBufferWrapCopy, CopiesIntoWrapBuffersMatchTheByteModel) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    GameFolder folder;
    const GameFolder::Result run = folder.Run(CopyGame());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const std::vector<std::string> model = ModelLines();
    ASSERT_EQ(model.size(), std::size(kCases));
    EXPECT_EQ(CaseLines(run.output), model) << run.output;
}

}  // namespace
