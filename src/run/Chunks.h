// Loaders of the chunks that start-up itself reads. Each takes the chunk's
// payload, its length and the image start, checks every count, offset and
// chain distance against the bytes present, and answers false (with the
// reason on the release console) for a malformed chunk.
#pragma once
#include "base/ImageReader.h"
#include <cstdint>

bool GEN8_Load(uint8_t* payload, uint32_t length, uint8_t* image);
// The pre-pass's reading of the header: names, display name, window, options.
bool GEN8_ReadInformation(uint8_t* payload, uint32_t length, uint8_t* image);
// The options chunk (Option_Load); then the window takes its colour, and
// "-inawindow" overrides full screen.
bool OPTN_Load(uint8_t* payload, uint32_t length, uint8_t* image);
bool STRG_Keep(uint8_t* payload, uint32_t length, uint8_t* image);
bool TPAG_Keep(uint8_t* payload, uint32_t length, uint8_t* image);
// Embedded images ("EMBI"): named texture-page entries.
bool EMBI_Load(uint8_t* payload, uint32_t length, uint8_t* image);
bool TexturePage_Load(uint8_t* payload, uint32_t length, uint8_t* image);
// Starts decoding the chunk's PNG pages on worker threads, for
// TexturePage_Load to take; a damaged chunk starts nothing.
void TexturePage_DecodeAhead(uint8_t* payload, uint32_t length, uint8_t* image);
// Waits for the workers and frees what no texture took (before the image goes).
void TexturePage_DropDecodedAhead();
// Keeps the code count and offset list; checks every record.
bool CODE_Keep(uint8_t* payload, uint32_t length, uint8_t* image);
bool CODE_Fixup(uint8_t* payload, uint32_t length, uint8_t* image);
// Converts a body of older bytecode (length bytes) to the current opcodes.
void CODE_ConvertOpcodes(uint8_t* body, uint32_t length);
bool VARI_Load(uint8_t* payload, uint32_t length, uint8_t* image);
bool VARI_LoadLegacy(uint8_t* payload, uint32_t length, uint8_t* image);
bool FUNC_Load(uint8_t* payload, uint32_t length, uint8_t* image);
bool FUNC_LoadLegacy(uint8_t* payload, uint32_t length, uint8_t* image);


// How a chain's operand word holds the distance to the next reference and
// takes the id.
enum class ChainForm {
    Variable,        // bytecode 15 on: signed low 28 bits; low 28 bits take the id
    VariableLegacy,  // before 15: signed low 29 bits; low 28 bits take the id
    Function,        // the whole word, replaced by the id
};
// Writes id into `count` references from the absolute offset `first`. Every
// reference must lie in the code chunk (in the image when there is none);
// false, with nothing written past the failing step, otherwise.
bool Chunk_PatchChain(const char* tag, uint32_t first, uint32_t count, int32_t id, ChainForm form);
// Reports a name of the bytecode chunks that has no id. Entered through a
// returning game change, the game end is requested and the load goes on
// (true); otherwise the load fails, so the run ends through the failed
// load's clean-up with exit code 1.
bool Chunk_UnresolvedName(const char* tag, const char* what, const char* name);
