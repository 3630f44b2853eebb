// Steam leaderboards: a table from the names scripts use to the library's
// handles, requests held back until their leaderboard is found, and the
// asynchronous Steam events of uploads and downloads.
#pragma once

// Makes the empty table (64 places) and queue.
void Leaderboards_Create();
// Frees the table and every waiting request, posting nothing.
void Leaderboards_Free();
