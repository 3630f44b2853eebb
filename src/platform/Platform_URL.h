// Opening web addresses and the game's files in the user's browser.
#pragma once
#include "base/Builtin.h"

void F_UrlOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The target and the options are not read: both open like url_open.
void F_UrlOpenExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_UrlOpenFull(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Always "localhost".
void F_UrlGetDomain(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
