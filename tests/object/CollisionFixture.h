// Sprites with small hand-made masks, instances placed over them, and the
// game options that steer box rounding, restored after each test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "code/ObjectBase.h"
#include "code/Option.h"
#include "world/object/Collision.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

class CollisionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Sprite_Init();
        Object_Init();
        m_fast = g_Options.fastCollisions;
        m_compat = g_Options.collisionCompatibility;
    }
    void TearDown() override {
        for (CInstance* instance : m_instances) delete instance;
        m_instances.clear();
        Collision_DeleteTree();
        g_Options.fastCollisions = m_fast;
        g_Options.collisionCompatibility = m_compat;
        Object_Free();
        Sprite_Free();
        FreeObjectBasePool();
    }

    // A sprite of one frame per mask; masks given as rows of '#' (solid)
    // and '.'; no masks leaves the sprite solid over its box.
    int MakeSprite(int width, int height, int xorigin, int yorigin, PixelBox box, bool precise,
                   const std::vector<std::vector<const char*>>& masks = {}, int frames = 1) {
        int index = Sprite_CreateEmpty();
        CSprite* s = Sprite_Data(index);
        s->width = width;
        s->height = height;
        s->xorigin = xorigin;
        s->yorigin = yorigin;
        s->bboxLeft = box.left;
        s->bboxTop = box.top;
        s->bboxRight = box.right;
        s->bboxBottom = box.bottom;
        s->precise = precise;
        s->frameCount = std::max<int>(frames, (int)masks.size());
        for (const auto& rows : masks) {
            std::vector<uint8_t> bytes;
            for (const char* row : rows)
                for (const char* c = row; *c; ++c) bytes.push_back(*c == '#' ? 1 : 0);
            s->masks.push_back(bytes);
        }
        s->masksPresent = !masks.empty();
        return index;
    }

    // An instance without an object, showing the sprite.
    CInstance* Place(float x, float y, int sprite = -1) {
        auto* instance = new CInstance(x, y, 100000 + (int)m_instances.size(), -1, false);
        instance->SetSpriteIndex(sprite);
        m_instances.push_back(instance);
        return instance;
    }

    std::vector<CInstance*> m_instances;
    bool m_fast = false, m_compat = false;
};
