#include "io/Network.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Network_CloseAllSockets() {}
void InitNetworkingFunctions() {}

// No socket is served yet.
void Network_Poll() {}
