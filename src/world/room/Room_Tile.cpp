// The runtime tiles of a live room: lookup by id, appending, removal and the
// operations on every tile of one depth.
#include <algorithm>
#include <cfloat>
#include <cstring>

#include "base/MemoryManager.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

// Spare slots a full array gains, so a run of additions does not reallocate
// each time.
constexpr int32_t TILE_GROWTH = 10;

struct TileArea {
    float left, top, right, bottom;
    // Left and top edges count as inside, right and bottom do not, so a point on the border of two
    // adjoining tiles falls in one of them: with widths of 16, x = 16 belongs to the second.
    bool Holds(float px, float py) const { return left <= px && px < right && top <= py && py < bottom; }
};

// A negative scale puts the area on the other side of the tile's position.
TileArea AreaOf(const RoomTile& t) {
    // A tile at x 100, 32 wide with an xscale of -1, gives x2 = 68, and the area runs from 68 to
    // 100.
    const float x2 = t.x + float(t.width) * t.xscale, y2 = t.y + float(t.height) * t.yscale;
    return {std::min(t.x, x2), std::min(t.y, y2), std::max(t.x, x2), std::max(t.y, y2)};
}

}  // namespace

int32_t CRoom::FindTile(int32_t id) {
    // The last hit is tried first. Removals can leave lastTileIndex stale, so both its range and
    // the id are tested before it is used.
    if (lastTileIndex >= 0 && lastTileIndex < tileCount && tiles[lastTileIndex].id == id) return lastTileIndex;
    for (int32_t i = 0; i < tileCount; ++i) {
        if (tiles[i].id == id) return lastTileIndex = i;
    }
    return -1;
}

// The copy gets a fresh id in place of the one passed in. The tile must not lie in this room's own
// array, which may move as it grows.
int32_t CRoom::AppendTile(const RoomTile& tile) {
    if (tileCount >= tileCapacity) {
        tileCapacity = tileCount + TILE_GROWTH;
        tiles = static_cast<RoomTile*>(MEM_REALLOC(tiles, sizeof(RoomTile) * size_t(tileCapacity)));
    }
    tiles[tileCount] = tile;
    tiles[tileCount].id = Room_NextTileID();
    return lastTileIndex = tileCount++;
}

void CRoom::RemoveTileAt(int32_t index) {
    if (index < 0 || index >= tileCount) return;
    // Closes the gap and keeps the order of the rest; removing index 1 of 5 moves the last 3 down.
    std::memmove(tiles + index, tiles + index + 1, sizeof(RoomTile) * size_t(tileCount - index - 1));
    if (--tileCount == 0) FreeTiles();
}

void CRoom::SetTilesVisible(float depth, bool visible) {
    for (int32_t i = 0; i < tileCount; ++i)
        if (tiles[i].depth == depth) tiles[i].visible = visible;
}

void CRoom::ShiftTiles(float depth, float dx, float dy) {
    for (int32_t i = 0; i < tileCount; ++i) {
        if (tiles[i].depth != depth) continue;
        tiles[i].x += dx;
        tiles[i].y += dy;
    }
}

void CRoom::SetTilesDepth(float depth, float newDepth) {
    for (int32_t i = 0; i < tileCount; ++i)
        if (tiles[i].depth == depth) tiles[i].depth = newDepth;
}

void CRoom::DeleteTilesAtDepth(float depth) {
    // Tiles that stay keep their order, and the array keeps its capacity until no tile is left.
    const RoomTile* end = std::remove_if(tiles, tiles + tileCount, [depth](const RoomTile& t) { return t.depth == depth; });
    tileCount = int32_t(end - tiles);
    if (tileCount == 0) FreeTiles();
}

void CRoom::DeleteTilesAt(float depth, float x, float y) {
    const RoomTile* end = std::remove_if(tiles, tiles + tileCount, [&](const RoomTile& t) {
        return t.depth == depth && AreaOf(t).Holds(x, y);
    });
    tileCount = int32_t(end - tiles);
    if (tileCount == 0) FreeTiles();
}

int32_t CRoom::FindTileAt(float depth, float x, float y) const {
    int32_t found = -1;
    float nearest = FLT_MAX;
    for (int32_t i = 0; i < tileCount; ++i) {
        if (tiles[i].depth != depth) continue;
        const TileArea a = AreaOf(tiles[i]);
        if (!a.Holds(x, y)) continue;
        // Nearness is measured to the centre of the tile's area, and squared distances are enough
        // to compare.
        const float dx = x - (a.left + a.right) / 2, dy = y - (a.top + a.bottom) / 2;
        const float distance = dx * dx + dy * dy;
        // The first of equally near tiles stays.
        if (distance < nearest) {
            nearest = distance;
            found = i;
        }
    }
    return found;
}
