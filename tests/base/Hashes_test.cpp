/*
 * Compares the digest, checksum and Base64 functions with published test values. MD5 and SHA-1
 * work through a context that is initialised, fed any number of times, finished and then turned
 * into hex text, in that order. CRC-32 and MurmurHash3 return their value directly, though the CRC
 * needs its table built first. The Base64 tests go both ways and also check where decoding stops
 * and how much it may write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Hashes.h"

namespace {

std::string Md5Hex(const std::string& bytes) {
    MD5Context c;
    MD5Init(&c);
    MD5Update(&c, bytes.data(), bytes.size());
    EXPECT_TRUE(MD5Final(&c));
    // 16 digest bytes make 32 hex digits, plus the terminator.
    char hex[33];
    MD5DigestText(c, hex);
    return hex;
}

// Feeds the same bytes repeat times as one message, so a million "a" characters need no large
// string.
std::string Sha1Hex(const std::string& bytes, int repeat = 1) {
    SHA1Context c;
    SHA1Reset(&c);
    for (int i = 0; i < repeat; ++i) SHA1Input(&c, bytes.data(), bytes.size());
    EXPECT_EQ(SHA1Result(&c), 1);
    char hex[41];
    SHA1DigestText(c, hex);
    return hex;
}

}  // namespace

TEST(Hashes, Md5MatchesRfc1321Suite) {
    // The last two inputs need a second 64-byte block: 62 characters leave no room for the padding
    // byte and the 8-byte length, and 80 characters exceed one block by themselves.
    const struct { const char* input; const char* digest; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.input), c.digest) << '"' << c.input << '"';
}

TEST(Hashes, Md5FedInPiecesEqualsWhole) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    MD5Context c;
    MD5Init(&c);
    for (char ch : text) MD5Update(&c, &ch, 1);
    ASSERT_TRUE(MD5Final(&c));
    char hex[33];
    MD5DigestText(c, hex);
    EXPECT_STREQ(hex, "9e107d9d372bb6826bd81d3542a419d6");
}

TEST(Hashes, Sha1MatchesRfc3174Suite) {
    EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Sha1Hex("a", 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(Sha1Hex("0123456701234567012345670123456701234567012345670123456701234567", 10),
              "dea356a2cddd90c7a7ecedc5ebb563934f460452");
    EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Hashes, Sha1InputAfterResultCorruptsContext) {
    SHA1Context c;
    SHA1Reset(&c);
    SHA1Input(&c, "abc", 3);
    ASSERT_EQ(SHA1Result(&c), 1);
    EXPECT_EQ(c.intermediateHash[0], 0xa9993e36u);
    // Once the result has been taken the context is closed. More input marks it corrupted, and
    // asking for the result again returns 0.
    SHA1Input(&c, "x", 1);
    EXPECT_TRUE(c.corrupted);
    EXPECT_EQ(SHA1Result(&c), 0);
}

TEST(Hashes, Crc32IsComplementOfStandardCheckValue) {
    CRC32_InitTable();
    // The usual CRC-32 inverts the register at the end and these functions do not, so the result
    // is 0x340BC6D9 instead of 0xCBF43926. Empty or null text leaves the starting value
    // 0xFFFFFFFF.
    EXPECT_EQ(Crc32("123456789", 9), ~0xCBF43926u);
    EXPECT_EQ(Crc32String("123456789"), ~0xCBF43926u);
    EXPECT_EQ(Crc32String(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32Update("abc", 0, 0x1234u), 0x1234u);
    // Updating in two parts gives the same as one pass.
    EXPECT_EQ(Crc32Update("6789", 4, Crc32Update("12345", 5, 0xFFFFFFFFu)), Crc32("123456789", 9));
}

// Number keys of maps are filed by this hash: it must stay zlib's CRC.
TEST(Hashes, Crc32Of8BytesMatchesTheGeneralCrc) {
    CRC32_InitTable();
    // 0.0 and -0.0 compare equal but differ in their sign bit; the CRC is taken over the bytes, so
    // both are worth testing.
    for (double d : {0.0, -0.0, 1.0, 7.0, 0.25, -1e300, 5e-324, 123456789.125}) {
        EXPECT_EQ(Crc32Of8Bytes(&d), Crc32(&d, sizeof d)) << d;
    }
    EXPECT_EQ(Crc32Of8Bytes("12345678"), Crc32("12345678", 8));
}

TEST(Hashes, MurmurHash3MatchesPublishedValues) {
    // Keys carry an explicit length because the key of four zero bytes would otherwise end at its
    // first byte. Lengths 1 to 3 exercise the tail that does not fill a 4-byte block.
    const struct { std::string key; uint32_t seed; uint32_t hash; } cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xffffffff, 0x81F16F39},
        {std::string("\0\0\0\0", 4), 0, 0x2362F9DE},
        {"\xff\xff\xff\xff", 0, 0x76293B50},
        {"\x21\x43\x65\x87", 0, 0xF55B516B},
        {"\x21\x43\x65\x87", 0x5082EDEE, 0x2362F9DE},
        {"\x21\x43\x65", 0, 0x7E4A8634},
        {"\x21\x43", 0, 0xA0F7B07A},
        {"\x21", 0, 0x72661CF4},
        {"aaaa", 0x9747b28c, 0x5A97808A},
        {"Hello, world!", 0x9747b28c, 0x24884CBA},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MurmurHash3_x86_32(c.key.data(), c.key.size(), c.seed), c.hash) << c.key << " / " << c.seed;
    EXPECT_EQ(MurmurHashString(""), 0u);
    EXPECT_EQ(MurmurHashString(nullptr), 0u);
    EXPECT_EQ(MurmurHashString("Hello, world!"), MurmurHash3_x86_32("Hello, world!", 13, 0));
}

// The verification value of the reference test harness: keys 0..255 bytes
// long hashed with seed 256 - length, then the hash of all those hashes.
TEST(Hashes, MurmurHash3PassesReferenceVerification) {
    uint8_t key[256];
    uint32_t hashes[256];
    for (int i = 0; i < 256; ++i) {
        key[i] = (uint8_t)i;
        // Only bytes 0 to i - 1 are hashed: length 0 goes with seed 256, length 255 with seed 1.
        hashes[i] = MurmurHash3_x86_32(key, (size_t)i, 256u - (uint32_t)i);
    }
    // Hashes the array as raw bytes, so the expected value relies on little-endian integers.
    EXPECT_EQ(MurmurHash3_x86_32(hashes, sizeof hashes, 0), 0xB0F57EE3u);
}

TEST(Hashes, Base64MatchesRfc4648Vectors) {
    const struct { const char* plain; const char* encoded; } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"Man", "TWFu"}, {"Ma", "TWE="}, {"M", "TQ=="},
    };
    for (const auto& c : cases) {
        const size_t n = strlen(c.plain);
        // Base64EncodedSize must count the terminator, since the text is read as a C string below.
        // The filling of "x" would expose a missing one.
        std::vector<char> out(Base64EncodedSize(n), 'x');
        Base64Encode(c.plain, n, out.data());
        EXPECT_STREQ(out.data(), c.encoded);

        char back[16];
        memset(back, 'x', sizeof back);
        EXPECT_EQ(Base64Decode(c.encoded, sizeof back, back, true), n);
        EXPECT_STREQ(back, c.plain);
    }
}

TEST(Hashes, Base64DecodeStopsAtPaddingOrForeignCharacter) {
    // "TWE" carries 18 bits, enough for two bytes, while a lone "T" carries 6 and yields none.
    const struct { const char* text; const char* plain; } cases[] = {
        {"TWE", "Ma"},         // a short last group
        {"TW!Fu", "M"},        // stops at "!"
        {"TWFu\nTWFu", "Man"}, // a line break ends the data
        {"T", ""},             // one leftover character gives nothing
        {"TQ==TWFu", "M"},     // nothing after the padding
    };
    for (const auto& c : cases) {
        char out[16];
        Base64Decode(c.text, sizeof out, out, true);
        EXPECT_STREQ(out, c.plain) << c.text;
    }
}

TEST(Hashes, Base64DecodeKeepsWithinRoom) {
    char out[4] = {'x', 'x', 'x', 'x'};
    char guard = 'g';
    // "foobar" needs six bytes, but a room of 4 includes the terminator, so decoding stops after
    // three. With no room at all the result is 0.
    EXPECT_EQ(Base64Decode("Zm9vYmFy", sizeof out, out, true), 3u);
    EXPECT_EQ(std::string(out, 3), "foo");
    EXPECT_EQ(out[3], '\0');
    EXPECT_EQ(guard, 'g');
    EXPECT_EQ(Base64Decode("Zm9v", 0, out, true), 0u);
}
