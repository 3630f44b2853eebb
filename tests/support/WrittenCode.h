// Code written into a game image: units of assembly text assembled into
// CODE, and the VARI and FUNC chains through them. Free of the test
// framework, so benchmarks write their images with it too.
#pragma once
#include <climits>
#include <cstdint>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "imagewriter/Assembler.h"
#include "imagewriter/ImageWriter.h"

// The part every written game shares: its code units assembled into CODE,
// and the VARI and FUNC chains through them.
namespace written {

// One unit of code: its name in the image and its assembly text.
struct CodeUnit {
    std::string name;
    std::string text;
};

// Where each unit's words lie and every place a variable or function is
// named. The writer keeps the names' pointers until it finishes, so this and
// the units outlive the image's Finish().
struct WrittenCode {
    std::vector<uint32_t> bodies;  // each unit's first word, absolute
    std::vector<uint32_t> bytes;  // each unit's length
    std::map<std::string, std::vector<uint32_t>> variables, functions;
    std::string error;  // every unit that did not assemble, a line each; empty when all did
};

// Assembles the units (in the older opcodes before bytecode 15) and writes
// CODE with `locals` local slots per unit.
inline WrittenCode WriteCode(ImageWriter& w, const std::vector<CodeUnit>& units, bool current, uint16_t locals = 8) {
    WrittenCode code;
    std::vector<AssembledCode> assembled;
    std::vector<CodeRecord> records;
    for (const CodeUnit& unit : units) {
        assembled.push_back(Assemble(unit.text, &w));
        if (!assembled.back().ok()) code.error += unit.name + ": " + assembled.back().error + "\n";
        std::vector<uint32_t> words = assembled.back().words;
        std::string error;
        if (!current && !ToLegacyOpcodes(words, &error)) code.error += unit.name + ": " + error + "\n";
        records.push_back({unit.name.c_str(), words, locals, 0, 0});
        code.bytes.push_back((uint32_t)(4 * words.size()));
    }
    code.bodies = WriteChunk_CODE(w, records, current);
    for (size_t i = 0; i < assembled.size(); ++i) {
        for (const auto& ref : assembled[i].variables) code.variables[ref.name].push_back(code.bodies[i] + ref.offset);
        for (const auto& ref : assembled[i].functions) code.functions[ref.name].push_back(code.bodies[i] + ref.offset);
    }
    return code;
}

constexpr int32_t kInstance = -1, kGlobal = -5, kBuiltIn = -6, kLocal = -7;
// An index that takes the next free slot of the variable's kind.
constexpr int32_t kNextSlot = INT32_MIN;

// A variable's record: its instance type and index.
struct VariablePlace {
    int32_t instanceType = kInstance;
    int32_t index = kNextSlot;
};

// Writes VARI, placing each named variable where `place` says; globals and
// instance variables at kNextSlot are numbered in name order.
template <typename Place>
void WriteVariables(ImageWriter& w, const WrittenCode& code, uint32_t locals, bool current, Place place) {
    VariableCounts counts{0, 0, locals};
    // Instance slots placed by the caller are not handed out again (a
    // negative index marks a built-in variable).
    std::set<int32_t> placed;
    for (const auto& entry : code.variables)
        if (VariablePlace at = place(entry.first); at.instanceType == kInstance && at.index >= 0)
            placed.insert(at.index);
    std::vector<VariableRecord> records;
    for (const auto& [name, refs] : code.variables) {
        VariablePlace at = place(name);
        if (at.index == kNextSlot && at.instanceType == kGlobal) at.index = (int32_t)counts.globals++;
        while (at.index == kNextSlot && placed.count((int32_t)counts.instances) != 0) ++counts.instances;
        if (at.index == kNextSlot) at.index = (int32_t)counts.instances++;
        records.push_back({name.c_str(), at.instanceType, at.index, refs});
    }
    if (!placed.empty()) counts.instances = std::max(counts.instances, (uint32_t)(*placed.rbegin() + 1));
    WriteChunk_VARI(w, counts, records, current);
}

// Writes FUNC: every function the code calls, and the units' named locals.
inline void WriteFunctions(ImageWriter& w, const WrittenCode& code, bool current,
                           const std::vector<LocalsRecord>& locals = {}) {
    std::vector<FunctionRecord> records;
    for (const auto& [name, refs] : code.functions) records.push_back({name.c_str(), refs});
    WriteChunk_FUNC(w, records, locals, current);
}

// A game of one room holding one instance (100001) of one object whose
// creation event runs `create`; `locals` are the event's locals in slot
// order and `place` places every other variable. Empty when the code does
// not assemble (the assembler's message in error).
template <typename Place>
std::vector<uint8_t> WriteCreateEventGame(const std::string& create, const std::vector<std::string>& locals,
                                          Place place, std::string& error) {
    ImageWriter w;
    HeaderRecord header;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    ObjectRecord object;
    object.name = "oMain";
    object.events = {{0, 0, 0}};
    WriteChunk_OBJT(w, {object}, header.bytecodeVersion);
    RoomRecord room;
    room.name = "rmMain";
    room.instances = {{0, 0, 0, 100001}};
    WriteChunk_ROOM(w, {room});
    const std::vector<CodeUnit> units = {{"kvl_Object_oMain_Create_0", create.c_str()}};
    const WrittenCode code = WriteCode(w, units, true, (uint16_t)locals.size());
    error = code.error;
    if (!error.empty()) return {};
    std::vector<std::pair<uint32_t, const char*>> slots;
    for (size_t n = 0; n < locals.size(); ++n) slots.push_back({(uint32_t)n, locals[n].c_str()});
    WriteVariables(w, code, (uint32_t)locals.size(), true, [&](const std::string& name) {
        for (size_t n = 0; n < locals.size(); ++n)
            if (locals[n] == name) return VariablePlace{kLocal, (int32_t)n};
        return place(name);
    });
    WriteFunctions(w, code, true, {{units[0].name.c_str(), slots}});
    return w.Finish();
}

}  // namespace written
