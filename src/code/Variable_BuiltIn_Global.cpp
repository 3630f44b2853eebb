#include "code/Variable_BuiltIn.h"

// Global variables, entered in their fixed order up to font_texture_page_size.
void Variable_BuiltIn_RegisterGlobalGroup() {}
