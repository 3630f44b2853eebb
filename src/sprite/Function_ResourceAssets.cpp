// Sound, font, script and timeline built-ins: thin routines over the
// tables of the subsystems that own each kind, with their existence tests,
// messages and defaults.
#include "base/Console.h"

#include "sprite/BuiltinTables.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "code/Option.h"
#include "code/Script_Class.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Class.h"
#include "code/TimeLine_Main.h"
#include "sound/Audio_Main.h"
#include "sound/Sound_Main.h"
#include "sprite/Font_Class.h"
#include "sprite/Font_Main.h"
#include "sprite/Function_ResourceRows.h"
#include "sprite/Sprite_Main.h"

namespace {

// ---- Sounds: most rows act only on the older sound layer ----

bool LegacySounds() { return !g_Options.newAudio; }

// Looks in the table of the older sound layer whatever the audio option says; callers must test
// for null before using the sound.
CSound* SoundArg(RValue* args) { return Sound_Data(ZZGetInt32(args, 0)); }

void F_SoundExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t index = ZZGetInt32(args, 0);
    // The same number means an entry of a different table in each layer, so the option has to be
    // asked before the index is used.
    ResourceResultBool(result, LegacySounds() ? Sound_Exists(index) : Audio_Exists(index));
}

void F_SoundName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t index = ZZGetInt32(args, 0);
    // Serves both sound_name and sound_get_name, and picks the layer in the same way as the
    // existence test.
    ResourceResultText(result, LegacySounds() ? Sound_Name(index) : Audio_GetName(index));
}

void F_SoundGetKind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CSound* sound = SoundArg(args);
    // There is no test of the audio option in this query or the next: both read the older table. A
    // missing sound gives -1 as its kind.
    SetReal(result, sound ? sound->kind : -1);
}

void F_SoundGetPreload(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CSound* sound = SoundArg(args);
    // The null test comes first, so a missing sound reads as not preloaded instead of being
    // dereferenced.
    ResourceResultBool(result, sound && sound->preload);
}

void F_SoundDiscard(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // With the newer audio the routine leaves before reading its argument, and result keeps what
    // the caller put there. The routines from here to sound_delete share this rule.
    if (!LegacySounds()) return;
    if (CSound* sound = SoundArg(args)) sound->Discard();
}

void F_SoundRestore(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!LegacySounds()) return;
    if (CSound* sound = SoundArg(args)) sound->Restore();
}

void F_SoundAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!LegacySounds()) return;
    SetReal(result, Sound_Add(ZZGetString(args, 0), ZZGetInt32(args, 1), ZZGetBool(args, 2)));
}

void F_SoundReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!LegacySounds()) return;
    int32_t index = ZZGetInt32(args, 0);
    // The existence test runs first and cuts the expression short, so for a missing index the file
    // name is not even fetched and the answer is 0. Unlike sound_delete, this shows no error
    // message.
    bool replaced =
        Sound_Exists(index) && Sound_Replace(index, ZZGetString(args, 1), ZZGetInt32(args, 2), ZZGetBool(args, 3));
    ResourceResultBool(result, replaced);
}

// sound_delete and audio_delete.
void F_SoundDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // This test covers audio_delete as well, since both names share the routine: under the newer
    // audio neither of them does anything.
    if (!LegacySounds()) return;
    int32_t index = ZZGetInt32(args, 0);
    // ShowRuntimeError may return, so the answer 0 is set and the routine left explicitly;
    // otherwise Sound_Delete would be called for a sound that is not there.
    if (!Sound_Exists(index)) {
        ShowRuntimeError("Trying to delete non-existing sound.", false);
        SetReal(result, 0);
        return;
    }
    ResourceResultBool(result, Sound_Delete(index));
}

// ---- Fonts ----

const CFontKV* FontArg(RValue* args) {
    int32_t index = ZZGetInt32(args, 0);
    // An index out of range and a slot emptied by font_delete both come out as null. The font
    // queries below therefore need one test each and choose their own default.
    return Font_Exists(index) ? Font_Data(index) : nullptr;
}

void F_FontExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultBool(result, Font_Exists(ZZGetInt32(args, 0)));
}
void F_FontName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // This is the resource name from the font table, "<undefined>" for a missing font. The next
    // routine asks the font object for its own name instead and gives an empty text when there is
    // none.
    ResourceResultText(result, Font_Name(ZZGetInt32(args, 0)));
}

void F_FontGetFontName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CFontKV* font = FontArg(args);
    ResourceResultText(result, font ? font->GetName() : "");
}

void F_FontGetSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CFontKV* font = FontArg(args);
    // A missing font has size 0, while the character range queries below answer -1.
    SetReal(result, font ? font->GetSize() : 0);
}

void F_FontGetBold(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CFontKV* font = FontArg(args);
    ResourceResultBool(result, font && font->IsBold());
}

void F_FontGetItalic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CFontKV* font = FontArg(args);
    ResourceResultBool(result, font && font->IsItalic());
}

void F_FontGetFirst(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CFontKV* font = FontArg(args);
    // Character code 0 is a possible start of a range, so -1 is what marks a missing font here and
    // in the next query.
    SetReal(result, font ? font->GetFirst() : -1);
}

void F_FontGetLast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CFontKV* font = FontArg(args);
    SetReal(result, font ? font->GetLast() : -1);
}

void F_FontAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The arguments run in the order file, size, bold, italic, first and last character. Fonts are
    // appended, so the indices a script already holds stay valid.
    SetReal(result, Font_Add(ZZGetString(args, 0), ZZGetInt32(args, 1), ZZGetBool(args, 2), ZZGetBool(args, 3),
                             ZZGetInt32(args, 4), ZZGetInt32(args, 5)));
}

// Argument 1 of the plain forms is the first character, of the _ext forms
// the characters as text.
template <typename Make>
void AddSpriteFont(RValue& result, RValue* args, Make make) {
    // The checks common to both sprite font rows live here, and make supplies the one difference,
    // how argument 1 is read. It is called only once the sprite is known to exist, so a bad sprite
    // index appends no slot.
    int32_t sprite = ZZGetInt32(args, 0);
    if (!Sprite_Exists(sprite)) {
        ShowRuntimeError("Trying to create font from non-existing sprite.", false);
        // The answer is -1 and not 0, because 0 is a valid font index.
        SetReal(result, -1);
        return;
    }
    SetReal(result, make(sprite, ZZGetBool(args, 2), ZZGetInt32(args, 3)));
}

void F_FontAddSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    AddSpriteFont(result, args, [args](int32_t sprite, bool proportional, int32_t separation) {
        // The lambda copies only the args pointer. That is enough because AddSpriteFont calls it
        // before returning, while the arguments are still alive.
        return Font_AddSprite(sprite, ZZGetInt32(args, 1), proportional, separation);
    });
}

void F_FontAddSpriteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    AddSpriteFont(result, args, [args](int32_t sprite, bool proportional, int32_t separation) {
        // The character list is fetched as a string at this point, after the sprite has passed its
        // test.
        return Font_AddSpriteExt(sprite, ZZGetString(args, 1), proportional, separation);
    });
}

// A missing font is reported and the replacement is still made: the slot
// may lie in range without a font.
template <typename Replace>
void ReplaceSpriteFont(RValue& result, RValue* args, Replace replace) {
    int32_t font = ZZGetInt32(args, 0);
    int32_t sprite = ZZGetInt32(args, 1);
    // There is deliberately no return after this message. If font 3 was deleted, the error is
    // shown and slot 3 still receives the new font; an index beyond the table also shows the
    // error, and then the replacement answers false, which becomes 0.
    if (!Font_Exists(font)) ShowRuntimeError("Trying to replace non-existing font.", false);
    // A missing sprite does end the call, before the slot is touched. When both indices are bad,
    // both messages are shown, the font's first.
    if (!Sprite_Exists(sprite)) {
        ShowRuntimeError("Trying to replace font from non-existing sprite.", false);
        SetReal(result, 0);
        return;
    }
    // The font index in front shifts everything by one against the add forms: the flag is at place
    // 3 and the separation at place 4.
    ResourceResultBool(result, replace(font, sprite, ZZGetBool(args, 3), ZZGetInt32(args, 4)));
}

void F_FontReplaceSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ReplaceSpriteFont(result, args, [args](int32_t font, int32_t sprite, bool proportional, int32_t separation) {
        // Argument 2 is the first character here and the text of characters in the _ext form
        // below.
        return Font_ReplaceSprite(font, sprite, ZZGetInt32(args, 2), proportional, separation);
    });
}

void F_FontReplaceSpriteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ReplaceSpriteFont(result, args, [args](int32_t font, int32_t sprite, bool proportional, int32_t separation) {
        return Font_ReplaceSpriteExt(font, sprite, ZZGetString(args, 2), proportional, separation);
    });
}

void F_FontDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t font = ZZGetInt32(args, 0);
    // Deleting empties the slot but keeps it, so a second delete of the same index ends here with
    // the message and 0.
    if (!Font_Exists(font)) {
        ShowRuntimeError("Trying to delete non-existing font.", false);
        SetReal(result, 0);
        return;
    }
    ResourceResultBool(result, Font_Delete(font));
}

void F_FontSetDynamicTextureSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // This is one setting shared by fonts made at run time, so a script has to set it before the
    // font_add it is meant for. Nothing is written to result.
    Font_SetTexturePageSize(ZZGetInt32(args, 0));
}
void F_FontGetDynamicTextureSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Font_TexturePageSize());
}

// ---- Scripts ----

void F_ScriptExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultBool(result, Script_Exists(ZZGetInt32(args, 0)));
}
void F_ScriptName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultText(result, Script_Name(ZZGetInt32(args, 0)));
}

void F_ScriptGetText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t index = ZZGetInt32(args, 0);
    const CScript* script = Script_Exists(index) ? Script_Data(index) : nullptr;
    // The text belongs to this routine once GetText has returned it, and null means that there is
    // none.
    char* text = script ? script->GetText() : nullptr;
    ResourceResultText(result, text ? text : "");
    // The release has to come after the result was made from the text; freeing earlier would leave
    // ResourceResultText reading released memory.
    if (text) MemFree(text);
}

// ---- Timelines ----

CTimeLine* TimeLineArg(RValue* args) {
    int32_t index = ZZGetInt32(args, 0);
    // Works like FontArg: the existence test comes first, and null tells the caller to skip its
    // edit or answer -1.
    return TimeLine_Exists(index) ? TimeLine_Data(index) : nullptr;
}

void F_TimeLineExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultBool(result, TimeLine_Exists(ZZGetInt32(args, 0)));
}
void F_TimeLineName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultText(result, TimeLine_Name(ZZGetInt32(args, 0)));
}
void F_TimeLineAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, TimeLine_Add());
}

void F_TimeLineDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t index = ZZGetInt32(args, 0);
    // Same pattern as for sounds and fonts: report, answer 0 and leave before the table is
    // changed.
    if (!TimeLine_Exists(index)) {
        ShowRuntimeError("Trying to delete non-existing timeline.", false);
        SetReal(result, 0);
        return;
    }
    ResourceResultBool(result, TimeLine_Delete(index));
}

void F_TimeLineMomentClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // A missing timeline is ignored silently here and in timeline_clear, unlike in
    // timeline_delete, which reports it.
    if (CTimeLine* timeline = TimeLineArg(args)) timeline->RemoveMoment(ZZGetInt32(args, 1));
}

void F_TimeLineClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CTimeLine* timeline = TimeLineArg(args)) timeline->Clear();
}

void F_TimeLineMomentAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Only prints the notice: no timeline is changed and result is left alone. The row still
    // exists, so scripts that use the name keep finding a function.
    g_ReleaseConsole->Output("timeline_moment_add :: deprecated function\n");
}

void F_TimeLineMomentAddScript(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CTimeLine* timeline = TimeLineArg(args);
    if (!timeline) return;
    int32_t step = ZZGetInt32(args, 1);
    int32_t script = ZZGetInt32(args, 2);
    // A negative position means that no moment lies at exactly this step. Adding script 5 at step
    // 30 makes a moment; adding script 8 at step 30 afterwards finds it and only changes its
    // script, so the step does not get a second moment.
    if (timeline->FindExact(step) < 0) timeline->AddScriptMoment(step, script);
    else timeline->SetMomentScript(step, script);
}

void F_TimeLineSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CTimeLine* timeline = TimeLineArg(args);
    // An existing timeline without moments gives its count of 0, which keeps it distinct from the
    // -1 of a missing one.
    SetReal(result, timeline ? timeline->GetCount() : -1);
}

void F_TimeLineMaxMoment(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CTimeLine* timeline = TimeLineArg(args);
    // Takes the time of the last moment, position 2 when there are three. This is the greatest
    // step only as long as the timeline keeps its moments in ascending order.
    SetReal(result, timeline ? timeline->GetTime(timeline->GetCount() - 1) : -1);
}

}  // namespace

// The rows are static, so the span handed out remains valid for the rest of the run. Routines with
// two names, such as F_SoundDelete and F_FontName, appear once for each, and their rows should be
// changed together.
std::span<const BuiltinRow> ResourceAssetsBuiltinRows() {
    // The routines here read args without looking at argc, so the count in the third field must
    // cover every place they use. F_FontReplaceSprite reads up to place 4, hence the 5 in its row.
    static const BuiltinRow rows[] = {
        {"sound_name", F_SoundName, 1, 0},
        {"sound_exists", F_SoundExists, 1, 0},
        {"sound_get_name", F_SoundName, 1, 0},
        {"sound_get_kind", F_SoundGetKind, 1, 0},
        {"sound_get_preload", F_SoundGetPreload, 1, 0},
        {"sound_discard", F_SoundDiscard, 1, 0},
        {"sound_restore", F_SoundRestore, 1, 0},
        {"sound_add", F_SoundAdd, 3, 1},
        {"sound_replace", F_SoundReplace, 4, 1},
        {"sound_delete", F_SoundDelete, 1, 1},
        {"audio_delete", F_SoundDelete, 1, 1},
        {"font_name", F_FontName, 1, 0},
        {"font_exists", F_FontExists, 1, 0},
        {"font_get_name", F_FontName, 1, 0},
        {"font_get_fontname", F_FontGetFontName, 1, 0},
        {"font_get_size", F_FontGetSize, 1, 0},
        {"font_get_bold", F_FontGetBold, 1, 0},
        {"font_get_italic", F_FontGetItalic, 1, 0},
        {"font_get_first", F_FontGetFirst, 1, 0},
        {"font_get_last", F_FontGetLast, 1, 0},
        {"font_add", F_FontAdd, 6, 1},
        {"font_add_sprite", F_FontAddSprite, 4, 1},
        {"font_add_sprite_ext", F_FontAddSpriteExt, 4, 1},
        {"font_replace_sprite", F_FontReplaceSprite, 5, 1},
        {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, 1},
        {"font_delete", F_FontDelete, 1, 1},
        {"font_set_dynamic_texture_size", F_FontSetDynamicTextureSize, 1, 1},
        {"font_get_dynamic_texture_size", F_FontGetDynamicTextureSize, 0, 1},
        {"script_name", F_ScriptName, 1, 0},
        {"script_exists", F_ScriptExists, 1, 0},
        {"script_get_name", F_ScriptName, 1, 0},
        {"script_get_text", F_ScriptGetText, 1, 0},
        {"timeline_name", F_TimeLineName, 1, 0},
        {"timeline_exists", F_TimeLineExists, 1, 0},
        {"timeline_get_name", F_TimeLineName, 1, 0},
        {"timeline_add", F_TimeLineAdd, 0, 1},
        {"timeline_delete", F_TimeLineDelete, 1, 1},
        {"timeline_moment_clear", F_TimeLineMomentClear, 2, 1},
        {"timeline_clear", F_TimeLineClear, 1, 1},
        {"timeline_moment_add", F_TimeLineMomentAdd, 3, 1},
        {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3, 1},
        {"timeline_size", F_TimeLineSize, 1, 1},
        {"timeline_max_moment", F_TimeLineMaxMoment, 1, 1},
    };
    return rows;
}
