// The room table.
#pragma once

// Frees the room table, the room order and the names.
void Room_Free();
