/*
 * Keeps the game's fonts in a table whose positions are the font indices. Font_Init starts
 * FreeType and empties the table, Font_Load fills it from the FONT chunk, and the add functions
 * append to it. Deleting empties a slot without removing it, so other indices stay valid, and the
 * replace functions may fill such a slot again. The table owns its fonts and names; both are freed
 * through EmptySlot or on replacement.
 */
#include "sprite/Font_Main.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/Console.h"
#include "base/ImageReader.h"
#include "base/MemoryManager.h"
#include "base/Text.h"
#include "code/LoadedImage.h"
#include "code/ResourceTable.h"
#include "sprite/Font_Class.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// Owns both pointers but has no destructor, so a slot must go through EmptySlot before it is
// dropped. A null font marks an unused slot.
struct FontSlot {
    CFontKV* font = nullptr;
    char* name = nullptr;
};

// The fonts of the running game and what it set for them.
struct FontRun {
    std::vector<FontSlot> fonts;
    // The FONT chunk's table of 256 characters (font_add_sprite reads it).
    const uint8_t* characterTable = nullptr;
    int32_t texturePageSize = 1024;
};
FontRun s_run;
// The library, started once for the process.
FT_Library s_freeType = nullptr;

char* CopyName(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemAlloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

void EmptySlot(FontSlot& slot) {
    delete slot.font;
    if (slot.name) MemFree(slot.name);
    slot = {};
}

// One character per frame, counting up from first.
std::u16string Consecutive(int32_t sprite, int32_t first, const uint8_t* table) {
    // A missing sprite gives no characters.
    const CSprite* source = Sprite_Data(sprite);
    std::u16string chars;
    for (int32_t i = 0; source && i < source->frameCount; ++i) {
        // 64 bits, so that a first near the int32_t limit cannot overflow.
        int64_t place = int64_t(first) + i;
        bool inTable = table && place >= 0 && place < 256;
        // Table entries are two bytes, low byte first: first 32 and frame 1 give place 33, read
        // from bytes 66 and 67. Outside the table the place itself is the character.
        chars.push_back(char16_t(inTable ? uint16_t(table[2 * place] | table[2 * place + 1] << 8) : uint16_t(place)));
    }
    return chars;
}

// utf8_extract_char moves the pointer on, which ends the loop at the terminating 0. Each character
// is cut to 16 bits.
std::u16string Decoded(const char* utf8) {
    std::u16string chars;
    while (utf8 && *utf8) chars.push_back(char16_t(utf8_extract_char(&utf8)));
    return chars;
}

// The count before appending is the index the font will get, so the name carries its own index.
int32_t AppendSpriteFont(CFontKV* font) {
    char name[32];
    std::snprintf(name, sizeof name, "__newfont%d", Font_Count());
    return Font_Append(font, name);
}

// Takes ownership of font in either case: it is deleted when the index is out of range. A name
// already in the slot is kept.
bool ReplaceWithSpriteFont(int32_t index, CFontKV* font) {
    if (index < 0 || index >= Font_Count()) {
        delete font;
        return false;
    }
    FontSlot& slot = s_run.fonts[size_t(index)];
    delete slot.font;
    slot.font = font;
    // A slot emptied by font_delete lost its name: it gets a new font's name.
    if (!slot.name) {
        char name[32];
        std::snprintf(name, sizeof name, "__newfont%d", index);
        slot.name = CopyName(name);
    }
    return true;
}

}  // namespace

void* Font_FreeTypeLibrary() { return s_freeType; }

void Font_Init() {
    if (!s_freeType) {
        if (FT_Error error = FT_Init_FreeType(&s_freeType)) {
            g_ReleaseConsole->Output("Error while initialising FreeType %d\n", error);
            // Left null so that the next Font_Init tries again.
            s_freeType = nullptr;
        }
    }
    for (FontSlot& slot : s_run.fonts) EmptySlot(slot);
    s_run.fonts.clear();
    s_run.fonts.shrink_to_fit();
    // Points into the chunk of the game being dropped.
    s_run.characterTable = nullptr;
}

// The chunk must outlive the fonts' use, since characterTable points into it. On failure the fonts
// loaded so far stay in their slots until Font_Init frees them.
bool Font_Load(uint8_t* chunk, uint32_t length, uint8_t*) {
    PayloadReader reader(chunk, length);
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!reader.OffsetList(&count, &list)) return Chunk_Fail("FONT", "the offset list runs past the chunk");
    // Summed in 64 bits so that a huge count cannot wrap past the check; 10 fonts need at least
    // 556 bytes.
    if (length < 4 + uint64_t(count) * 4 + 512) return Chunk_Fail("FONT", "the character table is missing");
    // The table is the chunk's last 512 bytes: 256 characters of two bytes.
    s_run.characterTable = chunk + length - 512;
    // Overwrites slots without freeing what they hold, so Font_Init must have emptied the table
    // before.
    s_run.fonts.assign(count, FontSlot{});
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = LoadU32(list + 4 * i);
        // Offset 0 leaves the slot empty, and the fonts after it keep their indices.
        if (offset == 0) continue;
        const uint8_t* entry = GameImage_Record(offset, 44);
        const char* resource = nullptr;
        if (!entry || !GameImage_ReadString(LoadU32(entry), &resource))
            return Chunk_Fail("FONT", "font %u lies outside the image", i);
        auto* font = new CFontKV;
        const char* failure = nullptr;
        if (!font->LoadFromChunk(entry, &failure)) {
            delete font;
            return Chunk_Fail("FONT", "font %u: %s", i, failure);
        }
        s_run.fonts[i] = {font, CopyName(resource ? resource : "")};
    }
    return true;
}

namespace {

// The access ResourceTable needs to the slots. At and NameAt do not check the index, and both give
// null for an emptied slot.
struct FontSlots {
    static int32_t Size() { return int32_t(s_run.fonts.size()); }
    static CFontKV* At(int32_t index) { return s_run.fonts[size_t(index)].font; }
    static const char* NameAt(int32_t index) { return s_run.fonts[size_t(index)].name; }
};
using Fonts = ResourceTable<FontSlots>;

}  // namespace

int32_t Font_Count() { return Fonts::Count(); }
bool Font_Exists(int32_t index) { return Fonts::Exists(index); }
CFontKV* Font_Data(int32_t index) { return Fonts::Get(index); }
const char* Font_Name(int32_t index) { return Fonts::Name(index); }
int32_t Font_Find(const char* name) { return Fonts::Find(name); }

// Takes ownership of font and copies the name. Growth may move the slots, so no FontSlot reference
// may be held across this call.
int32_t Font_Append(CFontKV* font, const char* name) {
    if (s_run.fonts.size() == s_run.fonts.capacity()) s_run.fonts.reserve(s_run.fonts.size() + 5);
    s_run.fonts.push_back({font, CopyName(name)});
    return Font_Count() - 1;
}

int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
    char name[32];
    std::snprintf(name, sizeof name, "__newfont%d", Font_Count());
    return Font_Append(CFontKV::MakeTrueType(fileName ? fileName : "", size, bold, italic, first, last), name);
}

// The slot stays in the table, so Font_Count does not shrink and no other font changes its index.
bool Font_Delete(int32_t index) {
    if (!Font_Exists(index)) return false;
    EmptySlot(s_run.fonts[size_t(index)]);
    return true;
}

void Font_InitTextures() {
    for (FontSlot& slot : s_run.fonts)
        if (slot.font) slot.font->CreateTexture();
}

void Font_FreeTextures() {
    for (FontSlot& slot : s_run.fonts)
        if (slot.font) slot.font->FreeTexture();
}

// Textures go first, while the fonts still exist. Font_Init must then free the slots before the
// assignment drops them; that assignment also puts the page size back to 1024. FreeType stays
// running.
void Font_Shutdown() {
    Font_FreeTextures();
    Font_Init();
    s_run = FontRun{};
}

int32_t Font_TexturePageSize() { return s_run.texturePageSize; }
void Font_SetTexturePageSize(int32_t size) { s_run.texturePageSize = size; }

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    return AppendSpriteFont(
        CFontKV::MakeFromSprite(sprite, Consecutive(sprite, first, s_run.characterTable), proportional, separation));
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
    return AppendSpriteFont(CFontKV::MakeFromSprite(sprite, Decoded(characters), proportional, separation));
}

// Passes no character table, unlike Font_AddSprite: frame i always stands for character first + i.
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    // Checked before the font is built, to spare the work. An emptied slot passes, since just the
    // range is tested.
    if (index < 0 || index >= Font_Count()) return false;
    return ReplaceWithSpriteFont(
        index, CFontKV::MakeFromSprite(sprite, Consecutive(sprite, first, nullptr), proportional, separation));
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation) {
    if (index < 0 || index >= Font_Count()) return false;
    return ReplaceWithSpriteFont(index,
                                 CFontKV::MakeFromSprite(sprite, Decoded(characters), proportional, separation));
}
