// The background table: slots by index (never reused; a deleted background
// leaves an empty slot) with a name per slot, found by a linear search.
#include "sprite/Background_Main.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "code/ResourceTable.h"
#include "io/LoadSave.h"
#include "sprite/ImageRequest.h"
#include "sprite/LocalFile.h"

namespace {

// A null background marks an empty slot. The slot's place in the vector is the background's index,
// so slots are not erased from the middle.
struct BackgroundSlot {
    std::unique_ptr<CBackground> background;
    std::string name;
};

// Growth moves the slots but not the heap-held backgrounds, so a CBackground pointer survives an
// append while a reference to a slot does not.
std::vector<BackgroundSlot> g_Backgrounds;

bool Resolves(const char* name) { return Resource_FileResolves(name); }

// What a background fetched from a URL is made with once its bytes arrive.
struct BackgroundRequest {
    int32_t index;
    bool removeBackground, smooth, preload;
};

// The background is looked up again by index when the bytes arrive, since it may have been deleted
// while the request was under way; then nothing is decoded. The result map is filled before that
// test, so a failed download is reported too.
int32_t Background_AsyncLoaded(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map) {
    const auto* r = static_cast<const BackgroundRequest*>(userData);
    int32_t received = 0;
    *map = ImageRequest_ResultMap(request, r->index, &received);
    CBackground* background = Background_Data(r->index);
    if (request->http_status != 200 || received <= 0 || !background) return IMAGE_LOADED_SUBTYPE;
    using Method = bool (CBackground::*)(const uint8_t*, uint32_t, bool, bool, bool, bool);
    // Wraps a loader together with the request's flags so the decoder need only pass bytes and
    // size. The last argument, keepAlpha, is the opposite of removeBackground.
    auto with = [&](Method method) {
        return std::function<bool(const uint8_t*, uint32_t)>([=](const uint8_t* bytes, uint32_t size) {
            return (background->*method)(bytes, size, r->removeBackground, r->smooth, r->preload, !r->removeBackground);
        });
    };
    ImageRequest_Decode(request, received, with(&CBackground::LoadJPEG), with(&CBackground::LoadGIF),
                        with(&CBackground::LoadPNG));
    return IMAGE_LOADED_SUBTYPE;
}

// Frees the record RequestBackground allocated. The pointer is nulled so a second cleanup would
// delete nothing.
void Background_AsyncCleanup(HTTP_REQ_CONTEXT* request) {
    delete static_cast<BackgroundRequest*>(request->user_data);
    request->user_data = nullptr;
}

// The request record passes to the HTTP request and must outlive this call;
// Background_AsyncCleanup deletes it.
void RequestBackground(int32_t index, const char* url, bool removeBackground, bool smooth, bool preload) {
    g_AsyncRequests.logHttpErrors = true;
    HttpGet(url, 0, Background_AsyncLoaded, Background_AsyncCleanup,
            new BackgroundRequest{index, removeBackground, smooth, preload});
}

// Gives back the slot a failed add appended.
void DropLastSlot(int32_t index) {
    // Only the last slot may go, as removing another would shift later indices: index 4 is popped
    // from a table of 5 but left in a table of 6.
    if (index == int32_t(g_Backgrounds.size()) - 1) g_Backgrounds.pop_back();
}

}  // namespace

// On failure the slots read so far stay filled and the rest stay empty, in a table already sized
// to the full count.
bool Background_Load(const uint8_t* payload, uint32_t length) {
    Background_Free();
    PayloadReader reader(payload, length);
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!reader.OffsetList(&count, &list)) return Chunk_Fail("BGND", "the offset list runs past the chunk");
    g_Backgrounds.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = LoadU32(list + 4 * i);
        // A zero offset leaves its slot empty instead of skipping it, so later backgrounds keep
        // their indices.
        if (entry == 0) continue;
        auto background = std::make_unique<CBackground>();
        if (!background->LoadFromChunk(entry)) return false;
        const char* text = nullptr;
        uint32_t nameRef = 0;
        // The entry's first word is the offset of its name. The background enters the table only
        // after the name has been read.
        if (!GameImage_ReadU32(entry, &nameRef) || !GameImage_ReadString(nameRef, &text))
            return Chunk_Fail("BGND", "background %u: its name lies outside the image", i);
        g_Backgrounds[i].background = std::move(background);
        g_Backgrounds[i].name = text ? text : "";
    }
    return true;
}

void Background_InitTextures() {
    for (BackgroundSlot& slot : g_Backgrounds) {
        if (!slot.background) continue;
        slot.background->CreateTexture();
        slot.background->BuildPageEntry();
    }
}

// Destroys the backgrounds with their slots, so pointers obtained from Background_Data are invalid
// afterwards.
void Background_Free() { g_Backgrounds.clear(); }

namespace {

// Gives ResourceTable its view of the slots. At and NameAt do not check the index, so it must be
// in range; At gives null for an empty slot.
struct BackgroundSlots {
    static int32_t Size() { return int32_t(g_Backgrounds.size()); }
    static CBackground* At(int32_t index) { return g_Backgrounds[size_t(index)].background.get(); }
    static const char* NameAt(int32_t index) { return g_Backgrounds[size_t(index)].name.c_str(); }
};
using Backgrounds = ResourceTable<BackgroundSlots>;

}  // namespace

int32_t Background_Count() { return Backgrounds::Count(); }
bool Background_Exists(int32_t index) { return Backgrounds::Exists(index); }
CBackground* Background_Data(int32_t index) { return Backgrounds::Get(index); }
const char* Background_Name(int32_t index) { return Backgrounds::Name(index); }
int32_t Background_Find(const char* name) { return Backgrounds::Find(name); }

// The count before the append is the new index: with 7 slots, the new one is 7 and is named
// "__newbackground7". The longest possible name takes 27 bytes with its terminator.
int32_t Background_NewSlot() {
    int32_t index = Background_Count();
    char name[40];
    std::snprintf(name, sizeof name, "__newbackground%d", index);
    g_Backgrounds.push_back(BackgroundSlot{std::make_unique<CBackground>(), name});
    return index;
}

int32_t Background_CreateEmpty() { return Background_NewSlot(); }

int32_t Background_Add(const char* name, bool removeBackground, bool smooth, bool preload) {
    if (Resource_IsUrl(name)) {
        // A URL gets its index at once. The background stays empty until the download is decoded,
        // and the slot is kept even if that fails.
        const int32_t index = Background_NewSlot();
        RequestBackground(index, name, removeBackground, smooth, preload);
        return index;
    }
    // Tested before a slot is made, so an unresolved file leaves the table untouched.
    if (!Resolves(name)) return -1;
    int32_t index = Background_NewSlot();
    if (Background_Data(index)->LoadFromFile(name, removeBackground, smooth, preload, !removeBackground)) return index;
    DropLastSlot(index);
    return -1;
}

bool Background_Replace(int32_t index, const char* name, bool removeBackground, bool smooth, bool preload) {
    if (index < 0 || index >= Background_Count() || !name) return false;
    BackgroundSlot& slot = g_Backgrounds[size_t(index)];
    if (Resource_IsUrl(name)) {
        if (!slot.background) slot.background = std::make_unique<CBackground>();
        RequestBackground(index, name, removeBackground, smooth, preload);
        // False here means only that no image is loaded yet; the request has been started.
        return false;
    }
    if (!Resolves(name)) return false;
    // A deleted slot can be filled again this way. It keeps its empty name, and it keeps the new
    // background even if loading fails.
    if (!slot.background) slot.background = std::make_unique<CBackground>();
    return slot.background->LoadFromFile(name, removeBackground, smooth, preload, !removeBackground);
}

// Unlike Background_Add, this asks for both removeBackground and keepAlpha, with smoothing off,
// and has no URL branch.
int32_t Background_AddAlpha(const char* name, bool preload) {
    if (!Resolves(name)) return -1;
    int32_t index = Background_NewSlot();
    if (Background_Data(index)->LoadFromFile(name, true, false, preload, true)) return index;
    DropLastSlot(index);
    return -1;
}

bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload) {
    if (index < 0 || index >= Background_Count() || !Resolves(name)) return false;
    BackgroundSlot& slot = g_Backgrounds[size_t(index)];
    if (!slot.background) slot.background = std::make_unique<CBackground>();
    return slot.background->LoadFromFile(name, true, false, preload, true);
}

// The slot itself stays, so deleting index 2 of 5 leaves indices 3 and 4 valid.
bool Background_Delete(int32_t index) {
    if (!Background_Exists(index)) return false;
    g_Backgrounds[size_t(index)].background.reset();
    g_Backgrounds[size_t(index)].name.clear();
    return true;
}

// The copy keeps its generated name, not the source's. Its index is returned whether or not the
// page's pixels could be read.
int32_t Background_Duplicate(int32_t index) {
    const CBackground* source = Background_Data(index);
    if (!source) return -1;
    int32_t copy = Background_NewSlot();
    CBackground* made = Background_Data(copy);
    made->Assign(*Background_Data(index));
    made->LoadBitmapFromPage();
    return copy;
}

// The destination may be an empty slot but must be in range; its name is left as it was.
bool Background_Assign(int32_t destination, int32_t source) {
    if (destination < 0 || destination >= Background_Count() || !Background_Exists(source)) return false;
    BackgroundSlot& slot = g_Backgrounds[size_t(destination)];
    if (!slot.background) slot.background = std::make_unique<CBackground>();
    slot.background->Assign(*Background_Data(source));
    return true;
}
