/*
 * Guards the bounds of a function's argument types and looks functions up by script name, a
 * package asking its files in order.
 */
#include "platform/Extension_Class.h"

int32_t CExtensionFunction::ArgumentType(int32_t index) const {
    return index >= 0 && index < EXTENSION_MAX_ARGUMENT_TYPES ? m_argumentTypes[index] : EXTENSION_TYPE_DEFAULT;
}

void CExtensionFunction::SetArgumentType(int32_t index, int32_t type) {
    if (index >= 0 && index < EXTENSION_MAX_ARGUMENT_TYPES) m_argumentTypes[index] = type;
}

// The result points into the functions vector, so it is valid only until that vector changes.
const CExtensionFunction* CExtensionFile::FindFunction(const char* name) const {
    for (const CExtensionFunction& function : functions)
        if (function.name == name) return &function;
    return nullptr;
}

const CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
    for (const CExtensionFile& file : files)
        if (const CExtensionFunction* function = file.FindFunction(name)) return function;
    return nullptr;
}
