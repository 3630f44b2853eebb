// 3D models: recorded lists of 3D drawing commands (primitive begin and end,
// nine kinds of vertex, six solid shapes) that scripts build, save to and
// load from a text form in files and byte buffers, and draw at a position
// with a texture through the recorder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class IBuffer;
struct ModelBatch;

enum ModelCommandKind : int32_t {
    MODEL_PRIMITIVE_BEGIN = 0,
    MODEL_PRIMITIVE_END = 1,
    MODEL_VERTEX = 2,
    MODEL_VERTEX_COLOUR = 3,
    MODEL_VERTEX_TEXTURE = 4,
    MODEL_VERTEX_TEXTURE_COLOUR = 5,
    MODEL_VERTEX_NORMAL = 6,
    MODEL_VERTEX_NORMAL_COLOUR = 7,
    MODEL_VERTEX_NORMAL_TEXTURE = 8,
    MODEL_VERTEX_NORMAL_TEXTURE_COLOUR = 9,
    MODEL_BLOCK = 10,
    MODEL_CYLINDER = 11,
    MODEL_CONE = 12,
    MODEL_ELLIPSOID = 13,
    MODEL_WALL = 14,
    MODEL_FLOOR = 15,
};

// One value slot: a float, or for colours, the closed flag and step counts,
// a signed integer in the same 32 bits.
union ModelValue {
    float f;
    int32_t i;
};

struct ModelCommand {
    int32_t kind = 0;
    ModelValue values[10] = {};  // value 1 is values[0]
};

// Whether value slot (0-based) of a kind holds an integer.
bool Model_IsIntegerValue(int32_t kind, int slot);

struct C3DModel {
    std::vector<ModelCommand> commands;
    ModelBatch* firstBatch = nullptr;  // the model owns its recorded batches
    ModelBatch* lastBatch = nullptr;
    int32_t batchCount = 0;
};

// The model table; ids of destroyed models are reused, lowest first.
int32_t Model_Create();
void Model_Destroy(int32_t id);
C3DModel* Model_Get(int32_t id);
// Deletes every command and every recorded batch.
void Model_Clear(C3DModel& model);
void Model_FreeAll();

void Model_AddCommand(C3DModel& model, const ModelCommand& command);

// The text form: "100", the count, then a line a command.
bool Model_SaveFile(const C3DModel& model, const char* path);
bool Model_SaveBuffer(const C3DModel& model, IBuffer* buffer);
bool Model_LoadFile(C3DModel& model, const char* path);
bool Model_LoadBuffer(C3DModel& model, IBuffer* buffer);
// Reads a model from text; false (the model left empty) on a wrong version
// line, a missing count or a short command line.
bool Model_LoadText(C3DModel& model, const uint8_t* data, size_t size);
// One command as the file form writes it (without the line break).
std::string Model_FileLine(const ModelCommand& command);

// Replays the model through the recorder on the first draw with a texture,
// then draws the recorded batch at (x, y, z).
void Model_Draw(C3DModel& model, float x, float y, float z, int64_t textureHandle);
