// Whole games written for the program to run: objects whose events are
// assembler text, their rooms, and the code, variable and function chunks
// the assembled events need. The caller writes the header and any art first.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imagewriter/Assembler.h"
#include "imagewriter/ImageWriter.h"

struct WrittenEvent {
    int32_t type = 0, subtype = 0;
    std::string code;
};

struct WrittenObject {
    const char* name = nullptr;
    bool visible = true;
    std::vector<WrittenEvent> events = {};
};

constexpr int32_t WRITTEN_GLOBAL = -5, WRITTEN_BUILTIN = -6;

// Writes OBJT, ROOM, CODE, VARI and FUNC and finishes the image. scopes
// names the global (WRITTEN_GLOBAL) and built-in (WRITTEN_BUILTIN)
// variables; every other one is an instance variable.
inline std::vector<uint8_t> FinishWrittenGame(ImageWriter& w, uint8_t bytecodeVersion,
                                              const std::vector<WrittenObject>& objects,
                                              const std::vector<RoomRecord>& rooms,
                                              const std::map<std::string, int32_t>& scopes) {
    std::vector<ObjectRecord> records;
    std::vector<std::string> codeNames;
    std::vector<const WrittenEvent*> events;
    for (const WrittenObject& object : objects) {
        ObjectRecord record;
        record.name = object.name;
        record.visible = object.visible;
        for (const WrittenEvent& event : object.events) {
            record.events.push_back({event.type, event.subtype, (uint32_t)events.size()});
            codeNames.push_back(std::string("gml_Object_") + object.name + "_" + std::to_string(event.type) + "_" +
                                std::to_string(event.subtype));
            events.push_back(&event);
        }
        records.push_back(record);
    }
    WriteChunk_OBJT(w, records, bytecodeVersion);
    WriteChunk_ROOM(w, rooms);

    const bool current = bytecodeVersion >= 15;
    std::vector<AssembledCode> assembled;
    std::vector<CodeRecord> codes;
    for (size_t i = 0; i < events.size(); ++i) {
        assembled.push_back(Assemble(events[i]->code, &w));
        EXPECT_TRUE(assembled.back().ok()) << codeNames[i] << ": " << assembled.back().error;
        std::vector<uint32_t> words = assembled.back().words;
        std::string error;
        if (!current) {
            EXPECT_TRUE(ToLegacyOpcodes(words, &error)) << error;
        }
        codes.push_back({codeNames[i].c_str(), words, 8, 0, 0});
    }
    const std::vector<uint32_t> bodies = WriteChunk_CODE(w, codes, current);
    std::map<std::string, std::vector<uint32_t>> variables, functions;
    for (size_t i = 0; i < assembled.size(); ++i) {
        for (const auto& ref : assembled[i].variables) variables[ref.name].push_back(bodies[i] + ref.offset);
        for (const auto& ref : assembled[i].functions) functions[ref.name].push_back(bodies[i] + ref.offset);
    }
    VariableCounts counts;
    std::vector<VariableRecord> variableRecords;
    for (const auto& [name, refs] : variables) {
        const auto scope = scopes.find(name);
        if (scope != scopes.end() && scope->second == WRITTEN_BUILTIN) {
            variableRecords.push_back({name.c_str(), -1, WRITTEN_BUILTIN, refs});
            continue;
        }
        const bool global = scope != scopes.end() && scope->second == WRITTEN_GLOBAL;
        uint32_t& slot = global ? counts.globals : counts.instances;
        variableRecords.push_back({name.c_str(), global ? WRITTEN_GLOBAL : -1, (int32_t)slot++, refs});
    }
    WriteChunk_VARI(w, counts, variableRecords, current);
    std::vector<FunctionRecord> functionRecords;
    for (const auto& [name, refs] : functions) functionRecords.push_back({name.c_str(), refs});
    WriteChunk_FUNC(w, functionRecords, {}, current);
    return w.Finish();
}

// A folder of its own for one run, removed afterwards.
class RunFolder {
public:
    RunFolder() {
        char pattern[] = "/tmp/korvane-run-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::filesystem::path operator/(const char* name) const { return m_path / name; }
    void Write(const char* name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(m_path / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }
    std::string Read(const char* name) const {
        std::ifstream in(m_path / name);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::filesystem::path m_path;
};

// What a headless run of the program printed and how it ended (-1: it did
// not exit normally).
struct HeadlessRun {
    int exitCode = -1;
    std::string output, errors;
};

inline HeadlessRun RunHeadless(const RunFolder& folder, const std::vector<uint8_t>& image) {
    folder.Write("game.win", image);
    const std::string command = std::string("'") + KORVANE_BINARY + "' -headless -game '" +
                                (folder / "game.win").string() + "' -output '" + (folder / "out.txt").string() +
                                "' >/dev/null 2>'" + (folder / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    HeadlessRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = folder.Read("out.txt");
    run.errors = folder.Read("err.txt");
    return run;
}
