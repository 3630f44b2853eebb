// Lists: the built-ins scripts call. Each reports that it is not
// built yet until the container behind it lands here.
#include "base/Function_DS_Routines.h"
#include "base/Function_Data_Structures.h"

DS_BUILTIN(F_DsListCreate) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListDestroy) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListClear) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListCopy) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListSize) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListEmpty) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListAdd) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListInsert) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListReplace) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListDelete) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListFindIndex) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListFindValue) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListMarkAsList) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListMarkAsMap) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListSort) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListShuffle) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListWrite) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListRead) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListSet) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListSetPost) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsListSetPre) { DsBuiltinNotAvailable(); }
