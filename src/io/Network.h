// Network sockets.
#pragma once

void Network_CloseAllSockets();
// Enters the group's built-ins into the registry.
void InitNetworkingFunctions();
