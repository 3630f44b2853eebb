// A game image written with the image writer and installed as the loaded
// image, with a compiled game whose code table the tests supply.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "code/Code_Function.h"
#include "code/LinkRecord.h"
#include "imagewriter/ImageWriter.h"
#include "run/LoadGame.h"

class GameImageFixture : public ::testing::Test {
protected:
    void TearDown() override {
        g_LoadedImage.data = nullptr;
        g_LoadedImage.size = 0;
        g_LoadedImage.linkRecord = nullptr;
        g_NativeMode = true;
        g_LoadedImage.codeChunkPresent = false;
        g_LoadedImage.codeCount = 0;
    }

    // Installs the compiled game's code table (native mode).
    void UseCodeTable(NativeEntry* table, int32_t count) {
        m_record = GameLinkRecord{};
        m_record.codeTable = table;
        m_record.codeCount = count;
        g_LoadedImage.linkRecord = &m_record;
        g_LoadedImage.codeCount = count;
        g_NativeMode = true;
    }

    // Finishes the image and makes it the loaded one.
    void Install(ImageWriter& w) {
        m_image = w.Finish();
        m_writer = &w;
        g_LoadedImage.data = m_image.data();
        g_LoadedImage.size = m_image.size();
    }

    // The payload of a chunk of the installed image.
    const uint8_t* Payload(const char* tag, uint32_t* length) {
        uint32_t offset = 0;
        EXPECT_TRUE(m_writer->ChunkPayload(tag, &offset, length)) << tag;
        return m_image.data() + offset;
    }

    std::vector<uint8_t> m_image;
    ImageWriter* m_writer = nullptr;
    GameLinkRecord m_record{};
};
