// The step.
#pragma once

// Empties the deferred activation, object-change and creation lists.
void ResetDeferredLists();
