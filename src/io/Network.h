// Network sockets.
#pragma once

void Network_CloseAllSockets();
// Enters the group's built-ins into the registry.
void InitNetworkingFunctions();

// Delivers what the open sockets received since the last step.
void Network_Poll();
