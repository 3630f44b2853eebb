// The external-call built-ins over native libraries.
#pragma once

// Enters the block in the misc group's order (only while external calls
// are enabled: the misc registrar asks).
void RegisterExternalRows();
