// How the system backs large blocks of memory.
#pragma once
#include <cstddef>

// Asks the system to back the whole 2 MiB pages inside the block with huge
// pages, where it offers them: a fresh block is then touched at one page
// fault per 2 MiB instead of one per 4 KiB. Only a hint; nothing changes
// when the system declines.
void Host_PreferHugePages(void* block, size_t bytes);

// Backs memory where the next heap block of about `bytes` that this thread
// allocates will be carved (a block taken from the heap and given back at
// once leaves it at the top, for the next one of its size): in huge pages
// where the system offers them, and all in one call rather than a page fault
// per 4 KiB as it is first touched. For a block that a library allocates and
// clears at once. Nothing happens where the block would not come from the
// heap.
void Host_BackNextHeapBlock(size_t bytes);
