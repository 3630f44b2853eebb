// Workshop queries and item details. The built-ins run only while Steam is
// initialised.
#pragma once
#include "base/Builtin.h"

// Arguments are list, matching type, sort order and page. Returns the query handle that the
// setters and the send take first.
void F_SteamUgcCreateQueryUser(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// As above, followed by account, creator app and consumer app.
void F_SteamUgcCreateQueryUserEx(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments are query type, matching type and page.
void F_SteamUgcCreateQueryAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The creator and consumer app ids come after the page.
void F_SteamUgcCreateQueryAllEx(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The setters from here down to the send return 1 when the library accepted the change, otherwise
// 0. Call them before sending.
void F_SteamUgcQuerySetCloudFilenameFilter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcQuerySetMatchAnyTag(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcQuerySetSearchText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcQuerySetRankedByTrendDays(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcQueryAddRequiredTag(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcQueryAddExcludedTag(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcQuerySetReturnLongDescription(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcQuerySetReturnTotalOnly(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcQuerySetAllowCachedResponse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Returns a request id, which the later event repeats. The handle is released when that event is
// made, so build a new query for the next search.
void F_SteamUgcSendQuery(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamUgcRequestItemDetails(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
