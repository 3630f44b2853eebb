#include "room/Room_Class.h"

// Layers, activation, deletion and background slots arrive with the room
// operations; until then a room keeps its lists as they are.
void CRoom::UpdateLayers() {}
void CRoom::UpdateActivation() {}
void CRoom::DeleteMarkedInstances() {}
void CRoom::ScrollBackgrounds() {}
