// Liquid particle built-ins. Positions, velocities and radii cross in pixels
// (times the world's scale inward), angles in degrees; colours are script
// colours with a separate alpha from 0 to 1. Each names itself in its
// message when the room has no world (some with another built-in's name,
// as they always have).
#include "world/physics/Function_PhysicsParticle.h"

#include <box2d/box2d.h>

#include <cmath>
#include <string>

#include "base/DS_List.h"
#include "base/Function_DS_Args.h"
#include "base/IBuffer.h"
#include "base/Support_Data_Structures.h"
#include "graphics/Graphics_Colour.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "world/physics/BuiltinTables.h"
#include "world/physics/PhysicsFixture_Class.h"
#include "world/physics/Physics_BuiltinSupport.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// Lets scripts create, change, draw, export and delete the liquid particles of the room's world. A
// call fetches the world through WorldFor and stops if there is none; calls with an answer have
// set it to -1 by then. Groups are built in steps on one definition kept in the world: begin, then
// a shape, then points for a polygon, then end, which returns a slot number that later group calls
// take. Drawing filters the particles by flags and category, then writes a textured quad for each
// one left. Simple queries and settings go through shared helpers.
constexpr float PI_SINGLE = 3.1415927410125732f;
// Skin radius of box and polygon group shapes, in the engine's metres; it is not multiplied by the
// world's scale.
constexpr float GROUP_SHAPE_RADIUS = 0.01f;
// Limits both the points collected for a group and those read from a list for a region.
constexpr size_t GROUP_POLYGON_POINTS = 8;

// The room's world, or null after "<name>() The current room does not ...".
CPhysicsWorld* WorldFor(const char* name) {
    // On null the message is already out, so callers only need to return.
    CPhysicsWorld* world = PhysicsCurrentWorld();
    if (!world) PhysicsReport((std::string(name) + "() " + PHYSICS_NO_WORLD).c_str());
    return world;
}

// A script colour holds red in its lowest byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
// Alpha is cut, not rounded, so 0.5 becomes 127; it is expected between 0 and 1, as nothing here
// clamps it.
b2ParticleColor ParticleColour(int32_t colour, float alpha) {
    b2ParticleColor c;
    c.r = (uint8_t)(colour & 255);
    c.g = (uint8_t)((colour >> 8) & 255);
    c.b = (uint8_t)((colour >> 16) & 255);
    c.a = (uint8_t)(int32_t)(alpha * 255.0f);
    return c;
}

// Puts red above green and blue, the reverse of the script's order: red 0x99, green 0x66, blue
// 0x33 and alpha 0x7F give 0x7F996633. Both the export and the drawing use this form.
uint32_t ARGB(const b2ParticleColor& c) {
    return ((uint32_t)c.a << 24) | ((uint32_t)c.r << 16) | ((uint32_t)c.g << 8) | c.b;
}

// Null stands for a slot out of range as well as an emptied one, so callers handle both with one
// check. A group that is found also proves its slot number is a valid index.
b2ParticleGroup* GroupAt(const CPhysicsWorld* world, int32_t slot) {
    if (slot < 0 || slot >= (int32_t)world->groupSlots.size()) return nullptr;
    return world->groupSlots[slot];
}

b2ParticleGroup* GroupArg(const CPhysicsWorld* world, int argc, RValue* args, int i) {
    return GroupAt(world, ArgInt32(argc, args, i));
}

// ---- Export ----

enum ParticleDataFlag : uint32_t {
    // The values are bits that add up: 10 (2 + 8) asks for position and colour. The order of the
    // fields in the buffer is that of the writes in Export, not of the request.
    DATA_FLAGS = 1,
    DATA_POSITION = 2,
    DATA_VELOCITY = 4,
    DATA_COLOUR = 8,
    DATA_CATEGORY = 16,
};

// Particles start .. end - 1 into the buffer from its position, which is
// then put back where the data begins.
void Export(const CPhysicsWorld* world, int32_t bufferIndex, uint32_t flags, int32_t start, int32_t end) {
    IBuffer* buffer = BufferManager_Get(bufferIndex);
    if (!buffer) {
        PhysicsReport("Illegal Buffer Index");
        return;
    }
    const b2ParticleSystem& system = *world->particles;
    const int32_t count = system.GetParticleCount();
    // An empty range passes and writes nothing, but start must name an existing particle. With 10
    // particles, 9 to 10 passes and 10 to 10 is refused, as is 0 to 0 in an empty system.
    if (start < 0 || start >= count || end < start || end > count) return;
    const float s = world->scale;
    // Remembered before the writes so the position can be put back after the loop.
    const int32_t at = buffer->position;
    // The fields of one particle stand together: flags 6 give x, y, x speed, y speed for the first
    // particle, then the same four for the next.
    for (int32_t i = start; i < end; ++i) {
        if (flags & DATA_FLAGS) buffer->WriteUInt32(system.GetParticleFlags(i));
        if (flags & DATA_POSITION) {
            // Dividing by the scale turns metres back to pixels: 3.2 at scale 0.1 gives 32.
            buffer->WriteFloat(system.GetPositionBuffer()[i].x / s);
            buffer->WriteFloat(system.GetPositionBuffer()[i].y / s);
        }
        if (flags & DATA_VELOCITY) {
            buffer->WriteFloat(system.GetVelocityBuffer()[i].x / s);
            buffer->WriteFloat(system.GetVelocityBuffer()[i].y / s);
        }
        if (flags & DATA_COLOUR) buffer->WriteUInt32(ARGB(system.GetColorBuffer()[i]));
        // The category is the particle's user data, the number a script gave when creating it.
        if (flags & DATA_CATEGORY) buffer->WriteInt32(system.GetUserDataBuffer()[i]);
    }
    buffer->Seek(0, at);
}

// ---- Drawing ----

bool Selected(const b2ParticleSystem& system, int32_t i, uint32_t mask, int32_t category) {
    // Particles without flags pass whatever the mask is, and category 0 accepts every category.
    // With mask 4, flags 0 and 4 pass but 2 does not; with mask 0 only particles without flags are
    // left.
    const uint32_t flags = system.GetParticleFlags(i);
    return (flags == 0 || (flags & mask)) && (category == 0 || category == system.GetUserDataBuffer()[i]);
}

// The frame's page entry and its live texture, or false.
bool FrameTexture(int32_t spriteIndex, int32_t frame, const CSprite*& sprite, TexturePageEntry*& entry,
                  const TextureEntry*& texture) {
    // The out parameters are filled while the checks go on, so use them only when the result is
    // true.
    sprite = Sprite_Data(spriteIndex);
    if (!sprite || sprite->frameCount <= 0 || sprite->pageEntries.empty()) return false;
    // Frames wrap round in both directions. The remainder keeps the sign in C++, hence the
    // addition: of 8 frames, 9 becomes 1 and -1 becomes 7.
    frame %= sprite->frameCount;
    if (frame < 0) frame += sprite->frameCount;
    // The frame count and the table of page entries are separate, so the wrapped index is still
    // checked against the table.
    if (frame >= (int32_t)sprite->pageEntries.size() || !sprite->pageEntries[frame]) return false;
    entry = sprite->pageEntries[frame];
    texture = GR_Texture_Entry(entry->textureId);
    if (!texture || !texture->live || !texture->texture) return false;
    // A zero size becomes one pixel so the quad keeps an extent. The write goes to the sprite's
    // own entry and so outlasts this draw.
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
    return true;
}

// The four corners of one particle's image in room pixels. Their order must match the texture
// coordinates in QuadWriter, or the image comes out turned or mirrored.
struct Quad {
    b2Vec2 corner[4];  // left-top, right-top, right-bottom, left-bottom
};

// Quads into the batch as triangle lists, in chunks the batch can take.
class QuadWriter {
public:
    // The count given here sizes the vertex chunks, so Add must be called exactly that many times:
    // fewer leaves vertices unwritten, more leaves no room to write to.
    QuadWriter(const TextureEntry* texture, const TexturePageEntry& entry, int32_t quads)
        : m_texture(texture->texture), m_left(quads) {
        // The source rectangle in texels becomes texture coordinates: a sourceX of 64 and a width
        // of 32 on a texture 256 wide give 0.25 to 0.375.
        const float u0 = entry.sourceX * texture->texelWidth, v0 = entry.sourceY * texture->texelHeight;
        const float u1 = (entry.sourceX + entry.sourceWidth) * texture->texelWidth;
        const float v1 = (entry.sourceY + entry.sourceHeight) * texture->texelHeight;
        // Index k of both arrays belongs to corner k of a Quad, starting at left-top and going by
        // way of right-top.
        m_u[0] = u0, m_u[1] = u1, m_u[2] = u1, m_u[3] = u0;
        m_v[0] = v0, m_v[1] = v0, m_v[2] = v1, m_v[3] = v1;
    }
    void Add(const Quad& quad, uint32_t argb) {
        if (m_room == 0) {
            // A quad takes six vertices, so a batch limit of 18 holds three: five quads are
            // written as a chunk of three and one of two.
            const int32_t chunk = std::min(m_left, GR_MaxBatchVertices() / 6);
            m_out = static_cast<BatchVertex*>(
                GR_AllocVertices(PRIMITIVE_TRIANGLELIST, m_texture, FVF_TEXTURED_VERTEX, chunk * 6));
            m_room = chunk;
        }
        // Two triangles share the diagonal from corner 0 to corner 2, so those two corners are
        // written twice.
        static constexpr int ORDER[6] = {0, 1, 2, 2, 3, 0};
        // All six vertices get the current drawing depth, as particles have none of their own.
        const float z = g_Transform2D.depth;
        for (int k : ORDER)
            *m_out++ = BatchVertex{quad.corner[k].x, quad.corner[k].y, z, argb, m_u[k], m_v[k]};
        // Both counts must fall together: m_room tells when to take a new chunk, m_left how large
        // that chunk may be.
        --m_room;
        --m_left;
    }

private:
    GR_DeviceTexture* m_texture;
    // Quads still to come, including those the current chunk has room for.
    int32_t m_left;
    // Quads the current chunk can still take; starting at 0 makes the first Add fetch vertices.
    int32_t m_room = 0;
    // Next vertex to write, null until the first Add.
    BatchVertex* m_out = nullptr;
    float m_u[4], m_v[4];
};

// Counts ahead of drawing because QuadWriter must know the number of quads. It has to use the same
// test as the drawing loop, or the chunks would not match.
int32_t CountSelected(const b2ParticleSystem& system, uint32_t mask, int32_t category) {
    int32_t n = 0;
    for (int32_t i = 0; i < system.GetParticleCount(); ++i) n += Selected(system, i, mask, category);
    return n;
}

// What the extended draw can change; the defaults draw at normal size, unturned, in the particles'
// own colours.
struct DrawLook {
    float xscale = 1, yscale = 1, angle = 0;  // radians
    bool ownColour = true;                     // each particle's colour
    // Read only when ownColour is false.
    uint32_t argb = 0;
};

// Reads the four arguments both draw calls begin with: flag mask, category, sprite and frame. A
// sprite or texture that cannot be used draws nothing and gives no message.
void DrawParticles(const CPhysicsWorld* world, int argc, RValue* args, const DrawLook& look) {
    const uint32_t mask = ArgUint32(argc, args, 0);
    const int32_t category = ArgInt32(argc, args, 1);
    const CSprite* sprite = nullptr;
    TexturePageEntry* entry = nullptr;
    const TextureEntry* texture = nullptr;
    if (!FrameTexture(ArgInt32(argc, args, 2), ArgInt32(argc, args, 3), sprite, entry, texture)) return;
    const b2ParticleSystem& system = *world->particles;
    const int32_t selected = CountSelected(system, mask, category);
    // Leaves before a writer is made, so an empty selection takes no vertices.
    if (selected == 0) return;
    // The offset runs from the sprite's origin to the trimmed image's corner: targetX 2, origin 16
    // and scale 2 give -28, and a width of 32 then puts the right edge at 36. A negative scale
    // swaps the edges and mirrors the image.
    const float left = (float)(entry->targetX - sprite->xorigin) * look.xscale;
    const float top = (float)(entry->targetY - sprite->yorigin) * look.yscale;
    const float right = left + (float)entry->targetWidth * look.xscale;
    const float bottom = top + (float)entry->targetHeight * look.yscale;
    b2Vec2 offsets[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    // Turns below about 0.06 degrees are skipped, which also spares the unrotated draw the sine
    // and cosine.
    if (std::fabs(look.angle) >= 0.001f) {
        const float c = std::cos(look.angle), s = std::sin(look.angle);
        // At 90 degrees (1, 0) becomes (0, -1), so a positive angle turns counter-clockwise on a
        // screen whose y grows downward. The new vector is built from the old x and y before it is
        // assigned.
        for (b2Vec2& o : offsets) o = b2Vec2(o.x * c + o.y * s, o.y * c - o.x * s);
    }
    QuadWriter writer(texture, *entry, selected);
    // Pixels in a metre, the inverse of the scale: 10 at scale 0.1.
    const float perMetre = 1.0f / world->scale;
    for (int32_t i = 0; i < system.GetParticleCount(); ++i) {
        if (!Selected(system, i, mask, category)) continue;
        const b2Vec2 at = perMetre * system.GetPositionBuffer()[i];
        Quad quad;
        // Scale and angle are the same for the whole draw, so the offsets were worked out once and
        // each particle only shifts them.
        for (int k = 0; k < 4; ++k) quad.corner[k] = at + offsets[k];
        writer.Add(quad, look.ownColour ? ARGB(system.GetColorBuffer()[i]) : look.argb);
    }
}

}  // namespace

// ---- Particles ----

void F_PhysicsParticleCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Remains the answer when there is no world; otherwise the engine's particle index replaces
    // it.
    SetReal(result, -1);
    CPhysicsWorld* world = WorldFor("physics_particle_create");
    if (!world) return;
    const float s = world->scale;
    b2ParticleDef def;
    def.flags = ArgUint32(argc, args, 0);
    def.position.Set(ArgFloat(argc, args, 1) * s, ArgFloat(argc, args, 2) * s);
    // Velocity is scaled like a length, from pixels to metres, with time left as it is.
    def.velocity.Set(ArgFloat(argc, args, 3) * s, ArgFloat(argc, args, 4) * s);
    def.color = ParticleColour(ArgInt32(argc, args, 5), ArgFloat(argc, args, 6));
    // Kept as the particle's category, which drawing, export and the category call read back.
    def.userData = ArgInt32(argc, args, 7);
    SetReal(result, world->particles->CreateParticle(def));
}

void F_PhysicsParticleDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The engine only marks the particle here and removes it in a later step, so the particle
    // count does not fall at once.
    if (CPhysicsWorld* world = WorldFor("physics_particle_delete"))
        world->particles->DestroyParticle(ArgInt32(argc, args, 0));
}

void F_PhysicsParticleDeleteRegionCircle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_delete_region_circle");
    if (!world) return;
    const float s = world->scale;
    // The circle stays centred on its own origin, and the transform below moves it to the point in
    // arguments 0 and 1.
    b2CircleShape circle;
    circle.m_radius = ArgFloat(argc, args, 2) * s;
    world->particles->DestroyParticlesInShape(
        circle, b2Transform(b2Vec2(ArgFloat(argc, args, 0) * s, ArgFloat(argc, args, 1) * s), b2Rot(0)));
}

void F_PhysicsParticleDeleteRegionBox(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_delete_region_box");
    if (!world) return;
    const float s = world->scale;
    b2PolygonShape box;
    // SetAsBox takes half sizes, so 16 and 8 around the point (100, 100) cover x from 84 to 116
    // and y from 92 to 108.
    box.SetAsBox(ArgFloat(argc, args, 2) * s, ArgFloat(argc, args, 3) * s);
    world->particles->DestroyParticlesInShape(
        box, b2Transform(b2Vec2(ArgFloat(argc, args, 0) * s, ArgFloat(argc, args, 1) * s), b2Rot(0)));
}

// A polygon from a list of x, y pairs (pixels), its first eight points; one
// the engine cannot make (fewer than three points apart, no area) removes
// nothing.
void F_PhysicsParticleDeleteRegionPoly(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_delete_region_poly");
    if (!world) return;
    CDS_List* list = DsArgContainer(g_Ds.lists, argc, args, 0);
    // An unknown or empty list removes nothing and gives no message.
    if (!list || list->Size() <= 0) return;
    std::vector<b2Vec2> points;
    // Needs both values of a pair, so a last odd one is dropped: 7 values give three points, 20
    // give eight.
    for (int32_t i = 0; i + 1 < list->Size() && points.size() < GROUP_POLYGON_POINTS; i += 2) {
        RValue* x = list->GetValue(i);
        RValue* y = list->GetValue(i + 1);
        points.emplace_back((float)ZZGetReal(x, 0) * world->scale, (float)ZZGetReal(y, 0) * world->scale);
    }
    // Has to come before Set, which cannot build a polygon from unusable points.
    if (!PhysicsPolygon_Usable(points)) return;
    b2PolygonShape polygon;
    polygon.Set(points.data(), (int32_t)points.size());
    // The points are already room positions, so the transform neither moves nor turns them.
    world->particles->DestroyParticlesInShape(polygon, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void F_PhysicsParticleSetFlags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_delete");
    if (!world) return;
    const int32_t index = ArgInt32(argc, args, 0);
    // An index outside the current particles is ignored without a message.
    if (index >= 0 && index < world->particles->GetParticleCount())
        world->particles->SetParticleFlags(index, ArgUint32(argc, args, 1));
}

void F_PhysicsParticleSetCategoryFlags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_delete");
    if (!world) return;
    const int32_t category = ArgInt32(argc, args, 0);
    const uint32_t flags = ArgUint32(argc, args, 1);
    b2ParticleSystem& system = *world->particles;
    // Category 0 stands for all particles, as it does in drawing. The given flags replace the old
    // ones rather than being added to them.
    for (int32_t i = 0; i < system.GetParticleCount(); ++i)
        if (category == 0 || system.GetUserDataBuffer()[i] == category) system.SetParticleFlags(i, flags);
}

void F_PhysicsParticleDraw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // A default DrawLook keeps each particle's colour and the sprite's own size.
    if (CPhysicsWorld* world = WorldFor("physics_particles_draw")) DrawParticles(world, argc, args, DrawLook{});
}

void F_PhysicsParticleDrawExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particles_draw");
    if (!world) return;
    DrawLook look;
    // Arguments 4 to 8 add the look; DrawParticles reads 0 to 3 itself.
    look.xscale = ArgFloat(argc, args, 4);
    look.yscale = ArgFloat(argc, args, 5);
    look.angle = ArgFloat(argc, args, 6) * PI_SINGLE / 180.0f;
    // One colour and alpha then apply to all the particles drawn, and their own colours are not
    // read.
    look.ownColour = false;
    look.argb = ColorToBatchARGB((uint32_t)ArgInt32(argc, args, 7), AlphaToByte(ArgFloat(argc, args, 8)));
    DrawParticles(world, argc, args, look);
}

void F_PhysicsParticleCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Tells a room without a world (-1) from a world without particles (0).
    SetReal(result, -1);
    if (CPhysicsWorld* world = WorldFor("physics_particle_count")) SetReal(result, world->particles->GetParticleCount());
}

void F_PhysicsParticleGetData(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    // The range is the whole system. The answer of the call stays -1, since the data itself goes
    // into the buffer.
    if (CPhysicsWorld* world = WorldFor("physics_particle_data"))
        Export(world, ArgInt32(argc, args, 0), ArgUint32(argc, args, 1), 0, world->particles->GetParticleCount());
}

void F_PhysicsParticleGetDataParticle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    CPhysicsWorld* world = WorldFor("physics_particle_get_data_particle");
    if (!world) return;
    const int32_t index = ArgInt32(argc, args, 0);
    // One particle is the range from index to index + 1; an index outside the system is refused
    // inside Export.
    Export(world, ArgInt32(argc, args, 1), ArgUint32(argc, args, 2), index, index + 1);
}

// ---- Groups ----

void F_PhysicsParticleGroupBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_begin");
    if (!world) return;
    const float s = world->scale;
    // A reference to the definition kept in the world, so what is set here is still there when the
    // group is ended. The shape is left alone and comes from the calls that follow.
    b2ParticleGroupDef& def = world->groupDefinition;
    def.flags = ArgUint32(argc, args, 0);
    def.groupFlags = ArgUint32(argc, args, 1);
    def.position.Set(ArgFloat(argc, args, 2) * s, ArgFloat(argc, args, 3) * s);
    // The sign is turned on the way in: 90 degrees becomes about -1.5708 radians.
    def.angle = -ArgFloat(argc, args, 4) * PI_SINGLE / 180.0f;
    def.linearVelocity.Set(ArgFloat(argc, args, 5) * s, ArgFloat(argc, args, 6) * s);
    def.angularVelocity = ArgFloat(argc, args, 7) * PI_SINGLE / 180.0f;
    def.color = ParticleColour(ArgInt32(argc, args, 8), ArgFloat(argc, args, 9));
    def.strength = ArgFloat(argc, args, 10);
    // Lets the engine drop the group by itself once its last particle is gone.
    def.destroyAutomatically = true;
    // Handed on to the group's particles, where it serves as their category.
    def.userData = ArgInt32(argc, args, 11);
}

void F_PhysicsParticleGroupCircle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_circle");
    if (!world) return;
    // Made on the heap because the definition points to it until the group is ended, long after
    // this call returns.
    auto* circle = new b2CircleShape();
    // A negative radius counts as its size, so -20 acts like 20.
    circle->m_radius = std::fabs(ArgFloat(argc, args, 0) * world->scale);
    world->SetGroupShape(circle);
}

void F_PhysicsParticleGroupBox(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_box");
    if (!world) return;
    // A half size of 0 becomes one pixel, as a box without width or height has no area to fill. An
    // argument of 16 makes the box 32 pixels wide.
    auto half = [&](int i) {
        const float h = ArgFloat(argc, args, i);
        return (h == 0 ? 1.0f : h) * world->scale;
    };
    auto* box = new b2PolygonShape();
    box->SetAsBox(half(0), half(1));
    // Replaces the engine's default skin around the shape.
    box->m_radius = GROUP_SHAPE_RADIUS;
    world->SetGroupShape(box);
}

void F_PhysicsParticleGroupPolygon(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_polygon");
    if (!world) return;
    // Starts without corners. The points gather in groupPoints and are set together in the end
    // call, because the engine builds a polygon from its whole list at once.
    auto* polygon = new b2PolygonShape();
    polygon->m_radius = GROUP_SHAPE_RADIUS;
    world->SetGroupShape(polygon);
}

void F_PhysicsParticleGroupAddPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_add_point");
    if (!world) return;
    const b2Shape* shape = world->groupDefinition.shape;
    // Points beyond the eighth, or without a polygon to take them, are ignored. A box is a polygon
    // shape too, so it passes this test, and points added after it take its place when the group
    // is ended.
    if (!shape || shape->GetType() != b2Shape::e_polygon || world->groupPoints.size() >= GROUP_POLYGON_POINTS) return;
    // Points are relative to the group's position, which the engine adds together with its angle.
    world->groupPoints.emplace_back(ArgFloat(argc, args, 0) * world->scale, ArgFloat(argc, args, 1) * world->scale);
}

// The group from the definition in the first empty slot (the table grows
// by half when full); -1 without a shape the engine can fill.
void F_PhysicsParticleGroupEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    CPhysicsWorld* world = WorldFor("physics_particle_group_end");
    if (!world || !world->groupDefinition.shape) return;
    const b2Shape* shape = world->groupDefinition.shape;
    // Collected points define the polygon; a box without added points skips this and keeps the
    // corners it was made with.
    if (shape->GetType() == b2Shape::e_polygon && !world->groupPoints.empty()) {
        if (!PhysicsPolygon_Usable(world->groupPoints)) return;
        // The definition holds its shape as const, so the cast is needed to fill it. This is
        // allowed because the polygon itself was made as a non-const object by the shape calls.
        auto* polygon = const_cast<b2PolygonShape*>(static_cast<const b2PolygonShape*>(shape));
        polygon->Set(world->groupPoints.data(), (int32_t)world->groupPoints.size());
    } else if (shape->GetType() == b2Shape::e_polygon &&
               static_cast<const b2PolygonShape*>(shape)->m_count < 3) {
        // A polygon without corners or points ends here with -1; a box has four corners and goes
        // on.
        return;
    }
    // The definition and its points are not cleared here, so another end call makes one more group
    // from them.
    b2ParticleGroup* group = world->particles->CreateParticleGroup(world->groupDefinition);
    if (!group) return;
    std::vector<b2ParticleGroup*>& slots = world->groupSlots;
    // Searching from the start reuses slots freed by a join or delete, so a slot number can later
    // mean another group.
    size_t slot = 0;
    while (slot < slots.size() && slots[slot]) ++slot;
    // The added 3 makes an empty table grow as well: sizes go 0, 1, 3, 6, 10. The new entries must
    // be null, which marks them as free, and the first of them is used below.
    if (slot == slots.size()) slots.resize((slots.size() * 3 + 3) / 2, nullptr);
    slots[slot] = group;
    SetReal(result, (double)slot);
}

void F_PhysicsParticleGroupJoin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_join");
    if (!world) return;
    b2ParticleGroup* a = GroupArg(world, argc, args, 0);
    b2ParticleGroup* b = GroupArg(world, argc, args, 1);
    // The two must differ, since the engine cannot join a group to itself.
    if (!a || !b || a == b) return;
    world->particles->JoinParticleGroups(a, b);
    // The first group takes over the particles and keeps its slot. The second no longer exists
    // after the join, so its slot must not go on pointing to it. The index is in range, because
    // GroupArg found a group there.
    world->groupSlots[ArgInt32(argc, args, 1)] = nullptr;
}

void F_PhysicsParticleGroupDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_delete");
    if (!world) return;
    b2ParticleGroup* group = GroupArg(world, argc, args, 0);
    if (!group) return;
    world->particles->DestroyParticlesInGroup(group);
    // The particles go in a later step, but the slot is freed now, so scripts can no longer reach
    // the group meanwhile.
    world->groupSlots[ArgInt32(argc, args, 0)] = nullptr;
}

void F_PhysicsParticleGroupCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    CPhysicsWorld* world = WorldFor("physics_particle_group_count");
    if (!world) return;
    const b2ParticleGroup* group = GroupArg(world, argc, args, 0);
    // An empty or unknown slot counts 0 particles; -1 is left for a room without a world.
    SetReal(result, group ? group->GetParticleCount() : 0);
}

void F_PhysicsParticleGroupGetData(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    CPhysicsWorld* world = WorldFor("physics_particle_group_get_data");
    if (!world) return;
    const b2ParticleGroup* group = GroupArg(world, argc, args, 0);
    if (!group) return;
    // The engine keeps a group's particles side by side in its buffers, so a first index of 40 and
    // a count of 25 mean the range 40 to 65, with 65 itself left out.
    Export(world, ArgInt32(argc, args, 1), ArgUint32(argc, args, 2), group->GetBufferIndex(),
           group->GetBufferIndex() + group->GetParticleCount());
}

void F_PhysicsParticleSetGroupFlags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_delete");
    if (!world) return;
    // The new flags replace the group's old ones, and an empty slot is ignored.
    if (b2ParticleGroup* group = GroupArg(world, argc, args, 0)) group->SetGroupFlags(ArgUint32(argc, args, 1));
}

void F_PhysicsParticleGetGroupFlags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    CPhysicsWorld* world = WorldFor("physics_particle_create");
    if (!world) return;
    const b2ParticleGroup* group = GroupArg(world, argc, args, 0);
    // An empty slot and a group without flags both read as 0.
    SetReal(result, group ? group->GetGroupFlags() : 0);
}

namespace {

// A group query in room units: 0 for an empty or unknown slot.
void GroupQuery(RValue& result, const char* name, int argc, RValue* args,
                double (*query)(const b2ParticleGroup&, float scale)) {
    // The answer is -1 without a world. The query is a plain function pointer, so the lambdas
    // passed in cannot capture anything and get the scale as a parameter.
    SetReal(result, -1);
    CPhysicsWorld* world = WorldFor(name);
    if (!world) return;
    const b2ParticleGroup* group = GroupArg(world, argc, args, 0);
    SetReal(result, group ? query(*group, world->scale) : 0);
}

}  // namespace

// Mass comes in the engine's units, with no scale applied.
void F_PhysicsParticleGroupGetMass(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GroupQuery(result, "physics_particle_group_get_mass", argc, args,
               [](const b2ParticleGroup& g, float) -> double { return g.GetMass(); });
}
// Inertia too is in the engine's units, so it is based on metres rather than pixels.
void F_PhysicsParticleGroupGetInertia(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GroupQuery(result, "physics_particle_group_get_inertia", argc, args,
               [](const b2ParticleGroup& g, float) -> double { return g.GetInertia(); });
}
// The centre is the centre of mass of the particles, which moves as they spread; the group's own
// origin is read by the x and y calls.
void F_PhysicsParticleGroupGetCentreX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GroupQuery(result, "physics_particle_group_get_centre_x", argc, args,
               [](const b2ParticleGroup& g, float s) -> double { return g.GetCenter().x / s; });
}
void F_PhysicsParticleGroupGetCentreY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GroupQuery(result, "physics_particle_group_get_centre_y", argc, args,
               [](const b2ParticleGroup& g, float s) -> double { return g.GetCenter().y / s; });
}
// The average speed of the group's particles, turned from metres to pixels.
void F_PhysicsParticleGroupGetVelX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GroupQuery(result, "physics_particle_group_get_vel_x", argc, args,
               [](const b2ParticleGroup& g, float s) -> double { return g.GetLinearVelocity().x / s; });
}
void F_PhysicsParticleGroupGetVelY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GroupQuery(result, "physics_particle_group_get_vel_y", argc, args,
               [](const b2ParticleGroup& g, float s) -> double { return g.GetLinearVelocity().y / s; });
}
// Radians become degrees, so a speed of pi reads as 180.
void F_PhysicsParticleGroupGetAngVel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GroupQuery(result, "physics_particle_group_get_x", argc, args,
               [](const b2ParticleGroup& g, float) -> double { return g.GetAngularVelocity() * 180.0f / PI_SINGLE; });
}
// The origin of the group's transform, which need not lie at its centre of mass.
void F_PhysicsParticleGroupGetX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GroupQuery(result, "physics_particle_group_get_x", argc, args,
               [](const b2ParticleGroup& g, float s) -> double { return g.GetPosition().x / s; });
}
void F_PhysicsParticleGroupGetY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GroupQuery(result, "physics_particle_group_get_y", argc, args,
               [](const b2ParticleGroup& g, float s) -> double { return g.GetPosition().y / s; });
}
// Converted from radians to degrees, with the sign the engine holds.
void F_PhysicsParticleGroupGetAngle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GroupQuery(result, "physics_particle_group_get_angle", argc, args,
               [](const b2ParticleGroup& g, float) -> double { return g.GetAngle() * 180.0f / PI_SINGLE; });
}

// ---- The system's settings ----

namespace {

// The counterpart of GroupQuery for the particle system as a whole, with -1 for a room without a
// world.
void SystemQuery(RValue& result, const char* name, double (*query)(const b2ParticleSystem&, float scale)) {
    SetReal(result, -1);
    if (CPhysicsWorld* world = WorldFor(name)) SetReal(result, query(*world->particles, world->scale));
}

// Writes no result; without a world the message is the only effect. The scale is passed on so that
// a setting measured in pixels can be converted.
void SystemSetting(const char* name, int argc, RValue* args, void (*apply)(b2ParticleSystem&, int argc, RValue* args, float scale)) {
    if (CPhysicsWorld* world = WorldFor(name)) apply(*world->particles, argc, args, world->scale);
}

}  // namespace

void F_PhysicsParticleGetMaxCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SystemQuery(result, "physics_particle_max_count",
                [](const b2ParticleSystem& p, float) -> double { return p.GetParticleMaxCount(); });
}
// Metres to pixels: a radius of 0.5 at scale 0.1 reads as 5. The setter multiplies by the same
// scale, so a value read here can be written back.
void F_PhysicsParticleGetRadius(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SystemQuery(result, "physics_particle_radius",
                [](const b2ParticleSystem& p, float s) -> double { return p.GetParticleRadius() / s; });
}
// Density passes as the engine holds it, per square metre and not per pixel.
void F_PhysicsParticleGetDensity(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SystemQuery(result, "physics_particle_density",
                [](const b2ParticleSystem& p, float) -> double { return p.GetParticleDensity(); });
}
void F_PhysicsParticleGetDamping(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SystemQuery(result, "physics_particle_damping",
                [](const b2ParticleSystem& p, float) -> double { return p.GetParticleDamping(); });
}
void F_PhysicsParticleGetGravityScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SystemQuery(result, "physics_particle_gravity_scale",
                [](const b2ParticleSystem& p, float) -> double { return p.GetParticleGravityScale(); });
}
// In the engine a limit of 0 means no limit.
void F_PhysicsParticleSetMaxCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SystemSetting("physics_particle_set_max_count", argc, args,
                  [](b2ParticleSystem& p, int n, RValue* a, float) { p.SetParticleMaxCount(ArgInt32(n, a, 0)); });
}
// The radius belongs to the system, so it changes for all its particles, old and new.
void F_PhysicsParticleSetRadius(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SystemSetting("physics_particle_set_radius", argc, args,
                  [](b2ParticleSystem& p, int n, RValue* a, float s) { p.SetParticleRadius(ArgFloat(n, a, 0) * s); });
}
void F_PhysicsParticleSetDensity(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SystemSetting("physics_particle_set_radius", argc, args,
                  [](b2ParticleSystem& p, int n, RValue* a, float) { p.SetParticleDensity(ArgFloat(n, a, 0)); });
}
void F_PhysicsParticleSetDamping(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SystemSetting("physics_particle_set_damping", argc, args,
                  [](b2ParticleSystem& p, int n, RValue* a, float) { p.SetParticleDamping(ArgFloat(n, a, 0)); });
}
// A plain factor on the world's gravity: 0 makes the particles weightless and -1 makes them rise.
void F_PhysicsParticleSetGravityScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SystemSetting("physics_particle_set_gravity_scale", argc, args,
                  [](b2ParticleSystem& p, int n, RValue* a, float) { p.SetParticleGravityScale(ArgFloat(n, a, 0)); });
}

// Scripts call the names in these rows, which can differ from the name given to WorldFor:
// physics_particle_get_radius reports as physics_particle_radius. The table is static, so the span
// stays valid after the return.
std::span<const BuiltinRow> PhysicsParticleBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"physics_particle_create", F_PhysicsParticleCreate, 8, 1},
        {"physics_particle_delete", F_PhysicsParticleDelete, 1, 1},
        {"physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3, 0},
        {"physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4, 0},
        {"physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1, 0},
        {"physics_particle_set_flags", F_PhysicsParticleSetFlags, 2, 0},
        {"physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2, 0},
        {"physics_particle_draw", F_PhysicsParticleDraw, 4, 1},
        {"physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9, 1},
        {"physics_particle_count", F_PhysicsParticleCount, 0, 1},
        {"physics_particle_get_data", F_PhysicsParticleGetData, 2, 1},
        {"physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 3, 1},
        {"physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12, 1},
        {"physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2, 1},
        {"physics_particle_group_box", F_PhysicsParticleGroupBox, 3, 1},
        {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1, 1},
        {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3, 1},
        {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 0, 1},
        {"physics_particle_group_join", F_PhysicsParticleGroupJoin, 2, 1},
        {"physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1, 1},
        {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1, 1},
        {"physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3, 1},
        {"physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1, 0},
        {"physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1, 0},
        {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1, 0},
        {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1, 0},
        {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1, 0},
        {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1, 0},
        {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1, 0},
        {"physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1, 0},
        {"physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1, 0},
        {"physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1, 0},
        {"physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2, 0},
        {"physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1, 0},
        {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0, 0},
        {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0, 0},
        {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0, 0},
        {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0, 0},
        {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0, 0},
        {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1, 0},
        {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1, 0},
        {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1, 0},
        {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1, 0},
        {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1, 0},
    };
    return rows;
}
