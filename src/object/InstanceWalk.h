// The one instance walker the script engine uses for with-statements,
// variable targets and object lookups.
#pragma once

struct InstanceWalker;

// The walker over the current room, the object lists and the change lists.
const InstanceWalker& Instance_Walker();
