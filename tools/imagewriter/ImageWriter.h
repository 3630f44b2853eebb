// Writes game images for tests and tools: the FORM container, chunks of
// tag + u32 length + payload, and a string pool written as the STRG chunk.
// Records refer to each other by u32 offsets from the image start; a string
// reference points at the text, which follows its u32 length.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ImageWriter {
public:
    ImageWriter();

    // Absolute offset of the next byte written.
    uint32_t Position() const { return (uint32_t)m_bytes.size(); }

    void BeginChunk(const char* tag);
    void EndChunk();

    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32((uint32_t)v); }
    void F32(float v);
    void Bytes(const void* data, size_t length);
    // A u32 to be filled in later; returns its offset.
    uint32_t ReserveU32();
    void PatchU32(uint32_t at, uint32_t value);
    // The u32 written at an absolute offset.
    uint32_t ReadU32(uint32_t at) const;
    // A u32 reference to the text in the string pool; null writes 0 (none).
    void StringRef(const char* text);
    // The text's index in the string pool (the STRG entry bytecode names).
    uint32_t StringIndex(const char* text);

    // Appends the STRG chunk, resolves every string reference and the FORM
    // length, and returns the image. The writer is spent afterwards.
    std::vector<uint8_t> Finish();

    // Where a written chunk's payload lies (first chunk of that tag).
    bool ChunkPayload(const char* tag, uint32_t* offset, uint32_t* length) const;

private:
    // The string pool as the STRG chunk (Chunk_STRG.cpp); Finish writes it.
    void WriteChunk_STRG();

    std::vector<uint8_t> m_bytes;
    uint32_t m_chunkLengthAt = 0;
    bool m_inChunk = false;
    std::map<std::string, std::pair<uint32_t, uint32_t>> m_chunks;  // tag -> (payload, length)
    std::vector<std::string> m_strings;
    std::map<std::string, uint32_t> m_stringIndex;
    std::vector<std::pair<uint32_t, uint32_t>> m_stringRefs;  // (where, string index)
    std::vector<uint32_t> m_textAt;  // string index -> offset of its text
};

// --- Chunk writers, each laying out its chunk as the runtime reads it. ---

// SCPT: {count; entry offset[count]}, entries {name; code index}.
struct ScriptRecord {
    bool present = true;        // false: the slot's offset is 0
    const char* name = nullptr; // null: name offset 0
    uint32_t codeIndex = 0;
};
void WriteChunk_SCPT(ImageWriter& w, const std::vector<ScriptRecord>& scripts);

// TMLN: {count; entry offset[count]}, entries {name; moment count;
// {step; event offset}[count]}; an event is an action list {count; offsets}
// whose first action record holds the code index in its ninth word.
struct TimelineMomentRecord {
    int32_t step = 0;
    int64_t codeIndex = -1;  // below 0: event offset 0 (no record)
};
struct TimelineRecord {
    bool present = true;
    const char* name = nullptr;
    std::vector<TimelineMomentRecord> moments = {};
};
void WriteChunk_TMLN(ImageWriter& w, const std::vector<TimelineRecord>& timelines);

// GLOB: {count; code index[count]}: the global initialisers.
void WriteChunk_GLOB(ImageWriter& w, const std::vector<uint32_t>& codeIndices);

// An event's action list holding one action record for the code index;
// returns the list's offset. Object and timeline writers share it.
uint32_t WriteEventActions(ImageWriter& w, uint32_t codeIndex);

// GEN8 (also "GEN7", "GENL"): the header, laid out for its bytecode version:
// the room order's count sits where that version puts it, and version-2 data
// from bytecode 14 carries the game-speed block after the room order.
struct HeaderRecord {
    uint8_t noDebug = 0;
    uint8_t bytecodeVersion = 15;
    const char* fileName = "game";
    const char* configName = "Default";
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    uint8_t guid[16] = {};
    const char* projectName = "Project";
    uint32_t majorVersion = 1, minorVersion = 0, release = 0, build = 0;
    uint32_t windowWidth = 640, windowHeight = 480;  // the default room's size
    uint32_t optionFlags = 0;
    uint8_t identifier[16] = {};
    uint64_t timeStamp = 0;
    const char* displayName = nullptr;
    uint64_t targetMask = 0;
    uint64_t usageFlags = 0;
    uint32_t steamAppId = 0;
    uint32_t debuggerPort = 6502;
    std::vector<uint32_t> roomOrder = {};
    float gameSpeed = 60.0f;
    uint32_t usageReportFlag = 0;
};
void WriteChunk_GEN8(ImageWriter& w, const HeaderRecord& header, const char* tag = "GEN8");

// TPAG: {count; offset[count]} of 22-byte entries (eleven u16, the last the
// texture index). Returns each entry's absolute offset.
struct TexturePageRecord {
    uint16_t fields[10] = {};
    int16_t page = 0;
};
std::vector<uint32_t> WriteChunk_TPAG(ImageWriter& w, const std::vector<TexturePageRecord>& pages);

// EMBI: {version; count; then per image a name reference and the absolute
// offset of a texture-page entry (0: none)}.
struct EmbeddedImageRecord {
    const char* name = nullptr;
    uint32_t entryOffset = 0;
};
void WriteChunk_EMBI(ImageWriter& w, const std::vector<EmbeddedImageRecord>& images, uint32_t version = 1);

// TXTR: {count; offset[count]} of entries {flags; (version-2) word; data
// offset}, the image data after the entries. Returns each data's offset.
struct TextureEntryRecord {
    uint32_t flags = 0;
    uint32_t word = 0;  // written for version-2 data only
    std::vector<uint8_t> data = {};
};
std::vector<uint32_t> WriteChunk_TXTR(ImageWriter& w, const std::vector<TextureEntryRecord>& textures,
                                      bool version2);

// CODE: {count; offset[count]} of code records. Bytecode 15 on: records of
// {name; length; u16 locals; u16 arguments; i32 body offset relative to that
// field; entry offset}, the bodies after the records; before 15 each body
// follows its {name; length}. Returns each body's absolute offset.
struct CodeRecord {
    const char* name = nullptr;
    std::vector<uint32_t> words = {};
    uint16_t localCount = 0;
    uint16_t argumentCount = 0;
    uint32_t entryOffset = 0;
};
std::vector<uint32_t> WriteChunk_CODE(ImageWriter& w, const std::vector<CodeRecord>& codes, bool currentForms);

// VARI and FUNC name records head a chain through the written code: the
// writer stores, in the operand word after each referring instruction (given
// by absolute offset), the distance to the next one.
struct VariableRecord {
    const char* name = nullptr;
    int32_t kind = -1;
    int32_t index = 0;
    std::vector<uint32_t> references = {};
};
struct VariableCounts {
    uint32_t globals = 0, instances = 0, locals = 0;
};
void WriteChunk_VARI(ImageWriter& w, const VariableCounts& counts, const std::vector<VariableRecord>& variables,
                     bool currentForms);

struct FunctionRecord {
    const char* name = nullptr;
    std::vector<uint32_t> references = {};
};
struct LocalsRecord {
    const char* codeName = nullptr;
    std::vector<std::pair<uint32_t, const char*>> locals = {};  // (index, name)
};
void WriteChunk_FUNC(ImageWriter& w, const std::vector<FunctionRecord>& functions,
                     const std::vector<LocalsRecord>& locals, bool currentForms);

// OPTN, current form: {-1 mark; version; flag word; upper flag word; value
// words 4..14 (word 13 a string); named count; {name; value}[count]}. Older
// form: one word per option (0..34, word 26 a string), named count at 35,
// the pairs after it. Words not given are 0.
struct OptionsRecord {
    bool currentForm = true;
    uint32_t version = 2;
    uint32_t flags = 0;
    std::map<int, uint32_t> words = {};
    const char* string = nullptr;
    std::vector<std::pair<const char*, const char*>> named = {};
};
void WriteChunk_OPTN(ImageWriter& w, const OptionsRecord& options);

// LANG: {unused; language count; entry count; entry name[entries];
// {name; region; text[entries]}[languages]}. The counts written are those
// given, so a test can write counts without tables.
struct LanguageRecord {
    const char* name = nullptr;
    const char* region = nullptr;
    std::vector<const char*> texts = {};
};
void WriteChunk_LANG(ImageWriter& w, const std::vector<const char*>& entryNames,
                     const std::vector<LanguageRecord>& languages);
// OBJT: {count; entry offset[count]}, entries {name; sprite; visible; solid;
// depth; persistent; parent; mask; [physics block from bytecode version 6,
// friction/awake/kinematic from 9]; event type count T; list offset[T]};
// a type's list is {count; entry offset[count]}, an entry {subtype; action
// list}.
struct ObjectEventRecord {
    int32_t type = 0;
    int32_t subtype = 0;
    uint32_t codeIndex = 0;
};
struct ObjectRecord {
    bool present = true;
    const char* name = nullptr;
    uint32_t spriteWord = 0xffffffffu;
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -100;
    int32_t mask = -1;
    std::vector<ObjectEventRecord> events = {};
    // Physics block.
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<std::pair<float, float>> points = {};
    uint32_t typeCount = 13;  // event types stored
};
void WriteChunk_OBJT(ImageWriter& w, const std::vector<ObjectRecord>& objects, int32_t bytecodeVersion);

// ROOM: {count; entry offset[count]}; an entry {name; caption; width; height;
// speed; persistent; colour; show colour; creation code; flags (room format
// in bits 16-31); background list; view list; instance list; tile list;
// physics; four unread words; gravity x, y and pixels to metres (f32);
// layer list from room format 2}. Lists are {count; offset[count]}.
struct RoomBackgroundRecord {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    int32_t x = 0, y = 0;
    bool htiled = true, vtiled = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};
struct RoomViewRecord {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
};
struct RoomInstancePlacement {
    int32_t x = 0, y = 0;
    int32_t objectIndex = 0;
    int32_t id = 0;
    int32_t creationCode = -1;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    float rotation = 0;
    int32_t preCreateCode = -1;
};
struct RoomTilePlacement {
    int32_t x = 0, y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 16, height = 16;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
};
// A layer record (room format 2 and later): {name; id; kind; depth; x; y;
// hspeed; vspeed (f32); visible} then by kind: 1 background {visible;
// foreground; sprite; htiled; vtiled; stretch; colour; image index, speed
// (f32); speed type}, 2 instances {count; ids}, 3 assets {tile list; sprite
// list (0 = none)}, 4 tilemap {tile set; width; height; cells}.
struct RoomLayerSpriteRecord {
    const char* name = nullptr;
    int32_t sprite = 0;
    int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float imageIndex = 0;
    float angle = 0;
};
struct RoomLayerBackgroundRecord {
    bool visible = true, foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t colour = 0xFFFFFFFFu;
    float imageIndex = 0, imageSpeed = 1;
    int32_t speedType = 0;
};
struct RoomLayerRecord {
    const char* name = nullptr;
    int32_t id = 0;
    int32_t kind = 0;  // 1 background, 2 instances, 3 assets, 4 tilemap
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    RoomLayerBackgroundRecord background = {};
    std::vector<int32_t> instanceIds = {};
    std::vector<RoomTilePlacement> tiles = {};
    std::vector<RoomLayerSpriteRecord> sprites = {};
    int32_t tileset = -1;
    int32_t tilemapWidth = 0, tilemapHeight = 0;
    std::vector<uint32_t> cells = {};  // width x height, row by row
};
struct RoomRecord {
    bool present = true;
    const char* name = nullptr;
    const char* caption = "";
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t creationCode = -1;
    uint32_t flags = 0;  // bit 0 views, bit 1 clear view background, bit 2 keep the display buffer
    uint32_t format = 0;
    std::vector<RoomBackgroundRecord> backgrounds = std::vector<RoomBackgroundRecord>(8);
    std::vector<RoomViewRecord> views = std::vector<RoomViewRecord>(8);
    std::vector<RoomInstancePlacement> instances = {};
    std::vector<RoomTilePlacement> tiles = {};
    std::vector<RoomLayerRecord> layers = {};  // written from room format 2
    bool physics = false;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
};
void WriteChunk_ROOM(ImageWriter& w, const std::vector<RoomRecord>& rooms);

// SOND: {count; record offset[count]}, 36-byte records {name; flags;
// extension; file name; effects; volume; second value; group; audio index}.
struct SoundRecord {
    bool present = true;  // false: the slot's offset is 0
    const char* name = nullptr;
    uint32_t flags = 101;  // a WAVE file in the AUDO entry
    const char* extension = ".wav";
    const char* fileName = nullptr;
    uint32_t effects = 0;
    float volume = 1.0f;
    float secondValue = 0.0f;
    uint32_t group = 0;
    int32_t audioIndex = -1;
};
void WriteChunk_SOND(ImageWriter& w, const std::vector<SoundRecord>& sounds);

// AGRP: {count; record offset[count]}, records {name}.
void WriteChunk_AGRP(ImageWriter& w, const std::vector<const char*>& groupNames);

// AUDO: {count; entry offset[count]}, entries {u32 length; bytes}; an empty
// file writes offset 0. Returns each entry's absolute offset.
std::vector<uint32_t> WriteChunk_AUDO(ImageWriter& w, const std::vector<std::vector<uint8_t>>& files);

// An audio group file: "FORM", length, "AUDO", chunk length, then an AUDO
// payload whose entry offsets count from the start of the file.
std::vector<uint8_t> WriteAudioGroupFile(const std::vector<std::vector<uint8_t>>& files);

// SPRT: {count; entry offset[count]} of sprite entries: the 60-byte header
// (name; width; height; bbox left, right, bottom, top; transparent; smooth;
// preload; bbox mode; precise; x origin; y origin; frame count or -1), in
// the newer layout {version; type; (version-2 data) speed; speed type}, then
// for bitmap sprites (version-2 data, newer layout) the frame count, the
// page-entry offsets, the mask count and the 1-bit mask rows, padded to 4.
struct SpriteRecord {
    bool present = true;
    const char* name = nullptr;
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    bool precise = true;
    int32_t xorigin = 0, yorigin = 0;
    bool newerLayout = false;
    int32_t type = 0;
    float speed = 30.0f;
    int32_t speedType = 0;
    std::vector<uint32_t> pageEntryOffsets = {};  // one per frame, 0 = none
    // Masks as width x height bytes (non-zero = solid), packed on writing.
    std::vector<std::vector<uint8_t>> masks = {};
    // Type 1: the vector format word, from 8 on the page entries the
    // payload's bitmaps and gradients name, and the payload (WriteVectorPayload).
    uint32_t vectorFormat = 0;
    std::vector<uint32_t> vectorPageEntryOffsets = {};
    std::vector<uint8_t> vectorPayload = {};
    // A skeleton sprite (type 2, newer layout): {version; JSON length; atlas
    // length; image length; image width; image height}, the two texts
    // scrambled, then the page image (PNG), padded to 4.
    std::string skeletonJson = {};
    std::string skeletonAtlas = {};
    std::vector<uint8_t> skeletonImage = {};
    int32_t skeletonImageWidth = 0, skeletonImageHeight = 0;
};
void WriteChunk_SPRT(ImageWriter& w, const std::vector<SpriteRecord>& sprites, bool version2);

// BGND: {count; entry offset[count]} of background entries {name;
// transparent; smooth; preload; page-entry offset}, then in version-2 data
// the tile-set version and, from version 2, tile width, tile height, border
// x, border y, columns, frames per tile, tile count, an unread word, the
// frame time (u64) and the tile ids.
struct BackgroundRecord {
    bool present = true;
    const char* name = nullptr;
    bool transparent = false, smooth = false, preload = true;
    uint32_t pageEntryOffset = 0;  // 0 = none
    uint32_t tileSetVersion = 2;
    int32_t tileWidth = 16, tileHeight = 16;
    int32_t borderX = 0, borderY = 0;
    int32_t tileColumns = 1;
    int32_t framesPerTile = 1;
    int32_t tileCount = 0;
    uint64_t frameTime = 0;
    std::vector<uint32_t> tileIds = {};
};
void WriteChunk_BGND(ImageWriter& w, const std::vector<BackgroundRecord>& backgrounds, bool version2);

// FONT: {count; offset[count]} of font entries, their glyph records after
// them, and the 256-entry character table as the chunk's last 512 bytes
// (0-127 themselves, 128-255 the question mark).
struct FontGlyphRecord {
    uint16_t character = 0;
    uint16_t x = 0, y = 0, width = 0, height = 0;
    int16_t shift = 0, offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning = {};
};
struct FontRecord {
    const char* name = nullptr;  // resource name
    const char* face = nullptr;  // font face name
    uint32_t size = 12;
    bool bold = false, italic = false;
    uint16_t first = 32;
    uint8_t charset = 0, antialias = 0;  // antialias: level + 1, 0 = not given
    uint32_t last = 127;
    uint32_t pageEntryOffset = 0;  // absolute offset of its texture-page entry
    float scaleX = 1, scaleY = 1;
    std::vector<FontGlyphRecord> glyphs = {};  // ascending character
    bool empty = false;                        // an empty slot (offset 0)
};
void WriteChunk_FONT(ImageWriter& w, const std::vector<FontRecord>& fonts);

// A glyph sheet rendered by FreeType from a font file: characters first to
// last in rows, white pixels with the coverage as alpha, as a "RAW " block
// for TXTR; the glyphs' records give their places in the sheet. False when
// the file cannot be read or rendered.
struct GlyphSheet {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels = {};  // 0xAARRGGBB
    std::vector<FontGlyphRecord> glyphs = {};
    std::vector<uint8_t> RawBlock() const;
};
bool RenderGlyphSheet(const char* fontPath, uint32_t pointSize, uint16_t first, uint16_t last, GlyphSheet* sheet);

// PATH: {count; entry offset[count]}, entries {name; kind; closed;
// precision; point count; {x, y, speed}[count]}. pointCount, when not
// negative, is written in place of the real count (for damaged images).
struct PathPointRecord {
    float x = 0, y = 0, speed = 100;
};
struct PathRecord {
    bool present = true;  // false: the slot's offset is 0
    const char* name = nullptr;
    int32_t kind = 0;
    bool closed = true;
    int32_t precision = 4;
    std::vector<PathPointRecord> points = {};
    int64_t pointCount = -1;
};
void WriteChunk_PATH(ImageWriter& w, const std::vector<PathRecord>& paths);

// SHDR: {count; entry offset[count]}, entries {name; type word (bit 31: the
// extended layout); eight source texts (vertex and fragment of pairs 1..4,
// pair 3 the Direct3D 9 HLSL); attribute count; names; extended only:
// version, then {block offset; length} x4 from version 1 and x2 from 2}.
struct ShaderRecord {
    bool present = true;
    const char* name = nullptr;
    uint32_t type = 2;
    const char* sources[8] = {};
    std::vector<const char*> attributes;
    bool extended = false;
    uint32_t version = 0;
};
void WriteChunk_SHDR(ImageWriter& w, const std::vector<ShaderRecord>& shaders);
// A vector sprite payload (".zzs" file, or the kind-1 part of a sprite
// entry). Colours are ARGB words, written as red, green, blue, alpha bytes;
// matrices are the stored 3 x 3 (a b tx / c d ty / 0 0 1). Version 4 writes
// no version word; each version writes the fields it has.
struct VectorFillRecord {
    uint32_t kind = 1;  // 1 solid, 2 gradient, 3 bitmap, other: nothing more
    uint32_t colour = 0xFF000000;
    uint32_t gradientKind = 0;
    int32_t pageEntryIndex = -1;  // version 8 on
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<std::pair<uint32_t, uint32_t>> stops = {};  // ratio, colour
    uint32_t bitmapKind = 0, bitmapId = 0;
};
struct VectorMeshRecord {
    int32_t fillIndex = 0, lineIndex = -1;
    std::vector<float> points = {}, linePoints = {}, fringeOffsets = {}, lineFringeOffsets = {};
    std::vector<uint32_t> edges = {}, triangles = {}, lineTriangles = {}, fringeEdges = {}, lineFringeEdges = {};
};
struct VectorSubshapeRecord {
    std::vector<VectorFillRecord> fills = {};
    std::vector<uint32_t> lineColours = {};
    std::vector<VectorMeshRecord> meshes = {};
};
struct VectorItemRecord {
    uint32_t kind = 1;  // 1 shape, 2 bitmap
    uint32_t id = 0;
    float bounds[4] = {};
    std::vector<VectorSubshapeRecord> subshapes = {};
    // Bitmap: format 0..9, size, the page entry (version 8 on) or the data.
    uint32_t format = 6;
    uint32_t width = 0, height = 0;
    int32_t pageEntryIndex = -1;
    std::vector<uint8_t> image = {}, alpha = {}, table = {};
};
struct VectorObjectRecord {
    uint32_t visible = 1, itemIndex = 0;
    int32_t depth = 1, clipDepth = 0;
    int32_t multiply[4] = {256, 256, 256, 256};  // red, green, blue, alpha
    int32_t add[4] = {};
    float bounds[4] = {};
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
struct VectorFrameRecord {
    float bounds[4] = {};  // x min, x max, y min, y max
    std::vector<VectorObjectRecord> objects = {};
};
struct VectorPayloadRecord {
    uint32_t version = 8;
    std::vector<uint8_t> jpegTables = {};
    std::vector<VectorItemRecord> items = {};
    float bounds[4] = {};  // x min, x max, y min, y max in payload units
    std::vector<VectorFrameRecord> frames = {};
    uint32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> maskRuns = {};  // run-length bytes
};
std::vector<uint8_t> WriteVectorPayload(const VectorPayloadRecord& payload);

// EXTN: {package count; package offset[count]}; a package {name; second
// text; third text; file count; file offset[count]}; a file {library name;
// finalisation function; initialisation function; kind; function count;
// function offset[count]}; a function {name; id; kind; result type;
// exported name; argument count; argument type[count]}. A record not
// present has the offset 0.
struct ExtensionFunctionRecord {
    bool present = true;
    const char* name = nullptr;
    int32_t id = 0;
    int32_t kind = 11;
    int32_t resultType = 2;  // 1 string, else real
    const char* exportedName = nullptr;
    std::vector<int32_t> argumentTypes = {};  // 1 string, else real; the count written is theirs
};
struct ExtensionFileRecord {
    bool present = true;
    const char* fileName = nullptr;
    const char* finalFunction = nullptr;
    const char* initFunction = nullptr;
    int32_t kind = 1;
    std::vector<ExtensionFunctionRecord> functions = {};
};
struct ExtensionPackageRecord {
    bool present = true;
    const char* name = nullptr;
    const char* secondText = nullptr;
    const char* thirdText = nullptr;
    std::vector<ExtensionFileRecord> files = {};
};
void WriteChunk_EXTN(ImageWriter& w, const std::vector<ExtensionPackageRecord>& packages);
