// The sprite table: slots by index (never reused; a deleted sprite leaves an
// empty slot), a name per slot and the lookup from name to index.
#include "sprite/Sprite_Main.h"

#include <strings.h>

#include <cstdio>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Console.h"
#include "base/ImageReader.h"
#include "sprite/ImageRequest.h"
#include "code/LoadedImage.h"
#include "code/ResourceTable.h"
#include "sprite/LocalFile.h"
#include "sprite/SpriteHooks.h"
#include "sprite/Sprite_Class.h"

// Keeps the sprites in a vector of slots, where the position is the sprite's index, beside a map
// from name to index. Name() writes both and points the sprite at its name, so code that gives a
// slot a name goes through it. Adding from a file makes a slot, loads into it, then either names
// the sprite again or drops the slot. For a URL the slot is made at once and the sprite is filled
// later by the request's callback, which finds it by index. Deleting empties a slot but leaves it
// in place, so other indices stay valid.
SpriteHooks g_SpriteHooks;

namespace {

struct SpriteSlot {
    // Held by pointer, so a CSprite* stays valid when the vector grows and moves its slots. Null
    // marks an empty slot.
    std::unique_ptr<CSprite> sprite;
    // A string held directly in the slot could move its characters when the vector grows, leaving
    // the sprite's name pointer dangling.
    std::unique_ptr<std::string> name;  // stable storage the sprite points at
};

std::vector<SpriteSlot> g_Sprites;
// One index per name. When two slots share a name, the one named last is found.
std::unordered_map<std::string, int> g_SpriteNames;

// Sets the slot's name, its map entry and the sprite's own name and index together. The text must
// not refer to the slot's present name, because that string is destroyed before the map is
// written.
void Name(int index, const std::string& text) {
    SpriteSlot& slot = g_Sprites[(size_t)index];
    slot.name = std::make_unique<std::string>(text);
    g_SpriteNames[text] = index;
    if (slot.sprite) {
        slot.sprite->name = slot.name->c_str();
        slot.sprite->index = index;
    }
}

// A new slot at the end holding an empty sprite named "__newsprite<index>".
int NewSlot() {
    int index = (int)g_Sprites.size();
    g_Sprites.push_back(SpriteSlot{std::make_unique<CSprite>(), nullptr});
    // The prefix is 11 characters and an int at most 11 more, so the text always fits.
    char text[32];
    std::snprintf(text, sizeof text, "__newsprite%d", index);
    Name(index, text);
    return index;
}

// Gives back the slot a failed add appended, with its name.
void DropLastSlot(int index) {
    // Only the last slot can go, since removing one in the middle would shift the indices after
    // it.
    if (index != (int)g_Sprites.size() - 1) return;
    SpriteSlot& slot = g_Sprites.back();
    if (slot.name) {
        auto found = g_SpriteNames.find(*slot.name);
        // The entry is erased only while it still leads to this slot, as another slot may have
        // taken over the name.
        if (found != g_SpriteNames.end() && found->second == index) g_SpriteNames.erase(found);
    }
    g_Sprites.pop_back();
}

// The sprite of a slot, made when the slot is empty.
CSprite& SlotSprite(int index) {
    SpriteSlot& slot = g_Sprites[(size_t)index];
    // A sprite made here has neither name nor index yet; callers follow with Rename once the load
    // is over.
    if (!slot.sprite) slot.sprite = std::make_unique<CSprite>();
    return *slot.sprite;
}

// A load clears the sprite; its index and name are set again.
void Rename(int index) {
    SpriteSlot& slot = g_Sprites[(size_t)index];
    // A slot emptied by Sprite_Delete has lost its name, so a sprite loaded into slot 7 afterwards
    // becomes "__newsprite7".
    if (!slot.name) {
        char text[32];
        std::snprintf(text, sizeof text, "__newsprite%d", index);
        Name(index, text);
        return;
    }
    // Passes a copy, because Name() replaces the very string that slot.name holds.
    Name(index, std::string(*slot.name));
}

// What a sprite fetched from a URL is made with once its bytes arrive.
struct ImageRequest {
    // An index rather than a pointer, since the sprite may be deleted while the request is under
    // way.
    int32_t index, frames, xorigin, yorigin;
    uint32_t flags;  // bit 0 precise, 1 remove background, 2 smooth, 3 preload
};
constexpr uint32_t kPrecise = 1, kRemoveBackground = 2, kSmooth = 4, kPreload = 8;

// The image-loaded event's map; the bytes become the sprite's frames when
// the answer was 200 with a body and the slot still holds the sprite.
int32_t Sprite_AsyncLoaded(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map) {
    const auto* r = static_cast<const ImageRequest*>(userData);
    int32_t received = 0;
    *map = ImageRequest_ResultMap(request, r->index, &received);
    CSprite* sprite = Sprite_Data(r->index);
    // The map is already filled in at this point, so the event carries a result for failed
    // requests and deleted sprites as well.
    if (request->http_status != 200 || received <= 0 || !sprite) return IMAGE_LOADED_SUBTYPE;
    const bool precise = r->flags & kPrecise, remove = r->flags & kRemoveBackground, smooth = r->flags & kSmooth;
    using Method = bool (CSprite::*)(const uint8_t*, uint32_t, int32_t, bool, bool, bool, int32_t, int32_t, bool);
    // Wraps a loading method as a function of bytes and size alone, with the stored arguments
    // filled in. The last one, !remove, keeps the image's own alpha unless background removal was
    // asked for.
    auto with = [&](Method method) {
        return std::function<bool(const uint8_t*, uint32_t)>([=](const uint8_t* bytes, uint32_t size) {
            return (sprite->*method)(bytes, size, r->frames, precise, remove, smooth, r->xorigin, r->yorigin, !remove);
        });
    };
    ImageRequest_Decode(request, received, with(&CSprite::LoadJPEG), with(&CSprite::LoadGIF), with(&CSprite::LoadPNG));
    Rename(r->index);
    return IMAGE_LOADED_SUBTYPE;
}

// Frees the ImageRequest that RequestImage allocated, so the loaded callback must not keep a
// pointer to it.
void Sprite_AsyncCleanup(HTTP_REQ_CONTEXT* request) {
    delete static_cast<ImageRequest*>(request->user_data);
    request->user_data = nullptr;
}

void RequestImage(int index, const char* url, int32_t frames, bool precise, bool removeBackground, bool smooth,
                  bool preload, int32_t xorigin, int32_t yorigin) {
    const uint32_t flags = (precise ? kPrecise : 0) | (removeBackground ? kRemoveBackground : 0) |
                           (smooth ? kSmooth : 0) | (preload ? kPreload : 0);
    g_AsyncRequests.logHttpErrors = true;
    HttpGet(url, 0, Sprite_AsyncLoaded, Sprite_AsyncCleanup, new ImageRequest{index, frames, xorigin, yorigin, flags});
}

// Only the text after the last dot counts, in any letter case: "a.ZZS" is a vector file,
// "a.zzs.png" is not.
bool HasVectorExtension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, ".zzs") == 0;
}

}  // namespace

// By the name index, which a later sprite of the same name takes over.
int32_t Sprite_Find(const char* name) {
    if (!name) return -1;
    auto found = g_SpriteNames.find(name);
    return found == g_SpriteNames.end() ? -1 : found->second;
}

// Does not call FreeTextures itself; Sprite_Free does that first. Numbering starts again from 0
// afterwards.
void Sprite_Init() {
    g_Sprites.clear();
    g_SpriteNames.clear();
}

// Replaces the whole table. On a damaged entry it stops with false, and the sprites read before it
// stay in their slots.
bool Sprite_Load(const uint8_t* payload, uint32_t length) {
    Sprite_Init();
    PayloadReader reader(payload, length);
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!reader.OffsetList(&count, &list)) return Chunk_Fail("SPRT", "the offset list runs past the chunk");
    // Sized up front so that the place in the offset list is the sprite's index. A zero offset
    // leaves its slot empty: for offsets 100, 0, 200 only sprites 0 and 2 exist.
    g_Sprites.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = LoadU32(list + 4 * i);
        if (entry == 0) continue;
        auto sprite = std::make_unique<CSprite>();
        if (!sprite->LoadFromChunk(entry)) return false;
        const char* text = nullptr;
        uint32_t nameRef = 0;
        if (!GameImage_ReadU32(entry, &nameRef) || !GameImage_ReadString(nameRef, &text))
            return Chunk_Fail("SPRT", "sprite %u: its name lies outside the image", i);
        // The sprite goes into its slot before Name() is called, which otherwise would have no
        // sprite to give the name and index to.
        g_Sprites[i].sprite = std::move(sprite);
        Name((int)i, text ? text : "");
    }
    return true;
}

void Sprite_Free() {
    for (SpriteSlot& slot : g_Sprites)
        if (slot.sprite) slot.sprite->FreeTextures();
    Sprite_Init();
}

void Sprite_InitTextures() {
    for (SpriteSlot& slot : g_Sprites) {
        if (!slot.sprite) continue;
        slot.sprite->CreateTextures();
        slot.sprite->BuildPageEntries();
    }
}

namespace {

// Gives ResourceTable its access to the slots. At and NameAt index the vector without a range
// check, so the index must lie below Size().
struct SpriteSlots {
    static int32_t Size() { return int32_t(g_Sprites.size()); }
    static CSprite* At(int32_t index) { return g_Sprites[size_t(index)].sprite.get(); }
    static const char* NameAt(int32_t index) {
        const auto& name = g_Sprites[size_t(index)].name;
        return name ? name->c_str() : nullptr;
    }
};
using Sprites = ResourceTable<SpriteSlots>;

}  // namespace

CSprite* Sprite_Data(int32_t index) { return Sprites::Get(index); }
bool Sprite_Exists(int32_t index) { return Sprites::Exists(index); }
int32_t Sprite_Count() { return Sprites::Count(); }
const char* Sprite_Name(int32_t index) { return Sprites::Name(index); }

int Sprite_CreateEmpty() { return NewSlot(); }

// Copies a sprite into a new slot and gives the copy bitmaps of its own when the source's frames
// exist only on texture pages. Merge and SetAlphaFromSprite rely on such bitmaps.
int Sprite_Duplicate(int index) {
    const CSprite* source = Sprite_Data(index);
    if (!source) return -1;
    int copy = NewSlot();
    CSprite* sprite = Sprite_Data(copy);
    sprite->Assign(*Sprite_Data(index));
    if (sprite->bitmaps.empty() && sprite->LoadBitmapsFromPages()) {
        // Copied by value, because the list is cleared and the entries are built anew before the
        // old sizes are read.
        std::vector<TexturePageEntry> saved;
        for (const TexturePageEntry* e : sprite->pageEntries) saved.push_back(*e);
        sprite->pageEntries.clear();
        sprite->CreateTextures();
        sprite->BuildPageEntries();
        for (size_t i = 0; i < saved.size() && i < sprite->ownedEntries.size(); ++i) {
            int32_t r = saved[i].sourceWidth ? saved[i].targetWidth / saved[i].sourceWidth : 1;
            TexturePageEntry& e = sprite->ownedEntries[i];
            e.targetWidth = e.boundingWidth = (int16_t)(sprite->bitmaps[i].GetWidth() * r);
            e.targetHeight = e.boundingHeight = (int16_t)(sprite->bitmaps[i].GetHeight() * r);
        }
    }
    return copy;
}

// The destination may be an empty slot but must lie inside the table; the source must hold a
// sprite.
bool Sprite_Assign(int destination, int source) {
    if (destination < 0 || (size_t)destination >= g_Sprites.size() || !Sprite_Exists(source)) return false;
    SpriteSlot& slot = g_Sprites[(size_t)destination];
    if (!slot.sprite) {
        slot.sprite = std::make_unique<CSprite>();
        // Linked by hand rather than through Name(), because a deleted slot has no name to give.
        if (slot.name) slot.sprite->name = slot.name->c_str();
        slot.sprite->index = destination;
    }
    slot.sprite->Assign(*Sprite_Data(source));
    return true;
}

bool Sprite_Delete(int index) {
    if (!Sprite_Exists(index)) return false;
    SpriteSlot& slot = g_Sprites[(size_t)index];
    // The sprite goes before the name, as it holds a pointer into that string.
    slot.sprite.reset();
    if (slot.name) {
        auto found = g_SpriteNames.find(*slot.name);
        if (found != g_SpriteNames.end() && found->second == index) g_SpriteNames.erase(found);
        slot.name.reset();
    }
    return true;
}

// Checks that the file resolves before making a slot, and takes the slot back when loading fails.
// For a URL the index is returned at once, and the slot stays even if the request fails later.
int Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth, bool preload,
               int32_t xorigin, int32_t yorigin) {
    if (Resource_IsUrl(name)) {
        // The sprite stays empty until the bytes arrive.
        const int index = NewSlot();
        RequestImage(index, name, frames, precise, removeBackground, smooth, preload, xorigin, yorigin);
        return index;
    }
    if (!Resource_FileResolves(name)) return -1;
    int index = NewSlot();
    CSprite& sprite = SlotSprite(index);
    // Vector files take only the origin; the frame count and the flags apply to image files alone.
    bool loaded = HasVectorExtension(name)
                      ? sprite.LoadVectorFile(name, xorigin, yorigin)
                      : sprite.LoadFromFile(name, frames, precise, removeBackground, smooth, preload, xorigin,
                                            yorigin, !removeBackground);
    if (!loaded) {
        DropLastSlot(index);
        return -1;
    }
    Rename(index);
    return index;
}

bool Sprite_Replace(int index, const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                    bool preload, int32_t xorigin, int32_t yorigin) {
    if (index < 0 || (size_t)index >= g_Sprites.size()) return false;
    if (Resource_IsUrl(name)) {
        // Makes sure the slot holds a sprite, because the callback gives up when it finds none.
        SlotSprite(index);
        RequestImage(index, name, frames, precise, removeBackground, smooth, preload, xorigin, yorigin);
        // Nothing has been loaded yet at this point, so the result is false although the request
        // is under way.
        return false;
    }
    if (!Resource_FileResolves(name)) return false;
    bool loaded = SlotSprite(index).LoadFromFile(name, frames, precise, removeBackground, smooth, preload, xorigin,
                                                 yorigin, !removeBackground);
    // Runs after a failed load too, since the load may have cleared the sprite or SlotSprite may
    // have just made it without a name.
    Rename(index);
    return loaded;
}

int Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xorigin, int32_t yorigin) {
    if (!Resource_FileResolves(name)) return -1;
    int index = NewSlot();
    // Removal is passed as true together with keepAlpha. For a single picture keepAlpha wins in
    // LoadStrip and the pixels stay as they are; an image with several frames goes through
    // LoadFrames, which does remove the background.
    if (!SlotSprite(index).LoadFromFile(name, frames, precise, true, false, preload, xorigin, yorigin, true)) {
        DropLastSlot(index);
        return -1;
    }
    Rename(index);
    return index;
}

bool Sprite_ReplaceAlpha(int index, const char* name, int32_t frames, bool precise, bool preload, int32_t xorigin,
                         int32_t yorigin) {
    // Both tests come before SlotSprite, so a bad index or a file that does not resolve leaves the
    // slot untouched.
    if (index < 0 || (size_t)index >= g_Sprites.size() || !Resource_FileResolves(name)) return false;
    bool loaded = SlotSprite(index).LoadFromFile(name, frames, precise, true, false, preload, xorigin, yorigin, true);
    Rename(index);
    return loaded;
}
