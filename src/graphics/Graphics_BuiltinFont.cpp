// The debug font sheet (built-in image 15) and the splash (image 16), drawn
// here. Each glyph is a small grid pattern ('#' on, '.' off, rows split by
// '/') drawn at two texels per cell, white with the shape in the alpha; the
// glyph table records where each landed on the 256 x 128 sheet.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "base/ImageReader.h"
#include "host/Dialog.h"
#include "graphics/Graphics_Image.h"

namespace {

constexpr int kSheetWidth = 256, kSheetHeight = 128, kCell = 2, kGap = 3;
constexpr int kGlyphCount = BUILTIN_FONT_LAST - BUILTIN_FONT_FIRST + 1;

constexpr const char* kBox = "####/#..#/#..#/#..#/#..#/####";

// Patterns of the characters 33 to 136 in order.
constexpr const char* kPatterns[kGlyphCount - 1] = {
    // ! " # $ % & ' ( ) * + , - . /
    "#/#/#/#/./#", "#.#/#.#/.../.../.../...", ".#.#./#####/.#.#./#####/.#.#./.....",
    ".####/#.#../.###./..#.#/####./..#..", "##..#/##.#./..#../.#.##/#..##/.....",
    ".##../#..#./.##../#..#./#..#./.##.#", "#/#/./././.", ".#/#./#./#./#./.#", "#./.#/.#/.#/.#/#.",
    "...../#.#.#/.###./#.#.#/...../.....", "...../..#../..#../#####/..#../..#..", "../../../../.#/#.",
    "..../..../####/..../..../....", "./././././#", "....#/...#./..#../.#.../#..../.....",
    // 0-9 : ; < = > ?
    ".###./#..##/#.#.#/##..#/#...#/.###.", "..#../.##../..#../..#../..#../.###.",
    ".###./#...#/...#./..#../.#.../#####", "####./....#/.###./....#/....#/####.",
    "...#./..##./.#.#./#..#./#####/...#.", "#####/#..../####./....#/#...#/.###.",
    ".###./#..../####./#...#/#...#/.###.", "#####/....#/...#./..#../.#.../.#...",
    ".###./#...#/.###./#...#/#...#/.###.", ".###./#...#/#...#/.####/....#/.###.", "./#/././#/.",
    "../.#/../../.#/#.", "...#/..#./.#../#.../.#../..#.", "..../####/..../####/..../....",
    "#.../.#../..#./...#/..#./.#..", ".###./#...#/...#./..#../...../..#..",
    // @ A-O
    ".###./#...#/#.###/#.#.#/#.##./.###.", ".###./#...#/#...#/#####/#...#/#...#",
    "####./#...#/####./#...#/#...#/####.", ".###./#...#/#..../#..../#...#/.###.",
    "####./#...#/#...#/#...#/#...#/####.", "#####/#..../####./#..../#..../#####",
    "#####/#..../####./#..../#..../#....", ".###./#..../#.###/#...#/#...#/.###.",
    "#...#/#...#/#####/#...#/#...#/#...#", "###/.#./.#./.#./.#./###", "..###/...#./...#./...#./#..#./.##..",
    "#...#/#..#./###../#..#./#...#/#...#", "#..../#..../#..../#..../#..../#####",
    "#...#/##.##/#.#.#/#...#/#...#/#...#", "#...#/##..#/#.#.#/#..##/#...#/#...#",
    ".###./#...#/#...#/#...#/#...#/.###.",
    // P-Z [ \ ] ^ _
    "####./#...#/####./#..../#..../#....", ".###./#...#/#...#/#.#.#/#..#./.##.#",
    "####./#...#/####./#..#./#...#/#...#", ".####/#..../.###./....#/....#/####.",
    "#####/..#../..#../..#../..#../..#..", "#...#/#...#/#...#/#...#/#...#/.###.",
    "#...#/#...#/#...#/#...#/.#.#./..#..", "#...#/#...#/#...#/#.#.#/##.##/#...#",
    "#...#/.#.#./..#../..#../.#.#./#...#", "#...#/.#.#./..#../..#../..#../..#..",
    "#####/...#./..#../.#.../#..../#####", "##/#./#./#./#./##", "#..../.#.../..#../...#./....#/.....",
    "##/.#/.#/.#/.#/##", "..#../.#.#./#...#/...../...../.....", "...../...../...../...../...../#####",
    // ` a-o (seven rows: the last one holds descenders)
    "#./.#/../../../../..", "..../..../.###/#..#/#..#/.###/....", "#.../#.../###./#..#/#..#/###./....",
    "..../..../.###/#.../#.../.###/....", "...#/...#/.###/#..#/#..#/.###/....",
    "..../..../.##./####/#.../.###/....", "..##/.#../###./.#../.#../.#../....",
    "..../..../.###/#..#/.###/...#/.##.", "#.../#.../###./#..#/#..#/#..#/....", "#/./#/#/#/#/.",
    ".#/../.#/.#/.#/.#/#.", "#.../#.../#..#/###./#.#./#..#/....", "#/#/#/#/#/#/.",
    "...../...../##.#./#.#.#/#.#.#/#.#.#/.....", "..../..../###./#..#/#..#/#..#/....",
    "..../..../.##./#..#/#..#/.##./....",
    // p-z { | } ~ and the boxes of 127 on
    "..../..../###./#..#/###./#.../#...", "..../..../.###/#..#/.###/...#/...#",
    "..../..../#.##/##../#.../#.../....", "..../..../.###/##../..##/###./....",
    ".#../.#../###./.#../.#../..##/....", "..../..../#..#/#..#/#..#/.###/....",
    "...../...../#...#/#...#/.#.#./..#../.....", "...../...../#...#/#.#.#/#.#.#/.#.#./.....",
    "..../..../#..#/.##./.##./#..#/....", "..../..../#..#/#..#/.###/...#/.##.",
    "..../..../####/..#./.#../####/....", "..#/.#./##./.#./.#./..#", "#/#/#/#/#/#/#",
    "#../.#./.##/.#./.#./#..", "...../.#.../#.#.#/...#./...../.....", kBox,
    kBox, kBox, kBox, kBox, kBox, kBox, kBox, kBox, kBox,
};

// Rows of the sheet: first character, top and height.
struct SheetRow {
    int first, top, height;
};
constexpr SheetRow kRows[] = {{32, 2, 13}, {48, 17, 13}, {64, 32, 13},  {80, 48, 15},
                              {96, 65, 14}, {112, 81, 15}, {128, 103, 13}, {137, 0, 0}};

int Columns(std::string_view pattern) { return int(pattern.find('/') == std::string_view::npos ? pattern.size() : pattern.find('/')); }

// Calls on(column, row) for every set cell of a pattern.
template <typename On>
void ForEachCell(std::string_view pattern, On on) {
    int column = 0, row = 0;
    for (char c : pattern) {
        if (c == '/') {
            ++row;
            column = 0;
            continue;
        }
        if (c == '#') on(column, row);
        ++column;
    }
}

struct Sheet {
    std::array<BuiltinGlyph, kGlyphCount> glyphs{};
    std::array<uint8_t, kSheetWidth * kSheetHeight> alpha{};
};

Sheet LayOutSheet() {
    Sheet sheet;
    sheet.glyphs[0] = BuiltinGlyph{255, 2, 7, 13};  // the space: nothing to draw
    for (int r = 0; kRows[r].height; ++r) {
        int x = 0;
        for (int code = std::max(kRows[r].first, 33); code < kRows[r + 1].first; ++code) {
            std::string_view pattern = kPatterns[code - 33];
            // The backquote is one texel wider than its pattern: the small
            // letters of its row then start where the table says.
            int width = code == '`' ? 8 : Columns(pattern) * kCell + 1;
            sheet.glyphs[code - BUILTIN_FONT_FIRST] =
                BuiltinGlyph{uint8_t(x), uint8_t(kRows[r].top), uint8_t(width), uint8_t(kRows[r].height)};
            ForEachCell(pattern, [&](int column, int row) {
                for (int dy = 0; dy < kCell; ++dy)
                    for (int dx = 0; dx < kCell; ++dx)
                        sheet.alpha[size_t(kRows[r].top + row * kCell + dy) * kSheetWidth + x + column * kCell + dx] = 255;
            });
            x += width + kGap;
        }
    }
    return sheet;
}

const Sheet& TheSheet() {
    static const Sheet sheet = LayOutSheet();
    return sheet;
}

void Append32BigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// DXT5 blocks of white texels: the alpha end points 255 and 0 and each
// texel's code (0 or 1) pick its alpha exactly.
std::vector<uint8_t> SheetAsDds(const Sheet& sheet) {
    constexpr uint32_t kHeader = 4 + 124, kBlocks = (kSheetWidth / 4) * (kSheetHeight / 4);
    std::vector<uint8_t> dds(kHeader + kBlocks * 16, 0);
    std::memcpy(dds.data(), "DDS ", 4);
    StoreU32(&dds[4], 124);
    StoreU32(&dds[8], 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
    StoreU32(&dds[12], kSheetHeight);
    StoreU32(&dds[16], kSheetWidth);
    StoreU32(&dds[20], kBlocks * 16);
    StoreU32(&dds[4 + 72], 32);
    StoreU32(&dds[4 + 76], 0x4);  // four-character code
    std::memcpy(&dds[4 + 80], "DXT5", 4);
    StoreU32(&dds[4 + 104], 0x1000);  // a texture
    uint8_t* block = &dds[kHeader];
    for (int by = 0; by < kSheetHeight; by += 4)
        for (int bx = 0; bx < kSheetWidth; bx += 4, block += 16) {
            uint64_t codes = 0;
            for (int i = 0; i < 16; ++i)
                if (sheet.alpha[size_t(by + i / 4) * kSheetWidth + bx + i % 4] == 0) codes |= uint64_t(1) << (3 * i);
            block[0] = 255;
            block[1] = 0;
            for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(codes >> (8 * i));
            block[8] = block[9] = block[10] = block[11] = 0xFF;  // both colours white, codes 0
        }
    return dds;
}

void AppendPngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    Append32BigEndian(png, uint32_t(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Append32BigEndian(png, uint32_t(crc32(0, &png[start], uInt(png.size() - start))));
}

// An RGB PNG whose rows, each led by filter byte 0, fillRow(y, row) writes
// one at a time: only one row is held while the rows are packed.
template <class FillRow>
std::vector<uint8_t> EncodePng(int width, int height, FillRow fillRow) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Append32BigEndian(header, uint32_t(width));
    Append32BigEndian(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    AppendPngChunk(png, "IHDR", header);
    z_stream stream{};
    if (deflateInit(&stream, 6) != Z_OK) return {};
    std::vector<uint8_t> row(1 + size_t(width) * 3), idat, out(64 * 1024);
    int status = Z_OK;
    for (int y = 0; y <= height && status == Z_OK; ++y) {
        if (y < height) fillRow(y, row.data());
        stream.next_in = row.data();
        stream.avail_in = y < height ? uInt(row.size()) : 0;
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            status = deflate(&stream, y < height ? Z_NO_FLUSH : Z_FINISH);
            idat.insert(idat.end(), out.data(), out.data() + (out.size() - stream.avail_out));
        } while (stream.avail_out == 0 && status == Z_OK);
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return {};
    AppendPngChunk(png, "IDAT", idat);
    AppendPngChunk(png, "IEND", {});
    return png;
}

}  // namespace

const BuiltinGlyph* GR_BuiltinFontGlyphs() { return TheSheet().glyphs.data(); }

std::vector<uint8_t> GR_DrawBuiltinFontSheet() { return SheetAsDds(TheSheet()); }

void GR_LendBuiltinFontToDialogs() {
    const Sheet& sheet = TheSheet();
    HostDialogFont font;
    font.alpha = sheet.alpha.data();
    font.width = kSheetWidth;
    font.height = kSheetHeight;
    font.first = BUILTIN_FONT_FIRST;
    for (const BuiltinGlyph& glyph : sheet.glyphs) font.glyphs.push_back({glyph.x, glyph.y, glyph.width, glyph.height});
    font.glyphs[0].x = 0;  // the space draws nothing; its place only needs to be on the sheet
    Host_SetDialogFont(std::move(font));
}

// A dark blue fall to black with the program's name across the middle in
// the debug font's patterns, sixteen pixels a cell.
std::vector<uint8_t> GR_DrawBuiltinSplash() {
    constexpr int kSide = BUILTIN_SPLASH_SIDE, kScale = 16, kCellRows = 6;
    // The name's cells: one row of flags across the splash per row of cells.
    std::vector<uint8_t> name(size_t(kCellRows) * kSide, 0);
    constexpr std::string_view kName = "KORVANE";
    int total = 0;
    for (char c : kName) total += (Columns(kPatterns[c - 33]) + 1) * kScale;
    int x = (kSide - total + kScale) / 2;
    const int top = (kSide - kCellRows * kScale) / 2;
    for (char c : kName) {
        std::string_view pattern = kPatterns[c - 33];
        ForEachCell(pattern, [&](int column, int row) {
            std::fill_n(&name[size_t(row) * kSide + size_t(x + column * kScale)], kScale, uint8_t(1));
        });
        x += (Columns(pattern) + 1) * kScale;
    }
    return EncodePng(kSide, kSide, [&](int y, uint8_t* row) {
        const uint8_t blue = uint8_t(96 - y * 80 / kSide), green = uint8_t(blue / 3);
        const bool inName = y >= top && y < top + kCellRows * kScale;
        const uint8_t* cells = inName ? &name[size_t((y - top) / kScale) * kSide] : nullptr;
        row[0] = 0;  // no filter
        for (int px = 0; px < kSide; ++px) {
            uint8_t* pixel = row + 1 + 3 * px;
            const bool white = cells && cells[px];
            pixel[0] = white ? 255 : 0;
            pixel[1] = white ? 255 : green;
            pixel[2] = white ? 255 : blue;
        }
    });
}
