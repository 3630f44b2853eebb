// Instance creation, change and destruction commands.
#include "object/Instance.h"

// instance_change is not built yet, so no instance waits for its new object.
void CInstance::ApplyObjectChange() {}
