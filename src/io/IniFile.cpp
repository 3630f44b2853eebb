#include "io/IniFile.h"

#include <strings.h>

#include <cstdlib>

#include "base/MemoryManager.h"
#include "host/FileSystem.h"

namespace {

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string Unquote(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

IniFile::IniFile(const std::string& text) { Parse(text); }

IniFile IniFile::FromFile(const char* path) {
    IniFile file;
    int64_t length = 0;
    uint8_t* bytes = path ? Host_ReadWholeFile(path, &length, RuntimeBlockAllocator()) : nullptr;
    if (!bytes) return file;
    file.Parse(std::string(reinterpret_cast<const char*>(bytes), (size_t)length));
    MemFree(bytes);
    return file;
}

void IniFile::Parse(const std::string& text) {
    m_loaded = true;
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::string section;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = Trim(line.substr(0, equals));
        if (key.empty()) continue;
        m_entries.push_back({section, key, Unquote(Trim(line.substr(equals + 1)))});
    }
}

const char* IniFile::GetKey(const char* section, const char* key) const {
    if (!section || !key) return nullptr;
    for (const Entry& entry : m_entries) {
        if (strcasecmp(entry.section.c_str(), section) == 0 && strcasecmp(entry.key.c_str(), key) == 0) {
            return entry.value.c_str();
        }
    }
    return nullptr;
}

long IniFile::GetLeadingInt(const char* section, const char* key, long fallback) const {
    const char* value = GetKey(section, key);
    return value ? strtol(value, nullptr, 10) : fallback;
}
