/*
 * Builds the whole game image in memory from the constant tables, with no input files but the
 * font. Every picture is drawn into one list first, and a picture's index in that list is also its
 * index among the packed places and the page entries, so the sprite, background and font records
 * find their entry by index alone. The sounds are then made and measured, and only when all this
 * has succeeded are the chunks written, page entries ahead of the records that hold their offsets.
 * A failure leaves a message in the result and ends the build. A separate routine lays the named
 * pictures out on a sheet for viewing.
 */
#include "GameBuilder.h"

#include <algorithm>

#include "FontSheet.h"
#include "GameArt.h"
#include "GameAudio.h"
#include "GameTables.h"
#include "TexturePacker.h"
#include "imagewriter/ImageWriter.h"

using namespace game_tables;

namespace {

// Goes into the header and also to the object chunk's writer, so both follow the same version of
// the format.
constexpr uint8_t kBytecodeVersion = 16;
constexpr int32_t kPageGap = 2;

// Everything that goes on the texture page, in page-entry order: the sprite
// frames by sprite, the backgrounds, the glyph sheets.
struct PageImages {
    // The order is fixed once filled: inserting or reordering here without updating the first
    // indices below would point records at the wrong pictures.
    std::vector<Canvas> images;
    // Index in images of each sprite's frame 0. Sprites of 3, 1 and 2 frames give 0, 3 and 4, and
    // frame f of a sprite is at its first index plus f.
    std::vector<size_t> firstFrame;  // per sprite
    size_t firstBackground = 0, firstFont = 0;
    // One for each font in table order, kept after drawing because the font records need the glyph
    // positions as well as the picture.
    std::vector<GlyphSheet> sheets;
};

// Takes the explicit list when the font has one, otherwise the range first to last with both ends
// included: 48 to 57 gives ten characters. A list is read byte by byte, one character each, so it
// has to be plain ASCII.
std::u16string FontCharacters(const FontEntry& font) {
    std::u16string characters;
    if (font.characters) {
        for (const char* c = font.characters; *c; ++c) characters.push_back(char16_t(*c));
    } else {
        for (uint32_t c = font.first; c <= font.last; ++c) characters.push_back(char16_t(c));
    }
    return characters;
}

// Fills the image list in page-entry order and gives the game named copies of the sprite frames
// and backgrounds; glyph sheets get no named copy. On false the failure text is set and both
// outputs are partly filled.
bool DrawPageImages(PageImages* out, BuiltGame* game, std::string* failure) {
    for (int32_t s = 0; s < kSpriteCount; ++s) {
        out->firstFrame.push_back(out->images.size());
        for (int32_t f = 0; f < kSprites[s].frames; ++f) {
            out->images.push_back(DrawSpriteFrame(s, f));
            std::string name = kSprites[s].name;
            if (kSprites[s].frames > 1) name.append(" ").append(std::to_string(f));
            game->pictures.emplace_back(name, out->images.back());
        }
    }
    out->firstBackground = out->images.size();
    for (int32_t b = 0; b < kBackgroundCount; ++b) {
        out->images.push_back(DrawBackground(b));
        game->pictures.emplace_back(kBackgroundNames[b], out->images.back());
    }
    out->firstFont = out->images.size();
    for (const FontEntry& font : kFonts) {
        GlyphSheet sheet;
        // The rendered glyphs must number exactly what the table states, so a font that yields
        // more or fewer fails the build.
        if (!RenderFontSheet(GameFontPath(true), font.size, FontCharacters(font), kGlyphSheetSize, &sheet) ||
            sheet.glyphs.size() != font.glyphCount) {
            *failure = std::string("cannot render the glyph sheet of ") + font.name + " from " + GameFontPath(true);
            return false;
        }
        Canvas canvas(int32_t(sheet.width), int32_t(sheet.height));
        for (uint32_t y = 0; y < sheet.height; ++y)
            for (uint32_t x = 0; x < sheet.width; ++x) {
                const uint32_t p = sheet.pixels[size_t(y) * sheet.width + x];
                // The sheet's pixels carry alpha in the top byte and colour in the low 24 bits.
                // 0x80FFFFFF blends white at 128/255, about 0.5.
                canvas.Blend(int32_t(x), int32_t(y), Colour(p & 0xFFFFFF, 1.0), (p >> 24) / 255.0);
            }
        out->images.push_back(std::move(canvas));
        out->sheets.push_back(std::move(sheet));
    }
    return true;
}

void WriteHeader(ImageWriter& w) {
    HeaderRecord header;
    header.bytecodeVersion = kBytecodeVersion;
    header.fileName = "LizardLunch";
    header.configName = "Default";
    header.projectName = "LizardLunch";
    header.displayName = "Lizard Lunch";
    header.majorVersion = 1;
    header.lastInstanceId = kLastInstanceId;
    header.lastTileId = kLastTileId;
    header.windowWidth = kWindowWidth;
    header.windowHeight = kWindowHeight;
    header.optionFlags = kOptionFlags;
    // Rooms run in table order, so the order list is simply 0, 1, 2 and so on.
    for (int32_t r = 0; r < kRoomCount; ++r) header.roomOrder.push_back(uint32_t(r));
    WriteChunk_GEN8(w, header);

    OptionsRecord options;
    options.flags = kOptionsChunkFlags;
    for (const auto& pair : kNamedOptions) options.named.emplace_back(pair[0], pair[1]);
    WriteChunk_OPTN(w, options);
}

// Writes a chunk with its tag and no content, for the parts of the format this game has nothing to
// put in.
void EmptyChunk(ImageWriter& w, const char* tag) {
    w.BeginChunk(tag);
    w.EndChunk();
}

void WriteSounds(ImageWriter& w) {
    std::vector<SoundRecord> sounds;
    for (const SoundEntry& s : kSounds) {
        SoundRecord record;
        record.name = s.name;
        record.flags = s.kind;
        record.extension = s.extension;
        record.fileName = s.fileName;
        record.volume = 1.0f;
        record.group = 0;
        record.audioIndex = s.audioEntry;
        sounds.push_back(record);
    }
    WriteChunk_SOND(w, sounds);
}

// Writes one entry for each packed place and returns their offsets in the same order, which is
// what lets the callers index them by picture.
std::vector<uint32_t> WritePageEntries(ImageWriter& w, const std::vector<PackedRect>& places) {
    std::vector<TexturePageRecord> entries;
    for (const PackedRect& p : places) {
        TexturePageRecord e;
        // Place and size on the page, a zero offset, then the size twice more, since pictures are
        // stored whole, neither trimmed nor scaled. A 32 by 16 picture at (100, 50) gives 100, 50,
        // 32, 16, 0, 0, 32, 16, 32, 16.
        const uint16_t fields[10] = {uint16_t(p.x), uint16_t(p.y), uint16_t(p.width), uint16_t(p.height), 0, 0,
                                     uint16_t(p.width), uint16_t(p.height), uint16_t(p.width), uint16_t(p.height)};
        std::copy(fields, fields + 10, e.fields);
        // There is a single texture page, the one texture written in BuildGame.
        e.page = 0;
        entries.push_back(e);
    }
    return WriteChunk_TPAG(w, entries);
}

void WriteSprites(ImageWriter& w, const PageImages& images, const std::vector<uint32_t>& entries) {
    std::vector<SpriteRecord> sprites;
    for (int32_t s = 0; s < kSpriteCount; ++s) {
        const SpriteEntry& e = kSprites[s];
        SpriteRecord r;
        r.name = e.name;
        r.width = e.width;
        r.height = e.height;
        r.bboxLeft = e.left;
        r.bboxRight = e.right;
        r.bboxTop = e.top;
        r.bboxBottom = e.bottom;
        r.transparent = r.smooth = r.preload = r.precise = false;
        r.bboxMode = 0;
        r.xorigin = e.xorigin;
        r.yorigin = e.yorigin;
        for (int32_t f = 0; f < e.frames; ++f) r.pageEntryOffsets.push_back(entries[images.firstFrame[s] + size_t(f)]);
        // One mask, the bounding box, which holds all of the art.
        std::vector<uint8_t> mask(size_t(e.width) * size_t(e.height), 0);
        // The right and bottom edges are included: left 2 and right 5 mark four columns. The box
        // has to lie within the sprite's width and height, as the writes are not bounds-checked.
        for (int32_t y = e.top; y <= e.bottom; ++y)
            for (int32_t x = e.left; x <= e.right; ++x) mask[size_t(y) * size_t(e.width) + size_t(x)] = 1;
        r.masks.push_back(std::move(mask));
        sprites.push_back(std::move(r));
    }
    WriteChunk_SPRT(w, sprites, false);
}

void WriteBackgrounds(ImageWriter& w, const PageImages& images, const std::vector<uint32_t>& entries) {
    std::vector<BackgroundRecord> backgrounds;
    for (int32_t b = 0; b < kBackgroundCount; ++b) {
        BackgroundRecord r;
        r.name = kBackgroundNames[b];
        r.transparent = r.smooth = r.preload = false;
        r.pageEntryOffset = entries[images.firstBackground + size_t(b)];
        backgrounds.push_back(r);
    }
    WriteChunk_BGND(w, backgrounds, false);
}

void WriteScripts(ImageWriter& w) {
    std::vector<ScriptRecord> scripts;
    for (const ScriptEntry& s : kScripts) scripts.push_back({true, s.name, s.codeIndex});
    WriteChunk_SCPT(w, scripts);
}

void WriteFonts(ImageWriter& w, const PageImages& images, const std::vector<uint32_t>& entries) {
    std::vector<FontRecord> fonts;
    for (int32_t f = 0; f < kFontCount; ++f) {
        const FontEntry& e = kFonts[f];
        FontRecord r;
        r.name = e.name;
        r.face = e.face;
        r.size = e.size;
        r.first = e.first;
        r.last = e.last;
        r.antialias = 1;
        r.pageEntryOffset = entries[images.firstFont + size_t(f)];
        r.glyphs = images.sheets[size_t(f)].glyphs;
        fonts.push_back(std::move(r));
    }
    WriteChunk_FONT(w, fonts);
}

void WriteObjects(ImageWriter& w) {
    std::vector<ObjectRecord> objects;
    for (const ObjectEntry& o : kObjects) {
        ObjectRecord r;
        r.name = o.name;
        // The cast keeps the bits of a negative index: -1 is written as 0xFFFFFFFF.
        r.spriteWord = uint32_t(o.sprite);
        r.depth = o.depth;
        r.persistent = o.persistent;
        r.parent = o.parent;
        for (int e = 0; e < o.eventCount; ++e)
            r.events.push_back({o.events[e].type, o.events[e].subtype, o.events[e].codeIndex});
        objects.push_back(std::move(r));
    }
    WriteChunk_OBJT(w, objects, kBytecodeVersion);
}

// All rooms share one size, speed and colour; the table varies only the name, the colour flag, the
// second background and the placed instances.
void WriteRooms(ImageWriter& w) {
    std::vector<RoomRecord> rooms;
    for (const RoomEntry& room : kRooms) {
        RoomRecord r;
        r.name = room.name;
        r.width = kRoomWidth;
        r.height = kRoomHeight;
        r.speed = kRoomSpeed;
        r.colour = kRoomColour;
        r.showColour = room.showColour;
        // Slot 0 shows background 0 in every room. Slot 1 shows background 1 where the room asks
        // for it and otherwise keeps the record's defaults.
        r.backgrounds[0].visible = true;
        r.backgrounds[0].index = 0;
        if (room.secondBackground) {
            r.backgrounds[1].visible = true;
            r.backgrounds[1].index = 1;
        }
        for (int i = 0; i < room.placedCount; ++i) {
            const PlacedInstance& p = room.placed[i];
            RoomInstancePlacement placement;
            placement.x = p.x;
            placement.y = p.y;
            placement.objectIndex = p.object;
            placement.id = p.id;
            r.instances.push_back(placement);
        }
        rooms.push_back(std::move(r));
    }
    WriteChunk_ROOM(w, rooms);
}

}  // namespace

// Success means an empty failure text. On failure the image is left unwritten, though pictures,
// page or music may already be filled, so callers have to look at the failure first.
BuiltGame BuildGame() {
    BuiltGame game;
    PageImages images;
    if (!DrawPageImages(&images, &game, &game.failure)) return game;
    std::vector<PackedRect> sizes, places;
    // Only the sizes matter going in; the packer supplies the positions, and places[i] belongs to
    // images[i].
    for (const Canvas& c : images.images) sizes.push_back({0, 0, c.Width(), c.Height()});
    if (!PackRectangles(int32_t(kPageSize), kPageGap, sizes, &places)) {
        game.failure = "the pictures do not fit on one texture page";
        return game;
    }
    game.page = Canvas(int32_t(kPageSize), int32_t(kPageSize));
    for (size_t i = 0; i < places.size(); ++i) game.page.Copy(images.images[i], places[i].x, places[i].y);

    GameAudio audio = MakeGameAudio();
    for (size_t i = 0; i < audio.entries.size(); ++i) {
        // Embedded entry i belongs to sound i + 1, as sound 0 has no entry here. The size must
        // match the table exactly, and an encoding that failed comes back empty and is caught by
        // the same test.
        if (audio.entries[i].size() != kSounds[i + 1].entryBytes) {
            game.failure = std::string("cannot make the sound ") + kSounds[i + 1].name + " at its length";
            return game;
        }
    }
    if (audio.music.empty()) {
        game.failure = "cannot encode the music";
        return game;
    }
    game.music = std::move(audio.music);

    ImageWriter w;
    WriteHeader(w);
    EmptyChunk(w, "EXTN");
    WriteSounds(w);
    EmptyChunk(w, "AGRP");
    // The page entries come before the records that point at them.
    const std::vector<uint32_t> entries = WritePageEntries(w, places);
    WriteSprites(w, images, entries);
    WriteBackgrounds(w, images, entries);
    EmptyChunk(w, "PATH");
    WriteScripts(w);
    EmptyChunk(w, "GLOB");
    EmptyChunk(w, "SHDR");
    WriteFonts(w, images, entries);
    EmptyChunk(w, "TMLN");
    WriteObjects(w);
    WriteRooms(w);
    // The routines are compiled into the program: no bytecode, variables
    // or function names.
    for (const char* tag : {"CODE", "VARI", "FUNC"}) EmptyChunk(w, tag);
    TextureEntryRecord texture;
    texture.data = EncodePng(game.page);
    WriteChunk_TXTR(w, {texture}, false);
    WriteChunk_AUDO(w, audio.entries);
    game.image = w.Finish();
    return game;
}

// Works in two passes: the first finds each picture's position and the total height, which the
// canvas needs at creation, and the second draws. With no pictures the sheet is just two margins,
// 16 pixels, high.
Canvas ContactSheet(const BuiltGame& game) {
    constexpr int32_t kWidth = 2048, kMargin = 8, kLabel = 18;
    // Rows of pictures in order, each under its name.
    int32_t x = kMargin, y = kMargin, rowHeight = 0;
    std::vector<std::pair<int32_t, int32_t>> at;
    for (const auto& [name, picture] : game.pictures) {
        // The row breaks when the picture would cross the right margin, and the finished row's
        // height moves y down before it is reset.
        if (x + picture.Width() + kMargin > kWidth) x = kMargin, y += rowHeight + kMargin, rowHeight = 0;
        at.emplace_back(x, y);
        // Narrow pictures still take 120 pixels, leaving room for the name. Pictures 64 wide
        // therefore step by 128, and sixteen fit in a row, the last at x = 1928.
        x += std::max(picture.Width(), 120) + kMargin;
        rowHeight = std::max(rowHeight, picture.Height() + kLabel);
    }
    Canvas sheet(kWidth, y + rowHeight + kMargin);
    sheet.Rect(0, 0, sheet.Width(), sheet.Height(), Colour(0x9E9E9E));
    for (size_t i = 0; i < at.size(); ++i) {
        const auto& [name, picture] = game.pictures[i];
        sheet.Text(GameFontPath(false), 13, at[i].first, at[i].second + 13, name, Colour(0x000000));
        sheet.Draw(picture, at[i].first, at[i].second + kLabel);
    }
    return sheet;
}
