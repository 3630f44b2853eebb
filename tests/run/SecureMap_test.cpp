/*
 * Checks that a map written by the secure save functions, to a file or a buffer, loads back equal,
 * and that foreign or altered data is refused with -1. A saved file is a machine key in lowercase
 * hex digits followed by Base64 of the map's JSON text and its closing zero byte. The tests build
 * a map, save it through the script functions, then decode or edit the bytes in a temporary save
 * folder. Maps are compared by their JSON, as a loaded map has a handle of its own. Lists and maps
 * live in the shared g_Ds, which the fixture empties before and after each test.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/DsTestSupport.h"
#include "base/Function_DS_SecureMap.h"
#include "base/Hashes.h"
#include "base/IBuffer.h"
#include "base/Json.h"
#include "host/Environment.h"
#include "support/TempGameFolders.h"

namespace {

// A temporary save area, and no live lists or maps around each test.
class SecureMap : public TempGameFolders {
protected:
    void SetUp() override {
        TempGameFolders::SetUp();
        DestroyAll(g_Ds.maps);
        DestroyAll(g_Ds.lists);
    }
    void TearDown() override {
        DestroyAll(g_Ds.maps);
        DestroyAll(g_Ds.lists);
        TempGameFolders::TearDown();
    }

    // Reads in binary through stream iterators, which skip no whitespace and keep zero bytes. A
    // missing file gives an empty string.
    std::string SavedFile(const char* name) {
        std::ifstream in(save + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteFile(const char* name, const std::string& bytes) {
        std::ofstream(save + "/" + name, std::ios::binary) << bytes;
    }
    ErrorTrap trap;
};

std::string Json(int map) {
    RValue a = Num(map), result;
    F_JsonEncode(result, nullptr, nullptr, 1, &a);
    return Text(result);
}

// Holds a string, a number and a nested list, so a round trip covers all three. The list goes in
// through ds_map_add_list, since its handle is otherwise just a number.
int SampleMap() {
    int m = Handle(Call("ds_map_create", {}));
    Call("ds_map_add", {Num(m), Str("name"), Str("hero")});
    Call("ds_map_add", {Num(m), Str("gold"), Num(120)});
    int l = Handle(Call("ds_list_create", {}));
    Call("ds_list_add", {Num(l), Num(1), Str("two")});
    Call("ds_map_add_list", {Num(m), Str("items"), Num(l)});
    return m;
}

// The file must be at least as long as the key, or substr throws. Base64 turns four characters
// into at most three bytes, so the output buffer is large enough.
std::string DecodedTail(const std::string& file) {
    std::string encoded = file.substr(kMachineKeyLength);
    std::vector<char> out(encoded.size() + 4);
    size_t n = Base64Decode(encoded.c_str(), out.size(), out.data(), false);
    return std::string(out.data(), n);
}

}  // namespace

TEST_F(SecureMap, AFileSavedHereLoadsBackEqual) {
    int m = SampleMap();
    EXPECT_EQ(Call("ds_map_secure_save", {Num(m), Str("save.dat")}).val, 0);
    std::string file = SavedFile("save.dat");
    ASSERT_GT(file.size(), kMachineKeyLength);
    for (size_t i = 0; i < kMachineKeyLength; ++i)
        EXPECT_TRUE(isxdigit((unsigned char)file[i]) && !isupper((unsigned char)file[i])) << i;
    std::string decoded = DecodedTail(file);
    ASSERT_FALSE(decoded.empty());
    // The closing zero is part of the encoded text and has to be cut off before the comparison
    // with the JSON.
    EXPECT_EQ(decoded.back(), '\0');
    EXPECT_EQ(decoded.substr(0, decoded.size() - 1), Json(m));

    int back = (int)Call("ds_map_secure_load", {Str("save.dat")}).val;
    ASSERT_GE(back, 0);
    EXPECT_NE(back, m);
    EXPECT_EQ(Json(back), Json(m));
}

TEST_F(SecureMap, AHandleThatNamesNoMapSavesAnEmptyObject) {
    EXPECT_EQ(Call("ds_map_secure_save", {Num(42), Str("none.dat")}).val, 0);
    // The explicit length 4 takes in the literal's closing zero, which the saved text also
    // carries.
    EXPECT_EQ(DecodedTail(SavedFile("none.dat")), std::string("{ }", 4));
}

TEST_F(SecureMap, AnotherMachineOrAChangedByteLoadsAsMinusOne) {
    int m = SampleMap();
    Call("ds_map_secure_save", {Num(m), Str("save.dat")});
    const std::string file = SavedFile("save.dat");

    char* other = BuildMachineKeyFor("some-other-machine");
    char* mine = BuildMachineKey();
    EXPECT_NE(std::string(other), std::string(mine));
    EXPECT_EQ(strlen(mine), kMachineKeyLength);
    // The body stays valid and only the key belongs to another machine, so the key alone must
    // cause the refusal.
    WriteFile("other.dat", std::string(other) + file.substr(kMachineKeyLength));
    MemFree(other);
    MemFree(mine);

    std::string changedKey = file;
    // Swapping between 'a' and 'b' always changes the character and keeps it a lowercase hex
    // digit, so the key is still well formed.
    changedKey[17] = changedKey[17] == 'a' ? 'b' : 'a';
    WriteFile("changed_key.dat", changedKey);
    std::string changedBody = file;
    // Flips one bit in the third character of the body and leaves the key intact.
    changedBody[kMachineKeyLength + 2] ^= 0x01;
    WriteFile("changed_body.dat", changedBody);
    WriteFile("short.dat", file.substr(0, 50));

    for (const char* name : {"other.dat", "changed_key.dat", "changed_body.dat", "short.dat", "missing.dat"})
        EXPECT_EQ(Call("ds_map_secure_load", {Str(name)}).val, -1) << name;
    // Slots can be null, so live maps are counted by hand. A refused load must not leave a map
    // behind.
    int live = 0;
    for (int i = 0; i < g_Ds.maps.count; ++i) live += g_Ds.maps.items[i] != nullptr;
    EXPECT_EQ(live, 1);  // the sample map and no other
}

TEST_F(SecureMap, BufferFormsRoundTrip) {
    int m = SampleMap();
    int b = BufferManager_Create(1, buffer_grow, 1);
    RValue pad = Num(7);
    // One byte goes in first, so the saved data starts at offset 1 and the test covers saving at
    // the current position.
    BufferManager_Get(b)->Write(buffer_u8, &pad);
    EXPECT_EQ(Call("ds_map_secure_save_buffer", {Num(m), Num(b)}).val, 0);  // the write succeeded
    // Back to offset 1, just past the pad byte, because the load reads from the current position.
    BufferManager_Get(b)->Seek(0, 1);
    int back = (int)Call("ds_map_secure_load_buffer", {Num(b)}).val;
    ASSERT_GE(back, 0);
    EXPECT_EQ(Json(back), Json(m));
    BufferManager_Delete(b);

    EXPECT_EQ(Call("ds_map_secure_save_buffer", {Num(m), Num(99)}).val, -1);
    EXPECT_TRUE(trap.Says("Illegal Buffer Index"));
    EXPECT_EQ(Call("ds_map_secure_load_buffer", {Num(99)}).val, -1);
}

TEST(MachineIdentifier, IsStableAndNeverEmpty) {
    const char* id = GetMachineIdentifier();
    ASSERT_NE(id, nullptr);
    EXPECT_GT(strlen(id), 0u);
    EXPECT_STREQ(id, GetMachineIdentifier());
}
