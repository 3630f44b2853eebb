// Whole games written with the image writer, their events and scripts in the
// assembler's text, and run by the real program in a folder of their own.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imagewriter/Assembler.h"
#include "imagewriter/ImageWriter.h"

struct WrittenEvent {
    int32_t type = 0;
    int32_t subtype = 0;
    std::string code;
};

struct WrittenObject {
    ObjectRecord record;
    std::vector<WrittenEvent> events = {};
};

struct WrittenScript {
    std::string name;
    std::string code;
};

// The game's parts; variables its code names are instance variables unless
// listed as built-in.
struct WrittenGame {
    HeaderRecord header;
    std::vector<SpriteRecord> sprites;
    std::vector<WrittenObject> objects;
    std::vector<RoomRecord> rooms;
    std::vector<WrittenScript> scripts;
    std::set<std::string> builtinVariables;

    std::vector<uint8_t> Write() const {
        ImageWriter w;
        HeaderRecord h = header;
        if (h.roomOrder.empty())
            for (uint32_t i = 0; i < rooms.size(); ++i) h.roomOrder.push_back(i);
        WriteChunk_GEN8(w, h);
        const bool version2 = h.majorVersion >= 2;
        if (!sprites.empty()) WriteChunk_SPRT(w, sprites, version2);

        std::deque<std::string> names;
        std::vector<std::string> texts;
        std::vector<ObjectRecord> objectRecords;
        for (const WrittenObject& object : objects) {
            objectRecords.push_back(object.record);
            for (const WrittenEvent& event : object.events) {
                objectRecords.back().events.push_back({event.type, event.subtype, (uint32_t)texts.size()});
                names.push_back(std::string("gml_Object_") + object.record.name + "_" + EventName(event.type) +
                                "_" + std::to_string(event.subtype));
                texts.push_back(event.code);
            }
        }
        WriteChunk_OBJT(w, objectRecords, h.bytecodeVersion);
        WriteChunk_ROOM(w, rooms);
        std::vector<ScriptRecord> scriptRecords;
        for (const WrittenScript& script : scripts) {
            scriptRecords.push_back({true, script.name.c_str(), (uint32_t)texts.size()});
            names.push_back("gml_Script_" + script.name);
            texts.push_back(script.code);
        }
        WriteChunk_SCPT(w, scriptRecords);
        WriteCode(w, names, texts, h.bytecodeVersion >= 15);
        return w.Finish();
    }

private:
    static const char* EventName(int32_t type) {
        static const char* const kNames[] = {"Create", "Destroy",  "Alarm",      "Step",    "Collision",
                                             "Keyboard", "Mouse",  "Other",      "Draw",    "KeyPress",
                                             "KeyRelease", "Trigger", "CleanUp", "Gesture", "PreCreate"};
        return type >= 0 && type < 15 ? kNames[type] : "Event";
    }

    void WriteCode(ImageWriter& w, const std::deque<std::string>& names, const std::vector<std::string>& texts,
                   bool current) const {
        std::vector<AssembledCode> assembled;
        std::vector<CodeRecord> codes;
        for (size_t i = 0; i < texts.size(); ++i) {
            assembled.push_back(Assemble(texts[i], &w));
            EXPECT_TRUE(assembled.back().ok()) << names[i] << ": " << assembled.back().error;
            std::vector<uint32_t> words = assembled.back().words;
            std::string error;
            if (!current) {
                EXPECT_TRUE(ToLegacyOpcodes(words, &error)) << names[i] << ": " << error;
            }
            codes.push_back({names[i].c_str(), words, 8, 0, 0});
        }
        const std::vector<uint32_t> bodies = WriteChunk_CODE(w, codes, current);
        std::map<std::string, std::vector<uint32_t>> variables, functions;
        for (size_t i = 0; i < assembled.size(); ++i) {
            for (const auto& ref : assembled[i].variables) variables[ref.name].push_back(bodies[i] + ref.offset);
            for (const auto& ref : assembled[i].functions) functions[ref.name].push_back(bodies[i] + ref.offset);
        }
        std::vector<VariableRecord> variableRecords;
        int32_t instanceSlots = 0;
        for (auto& [name, refs] : variables) {
            const bool builtin = builtinVariables.count(name) > 0;
            variableRecords.push_back({name.c_str(), builtin ? -6 : -1, builtin ? -6 : instanceSlots++, refs});
        }
        WriteChunk_VARI(w, {0, (uint32_t)instanceSlots, 8}, variableRecords, current);
        std::vector<FunctionRecord> functionRecords;
        for (auto& [name, refs] : functions) functionRecords.push_back({name.c_str(), refs});
        WriteChunk_FUNC(w, functionRecords, {}, current);
    }
};

// A folder of its own holding the game file; the program runs in it.
class GameFolder {
public:
    GameFolder() {
        char pattern[] = "/tmp/korvane-written-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~GameFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    struct Result {
        int exitCode = -1;  // -1: did not exit by itself
        std::string output;  // the game's own output (-output)
        std::string errors;  // standard error
        double seconds = 0;  // wall time of the whole run
    };

    // Runs the headless program on the image with more arguments; the
    // environment text goes before the command ("XDG_DATA_HOME=..."). Shell
    // commands given as whileRunning run beside the program, which is $pid
    // to them; the exit code is then the one the shell's wait reports.
    Result Run(const std::vector<uint8_t>& image, const std::string& arguments = "",
               const std::string& environment = "", const std::string& whileRunning = "") const {
        std::ofstream((path_ / "game.win").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), (std::streamsize)image.size());
        std::string command = environment + " '" + KORVANE_BINARY + "' -headless -game game.win -output out.txt " +
                              arguments + " >stdout.txt 2>stderr.txt";
        if (!whileRunning.empty()) command += " & pid=$!; " + whileRunning + "; wait $pid";
        command = "cd '" + path_.string() + "' && { " + command + "; }";
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        Result result;
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.output = Read("out.txt");
        result.errors = Read("stderr.txt");
        return result;
    }

private:
    std::filesystem::path path_;
};


// Code that prints one line: the tag, then each value the pushes leave
// (each one entry, such as "push.v self x" or "call.i os_get_region 0"),
// after a space.
inline std::string PrintLine(const std::string& tag, const std::vector<std::string>& pushes) {
    std::string code = "push.s \"" + tag + "\"\nconv.s.v\n";
    for (const std::string& push : pushes) {
        code += "push.s \" \"\nconv.s.v\nadd.v.v\n";
        code += push + "\ncall.i string 1\nadd.v.v\n";
    }
    return code + "call.i show_debug_message 1\npopz.v\n";
}

// Code that runs only while the instance's `steps` count is 0 (its first step).
inline std::string OnFirstStep(const std::string& code) {
    return "push.v self steps\npush.d 0\nset.d.v eq\nbf firstDone\n" + code + "firstDone:\n";
}

// Code that counts the instance's steps in `steps` and ends the game at the
// last one, after running the code given for it.
inline std::string CountStepsAndEndAt(int lastStep, const std::string& atEnd = "") {
    return "push.v self steps\npush.d 1\nadd.d.v\npop.v.v self steps\n"
           "push.v self steps\npush.d " +
           std::to_string(lastStep) + "\nset.d.v ge\nbf counted\n" + atEnd +
           "call.i game_end 0\npopz.v\ncounted:\n";
}

// The printed lines that begin with the tag, split at spaces after it.
inline std::vector<std::vector<std::string>> PrintedRows(const std::string& output, const std::string& tag) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(tag + " ", 0) != 0) continue;
        std::stringstream words(line.substr(tag.size() + 1));
        rows.emplace_back();
        for (std::string word; words >> word;) rows.back().push_back(word);
    }
    return rows;
}

// The first number of each line that begins with the tag.
inline std::vector<double> PrintedNumbers(const std::string& output, const std::string& tag) {
    std::vector<double> numbers;
    for (const auto& row : PrintedRows(output, tag))
        if (!row.empty()) numbers.push_back(std::stod(row[0]));
    return numbers;
}

// A push that leaves the number as text with six decimals (string() keeps two).
inline std::string Precise(const std::string& push) {
    return "push.d 6\nconv.d.v\npush.d 0\nconv.d.v\n" + push + "\ncall.i string_format 3";
}

// An object given by name and visibility alone, for games whose caller
// writes the header, art and other chunks itself.
struct ScriptedObject {
    const char* name = nullptr;
    bool visible = true;
    std::vector<WrittenEvent> events = {};
};

constexpr int32_t WRITTEN_GLOBAL = -5, WRITTEN_BUILTIN = -6;

// Writes OBJT, ROOM, CODE, VARI and FUNC and finishes the image. scopes
// names the global (WRITTEN_GLOBAL) and built-in (WRITTEN_BUILTIN)
// variables; every other one is an instance variable.
inline std::vector<uint8_t> FinishWrittenGame(ImageWriter& w, uint8_t bytecodeVersion,
                                              const std::vector<ScriptedObject>& objects,
                                              const std::vector<RoomRecord>& rooms,
                                              const std::map<std::string, int32_t>& scopes) {
    std::vector<ObjectRecord> records;
    std::vector<std::string> codeNames;
    std::vector<const WrittenEvent*> events;
    for (const ScriptedObject& object : objects) {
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
