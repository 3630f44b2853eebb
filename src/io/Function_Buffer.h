// Byte-buffer built-ins.
#pragma once

// Enters the group's built-ins into the registry.
void InitBufferFunctions();
