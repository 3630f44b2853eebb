// The layer group's built-ins called by name on a running room: their
// registration, what each says and gives when its layer or element is
// missing, wrong argument counts, and the behaviour of layers, background,
// sprite, tilemap and tile elements and cell values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "code/Code_Function.h"
#include "world/object/InstanceChange.h"
#include "world/object/InstanceList.h"
#include "object/ObjectImageFixture.h"
#include "world/room/BuiltinTables.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Background_Main.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"

namespace {

// ---- A running room ----

constexpr int32_t kThing = 0, kChild = 1, kOther = 2;
// Serves as a missing layer, element and instance id alike. The tests count on no id made during a
// run reaching this number, since a match would turn a missing case into a found one.
constexpr int32_t kNoSuch = 987654;

// Gives each test a bare current room, one tile set and the layer and tilemap built-ins. m_room
// owns the room while g_pCurrentRoom only points at it, so the two must be set and cleared
// together. The rooms loaded from the image are separate from m_room, and the target-room tests
// rely on that.
class LayerBuiltins : public ObjectImage {
protected:
    // Order matters here: the chunks are written and installed first, then loaded out of the
    // installed image through Payload, and only after that are the room, the tile set and the
    // functions set up.
    void SetUp() override {
        ObjectImage::SetUp();
        // Set before the chunks are written and loaded, so that both steps run under the same
        // flag. TearDown puts it back to false.
        g_IsVersion2 = true;
        ObjectRecord child = Obj("child", kThing);
        m_owned = std::make_unique<ImageWriter>();
        // An object's index is its position in this list, so the order has to match kThing, kChild
        // and kOther (0, 1, 2). The child names kThing as its parent, which the ancestry check in
        // the layer_has_instance test depends on.
        WriteChunk_OBJT(*m_owned, {Obj("thing", -1), child, Obj("other", -1)}, 17);
        RoomRecord first, second;
        first.name = "first";
        second.name = "second";
        // Room 1 is the one addressed by the test that builds on a room other than the current
        // one. Room 55, used by another test, lies past both entries.
        WriteChunk_ROOM(*m_owned, {first, second});
        Install(*m_owned);
        uint32_t length = 0;
        const uint8_t* objects = Payload("OBJT", &length);
        // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
        // TearDown, which must therefore cope with m_room being null and no tile set made.
        ASSERT_TRUE(Object_Load(objects, length));
        const uint8_t* rooms = Payload("ROOM", &length);
        ASSERT_TRUE(Room_Load(rooms, length, g_LoadedImage.data));
        // Made directly and not started from the loaded rooms, so it begins without layers. Tests
        // that compare whole lists from layer_get_all rely on this.
        m_room = std::make_unique<CRoom>();
        g_pCurrentRoom = m_room.get();
        m_tileset = Background_NewSlot();
        CBackground* tileset = Background_Data(m_tileset);
        // Width and height differ so that swapped axes show up in the pixel tests. With a count of
        // 4, indexes 0 to 3 are accepted and 4 is the first one refused.
        tileset->tileWidth = 16;
        tileset->tileHeight = 8;
        tileset->tileCount = 4;
        // Runs before registering here and again in TearDown, so that registrations do not carry
        // over from one test to the next.
        Function_Free();
        RegisterTables({LayerBuiltinRows, TilemapBuiltinRows});
    }
    // Takes down what SetUp built and resets the globals the tests change. The room is destroyed
    // while g_pCurrentRoom still holds its address; the pointer is nulled only afterwards, and the
    // instance map is cleared after that.
    void TearDown() override {
        Function_Free();
        m_room.reset();
        g_pCurrentRoom = nullptr;
        g_InstanceMap.Clear(INSTANCE_KEEP);
        Room_Free();
        Background_Free();
        // This state is global and outlives the room, and some tests leave it changed. The
        // tilemap_set test, for instance, ends with a global mask of 0; kept, that would let an
        // out-of-range tile index through in whichever test runs next.
        g_LayerState.targetRoom = -1;
        g_LayerState.forcedDepthOn = false;
        g_LayerState.forcedDepth = 0;
        g_LayerState.tilemapGlobalMask = 0x7FFFFFFF;
        g_IsVersion2 = false;
        ObjectImage::TearDown();
    }

    // Accepts a real or a bool, since both carry their number in val. The kind check is an EXPECT,
    // so a wrong kind fails the test but the call still returns. Routines whose result is neither
    // kind must go through CallBuiltin or Array.
    static double Num(const char* name, std::vector<RValue> args = {}) {
        RValue r = CallBuiltin(name, std::move(args));
        EXPECT_TRUE(r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL) << name;
        return r.val;
    }
    // Reads only the first row and takes each item's val without checking its kind. A wrong kind
    // or an array without rows gives an empty vector, so the caller's comparison can go on without
    // touching a null array; the wrong kind has by then been recorded as a failure.
    static std::vector<double> Array(const char* name, std::vector<RValue> args = {}) {
        RValue r = CallBuiltin(name, std::move(args));
        std::vector<double> out;
        EXPECT_EQ(r.Kind(), (uint32_t)VALUE_ARRAY) << name;
        if (r.Kind() != VALUE_ARRAY || !r.arr || r.arr->rowCount == 0) return out;
        const RefArrayRow& row = r.arr->rows[0];
        for (int i = 0; i < row.length; ++i) out.push_back(row.items[i].val);
        return out;
    }
    // A new layer's id.
    int32_t NewLayer(int32_t depth, const char* name = nullptr) {
        // A null name selects the one-argument form, which makes a layer without a name, rather
        // than passing an empty string.
        return name ? (int32_t)Num("layer_create", {R(depth), S(name)}) : (int32_t)Num("layer_create", {R(depth)});
    }
    // Searches the test's own room whatever the target room is, so a layer made on another room
    // comes back as null.
    CLayer* LayerNamed(int32_t id) { return Layer_FindById(m_room.get(), id); }
    // Uses the fixture's tile set, so cells are 16 by 8 pixels. Size is counted in cells and
    // position in pixels. A refused size comes back as -1.
    int32_t NewTilemap(int32_t layer, int32_t width, int32_t height, double x = 0, double y = 0) {
        return (int32_t)Num("layer_tilemap_create", {R(layer), R(x), R(y), R(m_tileset), R(width), R(height)});
    }

    std::unique_ptr<CRoom> m_room;
    int32_t m_tileset = -1;
};

// ---- What each routine says and gives for a missing layer or element ----

struct MissingCase {
    const char* name;
    std::vector<double> args;  // kNoSuch names no layer and no element
    // The default differs between routines: -1 for many, 0 for others, 1 for the scale getters and
    // for layer_background_get_visible, and -4 for layer_instance_get_instance.
    double result;
    // Compared as a whole, final newline included. The layer_background_create text ends without
    // one while the layer_sprite_create text has one, so the rows can't be evened out.
    const char* console;  // on the release console, "" for nothing
};

// Each row passes an argument count its routine accepts, because a wrong count raises an error and
// the test below demands that none is raised.
const std::vector<MissingCase> kMissing = {
    {"layer_get_depth", {kNoSuch}, -1, "layer_get_depth() - layer not found in current room\n"},
    {"layer_destroy", {kNoSuch}, -1, "layer_destroy() - layer not found in current room\n"},
    {"layer_destroy_instances", {kNoSuch}, -1, "layer_destroy_instances() - can't find specified layer\n"},
    {"layer_has_instance", {kNoSuch, 0}, -1, "layer_has_instance() - could not find specified layer in current room\n"},
    {"layer_set_visible", {kNoSuch, 1}, -1, "layer_set_visible() - could not find specified layer in current room\n"},
    {"layer_get_visible", {kNoSuch}, 0, "layer_get_visible() - could not find specified layer in current room\n"},
    {"layer_exists", {kNoSuch}, 0, ""},
    {"layer_x", {kNoSuch, 3}, -1, ""},
    {"layer_get_x", {kNoSuch}, 0, ""},
    {"layer_get_vspeed", {kNoSuch}, 0, ""},
    {"layer_get_script_begin", {kNoSuch}, -1, ""},
    {"layer_get_shader", {kNoSuch}, -1, ""},
    {"layer_get_all_elements", {kNoSuch}, -1, "layer_get_all_elements() - can't find specified layer\n"},
    {"layer_get_name", {kNoSuch}, -1, ""},
    {"layer_depth", {kNoSuch, 5}, -1, "layer_depth() - can't find specified layer\n"},
    {"layer_get_element_layer", {kNoSuch}, -1, "layer_get_element_layer() - can't find specified element\n"},
    {"layer_get_element_type", {kNoSuch}, -1, "layer_get_element_type() - can't find specified element\n"},
    {"layer_element_move", {kNoSuch, 0}, -1, "layer_element_move() - can't find specified element\n"},
    {"layer_instance_get_instance", {kNoSuch}, -4, ""},
    {"instance_activate_layer", {kNoSuch}, 0, ""},
    {"layer_background_get_id", {kNoSuch}, -1, ""},
    {"layer_background_exists", {kNoSuch, 0}, 0, ""},
    {"layer_background_create", {kNoSuch, 0}, -1,
     "layer_background_create() - could not find specified layer in current room"},
    {"layer_background_get_visible", {kNoSuch}, 1, ""},
    {"layer_background_get_sprite", {kNoSuch}, -1, ""},
    {"layer_background_get_htiled", {kNoSuch}, 0, ""},
    {"layer_background_get_xscale", {kNoSuch}, 1, ""},
    {"layer_background_get_blend", {kNoSuch}, 0, ""},
    {"layer_background_get_alpha", {kNoSuch}, 0, ""},
    {"layer_background_get_index", {kNoSuch}, -1, ""},
    {"layer_background_get_speed", {kNoSuch}, 0, ""},
    {"layer_sprite_create", {kNoSuch, 0, 0, 0}, -1,
     "layer_sprite_create() - could not find specified layer in current room\n"},
    {"layer_sprite_get_sprite", {kNoSuch}, -1, ""},
    {"layer_sprite_get_index", {kNoSuch}, -1, ""},
    {"layer_sprite_get_speed", {kNoSuch}, 0, ""},
    {"layer_sprite_get_yscale", {kNoSuch}, 1, ""},
    {"layer_sprite_get_angle", {kNoSuch}, 0, ""},
    {"layer_sprite_get_blend", {kNoSuch}, 0, ""},
    {"layer_sprite_get_x", {kNoSuch}, 0, ""},
    {"layer_tilemap_get_id", {kNoSuch}, -1, "layer_tilemap_get_id() - specified tilemap not found\n"},
    {"layer_tilemap_exists", {kNoSuch, 0}, 0, "layer_tilemap_exists() - specified tilemap not found\n"},
    {"layer_tilemap_create", {kNoSuch, 0, 0, 0, 1, 1}, -1,
     "layer_tilemap_create() - could not find specified layer in current room\n"},
    {"tilemap_get_tileset", {kNoSuch}, -1, ""},
    {"tilemap_get_tile_width", {kNoSuch}, -1, ""},
    {"tilemap_get_frame", {kNoSuch}, -1, "tilemap_get_frame() - couldn't find specified tilemap\n"},
    {"tilemap_set_mask", {kNoSuch, 0}, -1, "tilemap_set_mask() - couldn't find specified tilemap\n"},
    {"tilemap_get_mask", {kNoSuch}, -1, ""},
    {"tilemap_set", {kNoSuch, 1, 0, 0}, 0, "tilemap_set() - couldn't find specified tilemap\n"},
    {"tilemap_set_at_pixel", {kNoSuch, 1, 0, 0}, 0, "tilemap_set_at_pixel() - couldn't find specified tilemap\n"},
    {"tilemap_get", {kNoSuch, 0, 0}, -1, "tilemap_get() - couldn't find specified tilemap\n"},
    {"tilemap_get_at_pixel", {kNoSuch, 0, 0}, -1, "tilemap_get_at_pixel() - couldn't find specified tilemap\n"},
    {"tilemap_get_cell_x_at_pixel", {kNoSuch, 0, 0}, -1,
     "tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap\n"},
    {"tilemap_get_cell_y_at_pixel", {kNoSuch, 0, 0}, -1,
     "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n"},
    {"tilemap_clear", {kNoSuch, 1}, -1, ""},
    {"draw_tilemap", {kNoSuch, 0, 0}, -1, "draw_tilemap() - couldn't find specified tilemap\n"},
    {"draw_tile", {kNoSuch, 1, 0, 0, 0}, -1, "draw_tile() - couldn't find specified tilemap\n"},
    {"layer_tile_exists", {kNoSuch}, 0, ""},
    {"layer_tile_create", {kNoSuch, 0, 0, 0, 0, 0, 8, 8}, -1,
     "layer_tile_create() - could not find specified layer in current room\n"},
    {"layer_tile_get_sprite", {kNoSuch}, -1, ""},
    {"layer_tile_get_xscale", {kNoSuch}, 1, ""},
    {"layer_tile_get_blend", {kNoSuch}, 0, ""},
    {"layer_tile_get_alpha", {kNoSuch}, 0, ""},
    {"layer_tile_get_y", {kNoSuch}, 0, ""},
    {"layer_tile_get_visible", {kNoSuch}, 0, ""},
    {"layer_tile_get_region", {kNoSuch}, -1, ""},
};

// The real layer keeps the room from being empty, so each default has to come from a failed lookup
// and not from there being no layers to search.
TEST_F(LayerBuiltins, EachRoutineGivesItsDefaultAndTextWhenItsLayerOrElementIsMissing) {
    NewLayer(0, "Real");
    for (const MissingCase& c : kMissing) {
        // Capture and trap are made anew for each row, so one routine's text can't be counted
        // against the next.
        ReleaseConsoleCapture console;
        ErrorTrap errors;
        std::vector<RValue> args;
        // The arguments are passed as reals, which makes the layer argument an id; a string would
        // be looked up as a name instead.
        for (double d : c.args) args.push_back(R(d));
        EXPECT_EQ(Num(c.name, args), c.result) << c.name;
        EXPECT_EQ(console.Text(), c.console) << c.name;
        EXPECT_FALSE(errors.Raised()) << c.name << ": " << errors.Text();
    }
}

// A string is matched without regard to case, so "gROUND" finds "Ground", while a number is taken
// as an id. An unknown name gives -1 from layer_get_id.
TEST_F(LayerBuiltins, ALayerArgumentIsANameWhenItIsAString) {
    const int32_t id = NewLayer(7, "Ground");
    EXPECT_EQ(Num("layer_get_depth", {S("gROUND")}), 7);
    EXPECT_EQ(Num("layer_get_id", {S("ground")}), id);
    EXPECT_EQ(Num("layer_get_id", {S("nothing")}), -1);
    EXPECT_EQ(Num("layer_get_depth", {R(id)}), 7);
}

// ---- Wrong argument counts ----

struct CountCase {
    const char* name;
    // How many arguments to pass. Each is a real 0, as only the count is under test.
    int argc;
    double result;
    // Compared in full, so the exact wording counts: the tilemap_set text ends in a newline, some
    // texts quote the routine's name, and the prefix can differ from the name called, as in the
    // layer_background_change row.
    const char* error;
};

// Only routines that return a number belong here, because the test reads results through Num.
// layer_get_id_at_depth returns an array and is checked on its own after the loop.
const std::vector<CountCase> kCounts = {
    {"layer_get_depth", 0, -1, "layer_get_depth() - wrong number of arguments"},
    {"layer_get_all", 1, -1, "layer_get_all() - doesn't take any arguments"},
    {"layer_get_all_elements", 0, -1, "layer_get_all_elements() - takes one argument"},
    {"layer_get_name", 2, -1, "layer_get_name() - takes a layer name or ID"},
    {"layer_create", 0, -1, "layer_create() - must have at least 1 argument"},
    {"layer_destroy_instances", 2, -1, "layer_destroy_instances() - takes one argument"},
    {"layer_depth", 1, -1, "layer_depth() - wrong number of parameters"},
    {"layer_get_element_layer", 2, -1, "layer_get_element_layer() - takes a single parameter"},
    {"layer_get_element_type", 0, -1, "layer_get_element_type() - takes a single parameter"},
    {"layer_element_move", 1, -1, "layer_element_move() - takes two parameters"},
    {"layer_background_change", 1, -1, "layer_background_sprite() - wrong number of arguments"},
    {"layer_background_get_visible", 2, -1, "layer_background_get_visible() - wrong number of arguments"},
    {"layer_sprite_exists", 1, 0, "layer_sprite_exists() - wrong number of arguments"},
    {"layer_sprite_get_yscale", 0, -1, "layer_sprite_get_yscale() - wrong number of arguments"},
    {"tile_get_empty", 2, -1, "tilemap_tile_get_empty() - wrong number of arguments"},
    {"tile_get_rotate", 0, -1, "tilemap_tile_get_rotate() - wrong number of arguments"},
    {"tile_set_flip", 1, -1, "tile_set_flip() - wrong number of arguments"},
    {"tilemap_set", 3, 0, "tilemap_set() - wrong number of arguments\n"},
    {"layer_tile_exists", 3, 0, "layer_tile_exists() - takes one or two parameters"},
    {"layer_tile_change", 1, -1, "\"layer_tile_change\"() - wrong number of arguments"},
    {"layer_tile_get_visible", 0, -1, "\"layer_tile_get_visible\"() - wrong number of arguments"},
    {"layer_tile_region", 2, -1, "layer_tile_region() - wrong number of arguments"},
    {"layer_tile_get_region", 2, -1, "layer_tile_get_region() - wrong number of arguments"},
};

TEST_F(LayerBuiltins, AWrongArgumentCountIsReportedWithoutEndingTheGame) {
    for (const CountCase& c : kCounts) {
        ErrorTrap errors;
        EXPECT_EQ(Num(c.name, std::vector<RValue>((size_t)c.argc, R(0))), c.result) << c.name;
        EXPECT_TRUE(errors.Raised()) << c.name;
        // With no recorded error or no text this falls back to an empty string, so the comparison
        // fails with a message instead of reading through a null pointer.
        EXPECT_EQ(g_LastError && g_LastError->text ? std::string(g_LastError->text) : "", c.error) << c.name;
        // The error is raised and recorded, yet the abort flag must stay clear: a wrong count is
        // reported and the call still returns its default.
        EXPECT_FALSE(g_ErrorAborting) << c.name;
    }
    // With no arguments at all the result is still an array holding a single -1, so a script that
    // indexes it finds an element.
    RValue array = CallBuiltin("layer_get_id_at_depth", {});
    ASSERT_EQ(array.Kind(), (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(array.arr->rows[0].items[0].val, -1);
}

// ---- Layers ----

TEST_F(LayerBuiltins, LayersAtOneDepthTakeIncreasingIdsAndStandInTheOrderMade) {
    // Declarators in one declaration are evaluated left to right, so the first layer really is
    // made before the second. The order checks below depend on it.
    const int32_t first = NewLayer(10), second = NewLayer(10);
    EXPECT_LT(first, second);
    EXPECT_EQ(Array("layer_get_id_at_depth", {R(10)}), (std::vector<double>{(double)first, (double)second}));
    // A depth without layers gives an array of one -1, not an empty array.
    EXPECT_EQ(Array("layer_get_id_at_depth", {R(11)}), std::vector<double>{-1});
    EXPECT_EQ(Array("layer_get_all"), (std::vector<double>{(double)first, (double)second}));
    EXPECT_EQ(CallBuiltin("layer_get_name", {R(first)}).str->text, std::string(""));
}

TEST_F(LayerBuiltins, OnlyDynamicLayersMakeAnEmptyList) {
    // No layer exists at depth 5, so creating the instance makes a dynamic one. layer_get_all
    // leaves it out and returns an array with nothing in it, unlike the single -1 of
    // layer_get_id_at_depth.
    m_room->CreateInstanceDepth(0, 0, 5, kThing);
    ASSERT_NE(m_room->layers.first, nullptr);
    EXPECT_TRUE(m_room->layers.first->dynamic);
    EXPECT_EQ(Array("layer_get_all"), std::vector<double>{});
}

TEST_F(LayerBuiltins, LayerDepthCarriesTheInstancesAndNeverMerges) {
    const int32_t named = NewLayer(0, "Named");
    CInstance* a = m_room->CreateInstanceDepth(0, 0, 0, kThing);
    // Puts the instance on the named layer, so that moving the layer from 0 to 50 has to change
    // the instance's own depth as well.
    Num("layer_add_instance", {R(named), R(a->id)});
    m_room->CreateInstanceDepth(0, 0, 50, kThing);  // a dynamic layer at 50
    Num("layer_depth", {S("named"), R(50)});
    EXPECT_EQ(a->depth, 50.0f);
    EXPECT_EQ(LayerNamed(named)->depth, 50);
    // Both layers are still there at depth 50, the named one and the dynamic one. The count of 2
    // also shows that this lookup includes dynamic layers, which layer_get_all omits.
    EXPECT_EQ(Array("layer_get_id_at_depth", {R(50)}).size(), 2u);
}

TEST_F(LayerBuiltins, HasInstanceAnswersByObjectAncestryOrInstanceAndSaysMinusOneForNo) {
    const int32_t layer = NewLayer(0, "L");
    CInstance* child = m_room->CreateInstanceDepth(0, 0, 0, kChild);
    // Created at another depth so that it lies on a different layer; it exists, but must not be
    // reported as present on this one.
    CInstance* stranger = m_room->CreateInstanceDepth(0, 0, 3, kOther);
    Num("layer_add_instance", {R(layer), R(child->id)});
    // The second argument may be an object index or an instance id. Only a child instance is on
    // the layer, so a match on kThing can come only through its parent.
    EXPECT_EQ(Num("layer_has_instance", {R(layer), R(kThing)}), 1);
    EXPECT_EQ(Num("layer_has_instance", {R(layer), R(kOther)}), -1);
    EXPECT_EQ(Num("layer_has_instance", {R(layer), R(child->id)}), 1);
    EXPECT_EQ(Num("layer_has_instance", {R(layer), R(stranger->id)}), -1);
    // Capturing starts here so that the text checked belongs to the unknown instance alone. An
    // existing instance on another layer gives the same -1, so the console line is what tells the
    // two apart.
    ReleaseConsoleCapture console;
    EXPECT_EQ(Num("layer_has_instance", {R(layer), R(kNoSuch)}), -1);
    EXPECT_EQ(console.Text(), "layer_has_instance() - could not find specified instance\n");
}

TEST_F(LayerBuiltins, AddingAnInstanceAlreadyThereMovesItToTheFront) {
    const int32_t layer = NewLayer(0);
    CInstance* a = m_room->CreateInstanceDepth(0, 0, 0, kThing);
    CInstance* b = m_room->CreateInstanceDepth(0, 0, 0, kThing);
    Num("layer_add_instance", {R(layer), R(a->id)});
    Num("layer_add_instance", {R(layer), R(b->id)});
    // Adding a, then b, then a again must leave a at the front and a count of 2: the element is
    // moved, not duplicated.
    Num("layer_add_instance", {R(layer), R(a->id)});
    const CLayerElement* front = LayerNamed(layer)->elements.first;
    // The cast is unchecked. It holds because only instances have been added to this layer, so its
    // front element must be an instance element.
    EXPECT_EQ(static_cast<const CLayerInstanceElement*>(front)->instance, a);
    EXPECT_EQ(LayerNamed(layer)->elements.count, 2);
    EXPECT_EQ(Num("layer_instance_get_instance", {R(front->id)}), a->id);
    // Alone on its own dynamic layer, it stays there.
    CInstance* alone = m_room->CreateInstanceDepth(0, 0, 77, kThing);
    // Here the element being moved is the only one on a dynamic layer. The checks that follow make
    // sure that the layer is still found by its id and the instance still counts as being on it.
    Num("layer_add_instance", {R(alone->layer), R(alone->id)});
    EXPECT_TRUE(alone->on_layer);
    EXPECT_NE(Layer_FindById(m_room.get(), alone->layer), nullptr);
}

TEST_F(LayerBuiltins, DeactivatingALayerStopsAtTheFirstAsleepAndActivatingWalksBack) {
    const int32_t layer = NewLayer(0);
    std::vector<CInstance*> all;
    for (int i = 0; i < 3; ++i) {
        all.push_back(m_room->CreateInstanceDepth(0, 0, 0, kThing));
        Num("layer_add_instance", {R(layer), R(all.back()->id)});
    }
    // The count is global and the fixture does not reset it, so the test compares the change,
    // three more entries, and not an absolute value.
    const int32_t listedBefore = g_InstanceActivateCount;
    EXPECT_EQ(Num("instance_deactivate_layer", {R(layer)}), 0);
    for (CInstance* i : all) EXPECT_TRUE(i->deactivated);
    // Listed for the move to the room's inactive list after the stage.
    EXPECT_EQ(g_InstanceActivateCount, listedBefore + 3);
    EXPECT_EQ(Num("instance_activate_layer", {R(layer)}), 0);
    for (CInstance* i : all) EXPECT_FALSE(i->deactivated);
}

TEST_F(LayerBuiltins, DestroyingALayersInstancesKeepsItsOtherElementsAndTheLayer) {
    const int32_t layer = NewLayer(0, "Mixed");
    CInstance* a = m_room->CreateInstanceDepth(0, 0, 0, kThing);
    Num("layer_add_instance", {R(layer), R(a->id)});
    const int32_t sprite = (int32_t)Num("layer_sprite_create", {R(layer), R(1), R(2), R(0)});
    Num("layer_destroy_instances", {R(layer)});
    // Reads the instance after its destruction, so the test depends on the object being flagged
    // here and not yet freed.
    EXPECT_TRUE(a->destroyed);
    EXPECT_EQ(Array("layer_get_all_elements", {R(layer)}), std::vector<double>{(double)sprite});
}

TEST_F(LayerBuiltins, ATargetRoomThatDoesNotExistLeavesTheCurrentRoomAddressed) {
    // Called without Num, which would demand a real or a bool back.
    CallBuiltin("layer_set_target_room", {R(55)});
    // The number is stored as given even though no room 55 exists. It is reported back, while the
    // layer made next still lands in the current room.
    EXPECT_EQ(Num("layer_get_target_room"), 55);
    const int32_t layer = NewLayer(3);
    EXPECT_NE(LayerNamed(layer), nullptr);
    CallBuiltin("layer_reset_target_room", {});
    EXPECT_EQ(Num("layer_get_target_room"), -1);
}

TEST_F(LayerBuiltins, ElementsMadeOnAnotherRoomWaitForItToStart) {
    CallBuiltin("layer_set_target_room", {R(1)});
    const int32_t layer = NewLayer(0, "Far");
    const int32_t background = (int32_t)Num("layer_background_create", {R(layer), R(3)});
    EXPECT_GE(background, 0);
    CLayer* owner = nullptr;
    // The lookup fills in the layer holding the element through its last argument; the checks
    // below use that to read the layer's element list.
    CLayerElement* element = Layer_FindElement(Room_Data(1), background, &owner);
    ASSERT_NE(element, nullptr);
    // On a room that is not running, the element stays unlinked. The background test further down
    // shows the other case, where an element made in the current room is linked at once.
    EXPECT_FALSE(element->linked);
    // No instance with this id exists. Away from the running room the element just records the
    // number, which is why instanceId is checked here and not an instance pointer. The new element
    // stands at the front, ahead of the background made earlier.
    Num("layer_add_instance", {R(layer), R(123456)});
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(owner->elements.first)->instanceId, 123456);
    // Added again to a dynamic layer it is alone on, the id stays there.
    const int32_t dynamic = Layer_CreateAtDepth(Room_Data(1), 40)->id;
    Num("layer_add_instance", {R(dynamic), R(123456)});
    Num("layer_add_instance", {R(dynamic), R(123456)});
    // Checked with ASSERT because the layer is dereferenced two lines further on.
    ASSERT_NE(Layer_FindById(Room_Data(1), dynamic), nullptr);
    EXPECT_EQ(Layer_GetInstanceLayerId(Room_Data(1), 123456), dynamic);
    EXPECT_EQ(Layer_FindById(Room_Data(1), dynamic)->elements.count, 1);
    CallBuiltin("layer_reset_target_room", {});
    // With the target reset, the layer is still absent from the current room, so it was made only
    // on room 1.
    EXPECT_EQ(LayerNamed(layer), nullptr);
}

TEST_F(LayerBuiltins, ForcedDepthAndElementTypeAndMove) {
    CallBuiltin("layer_force_draw_depth", {R(1), R(-30)});
    EXPECT_EQ(Num("layer_is_draw_depth_forced"), 1);
    EXPECT_EQ(Num("layer_get_forced_depth"), -30);
    const int32_t from = NewLayer(0), to = NewLayer(5);
    const int32_t sprite = (int32_t)Num("layer_sprite_create", {R(from), R(0), R(0), R(0)});
    EXPECT_EQ(Num("layer_get_element_type", {R(sprite)}), eLayerElement_Sprite);
    Num("layer_element_move", {R(sprite), R(to)});
    EXPECT_EQ(Num("layer_get_element_layer", {R(sprite)}), to);
    ReleaseConsoleCapture console;
    // An existing element with a missing target has its own text, distinct from the
    // missing-element text listed in kMissing.
    Num("layer_element_move", {R(sprite), R(kNoSuch)});
    EXPECT_EQ(console.Text(), "layer_element_move() - can't find target layer\n");
}

// ---- Background and sprite elements ----

TEST_F(LayerBuiltins, ANewBackgroundReadsItsBlendSignedAndIsNotFoundByTheLayersName) {
    const int32_t layer = NewLayer(0, "Sky");
    const int32_t bg = (int32_t)Num("layer_background_create", {S("sky"), R(2)});
    // A new element's blend has all 32 bits set. The background getter reads that as signed,
    // giving -1, while the sprite and tile getters read it as unsigned, giving 4294967295.
    EXPECT_EQ(Num("layer_background_get_blend", {R(bg)}), -1);
    EXPECT_EQ(Num("layer_background_get_sprite", {R(bg)}), 2);
    EXPECT_EQ(Num("layer_background_get_visible", {R(bg)}), 1);
    EXPECT_EQ(Num("layer_background_get_xscale", {R(bg)}), 1);
    // Passing the layer finds nothing although it holds the background, because the lookup goes by
    // the element's name and one made at run time is not named after its layer.
    EXPECT_EQ(Num("layer_background_get_id", {R(layer)}), -1);
    EXPECT_EQ(Num("layer_background_exists", {R(layer), R(bg)}), 1);
    Num("layer_background_change", {R(bg), R(6)});
    Num("layer_background_htiled", {R(bg), R(1)});
    Num("layer_background_alpha", {R(bg), R(0.25)});
    EXPECT_EQ(Num("layer_background_get_sprite", {R(bg)}), 6);
    EXPECT_EQ(Num("layer_background_get_htiled", {R(bg)}), 1);
    // 0.25 has an exact binary form, so equality holds whether the value is kept as a float or a
    // double.
    EXPECT_EQ(Num("layer_background_get_alpha", {R(bg)}), 0.25);
    EXPECT_TRUE(Layer_FindElement(m_room.get(), bg, nullptr)->linked);
}

TEST_F(LayerBuiltins, ANewSpriteReadsItsBlendUnsignedAndAnyDestroyTakesAnyKind) {
    const int32_t layer = NewLayer(0);
    const int32_t sprite = (int32_t)Num("layer_sprite_create", {R(layer), R(10), R(20), R(4)});
    EXPECT_EQ(Num("layer_sprite_get_blend", {R(sprite)}), 4294967295.0);
    EXPECT_EQ(Num("layer_sprite_get_x", {R(sprite)}), 10);
    EXPECT_EQ(Num("layer_sprite_get_sprite", {R(sprite)}), 4);
    EXPECT_EQ(Num("layer_sprite_exists", {R(layer), R(sprite)}), 1);
    // The exists routines check the element's kind as well as its id, so a sprite on this very
    // layer is no background.
    EXPECT_EQ(Num("layer_background_exists", {R(layer), R(sprite)}), 0);
    // The background getters pass a sprite element by.
    EXPECT_EQ(Num("layer_background_get_index", {R(sprite)}), -1);
    const int32_t bg = (int32_t)Num("layer_background_create", {R(layer), R(0)});
    // The destroy routine, in contrast, does not check the kind: the sprite version removes a
    // background.
    Num("layer_sprite_destroy", {R(bg)});
    EXPECT_EQ(Layer_FindElement(m_room.get(), bg, nullptr), nullptr);
}

TEST_F(LayerBuiltins, SpritesAreFoundByTheirNameInTheLayer) {
    const int32_t layer = NewLayer(0);
    const int32_t sprite = (int32_t)Num("layer_sprite_create", {R(layer), R(0), R(0), R(0)});
    CLayerElement* element = Layer_FindElement(m_room.get(), sprite, nullptr);
    element->name = "Tree";
    EXPECT_EQ(Num("layer_sprite_get_id", {R(layer), S("tree")}), sprite);
    EXPECT_EQ(Num("layer_sprite_get_id", {R(layer), S("bush")}), -1);
    // The name points at a string literal, so it is cleared before TearDown destroys the room and
    // the element with it.
    element->name = nullptr;
}

// ---- Cell values ----

TEST_F(LayerBuiltins, CellValueFunctionsWorkOnTheBitsAsSigned32BitNumbers) {
    // The index is replaced and the flag bit stays: 0x20000005 with index 7 becomes 0x20000007.
    EXPECT_EQ(Num("tile_set_index", {R(0x20000000 | 5), R(7)}), 0x20000007);
    // 0x80001 needs bit 19, so this pins that an index wider than 19 bits is stored whole and not
    // cut to 1.
    EXPECT_EQ(Num("tile_set_index", {R(0), R(0x80001)}), 0x80001);
    // Emptiness looks at the index alone: a cell with the flip bit set and index 0 still counts as
    // empty.
    EXPECT_EQ(Num("tile_get_empty", {R(0x20000000)}), 1);
    EXPECT_EQ(Num("tile_get_empty", {R(3)}), 0);
    EXPECT_EQ(Num("tile_set_empty", {R(0x10000000 | 9)}), 0x10000000);
    // The switch turns on above one half: 0.6 sets the mirror bit, 0x10000000, and exactly 0.5
    // clears it.
    EXPECT_EQ(Num("tile_set_mirror", {R(5), R(0.6)}), 0x10000005);
    EXPECT_EQ(Num("tile_set_mirror", {R(0x10000005), R(0.5)}), 5);
    EXPECT_EQ(Num("tile_set_rotate", {R(5), R(1)}), 0x40000005);
    EXPECT_EQ(Num("tile_get_flip", {R(0x20000000)}), 1);
    // Mirror, flip and rotate (0x10000000, 0x20000000 and 0x40000000) are all set here and must
    // all be stripped from the index.
    EXPECT_EQ(Num("tile_get_index", {R(0x70000123)}), 0x123);
    // Bit 31 comes back negative.
    EXPECT_EQ(Num("tile_set_index", {R(2147483648.0), R(1)}), -2147483647.0);
}

// ---- Tilemaps ----

TEST_F(LayerBuiltins, TilemapSetTestsTheMaskedIndexAgainstTheTileCount) {
    const int32_t layer = NewLayer(0);
    const int32_t map = NewTilemap(layer, 3, 2);
    EXPECT_EQ(Num("tilemap_get_width", {R(map)}), 3);
    EXPECT_EQ(Num("tilemap_get_tile_width", {R(map)}), 16);
    EXPECT_EQ(Num("tilemap_get_tile_height", {R(map)}), 8);
    // Index 3 is the last one allowed with a tile count of 4; the 4 tried below is the first
    // refused.
    EXPECT_EQ(Num("tilemap_set", {R(map), R(3), R(1), R(1)}), 1);
    EXPECT_EQ(Num("tilemap_get", {R(map), R(1), R(1)}), 3);
    EXPECT_EQ(Num("tilemap_set", {R(map), R(0), R(2), R(1)}), 1);
    {
        ReleaseConsoleCapture console;
        EXPECT_EQ(Num("tilemap_set", {R(map), R(4), R(0), R(0)}), 0);
        EXPECT_EQ(console.Text(), "tilemap_set() - tile index outside tile set size\n");
    }
    ReleaseConsoleCapture console;
    EXPECT_EQ(Num("tilemap_set", {R(map), R(1), R(3), R(0)}), 0);  // off the grid: silent
    EXPECT_EQ(Num("tilemap_get", {R(map), R(3), R(0)}), -1);
    EXPECT_EQ(console.Text(), "");
    // With the global mask 0 every index passes.
    Num("tilemap_set_global_mask", {R(0)});
    EXPECT_EQ(Num("tilemap_get_global_mask"), 0);
    // 99 masked with 0 is 0, which is under the count of 4, so the write is accepted.
    EXPECT_EQ(Num("tilemap_set", {R(map), R(99), R(0), R(0)}), 1);
}

TEST_F(LayerBuiltins, ACellWithBit31ReadsBackUnsignedAndWritesBackWhole) {
    const int32_t map = NewTilemap(NewLayer(0), 2, 1);
    // Opens all 32 bits, since the default mask 0x7FFFFFFF leaves out bit 31.
    Num("tilemap_set_global_mask", {R(4294967295.0)});
    // The value is -2147483646, whose bits are 0x80000002: index 2 with bit 31 set. The index part
    // is under the tile count, so the write passes, and the cell reads back as the unsigned
    // 2147483650.
    EXPECT_EQ(Num("tilemap_set", {R(map), R(-2147483648.0 + 2), R(0), R(0)}), 1);
    const double read = Num("tilemap_get", {R(map), R(0), R(0)});
    EXPECT_EQ(read, 2147483650.0);
    // The number just read is beyond the signed 32-bit range, yet writing it must store the same
    // bits, so a script can copy a cell from one place to another.
    EXPECT_EQ(Num("tilemap_set", {R(map), R(read), R(1), R(0)}), 1);
    EXPECT_EQ(Num("tilemap_get", {R(map), R(1), R(0)}), 2147483650.0);
}

TEST_F(LayerBuiltins, TilemapSetWithoutATileSetRefusesWhatIsNoCellValue) {
    const int32_t map = NewTilemap(NewLayer(0), 1, 1);
    Num("tilemap_tileset", {R(map), R(-1)});
    // Without a tile set there is no count to test against, so an index far past 4 is accepted.
    EXPECT_EQ(Num("tilemap_set", {R(map), R(0x7FFFF), R(0), R(0)}), 1);
    ReleaseConsoleCapture console;
    // 1e12 and -3e9 fit neither a signed nor an unsigned 32-bit number, so they can't be cell
    // values. The later read shows that the refused writes left the cell as it was.
    EXPECT_EQ(Num("tilemap_set", {R(map), R(1e12), R(0), R(0)}), 0);
    EXPECT_EQ(Num("tilemap_set", {R(map), R(-3e9), R(0), R(0)}), 0);
    EXPECT_EQ(Num("tilemap_get", {R(map), R(0), R(0)}), 0x7FFFF);
    EXPECT_NE(console.Text(), "");
}

TEST_F(LayerBuiltins, TilemapCreateRefusesANegativeOrHugeSize) {
    const int32_t layer = NewLayer(0);
    // Covers a negative value on each axis and two sizes whose sides each fit in 32 bits but whose
    // cell counts do not: 100000 x 100000 is already 10,000,000,000 cells.
    for (const auto& [w, h] : std::vector<std::pair<double, double>>{{-1, 4}, {4, -5}, {100000, 100000}, {2e9, 2e9}}) {
        ErrorTrap errors;
        EXPECT_EQ(NewTilemap(layer, (int32_t)w, (int32_t)h), -1) << w << " x " << h;
        EXPECT_TRUE(errors.Says("layer_tilemap_create()")) << w << " x " << h;
    }
    // A refused creation must not leave an element behind on the layer.
    EXPECT_EQ(LayerNamed(layer)->elements.count, 0);
    // An empty map is made, and says so when written.
    const int32_t empty = NewTilemap(layer, 0, 0);
    ReleaseConsoleCapture console;
    EXPECT_EQ(Num("tilemap_set", {R(empty), R(1), R(0), R(0)}), 0);
    EXPECT_EQ(console.Text(), "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    ErrorTrap errors;
    // Reading an empty map raises an error, whereas writing to it only prints a line.
    EXPECT_EQ(Num("tilemap_get", {R(empty), R(0), R(0)}), -1);
    EXPECT_TRUE(errors.Says("tilemap_get() - tilemap element corrupted"));
}

TEST_F(LayerBuiltins, PixelsFindCellsThroughTheTilemapsAndTheLayersOffsets) {
    const int32_t layer = NewLayer(0);
    // Layer and tilemap offsets add up: 100 + 10 across and 50 + 20 down put the map's corner at
    // (110, 70).
    Num("layer_x", {R(layer), R(100)});
    Num("layer_y", {R(layer), R(50)});
    const int32_t map = NewTilemap(layer, 4, 3, 10, 20);  // 16 x 8 tiles from (110, 70)
    Num("tilemap_set", {R(map), R(2), R(0), R(0)});
    Num("tilemap_set", {R(map), R(3), R(3), R(2)});
    EXPECT_EQ(Num("tilemap_get_at_pixel", {R(map), R(110), R(70)}), 2);
    // 63.5 / 16 is just under 4 and 23.9 / 8 just under 3, so this is still the last cell, (3, 2).
    // At 64 the column becomes 4, which is off the grid.
    EXPECT_EQ(Num("tilemap_get_at_pixel", {R(map), R(110 + 63.5), R(70 + 23.9)}), 3);
    EXPECT_EQ(Num("tilemap_get_at_pixel", {R(map), R(110 + 64), R(70)}), -1);
    // A tenth of a pixel left of the map must be off the grid. Dividing and cutting towards zero
    // would give column 0 and wrongly find the first cell.
    EXPECT_EQ(Num("tilemap_get_at_pixel", {R(map), R(109.9), R(70)}), -1);
    EXPECT_EQ(Num("tilemap_get_cell_x_at_pixel", {R(map), R(110 + 33), R(71)}), 2);
    EXPECT_EQ(Num("tilemap_get_cell_y_at_pixel", {R(map), R(111), R(70 + 17)}), 2);
    // 17 / 16 and 9 / 8 both round down to 1, so cell (1, 1) is written.
    EXPECT_EQ(Num("tilemap_set_at_pixel", {R(map), R(1), R(110 + 17), R(70 + 9)}), 1);
    EXPECT_EQ(Num("tilemap_get", {R(map), R(1), R(1)}), 1);
    ReleaseConsoleCapture console;
    EXPECT_EQ(Num("tilemap_set_at_pixel", {R(map), R(4), R(110), R(70)}), 0);
    EXPECT_EQ(console.Text(), "tilemap_set_at_pixel() - tile index outside tile set count\n");
}

TEST_F(LayerBuiltins, TilemapFieldsMaskClearAndAMissingTileSet) {
    const int32_t layer = NewLayer(0, "Ground");
    const int32_t map = NewTilemap(layer, 2, 2, 3, 4);
    EXPECT_EQ(Num("layer_tilemap_exists", {R(layer), R(map)}), 1);
    EXPECT_EQ(Num("layer_tilemap_get_id", {R(layer)}), -1);  // made at run time: no name
    EXPECT_EQ(Num("tilemap_get_x", {R(map)}), 3);
    EXPECT_EQ(Num("tilemap_get_mask", {R(map)}), 0x7FFFFFFF);
    Num("tilemap_set_mask", {R(map), R(4294967295.0)});
    EXPECT_EQ(Num("tilemap_get_mask", {R(map)}), 4294967295.0);
    // One value goes into every cell, flag bits included; the far corner is read back to show it.
    Num("tilemap_clear", {R(map), R(0x10000002)});
    EXPECT_EQ(Num("tilemap_get", {R(map), R(1), R(1)}), 0x10000002);
    EXPECT_EQ(Num("tilemap_get_frame", {R(map)}), 0);
    // No background has index 77, yet the change is accepted. The missing tile set shows up only
    // when a routine needs the tile size.
    Num("tilemap_tileset", {R(map), R(77)});
    ErrorTrap errors;
    EXPECT_EQ(Num("tilemap_get_tile_width", {R(map)}), -1);
    EXPECT_TRUE(errors.Says("tilemap_get_tile_width() - could not find tileset for this map"));
    // Emptied between the two checks, so the second can't be met by the first error.
    errors.Reset();
    EXPECT_EQ(Num("tilemap_get_at_pixel", {R(map), R(3), R(4)}), -1);
    EXPECT_TRUE(errors.Says("tilemap_get_at_pixel() - could not find tileset for this map"));
    Num("layer_tilemap_destroy", {R(map)});
    EXPECT_EQ(Num("layer_tilemap_exists", {R(layer), R(map)}), 0);
}

TEST_F(LayerBuiltins, DrawTileRefusesAnIndexPastTheTileCount) {
    ReleaseConsoleCapture console;
    // The first argument is a tile set here, not a tilemap element. The tile set holds 4 tiles, so
    // index 4 is the first refused.
    Num("draw_tile", {R(m_tileset), R(4), R(0), R(0), R(0)});
    EXPECT_EQ(console.Text(), "draw_tile() - tile index outside tile set count\n");
}

// ---- Tile elements ----

TEST_F(LayerBuiltins, TileElementsCarryTheirRegionAndFields) {
    const int32_t layer = NewLayer(0);
    const int32_t tile = (int32_t)Num("layer_tile_create", {R(layer), R(5), R(6), R(3), R(1), R(2), R(7), R(8)});
    EXPECT_EQ(Array("layer_tile_get_region", {R(tile)}), (std::vector<double>{1, 2, 7, 8}));
    EXPECT_EQ(Num("layer_tile_get_visible", {R(tile)}), 1);
    EXPECT_EQ(Num("layer_tile_get_blend", {R(tile)}), 4294967295.0);
    EXPECT_EQ(Num("layer_tile_get_x", {R(tile)}), 5);
    Num("layer_tile_visible", {R(tile), R(0)});
    EXPECT_EQ(Num("layer_tile_get_visible", {R(tile)}), 0);
    // 0.3 counts as visible, so the test here is for nonzero, unlike tile_set_mirror, which needs
    // more than one half.
    Num("layer_tile_visible", {R(tile), R(0.3)});
    EXPECT_EQ(Num("layer_tile_get_visible", {R(tile)}), 1);
    // The fraction is cut off, not rounded: 255.9 is stored as 255.
    Num("layer_tile_blend", {R(tile), R(255.9)});
    EXPECT_EQ(Num("layer_tile_get_blend", {R(tile)}), 255);
    Num("layer_tile_region", {R(tile), R(9), R(10), R(11), R(12)});
    EXPECT_EQ(Array("layer_tile_get_region", {R(tile)}), (std::vector<double>{9, 10, 11, 12}));
    EXPECT_EQ(Num("layer_tile_exists", {R(layer), R(tile)}), 1);
    const int32_t sprite = (int32_t)Num("layer_sprite_create", {R(layer), R(0), R(0), R(0)});
    // With one argument any element on a layer counts, even a sprite. The two-argument form below
    // also checks the kind and says 0 for the same sprite.
    EXPECT_EQ(Num("layer_tile_exists", {R(sprite)}), 1);
    EXPECT_EQ(Num("layer_tile_exists", {R(layer), R(sprite)}), 0);
    Num("layer_tile_destroy", {R(tile)});
    EXPECT_EQ(Num("layer_tile_exists", {R(tile)}), 0);
}

}  // namespace
