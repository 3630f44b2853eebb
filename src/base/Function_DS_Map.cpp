// Maps and secure map files: the built-ins scripts call. Each reports that
// it is not built yet until the container behind it lands here.
#include "base/Function_DS_Routines.h"
#include "base/Function_Data_Structures.h"

DS_BUILTIN(F_DsMapCreate) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapDestroy) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapClear) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapCopy) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapSize) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapEmpty) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapAdd) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapSet) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapSetPre) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapSetPost) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapAddList) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapAddMap) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapReplace) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapReplaceList) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapReplaceMap) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapDelete) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapExists) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapFindValue) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapFindPrevious) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapFindNext) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapFindFirst) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapFindLast) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapWrite) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapRead) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapSecureSave) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapSecureLoad) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapSecureLoadBuffer) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsMapSecureSaveBuffer) { DsBuiltinNotAvailable(); }
