// Workshop items (the workshop interface): downloads, creating and updating
// items, subscriptions, install and download information. Started and taken
// down with Steam; the built-ins are entered from Steam_Functions.cpp and run
// only while Steam is initialised.
#pragma once
#include "base/Builtin.h"

// Binds the item notifications and admits the folders of the subscribed
// items for writing.
void Steam_UGC_Init();
void Steam_UGC_Shutdown();

void F_SteamUgcDownload(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcCreateItem(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcStartItemUpdate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcSetItemTitle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcSetItemDescription(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcSetItemVisibility(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcSetItemTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcSetItemContent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcSetItemPreview(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcSubmitItemUpdate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcGetItemUpdateProgress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcSubscribeItem(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcUnsubscribeItem(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcNumSubscribedItems(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcGetSubscribedItems(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcGetItemInstallInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcGetItemUpdateInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
