// Cloud files, file sharing and the older workshop publish (the remote-storage
// interface). Started and taken down with Steam; the built-ins are entered from
// Steam_Functions.cpp and run only while Steam is initialised.
#pragma once
#include "base/Builtin.h"

// Makes the publish-result holder; the publish machine starts idle.
void Steam_RemoteStorage_Init();
// Frees the holder (unbinding a pending publish) and the kept texts.
void Steam_RemoteStorage_Shutdown();

void F_SteamIsCloudEnabledForApp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamIsCloudEnabledForAccount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamFilePersisted(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamGetQuotaTotal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamGetQuotaFree(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamFileWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamFileWriteFile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamFileRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamFileDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamFileExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamFileSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamFileShare(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamPublishWorkshopFile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
