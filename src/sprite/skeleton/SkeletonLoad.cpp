// Skeleton data of a sprite: from a SPRT payload (scrambled texts and one
// page image) or from a .json file with its .atlas and page images, and the
// lists of its animations, skins and slots for the list built-ins.
#include <cstring>
#include <string>

#include "base/Console.h"
#include "base/DS_List.h"
#include "base/DsMapBuilders.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "graphics/Graphics_Image.h"
#include "graphics/Graphics_Texture.h"
#include "io/LoadSave.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/skeleton/SkeletonScramble.h"

namespace {

// The page image of a game-image skeleton while it loads: every page shows
// it. Null while files load, so pages read their own files.
struct PendingImage {
    // Borrowed from the chunk payload, not owned. A non-null pointer is also the switch that makes
    // the page loader use this image instead of a file.
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    // Page size as given by the caller of Skeleton_LoadFromChunk, used in place of the size found
    // in the PNG.
    int32_t width = 0, height = 0;
};
// The page loader reads this when it runs, not when PageTextures builds it, so the value must be
// in place throughout Atlas::FromText.
PendingImage s_pending;

// Returns the texture id, or -1 when the image can't be decoded or has no area. The PNG's size
// goes out through width and height.
int32_t TextureFromPng(const uint8_t* bytes, uint32_t length, int32_t* width, int32_t* height) {
    const uint32_t* pixels = LoadPNGFromMemory(bytes, length, width, height);
    if (!pixels || *width <= 0 || *height <= 0) return -1;
    // Four bytes a pixel: a 64 by 32 image is 8192 bytes.
    const int32_t id = GR_Texture_Create(*width, *height, pixels, (uint32_t)*width * (uint32_t)*height * 4);
    // The pixels come from the PNG reader, so they are let go only after the texture has been
    // created from them.
    FreePNGReader();
    return id;
}

// A file of the save area, else of the game's files; empty when neither.
std::string ReadGameFile(const std::string& name) {
    int32_t length = 0;
    // The save area is asked first, so a file there takes the place of one with the same name
    // among the game's files.
    uint8_t* bytes = LoadSave_ReadSaveFile(name.c_str(), &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(name.c_str(), &length);
    if (!bytes) return {};
    // Copied with its length, so zero bytes in a PNG survive, and the loaded buffer can then be
    // freed.
    std::string text(reinterpret_cast<const char*>(bytes), (size_t)length);
    MemFree(bytes);
    return text;
}

// Builds the pair of callbacks an atlas uses to load and release its page textures. The folder is
// captured by value because the callbacks outlive this call.
skel::PageTextures PageTextures(const std::string& folder) {
    return skel::PageTextures{
        [folder](skel::AtlasPage& page) {
            int32_t w = 0, h = 0;
            if (s_pending.bytes) {
                // Runs once for each page, so an atlas with several pages gets a separate texture
                // of the same image for each.
                page.texture = TextureFromPng(s_pending.bytes, s_pending.length, &w, &h);
                page.width = s_pending.width, page.height = s_pending.height;
                return;
            }
            const std::string file = ReadGameFile(folder + page.name);
            if (file.empty()) return;
            page.texture = TextureFromPng(reinterpret_cast<const uint8_t*>(file.data()), (uint32_t)file.size(), &w, &h);
            // On a failed decode the page keeps the size it already had.
            if (page.texture >= 0) page.width = w, page.height = h;
        },
        [](skel::AtlasPage& page) {
            // Ids below 0 mean no texture. Setting -1 afterwards keeps a second call from freeing
            // the same id again.
            if (page.texture >= 0) GR_Texture_Free(page.texture);
            page.texture = -1;
        },
    };
}

void ReportError(const std::string& text) { g_ReleaseConsole->Output("Spine Error:%s\n", text.c_str()); }

// Needs data.atlas to be in place, since regions and meshes are looked up in it. The note about
// skipped parts is printed whether or not the load succeeded.
bool ReadData(SkeletonSpriteData& data, const std::string& json) {
    std::string error;
    bool skipped = false;
    data.skeletonData = skel::ReadSkeletonJson(json.data(), json.size(), data.atlas.get(), error, &skipped);
    if (!data.skeletonData) ReportError(error);
    if (skipped)
        g_ReleaseConsole->Output("Skeleton: constraints, deform, draw-order timelines and attachments other than "
                                 "regions, meshes and bounding boxes are not posed and were skipped\n");
    return data.skeletonData != nullptr;
}

}  // namespace

void SkeletonSpriteData::Free() {
    // Goes first, because its attachments refer to regions found in the atlas.
    skeletonData.reset();
    atlas.reset();
}

// The payload holds the JSON, the atlas text and the image back to back. With lengths 100 and 40
// the atlas starts at byte 100 and the image at byte 140.
bool Skeleton_LoadFromChunk(SkeletonSpriteData& data, const uint8_t* payload, uint32_t jsonLength,
                            uint32_t atlasLength, uint32_t imageLength, int32_t width, int32_t height) {
    data.Free();
    // Both texts are copied because UnscrambleText changes them in place and the payload is const.
    std::string json(reinterpret_cast<const char*>(payload), jsonLength);
    std::string atlas(reinterpret_cast<const char*>(payload) + jsonLength, atlasLength);
    skel::UnscrambleText(reinterpret_cast<uint8_t*>(json.data()), json.size());
    skel::UnscrambleText(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
    s_pending = {payload + jsonLength + atlasLength, imageLength, width, height};
    data.atlas = skel::Atlas::FromText(atlas.data(), atlas.size(), PageTextures(""));
    // Cleared at once: the pointer reaches into the caller's payload, and a value left behind
    // would also be used for pages that should come from files.
    s_pending = {};
    if (!data.atlas) {
        ReportError("Atlas has no pages.");
        return false;
    }
    return ReadData(data, json);
}

// Splits the path for Skeleton_LoadFromFiles: "spine/hero.json" gives the folder "spine/" and the
// name "hero". The extension is dropped, and ".atlas" and ".json" are added again there.
bool Skeleton_LoadFromJsonFile(SkeletonSpriteData& data, const char* path) {
    const std::string whole = path ? path : "";
    const size_t dot = whole.rfind('.');
    const std::string stem = whole.substr(0, dot);
    // Both kinds of slash count, and the folder keeps its last one because the parts are later
    // joined without a separator.
    const size_t slash = stem.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
    Skeleton_LoadFromFiles(data, name.c_str(), folder.c_str());
    return data.IsValid();
}

// Reads the atlas and its pages first, then the skeleton, which needs the atlas regions. Whatever
// data held before is released even if the new load fails.
bool Skeleton_LoadFromFiles(SkeletonSpriteData& data, const char* name, const char* folder) {
    data.Free();
    s_pending = {};
    const std::string base = std::string(folder) + name;
    const std::string atlasText = ReadGameFile(base + ".atlas");
    if (atlasText.empty()) {
        g_ReleaseConsole->Output("Error: %s\n", ("Unable to read the atlas " + base + ".atlas").c_str());
        return false;
    }
    data.atlas = skel::Atlas::FromText(atlasText.data(), atlasText.size(), PageTextures(folder));
    if (!data.atlas) {
        g_ReleaseConsole->Output("Error: %s\n", "Atlas has no pages.");
        return false;
    }
    if (!data.atlas->regions.empty()) {
        const skel::AtlasRegion& first = *data.atlas->regions[0];
        g_ReleaseConsole->Output("First region name: %s, x: %d, y: %d\n", first.name.c_str(), first.x, first.y);
    }
    const skel::AtlasPage& page = *data.atlas->pages[0];
    g_ReleaseConsole->Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width, page.height);
    const std::string json = ReadGameFile(base + ".json");
    // Doubles as the guard for the next step: it has text only when the JSON couldn't be read, and
    // then the parser isn't called and this reason is reported.
    std::string error = json.empty() ? "Unable to read the skeleton " + base + ".json" : "";
    bool skipped = false;
    if (error.empty()) data.skeletonData = skel::ReadSkeletonJson(json.data(), json.size(), data.atlas.get(), error, &skipped);
    if (!data.skeletonData) {
        ReportError(error);
        g_ReleaseConsole->Output("Error: %s\n", error.c_str());
        return false;
    }
    // Null when no skin is called "default", which is allowed and logged as an empty name.
    const skel::Skin* skin = data.skeletonData->defaultSkin;
    g_ReleaseConsole->Output("Default skin name: %s\n", skin ? skin->name.c_str() : "");
    return true;
}

// ---- Lists ----

namespace {

void AppendText(int32_t list, const std::string& text) {
    // Held over both the lookup and the add, so the list can't go away in between. An id that
    // matches no list is ignored.
    DsMutexLock lock;
    if (CDS_List* target = g_Ds.lists.Get(list)) target->Add(RValue::String(text.c_str()));
}

}  // namespace

void Skeleton_ListAnimations(const skel::SkeletonData& data, int32_t list) {
    for (const auto& animation : data.animations) AppendText(list, animation->name);
}

void Skeleton_ListSkins(const skel::SkeletonData& data, int32_t list) {
    for (const auto& skin : data.skins) AppendText(list, skin->name);
}

// Adds one map for each slot, in skeleton order, with its name, its bone's name and its setup
// attachment.
void Skeleton_ListSlots(const skel::SkeletonData& data, int32_t list) {
    for (const auto& slot : data.slots) {
        const int32_t map = DsMap_Create();
        DsMap_AddString(map, "name", slot->name.c_str());
        DsMap_AddString(map, "bone", slot->bone->name.c_str());
        // An empty name means the slot starts without an attachment, and the list shows "(none)"
        // for it.
        DsMap_AddString(map, "attachment", slot->attachmentName.empty() ? "(none)" : slot->attachmentName.c_str());
        DsList_AddMap(list, map);
    }
}
