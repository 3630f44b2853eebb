// An INI file held in memory: "[section]" lines, "key=value" lines, comments
// starting with ';' or '#'. Section and key names match ignoring ASCII case;
// the first of repeated keys wins. Values are kept with surrounding spaces
// and one pair of enclosing double quotes removed.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class IniFile {
public:
    IniFile() = default;
    // Parses the text (UTF-8; a leading byte-order mark is skipped).
    explicit IniFile(const std::string& text);
    // Reads and parses the file; Loaded() tells whether it could be read.
    static IniFile FromFile(const char* path);

    bool Loaded() const { return m_loaded; }
    // The value of the key in the section, null when either is missing.
    const char* GetKey(const char* section, const char* key) const;
    // The value's leading integer (as strtol reads it, 0 without one), or
    // the fallback when the key is missing.
    long GetLeadingInt(const char* section, const char* key, long fallback) const;

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    void Parse(const std::string& text);

    std::vector<Entry> m_entries;
    bool m_loaded = false;
};
