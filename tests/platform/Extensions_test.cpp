// The extension chunk read into packages, files and functions, and the
// lookup of a function's extension id by name.
#include <gtest/gtest.h>

#include <vector>

#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "imagewriter/ImageWriter.h"
#include "platform/Extension_Class.h"
#include "platform/Extension_Main.h"

namespace {

class Extensions : public ::testing::Test {
protected:
    std::vector<uint8_t> image;
    // Writes the packages as an image's EXTN chunk and loads it.
    bool Load(const std::vector<ExtensionPackageRecord>& packages) {
        ImageWriter w;
        WriteChunk_EXTN(w, packages);
        image = w.Finish();
        uint32_t at = 0, length = 0;
        EXPECT_TRUE(w.ChunkPayload("EXTN", &at, &length));
        g_LoadedImage.data = image.data();
        g_LoadedImage.size = image.size();
        return Extension_Load(image.data() + at, length);
    }
    void TearDown() override {
        Extension_Clear();
        g_LoadedImage.data = nullptr;
        g_LoadedImage.size = 0;
    }
};

TEST_F(Extensions, ACountOfZeroLeavesNoPackages) {
    ASSERT_TRUE(Load({}));
    EXPECT_EQ(Extension_PackageCount(), 0);
    EXPECT_EQ(Extension_FindFunction("anything"), -1);
}

TEST_F(Extensions, RecordsReadIntoTheirClasses) {
    ExtensionFileRecord file{true, "lib.dll", "fin", nullptr, 12, {}};
    std::vector<int32_t> twenty(20, 0);
    twenty[1] = 1;
    twenty[17] = 1;
    file.functions = {{true, "f_twenty", 7, 12, 1, "twenty", twenty}, {false}};
    ASSERT_TRUE(Load({{false}, {true, "Pack", "two", "three", {file}}}));
    ASSERT_EQ(Extension_PackageCount(), 2);
    EXPECT_EQ(Extension_Package(0), nullptr);
    const CExtensionPackage* package = Extension_Package(1);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->name, "Pack");
    EXPECT_EQ(package->thirdText, "three");
    ASSERT_EQ(package->files.size(), 1u);
    const CExtensionFile& read = package->files[0];
    EXPECT_EQ(read.fileName, "lib.dll");
    EXPECT_EQ(read.finalFunction, "fin");
    EXPECT_EQ(read.initFunction, "");  // offset 0: none
    EXPECT_EQ(read.kind, 12);
    ASSERT_EQ(read.functions.size(), 2u);
    const CExtensionFunction& f = read.functions[0];
    EXPECT_EQ(f.exportedName, "twenty");
    EXPECT_EQ(f.id, 7);
    EXPECT_EQ(f.resultType, 1);
    EXPECT_EQ(f.argumentCount, 20);  // refused later, when defined
    EXPECT_EQ(f.ArgumentType(1), 1);
    EXPECT_EQ(f.ArgumentType(15), 0);
    EXPECT_EQ(f.ArgumentType(17), 2);  // past the sixteen kept
    EXPECT_EQ(read.functions[1].id, -1);  // no record: no id
    EXPECT_EQ(read.functions[1].argumentCount, -1);
}

TEST_F(Extensions, TheFirstPackageWithAnIdForTheNameWins) {
    auto package = [](const char* name, int32_t id) {
        ExtensionFileRecord file{true, "lib.so", nullptr, nullptr, 1, {{true, name, id, 11, 2, "x", {}}}};
        return ExtensionPackageRecord{true, "P", nullptr, nullptr, {file}};
    };
    ASSERT_TRUE(Load({package("f", -4), package("f", 9), package("f", 3), package("g", 5)}));
    EXPECT_EQ(Extension_FindFunction("f"), 9);
    EXPECT_EQ(Extension_FindFunction("g"), 5);
    EXPECT_EQ(Extension_FindFunction("F"), -1);
}

TEST_F(Extensions, RecordsOutsideTheImageRefuseTheChunk) {
    ExtensionFileRecord file{true, "lib.so", nullptr, nullptr, 1, {{true, "f", 1, 11, 2, "x", {0, 0}}}};
    ASSERT_TRUE(Load({{true, "P", nullptr, nullptr, {file}}}));
    // The function's argument count, then the package's file count, made
    // to run the lists past the image's end.
    auto word = [&](uint32_t offset) { return LoadU32(image.data() + offset); };
    const uint32_t at = 16, length = word(12);  // the first chunk follows the container head
    const uint32_t packageAt = word(at + 4);
    const uint32_t fileAt = word(packageAt + 16);
    const uint32_t functionAt = word(fileAt + 20);
    for (uint32_t field : {functionAt + 20, packageAt + 12, at}) {
        std::vector<uint8_t> damaged = image;
        damaged[field + 3] = 0x40;  // a count of about a billion
        g_LoadedImage.data = damaged.data();
        EXPECT_FALSE(Extension_Load(damaged.data() + at, length)) << field;
        g_LoadedImage.data = image.data();
    }
}

}  // namespace
