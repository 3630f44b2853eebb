// The atlas text: pages, each a line with the page's image name followed by
// "key: value" lines, and the page's regions, each a name line followed by
// indented "key: value" lines (xy, size, orig, offset, rotate). A blank line
// ends a page.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "sprite/skeleton/Skeleton.h"

namespace skel {

namespace {

// Stripping the carriage return lets files with CRLF line ends read the same. A line of nothing
// but blanks becomes empty, which FromText takes as the end of a page.
std::string Trim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// An integer of the text, held to 32 bits.
int32_t ReadInt(const char* text, char** end) {
    // Text without digits gives 0, and 5000000000 is held to 2147483647.
    const long long value = std::strtoll(text, end, 10);
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Up to two comma-separated integers of a value.
void ReadPair(const std::string& value, int32_t& first, int32_t& second) {
    char* end = nullptr;
    first = ReadInt(value.c_str(), &end);
    // A single number serves for both: "64" gives 64 and 64. The comma must follow the first
    // number directly to be seen.
    second = first;
    if (end && *end == ',') second = ReadInt(end + 1, nullptr);
}

// Runs only once all of a region's lines are read, as its keys may come in any order. Without a
// page size the texture coordinates stay 0.
void FinishRegion(AtlasRegion& region) {
    const AtlasPage& page = *region.page;
    if (page.width <= 0 || page.height <= 0) return;
    // A rotated region lies on its side in the page: one of 30 x 10 covers 10 x 30 there.
    const int32_t w = region.rotate ? region.height : region.width;
    const int32_t h = region.rotate ? region.width : region.height;
    region.u = (float)region.x / (float)page.width;
    region.v = (float)region.y / (float)page.height;
    // In 64 bits: the file's numbers may be any 32-bit ones.
    region.u2 = (float)(int64_t(region.x) + w) / (float)page.width;
    region.v2 = (float)(int64_t(region.y) + h) / (float)page.height;
    // A region without an "orig" line counts as untrimmed, its original size being the packed one.
    if (region.originalWidth == 0) region.originalWidth = region.width;
    if (region.originalHeight == 0) region.originalHeight = region.height;
}

}  // namespace

Atlas::~Atlas() {
    // Runs before the members are destroyed, so dispose still gets live pages.
    if (textures.dispose)
        for (auto& page : pages) textures.dispose(*page);
}

AtlasPage& Atlas::AddPage(const std::string& name) {
    // Pages are held by pointer, so the returned reference and the regions' page pointers survive
    // growth of the list.
    pages.push_back(std::make_unique<AtlasPage>());
    pages.back()->name = name;
    return *pages.back();
}

AtlasRegion& Atlas::AddRegion(const std::string& name, AtlasPage& page) {
    regions.push_back(std::make_unique<AtlasRegion>());
    regions.back()->name = name;
    regions.back()->page = &page;
    return *regions.back();
}

AtlasRegion* Atlas::FindRegion(const std::string& name) const {
    // With duplicate names the first region added wins.
    for (const auto& region : regions)
        if (region->name == name) return region.get();
    return nullptr;
}

std::unique_ptr<Atlas> Atlas::FromText(const char* text, size_t length, const PageTextures& textures) {
    auto atlas = std::make_unique<Atlas>();
    atlas->textures = textures;
    std::istringstream lines(std::string(text, length));
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    bool pageHeader = false;
    // Closes the open region and page. With neither open it does nothing, so repeated blank lines
    // do no harm.
    auto finishPage = [&] {
        // pageHeader is still set here only for a page without regions; otherwise its first region
        // has already had the texture made. Each page thus gets one create call.
        if (page && pageHeader && textures.create) textures.create(*page);
        pageHeader = false;
        if (region) FinishRegion(*region);
        region = nullptr;
    };
    for (std::string raw; std::getline(lines, raw);) {
        const std::string line = Trim(raw);
        if (line.empty()) {
            finishPage();
            page = nullptr;
            continue;
        }
        const size_t colon = line.find(':');
        // The first line of a page is its name even when it contains a colon.
        if (!page) {
            page = &atlas->AddPage(line);
            pageHeader = true;
            continue;
        }
        if (colon == std::string::npos) {
            // The first region name ends the header, so create sees the page's size already read.
            if (pageHeader && textures.create) textures.create(*page);
            pageHeader = false;
            if (region) FinishRegion(*region);
            region = &atlas->AddRegion(line, *page);
            continue;
        }
        const std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        if (pageHeader) {
            if (key == "size") ReadPair(value, page->width, page->height);
            continue;
        }
        // region is set here: pageHeader is cleared within a page only where a region is begun.
        if (key == "rotate") region->rotate = value == "true" || value == "90";
        else if (key == "xy") ReadPair(value, region->x, region->y);
        else if (key == "size") ReadPair(value, region->width, region->height);
        else if (key == "orig") ReadPair(value, region->originalWidth, region->originalHeight);
        else if (key == "offset") {
            int32_t ox, oy;
            ReadPair(value, ox, oy);
            region->offsetX = (float)ox, region->offsetY = (float)oy;
        }
    }
    // The last page need not be followed by a blank line.
    finishPage();
    if (atlas->pages.empty()) return nullptr;
    return atlas;
}

}  // namespace skel
