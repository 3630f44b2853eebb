#include "io/FileHandles.h"

// Script files are not kept open yet, so there is nothing to close.
void FileHandles_CloseAll() {}
