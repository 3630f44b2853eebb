/*
 * Keeps a table of models, each a list of drawing commands, and serves the script functions that
 * build, load, save and draw them. Script calls look a model up by id and append commands or pass
 * it to the text reader and writers. Drawing looks for a batch already recorded for the texture
 * handle; without a usable one, it replays the commands through the 3D builder into a new batch.
 * Batches depend on the current draw colour and the texture's generation, so both are checked
 * before a batch is drawn again.
 */
#include "graphics/Graphics_3D_Model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Console.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/Buffer_Vertex.h"
#include "graphics/BuiltinTables.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/DrawColour.h"
#include "graphics/GraphicsRecorder.h"
#include "graphics/Graphics_Prim3D.h"
#include "host/OpenFile.h"
#include "io/LoadSave.h"
#include "io/Support_File.h"

namespace {

// The index is the model id. A null entry is a destroyed model's slot, free for reuse; the table
// owns the models.
std::vector<C3DModel*> s_models;

// Written by both savers and compared as a whole line by Model_LoadText, so the two sides must
// change together.
constexpr const char* VERSION_LINE = "100";
constexpr int MOST_PATH = 1024;

// ---- the text form ----

std::string FormatLine(const ModelCommand& command, const char* first, const char* each) {
    // The largest float prints 39 digits before the point, so a slot takes at most 46 characters
    // and a whole line stays under 500, well within the buffer.
    char text[2048];
    // The format for the kind takes an int and the one for the slots takes a double. With " %.4f"
    // a vertex at x = 1.5 starts "2 1.5000 0.0000".
    int length = snprintf(text, sizeof text, first, command.kind);
    for (int slot = 0; slot < 10; ++slot) {
        const ModelValue v = command.values[slot];
        // The kind decides which union member is live. Integers are printed as decimals too, so a
        // step count of 24 reads "24.0000".
        const double value = Model_IsIntegerValue(command.kind, slot) ? double(v.i) : double(v.f);
        length += snprintf(text + length, sizeof text - size_t(length), each, value);
    }
    return std::string(text, size_t(length));
}

// Lines of text: runs of CR, LF and zero bytes separate them, so blank
// lines, either line break and the buffer form's zero bytes all read alike.
class LineReader {
public:
    // The bytes are not copied and must outlive the reader.
    LineReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Next(std::string& line) {
        while (at_ < size_ && IsBreak(data_[at_])) ++at_;
        const size_t start = at_;
        while (at_ < size_ && !IsBreak(data_[at_])) ++at_;
        line.assign(reinterpret_cast<const char*>(data_) + start, at_ - start);
        // Breaks were skipped first, so an empty line can only mean that the data has ended.
        return !line.empty();
    }

private:
    static bool IsBreak(uint8_t c) { return c == '\r' || c == '\n' || c == 0; }
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Fails unless the kind and all ten values are there; text after them is ignored. The kind is not
// checked against the known ones: an unknown kind is stored with float slots and draws nothing in
// Replay.
bool ParseCommand(const std::string& line, ModelCommand& command) {
    float v[10];
    if (sscanf(line.c_str(), "%d %f %f %f %f %f %f %f %f %f %f", &command.kind, &v[0], &v[1], &v[2], &v[3], &v[4],
               &v[5], &v[6], &v[7], &v[8], &v[9]) != 11)
        return false;
    // The kind has to be known before the slots can be stored, since it picks integer or float for
    // each. Integers pass through a float, which is exact up to 16777216, so 24-bit colours
    // survive.
    for (int slot = 0; slot < 10; ++slot) {
        if (Model_IsIntegerValue(command.kind, slot)) {
            // Truncated toward zero; out-of-range or NaN text becomes 0 rather than undefined.
            const float f = v[slot];
            // 2147483520 is the largest float below 2^31, so whatever passes the test fits an
            // int32_t. "3.9" becomes 3 and "1e10" becomes 0.
            command.values[slot].i = std::isfinite(f) && std::fabs(f) < 2147483520.0f ? int32_t(f) : 0;
        } else {
            command.values[slot].f = v[slot];
        }
    }
    return true;
}

// ---- drawing ----

void FreeBatches(C3DModel& model) {
    for (ModelBatch* batch = model.firstBatch; batch;) {
        // Read before the delete, as the link lives in the batch being freed.
        ModelBatch* next = batch->next;
        ModelBatch_Free(*batch);
        delete batch;
        batch = next;
    }
    model.firstBatch = model.lastBatch = nullptr;
    model.batchCount = 0;
}

// Only takes the batch out of the list; the caller still has to free it. At either end there is no
// neighbour to patch, so the model's first or last pointer is moved instead.
void Unlink(C3DModel& model, ModelBatch* batch) {
    (batch->previous ? batch->previous->next : model.firstBatch) = batch->next;
    (batch->next ? batch->next->previous : model.lastBatch) = batch->previous;
    --model.batchCount;
}

// A handle has at most one batch, because Model_Draw records only when this finds none or after it
// has removed the stale one.
ModelBatch* FindBatch(C3DModel& model, int64_t handle) {
    for (ModelBatch* batch = model.firstBatch; batch; batch = batch->next)
        if (batch->textureHandle == handle) return batch;
    return nullptr;
}

// No texture counts as generation 0, so a texture that has died, or one that has appeared since
// the recording, also compares as different.
uint64_t GenerationOf(const GR_DeviceTexture* texture) { return texture ? texture->generation : 0; }

// The texture the handle names now differs from the one recorded for (it
// died, or its id or page entry was given to another): the recording would
// draw with a stale texture. Generations, not addresses, tell them apart: a
// new texture's record may lie where the freed one did.
bool IsStale(const ModelBatch& batch) {
    // Handle -1 stands for drawing without a texture, which cannot go stale.
    return batch.textureHandle != -1 &&
           GenerationOf(VertexBuffer_TextureOf(batch.textureHandle)) != batch.deviceTextureGeneration;
}

// These are the kinds with no colour slot of their own; the shapes from block to floor form one
// unbroken range of the enum. A new kind without a colour has to be added here.
bool TakesDrawColour(int32_t kind) {
    return kind == MODEL_VERTEX || kind == MODEL_VERTEX_TEXTURE || kind == MODEL_VERTEX_NORMAL ||
           kind == MODEL_VERTEX_NORMAL_TEXTURE || (kind >= MODEL_BLOCK && kind <= MODEL_FLOOR);
}

// One command through the 3D builder.
void Replay(const ModelCommand& c, int64_t texture) {
    // The accessor used for a slot must agree with Model_IsIntegerValue, since the other union
    // member would give the bits of the wrong type.
    auto f = [&](int slot) { return c.values[slot].f; };
    auto i = [&](int slot) { return c.values[slot].i; };
    switch (c.kind) {
    // The primitive kind is stored as a float, so it is rounded back to an integer: 4.0 gives 4.
    // The texture is named here once for the vertices that follow, while each shape is handed it
    // directly.
    case MODEL_PRIMITIVE_BEGIN: Prim3D_Begin(int32_t(std::lround(f(0))), texture); break;
    case MODEL_PRIMITIVE_END: Prim3D_End(); break;
    case MODEL_VERTEX: Prim3D_Vertex(f(0), f(1), f(2)); break;
    case MODEL_VERTEX_COLOUR: Prim3D_VertexColour(f(0), f(1), f(2), i(3), f(4)); break;
    case MODEL_VERTEX_TEXTURE: Prim3D_VertexTexture(f(0), f(1), f(2), f(3), f(4)); break;
    case MODEL_VERTEX_TEXTURE_COLOUR: Prim3D_VertexTextureColour(f(0), f(1), f(2), f(3), f(4), i(5), f(6)); break;
    case MODEL_VERTEX_NORMAL: Prim3D_VertexNormal(f(0), f(1), f(2), f(3), f(4), f(5)); break;
    case MODEL_VERTEX_NORMAL_COLOUR: Prim3D_VertexNormalColour(f(0), f(1), f(2), f(3), f(4), f(5), i(6), f(7)); break;
    case MODEL_VERTEX_NORMAL_TEXTURE: Prim3D_VertexNormalTexture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)); break;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
        Prim3D_VertexNormalTextureColour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), i(8), f(9));
        break;
    case MODEL_BLOCK: Prim3D_DrawBlock(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
    // For cylinders and cones slot 8 is the closed flag and slot 9 the step count; an ellipsoid
    // has its step count in slot 8.
    case MODEL_CYLINDER: Prim3D_DrawCylinder(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), i(8) != 0, i(9)); break;
    case MODEL_CONE: Prim3D_DrawCone(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), i(8) != 0, i(9)); break;
    case MODEL_ELLIPSOID: Prim3D_DrawEllipsoid(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), i(8)); break;
    case MODEL_WALL: Prim3D_DrawWall(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
    case MODEL_FLOOR: Prim3D_DrawFloor(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
    default: break;  // kinds the builder has no command for
    }
}

ModelBatch* Record(C3DModel& model, int64_t handle) {
    auto* batch = new ModelBatch;
    // Taken from the draw colour in force during the replay, with bit 0 cleared, so that
    // ModelBatch_Recolour can later find the vertices that hold it.
    batch->colourKey = g_DrawColour & ~1u;
    batch->textureHandle = handle;
    batch->deviceTexture = VertexBuffer_TextureOf(handle);
    // Kept with the batch for IsStale to compare on later draws.
    batch->deviceTextureGeneration = GenerationOf(batch->deviceTexture);
    batch->previous = model.lastBatch;
    (model.lastBatch ? model.lastBatch->next : model.firstBatch) = batch;
    model.lastBatch = batch;
    ++model.batchCount;

    // Start and stop must enclose the whole replay and nothing else, because primitives ended in
    // between land in this batch instead of being drawn.
    ModelBatch_StartRecording(*batch);
    bool anyDefaultColour = false;
    for (const ModelCommand& command : model.commands) {
        Replay(command, handle);
        anyDefaultColour = anyDefaultColour || TakesDrawColour(command.kind);
    }
    ModelBatch_StopRecording();
    if (!anyDefaultColour) batch->colourKey = 0;
    return batch;
}

}  // namespace

// Decides the type of a slot for the text writer, the parser and the script calls alike. A colour
// sits right after the position, normal and texture coordinates: with a position (3) and a normal
// (3) it is slot 6, with two texture coordinates as well it is slot 8.
bool Model_IsIntegerValue(int32_t kind, int slot) {
    switch (kind) {
    case MODEL_VERTEX_COLOUR: return slot == 3;
    case MODEL_VERTEX_TEXTURE_COLOUR: return slot == 5;
    case MODEL_VERTEX_NORMAL_COLOUR: return slot == 6;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return slot == 8;
    case MODEL_CYLINDER:
    case MODEL_CONE: return slot == 8 || slot == 9;
    case MODEL_ELLIPSOID: return slot == 8;
    default: return false;
    }
}

int32_t Model_Create() {
    // The lowest free slot wins: with models 0, 1 and 2, destroying 1 makes the next id 1 again.
    for (size_t id = 0; id < s_models.size(); ++id) {
        if (s_models[id]) continue;
        s_models[id] = new C3DModel;
        return int32_t(id);
    }
    // Growing the table moves only the pointers, so a C3DModel* obtained earlier stays valid.
    s_models.push_back(new C3DModel);
    return int32_t(s_models.size() - 1);
}

C3DModel* Model_Get(int32_t id) {
    // Null for a negative id, one past the table and a destroyed model; callers must test for it.
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return id >= 0 && size_t(id) < s_models.size() ? s_models[size_t(id)] : nullptr;
}

void Model_Clear(C3DModel& model) {
    // The batches were made from the commands, so both go together.
    model.commands.clear();
    FreeBatches(model);
}

void Model_Destroy(int32_t id) {
    C3DModel* model = Model_Get(id);
    if (!model) return;
    Model_Clear(*model);
    delete model;
    // The slot is emptied, not erased, so that the ids of later models do not shift.
    s_models[size_t(id)] = nullptr;
}

void Model_FreeAll() {
    for (size_t id = 0; id < s_models.size(); ++id) Model_Destroy(int32_t(id));
    // With the slots gone as well, ids start again from 0.
    s_models.clear();
}

void Model_AddCommand(C3DModel& model, const ModelCommand& command) { model.commands.push_back(command); }

std::string Model_FileLine(const ModelCommand& command) { return FormatLine(command, "%d", " %10.4f"); }

bool Model_SaveFile(const C3DModel& model, const char* path) {
    // Binary mode, so that the CR LF written below is not altered by text-mode translation.
    FILE* file = OpenFileUTF8(path, "wb");
    if (!file) return false;
    // Model files break their lines with CR LF, as text files of the format always have.
    fprintf(file, "%s\r\n%d\r\n", VERSION_LINE, int(model.commands.size()));
    for (const ModelCommand& command : model.commands) fprintf(file, "%s\r\n", Model_FileLine(command).c_str());
    fclose(file);
    return true;
}

bool Model_SaveBuffer(const C3DModel& model, IBuffer* buffer) {
    if (!buffer) return false;
    // Lines end in a bare LF and values are not padded here, unlike in files; LineReader accepts
    // both.
    buffer->WriteString((std::string(VERSION_LINE) + "\n").c_str());
    buffer->WriteString((std::to_string(model.commands.size()) + "\n").c_str());
    for (const ModelCommand& command : model.commands)
        buffer->WriteString((FormatLine(command, "%d", " %.4f") + "\n").c_str());
    buffer->Seek(0, 0);
    return true;
}

// The old contents go first, so the model never mixes old and new commands. For example "100", "1"
// and "2 1 2 3 0 0 0 0 0 0 0" on three lines give one vertex at (1, 2, 3).
bool Model_LoadText(C3DModel& model, const uint8_t* data, size_t size) {
    Model_Clear(model);
    LineReader lines(data, size);
    std::string line;
    if (!lines.Next(line) || line != VERSION_LINE) return false;
    if (!lines.Next(line)) return false;
    // Text that is not a number reads as 0, which gives an empty model and success. Lines beyond
    // the count are ignored.
    const long count = strtol(line.c_str(), nullptr, 10);
    // The count is only trusted as far as lines follow: commands are added
    // as they are read, never reserved from the count.
    for (long n = 0; n < count; ++n) {
        ModelCommand command;
        if (!lines.Next(line) || !ParseCommand(line, command)) {
            // Commands read before the bad line are dropped too, so a failed load leaves nothing
            // half built.
            Model_Clear(model);
            return false;
        }
        model.commands.push_back(command);
    }
    return true;
}

bool Model_LoadFile(C3DModel& model, const char* path) {
    // Cleared before reading, so a file that cannot be read leaves the model empty as well.
    Model_Clear(model);
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadFileWhole(path, &length);
    // The text is parsed only when there are bytes; an empty file counts as a failure.
    const bool loaded = bytes && length > 0 && Model_LoadText(model, bytes, size_t(length));
    MemFree(bytes);
    return loaded;
}

bool Model_LoadBuffer(C3DModel& model, IBuffer* buffer) {
    Model_Clear(model);
    if (!buffer) return false;
    // Only the used part of the buffer is read, from its start. A negative count is raised to 0,
    // as the cast would make it enormous.
    return Model_LoadText(model, buffer->GetData(), size_t(std::max(buffer->used, 0)));
}

void Model_Draw(C3DModel& model, float x, float y, float z, int64_t handle) {
    ModelBatch* batch = FindBatch(model, handle);
    // Must come before the colour check: a stale batch is recorded anew with the current colour,
    // so patching it would be wasted.
    if (batch && IsStale(*batch)) {
        Unlink(model, batch);
        ModelBatch_Free(*batch);
        delete batch;
        batch = nullptr;
    }
    if (batch) {
        // Compared without bit 0, as the key is stored: 0xFF and 0xFE count as the same colour.
        // Patching the vertices avoids replaying the commands.
        if (batch->colourKey != (g_DrawColour & ~1u)) ModelBatch_Recolour(*batch, g_DrawColour);
    } else {
        batch = Record(model, handle);
    }
    // Record only fills the batch, so a new one reaches the screen here, just like a reused one.
    ModelBatch_Draw(*batch, x, y, z);
}

// ---- built-ins ----

namespace {

C3DModel* ModelArg(RValue* args) { return Model_Get(ZZGetInt32(args, 0)); }

// Adds a command of the kind from the arguments after the model id.
template <int32_t Kind>
void F_Add(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    C3DModel* model = ModelArg(args);
    if (!model) return;
    ModelCommand command;
    command.kind = Kind;
    // Argument 0 is the model id, so slot n comes from argument n + 1. Slots without an argument
    // keep their zero: a vertex with 4 arguments fills slots 0 to 2.
    for (int slot = 0; slot < 10 && slot + 1 < argc; ++slot) {
        // The kind is fixed at compile time, so each instance reads its slots in one fixed way.
        // The closed flag goes through the boolean getter and is kept as 0 or 1.
        if (!Model_IsIntegerValue(Kind, slot)) command.values[slot].f = ZZGetFloat(args, slot + 1);
        else if ((Kind == MODEL_CYLINDER || Kind == MODEL_CONE) && slot == 8) command.values[slot].i = ZZGetBool(args, slot + 1);
        else command.values[slot].i = ZZGetInt32(args, slot + 1);
    }
    Model_AddCommand(*model, command);
}

void F_Create(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Real(Model_Create()); }
void F_Destroy(RValue&, CInstance*, CInstance*, int, RValue* args) { Model_Destroy(ZZGetInt32(args, 0)); }
void F_Clear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (C3DModel* model = ModelArg(args)) Model_Clear(*model);
}

void F_Load(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    C3DModel* model = ModelArg(args);
    const char* name = ZZGetString(args, 1);
    if (!model || !name) return;
    // One byte more than the limit passed on, and zeroed, which leaves room for a terminator.
    char path[MOST_PATH + 1] = {};
    bool found = false;
    // A file in the save area hides one of the same name in the bundle.
    if (LoadSave_SaveFileExists(name)) found = LoadSave_SavePath(path, MOST_PATH, name);
    else if (LoadSave_BundleFileExists(name)) found = LoadSave_BundlePath(path, MOST_PATH, name);
    if (!found) {
        g_ReleaseConsole->Output("d3d_model_load - unable to find file %s\n", name);
        result = RValue::Real(0);
        return;
    }
    Model_LoadFile(*model, path);
    result = RValue::Real(1);
}

void F_LoadBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_ReleaseConsole->Output("Calling d3d_model_load_buffer");
    if (C3DModel* model = ModelArg(args)) Model_LoadBuffer(*model, BufferManager_Get(ZZGetInt32(args, 1)));
}

void F_Save(RValue&, CInstance*, CInstance*, int, RValue* args) {
    C3DModel* model = ModelArg(args);
    const char* name = ZZGetString(args, 1);
    if (!model || !name) return;
    char path[MOST_PATH + 1] = {};
    if (!LoadSave_SavePath(path, MOST_PATH, name)) return;
    // Opening a file for writing does not create missing folders, so they are made first.
    MakeFileDirectories(path);
    Model_SaveFile(*model, path);
}

void F_SaveBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (C3DModel* model = ModelArg(args)) Model_SaveBuffer(*model, BufferManager_Get(ZZGetInt32(args, 1)));
}

void F_Draw(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The handle is taken in 64 bits, as it may be a pointer or a plain integer; -1 draws without
    // a texture.
    if (C3DModel* model = ModelArg(args))
        Model_Draw(*model, ZZGetFloat(args, 1), ZZGetFloat(args, 2), ZZGetFloat(args, 3), ZZGetPtrOrInt(args, 4));
}

}  // namespace

std::span<const BuiltinRow> Graphics3DModelBuiltinRows() {
    // Static, because the returned span only points at the rows. The first number counts the
    // arguments with the model id, so a vertex has 1 + 3 = 4. Both spellings of colour share one
    // handler.
    static const BuiltinRow rows[] = {
        {"d3d_model_create", F_Create, 0, 1, BuiltinWhen::Version1},
        {"d3d_model_destroy", F_Destroy, 1, 1, BuiltinWhen::Version1},
        {"d3d_model_clear", F_Clear, 1, 1, BuiltinWhen::Version1},
        {"d3d_model_load", F_Load, 2, 1, BuiltinWhen::Version1},
        {"d3d_model_load_buffer", F_LoadBuffer, 2, 1, BuiltinWhen::Version1},
        {"d3d_model_save", F_Save, 2, 1, BuiltinWhen::Version1},
        {"d3d_model_save_buffer", F_SaveBuffer, 2, 1, BuiltinWhen::Version1},
        {"d3d_model_draw", F_Draw, 5, 1, BuiltinWhen::Version1},
        {"d3d_model_primitive_begin", F_Add<MODEL_PRIMITIVE_BEGIN>, 2, 1, BuiltinWhen::Version1},
        {"d3d_model_primitive_end", F_Add<MODEL_PRIMITIVE_END>, 1, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex", F_Add<MODEL_VERTEX>, 4, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_color", F_Add<MODEL_VERTEX_COLOUR>, 6, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_colour", F_Add<MODEL_VERTEX_COLOUR>, 6, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_texture", F_Add<MODEL_VERTEX_TEXTURE>, 6, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_texture_color", F_Add<MODEL_VERTEX_TEXTURE_COLOUR>, 8, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_texture_colour", F_Add<MODEL_VERTEX_TEXTURE_COLOUR>, 8, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_normal", F_Add<MODEL_VERTEX_NORMAL>, 7, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_normal_color", F_Add<MODEL_VERTEX_NORMAL_COLOUR>, 9, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_normal_colour", F_Add<MODEL_VERTEX_NORMAL_COLOUR>, 9, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_normal_texture", F_Add<MODEL_VERTEX_NORMAL_TEXTURE>, 9, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_normal_texture_color", F_Add<MODEL_VERTEX_NORMAL_TEXTURE_COLOUR>, 11, 1, BuiltinWhen::Version1},
        {"d3d_model_vertex_normal_texture_colour", F_Add<MODEL_VERTEX_NORMAL_TEXTURE_COLOUR>, 11, 1, BuiltinWhen::Version1},
        {"d3d_model_block", F_Add<MODEL_BLOCK>, 9, 1, BuiltinWhen::Version1},
        {"d3d_model_cylinder", F_Add<MODEL_CYLINDER>, 11, 1, BuiltinWhen::Version1},
        {"d3d_model_cone", F_Add<MODEL_CONE>, 11, 1, BuiltinWhen::Version1},
        {"d3d_model_ellipsoid", F_Add<MODEL_ELLIPSOID>, 10, 1, BuiltinWhen::Version1},
        {"d3d_model_wall", F_Add<MODEL_WALL>, 9, 1, BuiltinWhen::Version1},
        {"d3d_model_floor", F_Add<MODEL_FLOOR>, 9, 1, BuiltinWhen::Version1},
    };
    return rows;
}
