// A reply buffer as the debugger link makes it, its bytes, and a request
// buffer built from little-endian words.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/IBuffer.h"

struct DebugReply {
    Buffer_Standard buffer{16, buffer_grow, 1};

    IBuffer* operator->() { return &buffer; }
    IBuffer* get() { return &buffer; }
    std::vector<uint8_t> Bytes() const { return {buffer.data, buffer.data + buffer.position}; }
    uint32_t U32(size_t at) const {
        uint32_t v;
        memcpy(&v, buffer.data + at, 4);
        return v;
    }
    float F32(size_t at) const {
        float v;
        memcpy(&v, buffer.data + at, 4);
        return v;
    }
    double F64(size_t at) const {
        double v;
        memcpy(&v, buffer.data + at, 8);
        return v;
    }
};

// Little-endian bytes of words, numbers and debugger strings, in order.
struct Bytes {
    std::vector<uint8_t> bytes;
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& U64(uint64_t v) { return Raw(&v, 8); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& Text(const std::string& text) {
        U32((uint32_t)text.size() + 1);
        return Raw(text.c_str(), text.size() + 1);
    }
    Bytes& Raw(const void* p, size_t n) {
        const size_t at = bytes.size();
        bytes.resize(at + n);
        if (n) memcpy(bytes.data() + at, p, n);
        return *this;
    }
    // A request buffer holding the bytes, read from the start.
    std::unique_ptr<Buffer_Standard> Request() const {
        auto request = std::make_unique<Buffer_Standard>((int)bytes.size(), buffer_fixed, 1);
        if (!bytes.empty()) memcpy(request->data, bytes.data(), bytes.size());
        return request;
    }
};
