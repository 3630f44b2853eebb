/*
 * Calls the Base64, MD5 and SHA-1 script routines directly with one string argument and checks the
 * string each leaves in its result. Short inputs are compared with literal answers, while UTF-16
 * and file digests are compared with what iconv, md5sum and sha1sum print, so those tools must be
 * installed. The file tests write temporary files in /tmp and point the process-wide save area
 * there through a guard object, because the routines refuse files outside the folders they know.
 */
#include <gtest/gtest.h>

#include "io/LoadSave.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/Function_Hashes.h"

namespace {

RValue Call(TRoutine routine, const char* argument) {
    RValue arg = RValue::String(argument);
    RValue result;
    routine(result, nullptr, nullptr, 1, &arg);
    return result;
}

std::string TextOf(TRoutine routine, const char* argument) {
    RValue r = Call(routine, argument);
    EXPECT_EQ(r.Kind(), (uint32_t)VALUE_STRING);
    const char* t = ValueStringText(r);
    return t ? t : "<no text>";
}

// The first word printed by a shell command.
std::string FirstWordOf(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "";
    char word[128] = "";
    if (fscanf(p, "%127s", word) != 1) word[0] = '\0';
    pclose(p);
    return word;
}

class TempFile {
public:
    // mkstemp overwrites the six X's in place, so the name has to be a writable array and not a
    // pointer to a literal.
    explicit TempFile(const std::string& bytes) {
        char name[] = "/tmp/korvane_hashXXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
        close(fd);
        m_path = name;
    }
    ~TempFile() { unlink(m_path.c_str()); }
    const char* Path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

std::string RandomBytes(size_t n, unsigned seed) {
    // The generator's sequence is fixed by its seed, so a failing size can be run again with the
    // same bytes.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = (char)(gen() & 0xFF);
    return s;
}

}  // namespace

TEST(HashBuiltins, Base64RoundTripsText) {
    EXPECT_EQ(TextOf(F_Base64Encode, "Man"), "TWFu");
    EXPECT_EQ(TextOf(F_Base64Encode, "Ma"), "TWE=");
    EXPECT_EQ(TextOf(F_Base64Encode, "M"), "TQ==");
    EXPECT_EQ(TextOf(F_Base64Encode, ""), "");
    EXPECT_EQ(TextOf(F_Base64Decode, "TWFu"), "Man");
    // Missing padding is accepted: three characters carry 18 bits, enough for two whole bytes.
    EXPECT_EQ(TextOf(F_Base64Decode, "TWE"), "Ma");
    // Decoding ends at the first character outside the alphabet. "TW" holds 12 bits, which give
    // the one byte "M"; skipping the "!" would have given "Man".
    EXPECT_EQ(TextOf(F_Base64Decode, "TW!Fu"), "M");
    // A decoded zero byte ends the text.
    EXPECT_EQ(TextOf(F_Base64Decode, "QQBC"), "A");
    const char* utf8 = "h\xC3\xA9llo \xE2\x82\xAC";
    EXPECT_EQ(TextOf(F_Base64Decode, TextOf(F_Base64Encode, utf8).c_str()), utf8);
}

TEST(HashBuiltins, StringDigestsMatchKnownValues) {
    EXPECT_EQ(TextOf(F_MD5StringUTF8, ""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(TextOf(F_MD5StringUTF8, "abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(TextOf(F_SHA1StringUTF8, "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// The "unicode" digests hash the text's UTF-16LE bytes; iconv gives those
// bytes independently.
TEST(HashBuiltins, UnicodeDigestsHashUtf16LittleEndian) {
    // The euro text is split in two literals because "b" would otherwise be read as another hex
    // digit of the escape. The last text lies above U+FFFF and becomes the surrogate pair D83D
    // DE00.
    const char* texts[] = {"", "abc", "\xC3\xA9", "a\xE2\x82\xAC" "b", "\xF0\x9F\x98\x80!"};
    for (const char* text : texts) {
        // The text is the shell printf's format inside single quotes, so a new text must hold no
        // quote, percent sign or backslash.
        const std::string printf = std::string("printf '") + text + "' | iconv -f UTF-8 -t UTF-16LE | ";
        EXPECT_EQ(TextOf(F_MD5StringUnicode, text), FirstWordOf(printf + "md5sum")) << text;
        EXPECT_EQ(TextOf(F_SHA1StringUnicode, text), FirstWordOf(printf + "sha1sum")) << text;
    }
}

// Files are looked up in the save area (here /tmp, where the files are made)
// and among the game's own files, nowhere else.
class SaveAreaIsTmp {
public:
    // The old path is copied before it is replaced. A null path is kept as "", so that is what the
    // destructor sets back.
    SaveAreaIsTmp() : m_saved(LoadSave_GetSaveArea() ? LoadSave_GetSaveArea() : "") { LoadSave_SetSaveArea("/tmp"); }
    ~SaveAreaIsTmp() { LoadSave_SetSaveArea(m_saved.c_str()); }

private:
    std::string m_saved;
};

TEST(HashBuiltins, FileDigestsMatchSystemTools) {
    SaveAreaIsTmp area;
    const size_t sizes[] = {0, 1, 2047, 2048, 2049, 100003};
    unsigned seed = 1;
    for (size_t size : sizes) {
        TempFile file(RandomBytes(size, seed++));
        EXPECT_EQ(TextOf(F_MD5File, file.Path()), FirstWordOf(std::string("md5sum ") + file.Path())) << size;
        EXPECT_EQ(TextOf(F_SHA1File, file.Path()), FirstWordOf(std::string("sha1sum ") + file.Path())) << size;
    }
}

TEST(HashBuiltins, FilesOutsideTheSaveAreaAndTheGameAreNotRead) {
    TempFile file(RandomBytes(10, 7));  // in /tmp, which is neither area here
    for (TRoutine routine : {F_MD5File, F_SHA1File}) {
        RValue r = Call(routine, file.Path());
        EXPECT_EQ(ValueStringText(r), nullptr);
    }
}

TEST(HashBuiltins, UnreadableFileGivesStringWithoutText) {
    SaveAreaIsTmp area;
    // Missing file, and a directory (opens, but every read fails).
    const char* names[] = {"/nonexistent/korvane/file.bin", "/tmp", ""};
    for (const char* name : names) {
        for (TRoutine routine : {F_MD5File, F_SHA1File}) {
            RValue r = Call(routine, name);
            // An empty file still has a digest, as size 0 shows above, so a string value with null
            // text can only mean that reading failed.
            EXPECT_EQ(r.Kind(), (uint32_t)VALUE_STRING) << name;
            EXPECT_EQ(ValueStringText(r), nullptr) << name;
        }
    }
}
