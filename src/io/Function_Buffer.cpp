// The byte-buffer built-ins. Bad ids and arguments are runtime errors after
// which a built-in returns the result it holds; misuse of the asynchronous
// groups is fatal.
#include "io/Function_Buffer.h"

#include <cstdio>
#include <cstring>

#include "base/Console.h"
#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "io/AsyncSaveLoad.h"
#include "io/BuiltinTables.h"
#include "io/LoadSave.h"

namespace {

// The functions here are the bodies of the script's buffer calls: each reads its arguments by
// index, checks them and hands the work to an IBuffer, the buffer manager or the asynchronous
// group. Most calls find their buffer through NamedBuffer, which reports a bad id itself, so a
// null from it only means stop. Bodies with a failure value usually store it in the result first,
// which lets every early return leave it in place. New buffers are entered in the manager only
// once they are complete. The table at the end ties each script name to its body and must agree
// with the arguments that body reads.
void Report(const char* message) { ShowRuntimeError(message, false); }

// The buffer an id names, or null after "Illegal Buffer Index".
IBuffer* NamedBuffer(int argc, RValue* args, int index) {
    IBuffer* buffer = BufferManager_Get(ArgInt32(argc, args, index));
    if (!buffer) Report("Illegal Buffer Index");
    return buffer;
}

// The value argument of a write, poke or fill (a missing one reads as 0).
RValue* ValueArgument(int argc, RValue* args, int index, RValue& zero) {
    // The result may point at the caller's zero, so that variable has to outlive the call that
    // uses the value.
    return index < argc ? &args[index] : &zero;
}

// Enters a buffer made by a built-in in the first free slot; its id.
int EnterBuffer(IBuffer* buffer) {
    // The slot is only found here, not reserved, so the buffer must be set before another one is
    // entered. From then on it is reached by its id and the calling built-in no longer deletes it.
    const int slot = BufferManager_FreeSlot();
    BufferManager_Set(slot, buffer);
    return slot;
}

// Loads a file into a buffer at the destination offset.
void LoadInto(int argc, RValue* args, int sourceOffset, int size, int destOffset, const char* builtin) {
    // Both arguments are read before anything is tested. The offset check comes last and before
    // the load, so a far offset is refused before the buffer can grow; a buffer that does not grow
    // is exempt from that limit.
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    const char* name = ArgString(argc, args, 1);
    if (buffer && name && Buffer_DestinationOffsetOk(buffer, destOffset, builtin, buffer->GrowsOnCopy()))
        buffer->Load(name, sourceOffset, size, destOffset);
}

void F_BufferCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const int size = ArgInt32(argc, args, 0), type = ArgInt32(argc, args, 1), alignment = ArgInt32(argc, args, 2);
    // Zero and negative sizes are refused, and the result stays -1.
    if (size < 1) return Report("buffer_create: Illegal size");
    if (alignment < 1 || alignment > BUFFER_MAX_ALIGNMENT) return Report("buffer_create: Illegal alignment size");
    SetReal(result, BufferManager_Create(size, type, alignment));
}

void F_BufferDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const int id = ArgInt32(argc, args, 0);
    IBuffer* buffer = BufferManager_Get(id);
    // Unlike most calls here, an id that names no buffer is passed over without an error.
    if (!buffer) return;
    // A queued asynchronous load raises the use count, so its target cannot be deleted until the
    // request has let it go.
    if (buffer->useCount > 0) return Report("Cannot delete buffer, it's in use");
    BufferManager_Delete(id);
}

void F_BufferWrite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    RValue zero = RValue::Real(0);
    if (buffer) SetReal(result, buffer->Write(ArgInt32(argc, args, 1), ValueArgument(argc, args, 2, zero)));
}

void F_BufferRead(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    if (!buffer) return;
    // A read past the end shows in two ways together: a negative return and the marker value in a
    // real result. Both are tested, so a value properly read that happens to equal the marker is
    // kept. The kind is checked before val because val holds the number only for a real.
    if (buffer->Read(ArgInt32(argc, args, 1), &result) < 0 && result.Kind() == VALUE_REAL &&
        result.val == BUFFER_READ_PAST_END) {
        Report("Attempting to read from outside the buffer, returning 0");
        SetReal(result, 0);
    }
}

void F_BufferPoke(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    RValue zero = RValue::Real(0);
    if (buffer) buffer->Poke(ArgInt32(argc, args, 1), ArgInt32(argc, args, 2), ValueArgument(argc, args, 3, zero));
}

void F_BufferPeek(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    if (buffer) buffer->Peek(ArgInt32(argc, args, 1), ArgInt32(argc, args, 2), &result);
}

void F_BufferSeek(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    if (buffer) SetReal(result, buffer->Seek(ArgInt32(argc, args, 1), ArgInt32(argc, args, 2)));
}

// ---- Files ----

void F_BufferSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The result is 0 whether or not the file gets written; what Save returns is not passed on.
    SetReal(result, 0);
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    const char* name = ArgString(argc, args, 1);
    if (buffer && name) buffer->Save(name, 0, -1);
}

void F_BufferSaveExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    const char* name = ArgString(argc, args, 1);
    if (buffer && name) buffer->Save(name, ArgInt32(argc, args, 2), ArgInt32(argc, args, 3));
}

// True when the name finds an empty file where a load looks (the save area
// first, then the game's own files): read whole it is size 0.
bool IsEmptyFile(const char* name) {
    size_t got = 0;
    // Starts at -1 so that a size that was never filled in cannot pass for an empty file.
    int64_t size = -1;
    uint8_t none = 0;
    // A head of 0 bytes is asked for because only the size matters. When the save area has the
    // file, its answer is final: a saved file with content hides an empty one of the same name
    // among the game's files.
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFileHead(name, &none, 0, &got, &size) && size == 0;
    return LoadSave_BundleFileExists(name) && LoadSave_ReadBundleFileHead(name, &none, 0, &got, &size) && size == 0;
}

void F_BufferLoad(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    auto* buffer = new Buffer_Standard();
    const char* name = ArgString(argc, args, 0);
    // An empty file copies nothing, which Load counts as a failure; the
    // file is still read, as a buffer of size 0.
    if (!name || !(buffer->Load(name, 0, -1, 0) || IsEmptyFile(name))) {
        // The buffer has not been entered in the manager yet, so nothing else would free it. A
        // failed load therefore uses up no slot.
        delete buffer;
        return Report("Cannot load buffer file");
    }
    SetReal(result, EnterBuffer(buffer));
}

void F_BufferLoadExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Source offset 0 and size -1 take the whole file; only the destination offset comes from the
    // script.
    LoadInto(argc, args, 0, -1, ArgInt32(argc, args, 2), "buffer_load_ext");
}

void F_BufferLoadPartial(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    LoadInto(argc, args, ArgInt32(argc, args, 2), ArgInt32(argc, args, 3), ArgInt32(argc, args, 4),
             "buffer_load_partial");
}

// ---- Asynchronous groups ----

void F_BufferSaveAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    if (!buffer) return;
    // Held in 64 bits so that the sum cannot wrap: offset 2147483647 plus size 1 is 2147483648 and
    // is refused, where a 32-bit sum could turn negative and pass.
    const int64_t offset = ArgInt32(argc, args, 2), size = ArgInt32(argc, args, 3);
    // The bytes are copied now: the range must lie inside the buffer.
    if (offset < 0 || size < 0 || offset + size > buffer->size)
        return Report("buffer_save_async: offset and size must lie inside the buffer");
    // The casts lose nothing, as both values were read as 32-bit numbers. The result is the
    // request's id outside a group and -1 inside one.
    SetReal(result, AsyncGroup_QueueSave(buffer, ArgString(argc, args, 1), (int32_t)offset, (int32_t)size));
}

void F_BufferLoadAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    if (!buffer) return;
    const int32_t offset = ArgInt32(argc, args, 2), size = ArgInt32(argc, args, 3);
    // Size -1 is let through because it asks for the whole file; anything lower is refused.
    if (offset < 0 || size < -1) return Report("buffer_load_async: Illegal offset or size");
    // The group's load grows any buffer to take the file (see AsyncSaveLoad).
    if (!Buffer_DestinationOffsetOk(buffer, offset, "buffer_load_async", true)) return;
    SetReal(result, AsyncGroup_QueueLoad(buffer, ArgString(argc, args, 1), offset, size));
}

void F_BufferAsyncGroupBegin(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    AsyncGroup_Begin(ArgString(argc, args, 0));
}

void F_BufferAsyncGroupEnd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Set beforehand so that -1 is in place even if a fatal error inside AsyncGroup_End keeps it
    // from returning.
    SetReal(result, -1);
    SetReal(result, AsyncGroup_End());
}

void F_BufferAsyncGroupOption(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Only the two titles and "showdialog" turn this into 1. The other options leave it 0 even
    // when they take effect, so a script cannot read 0 as a failure.
    SetReal(result, 0);
    // The option must really be a text; a number is not converted and simply gives 0.
    if (argc < 1 || args[0].Kind() != VALUE_STRING) return;
    const char* option = ZZGetString(args, 0);
    if (!option) return;
    AsyncGroupOptions& options = AsyncGroup_Options();
    if (strcmp(option, "subtitle") == 0 || strcmp(option, "slottitle") == 0) {
        // The second letter tells the two names apart: 'u' in "subtitle", 'l' in "slottitle".
        // Another option sharing this branch would need a different test.
        ReplaceText(option[1] == 'u' ? options.subtitle : options.slotTitle, ArgString(argc, args, 1));
        SetReal(result, 1);
    } else if (strcmp(option, "showdialog") == 0) {
        // A missing second argument counts as false.
        options.showDialog = argc > 1 && ZZGetBool(args, 1);
        SetReal(result, 1);
    } else if (strcmp(option, "temprloc") == 0) {
        // Only a folder of the save area is admitted: a game cannot widen its own reach.
        if (!AsyncGroup_AllowWriteLocation(ArgString(argc, args, 1)))
            Report("buffer_async_group_option: temprloc must lie inside the save area");
    } else if (strcmp(option, "savepadindex") == 0) {
        options.padIndex = ArgInt32(argc, args, 1);
    } else if (strcmp(option, "saveslotsize") == 0) {
        options.slotSize = ArgInt32(argc, args, 1);
    } else {
        // An unknown name is only logged, so the script carries on with the result 0.
        g_ReleaseConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    }
}

// ---- Copies, queries and ranges ----

void F_BufferCopy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    // Source and destination are looked up directly instead of through NamedBuffer so that each
    // gets its own message.
    IBuffer* source = BufferManager_Get(ArgInt32(argc, args, 0));
    if (!source) return Report("Illegal Source Buffer Index");
    IBuffer* dest = BufferManager_Get(ArgInt32(argc, args, 3));
    if (!dest) return Report("Illegal Destination Buffer Index");
    if (source == dest) return Report("Source and Destination buffers can't be the same");
    const int destOffset = ArgInt32(argc, args, 4);
    // The limit guards the destination's growth, so it applies only when that buffer grows on a
    // copy.
    if (Buffer_DestinationOffsetOk(dest, destOffset, "buffer_copy", dest->GrowsOnCopy()))
        source->Copy(ArgInt32(argc, args, 1), ArgInt32(argc, args, 2), dest, destOffset);
}

// The buffer of a quiet query: only number-like and text values name one.
IBuffer* QueriedBuffer(int argc, RValue* args) {
    if (argc < 1) return nullptr;
    // The kind is checked before any conversion, so an array or an undefined value answers as no
    // buffer and never reaches ZZGetInt32.
    switch (args[0].Kind()) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: return BufferManager_Get(ZZGetInt32(args, 0));
    default: return nullptr;
    }
}

void F_BufferExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool exists = QueriedBuffer(argc, args) != nullptr;
    // Whatever the result held is released before it is overwritten. The answer is stored as a
    // true boolean, not as the real that SetReal would give.
    FreeRValue(result);
    result = RValue::Bool(exists);
}

void F_BufferGetType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    IBuffer* buffer = QueriedBuffer(argc, args);
    // An id that names no buffer gives -1 without an error, unlike buffer_get_size, which reports
    // it.
    SetReal(result, buffer ? buffer->type : -1);
}

void F_BufferGetAlignment(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    IBuffer* buffer = QueriedBuffer(argc, args);
    SetReal(result, buffer ? buffer->alignment : -1);
}

void F_BufferFill(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    RValue zero = RValue::Real(0);
    // The order changes on the way: the script's fifth argument is handed to Fill second, ahead of
    // the third and fourth. Keep this in mind when changing either parameter list.
    if (buffer)
        buffer->Fill(ArgInt32(argc, args, 1), ArgInt32(argc, args, 4), ArgInt32(argc, args, 2),
                     ValueArgument(argc, args, 3, zero), -1, true);
}

void F_BufferGetSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (IBuffer* buffer = NamedBuffer(argc, args, 0)) SetReal(result, buffer->size);
}

void F_BufferTell(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (IBuffer* buffer = NamedBuffer(argc, args, 0)) SetReal(result, buffer->position);
}

void F_BufferResize(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (IBuffer* buffer = NamedBuffer(argc, args, 0)) buffer->Resize(ArgInt32(argc, args, 1));
}

// A range operation giving text: buffer, offset, size.
template <void (IBuffer::*Operation)(RValue*, int, int)>
void F_BufferRangeText(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The operation is a template argument, so each use in the table becomes a separate function
    // with the plain built-in signature. MD5, SHA1 and Base64Encode share this body and write
    // their text straight into the result.
    if (IBuffer* buffer = NamedBuffer(argc, args, 0))
        (buffer->*Operation)(&result, ArgInt32(argc, args, 1), ArgInt32(argc, args, 2));
}

void F_BufferBase64Decode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    auto* buffer = new Buffer_Standard();
    // Decoding fills a buffer that has no id yet, so a failure can delete it here and leave the
    // result at -1.
    if (!buffer->Base64Decode(ArgString(argc, args, 0), 0, -1)) {
        delete buffer;
        return Report("buffer_base64_decode: no text to decode");
    }
    SetReal(result, EnterBuffer(buffer));
}

void F_BufferBase64DecodeExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IBuffer* buffer = NamedBuffer(argc, args, 0);
    const int offset = ArgInt32(argc, args, 2);
    // The text is decoded at the given offset of an existing buffer, so the same growth limit
    // applies as for loads and copies.
    if (buffer && Buffer_DestinationOffsetOk(buffer, offset, "buffer_base64_decode_ext", buffer->GrowsOnCopy()))
        // Only the decoded bytes: the work block's zeros would overwrite the
        // caller's bytes after them.
        buffer->Base64DecodeBytes(ArgString(argc, args, 1), offset);
}

void F_BufferSizeof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int type = ArgInt32(argc, args, 0);
    // buffer_text is answered here as 0 and never reaches Buffer_SizeOfType.
    SetReal(result, type == buffer_text ? 0 : Buffer_SizeOfType(type));
}

void F_BufferGetAddress(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FreeRValue(result);
    // A null pointer is stored first, so a bad id leaves null in the result and not an old value.
    result = RValue::Ptr(nullptr);
    IBuffer* buffer = BufferManager_Get(ArgInt32(argc, args, 0));
    if (!buffer) return Report("buffer_get_address: Illegal Buffer Index");
    // This is the buffer's own block, not a copy, and no use is counted for it. The address holds
    // only as long as the buffer exists and keeps that block.
    result = RValue::Ptr(buffer->data);
}

}  // namespace

bool Buffer_DestinationOffsetOk(const IBuffer* dest, int offset, const char* builtin, bool grows) {
    // The gap is worked out in 64 bits so that a very negative offset cannot wrap. For a buffer of
    // 100 bytes, offset 100 leaves a gap of 0 and passes. A negative offset gives a negative gap
    // and passes too, which leaves it to the operation that follows.
    if (!grows || (int64_t)offset - dest->size <= BUFFER_GROWTH_GAP_LIMIT) return true;
    char message[200];
    // snprintf cuts the message to the array's size, so a long built-in name cannot overrun it.
    snprintf(message, sizeof message, "%s: destination offset %d lies more than %lld bytes past the end of the buffer",
             builtin, offset, (long long)BUFFER_GROWTH_GAP_LIMIT);
    Report(message);
    return false;
}

std::span<const BuiltinRow> BufferBuiltinRows() {
    // Static because the span only points at the rows: an ordinary local array would be gone once
    // the function returned.
    static const BuiltinRow rows[] = {
        {"buffer_create", F_BufferCreate, 3, 0},
        {"buffer_delete", F_BufferDelete, 1, 0},
        {"buffer_write", F_BufferWrite, 3, 0},
        {"buffer_read", F_BufferRead, 2, 0},
        {"buffer_poke", F_BufferPoke, 4, 0},
        {"buffer_peek", F_BufferPeek, 3, 0},
        {"buffer_seek", F_BufferSeek, 3, 0},
        {"buffer_save", F_BufferSave, 2, 0},
        {"buffer_save_ext", F_BufferSaveExt, 4, 0},
        {"buffer_load", F_BufferLoad, 1, 0},
        {"buffer_load_ext", F_BufferLoadExt, 3, 0},
        {"buffer_load_partial", F_BufferLoadPartial, 5, 0},
        {"buffer_save_async", F_BufferSaveAsync, 4, 0},
        {"buffer_load_async", F_BufferLoadAsync, 4, 0},
        {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1, 0},
        {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0, 0},
        {"buffer_async_group_option", F_BufferAsyncGroupOption, 2, 0},
        {"buffer_copy", F_BufferCopy, 5, 0},
        {"buffer_exists", F_BufferExists, 1, 0},
        {"buffer_get_type", F_BufferGetType, 1, 0},
        {"buffer_get_alignment", F_BufferGetAlignment, 1, 0},
        {"buffer_fill", F_BufferFill, 5, 0},
        {"buffer_get_size", F_BufferGetSize, 1, 0},
        {"buffer_tell", F_BufferTell, 1, 0},
        {"buffer_resize", F_BufferResize, 2, 0},
        {"buffer_md5", F_BufferRangeText<&IBuffer::MD5>, 3, 0},
        {"buffer_sha1", F_BufferRangeText<&IBuffer::SHA1>, 3, 0},
        {"buffer_base64_encode", F_BufferRangeText<&IBuffer::Base64Encode>, 3, 0},
        {"buffer_base64_decode", F_BufferBase64Decode, 1, 0},
        {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3, 0},
        {"buffer_sizeof", F_BufferSizeof, 1, 0},
        {"buffer_get_address", F_BufferGetAddress, 1, 0},
    };
    // The span takes its length from the array, so adding a row needs no count to be changed.
    return rows;
}
