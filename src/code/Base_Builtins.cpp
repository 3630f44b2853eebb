/*
 * Rebinds both grid accessors together, so reads and writes follow the same flag.
 */
#include "code/Base_Builtins.h"

#include "base/DS_Grid.h"
#include "code/Code_Function.h"

void SetDsGridAccessors(uint8_t flag) {
    Function_Replace("ds_grid_set", DsGridSetRoutine(flag != 0));
    Function_Replace("ds_grid_get", DsGridGetRoutine(flag != 0));
}
