// Grids: the built-ins scripts call. Each reports that it is not
// built yet until the container behind it lands here.
#include "base/Function_DS_Routines.h"
#include "base/Function_Data_Structures.h"

DS_BUILTIN(F_DsGridCreate) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridDestroy) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridCopy) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridResize) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridWidth) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridHeight) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridClear) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridSet) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridSetPre) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridSetPost) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridAdd) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridMultiply) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridSetRegion) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridAddRegion) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridMultiplyRegion) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridSetDisk) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridAddDisk) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridMultiplyDisk) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridSetGridRegion) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridAddGridRegion) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridMultiplyGridRegion) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridGet) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridGetSum) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridGetMax) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridGetMin) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridGetMean) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridGetDiskSum) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridGetDiskMax) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridGetDiskMin) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridGetDiskMean) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridValueExists) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridValueX) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridValueY) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridValueDiskExists) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridValueDiskX) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridValueDiskY) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridShuffle) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridWrite) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridRead) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsGridSort) { DsBuiltinNotAvailable(); }
