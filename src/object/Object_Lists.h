// Per-event object lists and collision pairs.
#pragma once

void ObjectLists_Free();
