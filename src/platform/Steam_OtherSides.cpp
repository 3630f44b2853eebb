// The Steam sides that have nothing to start or take down yet: cloud files,
// screenshots, friends and the workshop.
#include "platform/Steam_Main.h"

void Steam_RemoteStorage_Init() {}
void Steam_RemoteStorage_Shutdown() {}
void Steam_Screenshots_Init() {}
void Steam_Screenshots_Shutdown() {}
void Steam_Friends_Init() {}
void Steam_Friends_Shutdown() {}
void Steam_UGC_Init() {}
void Steam_UGC_Shutdown() {}
