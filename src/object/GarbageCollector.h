// The collector of script objects.
#pragma once

// One full collection.
void GarbageCollect();
