// Game images written with the image writer, loaded by the pre-pass and the
// chunk walk, with the release console captured and fatal errors trapped.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/Code_Variable.h"
#include "graphics/Graphics_Texture.h"
#include "imagewriter/ImageWriter.h"
#include "code/GameHeader.h"
#include "code/GlobalInit.h"
#include "run/LoadGame.h"
#include "support/ErrorTrap.h"

// Instruction words that carry a variable operand (bit 30, type 5).
constexpr uint32_t kVariableOperandBits = (1u << 30) | (5u << 16);
inline uint32_t Instruction(uint32_t opcode) { return kVariableOperandBits | opcode << 24; }

class ImageLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedRelease = g_ReleaseConsole;
        g_ReleaseConsole = &m_release;
        GR_Texture_Shutdown();
    }
    void TearDown() override {
        g_ReleaseConsole = m_savedRelease;
        LoadGame_Free();
        GR_Texture_Shutdown();
        g_LoadedImage.data = nullptr;
        g_LoadedImage.size = 0;
        g_LoadedImage.linkRecord = nullptr;
        g_IsVersion2 = false;
        Function_Free();  // the header registered every built-in group
        GlobalObject_Free();
        GLOB_Free();  // a later suite's script table must not run this image's initialisers
        Code_Variable_Free();
        g_LoadedImage.globalVariableCount = g_LoadedImage.instanceVariableCount = 0;
    }

    // Both passes over a copy of the image held in a block of its exact size.
    bool Load(const std::vector<uint8_t>& image) {
        m_image = image;
        m_image.shrink_to_fit();
        if (!Code_Load(m_image.data(), m_image.size())) return false;
        return LoadGameChunks(m_image.data(), m_image.size());
    }
    uint32_t WordAt(uint32_t offset) const {
        uint32_t v;
        memcpy(&v, m_image.data() + offset, 4);
        return v;
    }
    std::string Released() const { return m_release.Text(); }
    // The header of a bytecode 15 image of the first or the second major
    // version.
    static void WriteHeader(ImageWriter& w, bool version2) {
        HeaderRecord h;
        h.bytecodeVersion = 15;
        if (version2) h.majorVersion = 2;
        WriteChunk_GEN8(w, h);
    }

    ErrorTrap m_trap;
    TErrStreamConsole m_release;
    tagIConsole* m_savedRelease = nullptr;
    std::vector<uint8_t> m_image;
};
