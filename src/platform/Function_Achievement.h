// The achievement_* and cloud_* built-ins. This platform has no achievement
// or cloud service: the rows check their arguments and give fixed answers,
// and no asynchronous achievement or cloud event ever arrives.
#pragma once
#include "code/Code_Function.h"

void F_AchievementHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AchievementAvailable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AchievementPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AchievementPostScore(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AchievementEvent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AchievementShow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CloudFileSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CloudStringSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CloudSynchronise(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
