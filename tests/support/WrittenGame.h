// Whole games written with the image writer, their events and scripts in the
// assembler's text, and run by the real program in a folder of their own.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imagewriter/ImageWriter.h"
#include "support/WrittenCode.h"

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
    std::optional<OptionsRecord> options;  // no options chunk without
    std::vector<SpriteRecord> sprites;
    std::vector<WrittenObject> objects;
    std::vector<RoomRecord> rooms;
    std::vector<WrittenScript> scripts;
    std::set<std::string> builtinVariables;
    // Written as the EXTN chunk when given (an empty list: count 0).
    std::optional<std::vector<ExtensionPackageRecord>> extensions;
    // Named locals: slot by slot in name order.
    std::set<std::string> localVariables;
    // When set, the FUNC chunk's locals table names them for every script's
    // unit, as a compiler lists each unit's locals.
    bool scriptLocalsTable = false;
    // Code units of their own, named as given (creation code of rooms and
    // placed instances); they follow the scripts' units.
    std::vector<WrittenScript> creationCode;
    // Instance variables at slots of their own: "prototype" at 0 reaches the
    // prototype object a constructor keeps there.
    std::map<std::string, int32_t> instanceVariableSlots;

    // For a game whose drawing no test looks at: a 64x64 window and rooms
    // (those it has when called, so it comes after they are in place).
    // Every step draws and presents the whole window with the software
    // driver, whose passes then cover a seventy-fifth of the default's pixels.
    void UseSmallRooms() {
        header.windowWidth = header.windowHeight = kSmallRoom;
        for (RoomRecord& room : rooms) room.width = room.height = kSmallRoom;
    }
    static constexpr int32_t kSmallRoom = 64;

    // The code index of creationCode[i].
    int32_t CreationCodeIndex(size_t i) const {
        size_t events = 0;
        for (const WrittenObject& object : objects) events += object.events.size();
        return (int32_t)(events + scripts.size() + i);
    }

    std::vector<uint8_t> Write() const {
        ImageWriter w;
        HeaderRecord h = header;
        if (h.roomOrder.empty())
            for (uint32_t i = 0; i < rooms.size(); ++i) h.roomOrder.push_back(i);
        WriteChunk_GEN8(w, h);
        if (options) WriteChunk_OPTN(w, *options);
        if (extensions) WriteChunk_EXTN(w, *extensions);
        const bool version2 = h.majorVersion >= 2;
        if (!sprites.empty()) WriteChunk_SPRT(w, sprites, version2);

        std::vector<written::CodeUnit> units;
        std::vector<ObjectRecord> objectRecords;
        for (const WrittenObject& object : objects) {
            objectRecords.push_back(object.record);
            for (const WrittenEvent& event : object.events) {
                objectRecords.back().events.push_back({event.type, event.subtype, (uint32_t)units.size()});
                units.push_back({std::string("kvl_Object_") + object.record.name + "_" + EventName(event.type) + "_" +
                                     std::to_string(event.subtype),
                                 event.code});
            }
        }
        WriteChunk_OBJT(w, objectRecords, h.bytecodeVersion);
        WriteChunk_ROOM(w, rooms);
        std::vector<ScriptRecord> scriptRecords;
        for (const WrittenScript& script : scripts) {
            scriptRecords.push_back({true, script.name.c_str(), (uint32_t)units.size()});
            units.push_back({"kvl_Script_" + script.name, script.code});
        }
        WriteChunk_SCPT(w, scriptRecords);
        for (const WrittenScript& unit : creationCode) units.push_back({unit.name, unit.code});
        const bool current = h.bytecodeVersion >= 15;
        const written::WrittenCode code = written::WriteCode(w, units, current);
        EXPECT_EQ(code.error, "");
        // Built-in variables are named by the built-in kind and index alike.
        written::WriteVariables(w, code, 8, current, [&](const std::string& name) {
            if (localVariables.count(name))
                return written::VariablePlace{written::kLocal,
                                              (int32_t)std::distance(localVariables.begin(), localVariables.find(name))};
            if (auto slot = instanceVariableSlots.find(name); slot != instanceVariableSlots.end())
                return written::VariablePlace{written::kInstance, slot->second};
            return builtinVariables.count(name) ? written::VariablePlace{written::kBuiltIn, written::kBuiltIn}
                                                : written::VariablePlace{};
        });
        std::vector<std::string> scriptUnits;
        std::vector<LocalsRecord> localsTable;
        if (scriptLocalsTable) {
            for (const WrittenScript& script : scripts) scriptUnits.push_back("kvl_Script_" + script.name);
            for (const std::string& unit : scriptUnits) {
                localsTable.push_back({unit.c_str()});
                uint32_t slot = 0;
                for (const std::string& name : localVariables) localsTable.back().locals.push_back({slot++, name.c_str()});
            }
        }
        written::WriteFunctions(w, code, current, localsTable);
        return w.Finish();
    }

private:
    static const char* EventName(int32_t type) {
        static const char* const kNames[] = {"Create", "Destroy",  "Alarm",      "Step",    "Collision",
                                             "Keyboard", "Mouse",  "Other",      "Draw",    "KeyPress",
                                             "KeyRelease", "Trigger", "CleanUp", "Gesture", "PreCreate"};
        return type >= 0 && type < 15 ? kNames[type] : "Event";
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

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }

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
        Write("game.win", image);
        std::string command = environment + " '" + KORVANE_BINARY + "' -headless -game game.win -output out.txt " +
                              arguments + " >stdout.txt 2>stderr.txt";
        if (!whileRunning.empty()) command += " & pid=$!; " + whileRunning + "; wait $pid";
        command = "cd '" + path_.string() + "' && { " + command + "; }";
        return RunCommand(command);
    }

private:
    Result RunCommand(const std::string& command) const {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        Result result;
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.output = Read("out.txt");
        result.errors = Read("stderr.txt");
        return result;
    }

    std::filesystem::path path_;
};


// Whether a file of this name was written anywhere under the folder.
inline bool WrittenUnder(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        if (entry.path().filename() == name) return true;
    return false;
}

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

// A black room of a version 2 game holding instance 100001 of object 0 at
// its origin, on one instance layer.
inline RoomRecord OneInstanceLayerRoom(const char* name, int32_t width, int32_t height) {
    RoomRecord room;
    room.name = name;
    room.width = width;
    room.height = height;
    room.colour = 0;
    room.format = 2;
    room.instances.push_back({0, 0, 0, 100001});
    RoomLayerRecord layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.kind = 2;
    layer.instanceIds = {100001};
    room.layers = {layer};
    return room;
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

// Options flag that turns the audio engine on; without it a game runs on
// the older sound layer.
constexpr uint32_t WRITTEN_AUDIO_ENGINE = 0x4;

// Writes the header of a version 16 game (of that major version) that starts
// in room 0 and whose header counts instance ids up to the one given. The
// header goes back for FinishWrittenGame.
inline HeaderRecord WriteGameHeader(ImageWriter& w, uint32_t lastInstanceId = 100001, uint32_t majorVersion = 1) {
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.majorVersion = majorVersion;
    header.lastInstanceId = lastInstanceId;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    return header;
}

// Writes the head of a version 16 game of one room whose one placed instance
// is 100001: its header and options chunks (optionFlags as the options
// record takes them). The header goes back for FinishWrittenGame.
inline HeaderRecord WriteOneRoomGameHead(ImageWriter& w, uint32_t optionFlags) {
    const HeaderRecord header = WriteGameHeader(w);
    OptionsRecord options;
    options.flags = optionFlags;
    WriteChunk_OPTN(w, options);
    return header;
}

// An object given by name and visibility alone, for games whose caller
// writes the header, art and other chunks itself.
struct ScriptedObject {
    const char* name = nullptr;
    bool visible = true;
    std::vector<WrittenEvent> events = {};
    uint32_t spriteWord = 0xffffffffu;  // none
    bool solid = false;
    bool persistent = false;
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
    std::vector<written::CodeUnit> units;
    for (const ScriptedObject& object : objects) {
        ObjectRecord record;
        record.name = object.name;
        record.visible = object.visible;
        record.spriteWord = object.spriteWord;
        record.solid = object.solid;
        record.persistent = object.persistent;
        for (const WrittenEvent& event : object.events) {
            record.events.push_back({event.type, event.subtype, (uint32_t)units.size()});
            units.push_back({std::string("kvl_Object_") + object.name + "_" + std::to_string(event.type) + "_" +
                                 std::to_string(event.subtype),
                             event.code});
        }
        records.push_back(record);
    }
    WriteChunk_OBJT(w, records, bytecodeVersion);
    WriteChunk_ROOM(w, rooms);

    const bool current = bytecodeVersion >= 15;
    const written::WrittenCode code = written::WriteCode(w, units, current);
    EXPECT_EQ(code.error, "");
    written::WriteVariables(w, code, 0, current, [&](const std::string& name) {
        const auto scope = scopes.find(name);
        if (scope == scopes.end()) return written::VariablePlace{};
        if (scope->second == WRITTEN_BUILTIN) return written::VariablePlace{written::kInstance, WRITTEN_BUILTIN};
        if (scope->second == WRITTEN_GLOBAL) return written::VariablePlace{WRITTEN_GLOBAL, written::kNextSlot};
        return written::VariablePlace{};
    });
    written::WriteFunctions(w, code, current);
    return w.Finish();
}
