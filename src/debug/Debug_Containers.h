// Pages of the script containers for the remote debugger, and the one-element
// edits it may make. The debugger numbers the container kinds its own way.
#pragma once
#include <cstdint>

struct RValue;
class IBuffer;

enum DebugContainerKind : int32_t {
    DEBUG_DS_LIST = 0,
    DEBUG_DS_MAP = 1,
    DEBUG_DS_STACK = 2,
    DEBUG_DS_QUEUE = 3,
    DEBUG_DS_PRIORITY = 4,
    DEBUG_DS_GRID = 5,
};

// Elements of one page; cells of a grid sent whole.
constexpr int32_t DEBUG_DS_PAGE_ELEMENTS = 50;
constexpr int32_t DEBUG_DS_GRID_WHOLE_CELLS = 400;
// The page of a container that does not exist.
constexpr uint32_t DEBUG_DS_MISSING = 0xFFFFFFFF;

// u32 size and u32 count of the elements that follow, from start (a
// negative start becomes 0 and asks for the size alone unless the whole
// container fits a page). Returns the count.
int32_t Debug_WritePageHeader(IBuffer* reply, int32_t size, int32_t& start);

void GetDSList(IBuffer* reply, int32_t handle, int32_t start);
void GetDSMap(IBuffer* reply, int32_t handle, int32_t start);
void GetDSStack(IBuffer* reply, int32_t handle, int32_t start);
void GetDSQueue(IBuffer* reply, int32_t handle, int32_t start);
void GetDSPriority(IBuffer* reply, int32_t handle, int32_t start);
// u32 width, u32 height, u32 columns sent, then each column top to bottom:
// column start alone, or (start < 0) all of them when the grid is small.
void GetDSGrid(IBuffer* reply, int32_t handle, int32_t start);

// Replace one element with a copy of the value; false, with nothing
// changed, for a missing container or an index outside it.
bool SetDSList(int32_t handle, int32_t index, const RValue& value);
bool SetDSMap(int32_t handle, int32_t index, const RValue& value);  // the value of the index-th pair
bool SetDSStack(int32_t handle, int32_t index, const RValue& value);  // from the top
bool SetDSQueue(int32_t handle, int32_t index, const RValue& value);  // from the head
bool SetDSPriority(int32_t handle, int32_t index, const RValue& value);  // its priority stays
bool SetDSGrid(int32_t handle, int32_t x, int32_t y, const RValue& value);

// Command data of a page request: u32 n, then n {u32 kind; u32 handle; s32
// start}; each answered with the three words echoed (a negative start as 0)
// and the page of its kind.
void Debug_WriteContainers(IBuffer* request, IBuffer* reply);
// Command data of an edit: {u32 kind; u32 handle; u32 i; u32 j; u32 value
// kind; the value (a debugger string for kind 1, else f64)}; answered with
// u32 1 when the element was replaced, else u32 0.
void Debug_EditContainer(IBuffer* request, IBuffer* reply);
