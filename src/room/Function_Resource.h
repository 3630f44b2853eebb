// Resource built-ins.
#pragma once

// Enters the group's built-ins into the registry.
void InitResourceFunctions();
// The room rows of the group, in their place in the order.
void InitRoomResourceFunctions();
