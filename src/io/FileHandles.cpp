#include "io/FileHandles.h"

// Nothing of this kind exists yet, so there is nothing to do.
void FileHandles_CloseAll() {}
