// Live instances.
#pragma once

// Deletes every instance.
void Instance_FreeAll();
