// How the system backs large blocks of memory.
#pragma once
#include <cstddef>

// Asks the system to back the whole 2 MiB pages inside the block with huge
// pages, where it offers them: a fresh block is then touched at one page
// fault per 2 MiB instead of one per 4 KiB. Only a hint; nothing changes
// when the system declines.
void Host_PreferHugePages(void* block, size_t bytes);
