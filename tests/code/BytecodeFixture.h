// Bytecode programs for interpreter tests: units written in the assembler's
// text, put into a game image with their variables, function names and
// scripts, loaded by both passes of the loader and run in bytecode mode.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Code_Variable.h"
#include "code/Script_Main.h"
#include "code/VM_Exec.h"
#include "code/Variable_BuiltIn.h"
#include "graphics/Graphics_Texture.h"
#include "imagewriter/Assembler.h"
#include "imagewriter/ImageWriter.h"
#include "world/object/Instance.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Main.h"
#include "code/ObjectBase.h"
#include "world/room/Room_Class.h"
#include "code/GameHeader.h"
#include "code/GlobalInit.h"
#include "code/LoadedImage.h"
#include "run/LoadGame.h"
#include "support/ErrorTrap.h"

// A variable the units name: its scope (-1 instance, -5 global, -7 local)
// and its slot in that scope.
struct VariableDecl {
    const char* name;
    int32_t scope;
    int32_t slot;
};

struct UnitText {
    std::string text;
    uint16_t locals = 8;
    uint16_t arguments = 0;
};

class BytecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedRelease = g_ReleaseConsole;
        g_ReleaseConsole = &m_release;
        GR_Texture_Shutdown();
        Function_Free();
    }
    void TearDown() override {
        g_InstanceMap.Clear(INSTANCE_KEEP);
        for (CInstance* instance : m_instances) {
            if (m_room) m_room->activeInstances.Unlink(instance);
            delete instance;
        }
        g_ReleaseConsole = m_savedRelease;
        Script_Free();
        Object_Free();
        LoadGame_Free();
        GR_Texture_Shutdown();
        g_NativeMode = true;
        FreeText(g_GameHeader.gameName);
        g_LoadedImage = LoadedImage{};
        g_IsVersion2 = false;
        g_GameHeader.optionFlags = 0;
        Function_Free();
        GlobalObject_Free();
        Code_Variable_Free();
        FreeObjectBasePool();
    }

    // Writes and loads the image; scripts name units by index. False (with
    // the assembler's message as a test failure) when a unit does not assemble.
    bool Build(const std::vector<UnitText>& units, const std::vector<VariableDecl>& variables = {},
               const std::vector<uint32_t>& scripts = {}, uint8_t version = 15,
               const std::vector<const char*>& objects = {}) {
        ImageWriter w;
        HeaderRecord header;
        header.bytecodeVersion = version;
        WriteChunk_GEN8(w, header);
        std::vector<ObjectRecord> objectRecords;
        for (const char* name : objects) {
            objectRecords.emplace_back();
            objectRecords.back().name = name;
        }
        if (!objects.empty()) WriteChunk_OBJT(w, objectRecords, version);
        // Scripts come before the code, so function names can find them.
        std::vector<ScriptRecord> scriptRecords;
        for (size_t i = 0; i < scripts.size(); ++i) {
            m_scriptNames.push_back("scr_" + std::to_string(i));
            scriptRecords.push_back({true, m_scriptNames.back().c_str(), scripts[i]});
        }
        WriteChunk_SCPT(w, scriptRecords);

        std::vector<AssembledCode> assembled;
        std::vector<CodeRecord> codes;
        for (size_t i = 0; i < units.size(); ++i) {
            assembled.push_back(Assemble(units[i].text, &w));
            EXPECT_TRUE(assembled.back().ok()) << "unit " << i << ": " << assembled.back().error;
            if (!assembled.back().ok()) return false;
            m_names.push_back("unit_" + std::to_string(i));
            codes.push_back({m_names.back().c_str(), assembled.back().words, units[i].locals, units[i].arguments, 0});
        }
        const bool current = version >= 15;
        std::vector<uint32_t> bodies = WriteChunk_CODE(w, codes, current);
        std::map<std::string, std::vector<uint32_t>> variableRefs, functionRefs;
        for (size_t i = 0; i < assembled.size(); ++i) {
            for (const auto& ref : assembled[i].variables) variableRefs[ref.name].push_back(bodies[i] + ref.offset);
            for (const auto& ref : assembled[i].functions) functionRefs[ref.name].push_back(bodies[i] + ref.offset);
        }
        VariableCounts counts{0, 0, 8};
        std::vector<VariableRecord> records;
        for (const VariableDecl& v : variables) {
            if (v.scope == -5) counts.globals = std::max<uint32_t>(counts.globals, (uint32_t)v.slot + 1);
            if (v.scope == -1) counts.instances = std::max<uint32_t>(counts.instances, (uint32_t)v.slot + 1);
            records.push_back({v.name, v.scope, v.slot, variableRefs[v.name]});
        }
        WriteChunk_VARI(w, counts, records, current);
        std::vector<FunctionRecord> functions;
        for (auto& [name, refs] : functionRefs) {
            m_functionNames.push_back(name);
            functions.push_back({m_functionNames.back().c_str(), refs});
        }
        WriteChunk_FUNC(w, functions, {}, current);
        m_image = w.Finish();
        m_image.shrink_to_fit();
        g_NativeMode = false;  // as for a program without a compiled game
        if (!Code_Load(m_image.data(), m_image.size()) || !LoadGameChunks(m_image.data(), m_image.size())) {
            ADD_FAILURE() << "the image did not load: " << m_release.Text();
            return false;
        }
        g_NativeMode = false;
        m_trap.Reset();
        if (!scripts.empty() && !Script_Prepare()) {
            ADD_FAILURE() << "scripts did not prepare: " << m_trap.Text();
            return false;
        }
        return true;
    }

    // Runs a unit; the value it leaves on top (undefined when none).
    RValue Run(int32_t unit, CInstance* self = nullptr, CInstance* other = nullptr) {
        CCode code(unit, 0);
        EXPECT_NE(code.code, nullptr);
        RValue result;
        g_VMRuntimeError = false;
        VM_Execute(&code, self, other, &result, nullptr, 0, nullptr, nullptr);
        return result;
    }

    // An instance of an object (-1: none), in the instance map and, when
    // given a room, at the end of the room's active list.
    CInstance* NewInstance(int32_t id, int32_t objectIndex = -1, CRoom* room = nullptr) {
        CInstance* instance = new CInstance(0, 0, id, objectIndex, objectIndex >= 0);
        m_instances.push_back(instance);
        g_InstanceMap.Insert(id, instance);
        if (room) {
            instance->depth = 0;
            room->activeInstances.InsertByDepth(instance);
            m_room = room;
        }
        return instance;
    }

    ErrorTrap m_trap;
    TErrStreamConsole m_release;
    tagIConsole* m_savedRelease = nullptr;
    std::vector<uint8_t> m_image;
    std::deque<std::string> m_names, m_functionNames, m_scriptNames;
    std::vector<CInstance*> m_instances;
    CRoom* m_room = nullptr;
};
