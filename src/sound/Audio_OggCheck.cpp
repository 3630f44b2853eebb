// The Vorbis headers read the way the decoder reads them, before the decoder
// sees them: the integer decoder takes numbers of the setup header as
// divisors and loop steps (a codebook's dimensions, which it keeps only for
// books with codes, a floor's amplitude bits and rate, the distance between
// two floor posts) without checking them, and
// a damaged header that sets one to zero ends the program with SIGFPE, or
// never ends a loop, in the middle of a play.
#include "sound/Audio_OggCheck.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A header page chain may be long (a setup header of large codebooks), never
// endless: the reading ends at the end of the data.
constexpr size_t kReadChunk = 8192;
// The Vorbis I floor 1 limit on posts, both ends included.
constexpr int32_t kMaxFloorPosts = 65;

int32_t ILog(uint32_t value) {
    int32_t bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// The largest r whose dim-th power is at most entries (below 2^24).
int64_t Lookup1Values(int64_t entries, int64_t dim) {
    if (dim > 24) return 1;
    auto fits = [&](int64_t r) {
        int64_t power = 1;
        for (int64_t i = 0; i < dim; ++i) {
            power *= r;
            if (power > entries) return false;
        }
        return true;
    };
    int64_t low = 1, high = entries;  // 1 always fits (entries >= 1)
    while (low < high) {
        const int64_t mid = low + (high - low + 1) / 2;
        if (fits(mid)) low = mid;
        else high = mid - 1;
    }
    return low;
}

class SetupReader {
public:
    SetupReader(const ogg_packet& packet, int32_t channels) : m_channels(channels) {
        oggpack_readinit(&m_bits, packet.packet, (int)packet.bytes);
        m_total = (int64_t)packet.bytes * 8;
    }
    ~SetupReader() = default;

    bool Check() {
        if (Read(8) != 5 || !Word("vorbis")) return false;
        if (!Codebooks() || !TimeDomain() || !Floors() || !Residues() || !Mappings() || !Modes()) return false;
        return Read(1) == 1;
    }

private:
    struct Book {
        int64_t dim = 0, entries = 0, used = 0, lookup = 0;  // used: entries with a code
    };

    oggpack_buffer m_bits;
    int64_t m_total = 0;
    int32_t m_channels;
    std::vector<Book> m_books;
    int64_t m_floors = 0, m_residues = 0, m_mappings = 0;

    // -1 past the end of the packet.
    int64_t Read(int bits) { return bits == 0 ? 0 : oggpack_read(&m_bits, bits); }

    bool Word(const char* text) {
        for (const char* c = text; *c; ++c)
            if (Read(8) != (uint8_t)*c) return false;
        return true;
    }

    bool Skip(int64_t bits) {
        if (bits < 0 || bits > m_total - oggpack_bits(&m_bits)) return false;
        while (bits > 0) {
            const int step = (int)std::min<int64_t>(bits, 1 << 30);
            oggpack_adv(&m_bits, step);
            bits -= step;
        }
        return true;
    }

    bool Codebooks() {
        const int64_t count = Read(8) + 1;
        for (int64_t b = 0; b < count; ++b) {
            Book book;
            if (Read(24) != 0x564342) return false;
            book.dim = Read(16);
            book.entries = Read(24);
            // The decoder steps through a vector by the dimension and
            // divides by it.
            if (book.dim < 1 || book.entries < 1) return false;
            // The code space the lengths take, in units of 2^-32: a tree
            // whose codes overflow or leave room is one the decoder cannot
            // build, and it then keeps the book empty, dimension 0 included.
            uint64_t space = 0;
            auto take = [&](int64_t length, int64_t count) {
                if (length < 1 || length > 32) return false;
                space += (uint64_t)count << (32 - length);
                return space <= ((uint64_t)1 << 32);
            };
            if (Read(1) == 1) {  // ordered lengths
                int64_t length = Read(5) + 1;
                book.used = book.entries;
                for (int64_t done = 0; done < book.entries; ++length) {
                    const int64_t run = Read(ILog((uint32_t)(book.entries - done)));
                    if (run < 0 || done + run > book.entries || (run > 0 && !take(length, run))) return false;
                    done += run;
                }
            } else {
                const int64_t sparse = Read(1);
                for (int64_t e = 0; e < book.entries; ++e) {
                    if (sparse == 1 && Read(1) != 1) continue;
                    if (!take(Read(5) + 1, 1)) return false;
                    ++book.used;
                }
            }
            // A book of one code has a tree of one leaf.
            if (book.used > 1 && space != ((uint64_t)1 << 32)) return false;
            book.lookup = Read(4);
            if (book.lookup == 1 || book.lookup == 2) {
                if (Read(32) < 0 || Read(32) < 0) return false;
                const int64_t valueBits = Read(4) + 1;
                if (valueBits < 1 || Read(1) < 0) return false;
                // Bounded by the packet before it is multiplied.
                const int64_t values =
                    book.lookup == 1 ? Lookup1Values(book.entries, book.dim) : book.entries * book.dim;
                if (!Skip(values * valueBits)) return false;
            } else if (book.lookup != 0) {
                return false;
            }
            m_books.push_back(book);
        }
        return true;
    }

    bool TimeDomain() {
        const int64_t count = Read(6) + 1;
        for (int64_t i = 0; i < count; ++i)
            if (Read(16) != 0) return false;
        return count > 0;
    }

    bool BookIndex(int64_t index, bool needsValues = false) {
        if (index < 0 || index >= (int64_t)m_books.size()) return false;
        return !needsValues || m_books[(size_t)index].lookup != 0;
    }

    bool Floors() {
        m_floors = Read(6) + 1;
        for (int64_t f = 0; f < m_floors; ++f) {
            const int64_t type = Read(16);
            if (type == 0) {
                const int64_t order = Read(8), rate = Read(16), barkMap = Read(16), ampBits = Read(6);
                if (Read(8) < 0) return false;
                // Divisors of the floor's curve: the amplitude's largest
                // value, and the Bark value of half the rate.
                if (order < 1 || rate < 2 || barkMap < 1 || ampBits < 1) return false;
                const int64_t books = Read(4) + 1;
                for (int64_t i = 0; i < books; ++i)
                    if (!BookIndex(Read(8), true)) return false;
            } else if (type == 1) {
                if (!Floor1()) return false;
            } else {
                return false;
            }
        }
        return true;
    }

    bool Floor1() {
        const int64_t partitions = Read(5);
        if (partitions < 0) return false;
        std::vector<int64_t> partitionClass((size_t)partitions);
        int64_t maxClass = -1;
        for (int64_t& c : partitionClass) {
            c = Read(4);
            if (c < 0) return false;
            maxClass = std::max(maxClass, c);
        }
        std::vector<int64_t> dimensions((size_t)(maxClass + 1));
        for (int64_t& dims : dimensions) {
            dims = Read(3) + 1;
            const int64_t subclasses = Read(2);
            if (dims < 1 || subclasses < 0) return false;
            if (subclasses > 0 && !BookIndex(Read(8))) return false;
            for (int64_t k = 0; k < (1 << subclasses); ++k) {
                const int64_t book = Read(8) - 1;
                if (book < -1 || (book >= 0 && !BookIndex(book))) return false;
            }
        }
        if (Read(2) < 0) return false;
        const int64_t rangeBits = Read(4);
        if (rangeBits < 0) return false;
        std::vector<int64_t> posts = {0, (int64_t)1 << rangeBits};
        for (int64_t c : partitionClass) {
            for (int64_t k = 0; k < dimensions[(size_t)c]; ++k) {
                const int64_t x = Read((int)rangeBits);
                if (x < 0 || (int32_t)posts.size() >= kMaxFloorPosts) return false;
                posts.push_back(x);
            }
        }
        // The curve between two neighbouring posts divides by their distance.
        std::sort(posts.begin(), posts.end());
        return std::adjacent_find(posts.begin(), posts.end()) == posts.end();
    }

    bool Residues() {
        m_residues = Read(6) + 1;
        for (int64_t r = 0; r < m_residues; ++r) {
            const int64_t type = Read(16);
            if (type < 0 || type > 2) return false;
            if (Read(24) < 0 || Read(24) < 0 || Read(24) < 0) return false;
            const int64_t classifications = Read(6) + 1;
            const int64_t classBook = Read(8);
            // The decoder takes the class book's dimension only from a book
            // with codes, and divides by it.
            if (classifications < 1 || !BookIndex(classBook) || m_books[(size_t)classBook].used < 1) return false;
            // The class book's entries are words of `dim` classes: a word
            // beyond the classes the residue has reads outside its table.
            int64_t words = 1;
            for (int64_t d = 0; d < m_books[(size_t)classBook].dim && words <= m_books[(size_t)classBook].entries; ++d)
                words *= classifications;
            if (words > m_books[(size_t)classBook].entries) return false;
            std::vector<int64_t> cascade((size_t)classifications);
            for (int64_t& bits : cascade) {
                const int64_t low = Read(3), flag = Read(1);
                if (low < 0 || flag < 0) return false;
                const int64_t high = flag ? Read(5) : 0;
                if (high < 0) return false;
                bits = high * 8 + low;
            }
            for (int64_t bits : cascade) {
                for (int k = 0; k < 8; ++k)
                    if ((bits >> k) & 1 && !BookIndex(Read(8), true)) return false;
            }
        }
        return true;
    }

    bool Mappings() {
        m_mappings = Read(6) + 1;
        for (int64_t m = 0; m < m_mappings; ++m) {
            if (Read(16) != 0) return false;
            const int64_t submaps = Read(1) == 1 ? Read(4) + 1 : 1;
            if (submaps < 1) return false;
            if (Read(1) == 1) {
                const int64_t steps = Read(8) + 1;
                const int bits = ILog((uint32_t)(m_channels - 1));
                for (int64_t s = 0; s < steps; ++s) {
                    const int64_t magnitude = Read(bits), angle = Read(bits);
                    if (magnitude < 0 || angle < 0 || magnitude == angle || magnitude >= m_channels ||
                        angle >= m_channels)
                        return false;
                }
            }
            if (Read(2) != 0) return false;
            if (submaps > 1) {
                for (int32_t c = 0; c < m_channels; ++c) {
                    const int64_t mux = Read(4);
                    if (mux < 0 || mux >= submaps) return false;
                }
            }
            for (int64_t s = 0; s < submaps; ++s) {
                if (Read(8) < 0) return false;
                const int64_t floor = Read(8), residue = Read(8);
                if (floor < 0 || floor >= m_floors || residue < 0 || residue >= m_residues) return false;
            }
        }
        return true;
    }

    bool Modes() {
        const int64_t count = Read(6) + 1;
        for (int64_t m = 0; m < count; ++m) {
            if (Read(1) < 0 || Read(16) != 0 || Read(16) != 0) return false;
            const int64_t mapping = Read(8);
            if (mapping < 0 || mapping >= m_mappings) return false;
        }
        return count > 0;
    }
};

// The channel count of an identification header; 0 when it is none.
int32_t IdentificationChannels(const ogg_packet& packet) {
    if (packet.bytes < 12 || packet.packet[0] != 1 || std::memcmp(packet.packet + 1, "vorbis", 6) != 0) return 0;
    return packet.packet[11];
}

}  // namespace

bool Ogg_HeadersSafe(const std::function<size_t(uint8_t* into, size_t room)>& read) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool streamMade = false;
    int32_t packets = 0, channels = 0;
    bool safe = true, done = false;
    while (!done) {
        char* into = ogg_sync_buffer(&sync, (long)kReadChunk);
        const size_t got = into ? read(reinterpret_cast<uint8_t*>(into), kReadChunk) : 0;
        if (got == 0) break;  // incomplete headers: the decoder refuses them itself
        ogg_sync_wrote(&sync, (long)got);
        ogg_page page;
        while (!done && ogg_sync_pageout(&sync, &page) == 1) {
            if (!streamMade) {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                streamMade = true;
            }
            if (ogg_stream_pagein(&stream, &page) != 0) continue;
            ogg_packet packet;
            while (!done && ogg_stream_packetout(&stream, &packet) == 1) {
                ++packets;
                if (packets == 1) {
                    channels = IdentificationChannels(packet);
                    if (channels < 1) done = true;  // not Vorbis: the decoder says so
                } else if (packets == 3) {
                    safe = SetupReader(packet, channels).Check();
                    done = true;
                }
            }
        }
    }
    if (streamMade) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return safe;
}
