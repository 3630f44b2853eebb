// An INI file parsed whole into memory: sections of keys and values, each
// list newest first, so the later of two equal names is the one found and a
// file written back comes out in reverse order. Names compare byte for byte.
// The file is read from the save area, else from the game's files, and
// written back whole to the save area when it was changed.
#pragma once
#include <cstdint>

struct IniKey {
    IniKey* next;
    char* name;
    char* value;
};

struct IniSection {
    IniSection* next;
    IniKey* keys;
    char* name;
};

class IniFile {
public:
    // Parses the named file at once (a missing file gives an empty INI).
    IniFile(const char* name, bool load);
    // An empty INI without a name; it is never written to disk.
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Parses a copy of the text.
    void LoadFromString(const char* text);
    // Loads the file when no text is held, then parses; false when nothing
    // could be loaded.
    bool Parse();

    IniSection* FindSection(const char* section) const;
    IniKey* GetKey(const char* section, const char* key) const;
    // The value, or the default when the key is missing.
    const char* ReadString(const char* section, const char* key, const char* fallback) const;
    // The value's decimal integer (0 when it has none), or the default.
    int ReadInt(const char* section, const char* key, int fallback) const;

    // Section "SYSTEM_COMMAND", key "INI_FILE_FLUSH", value "NOW" writes the
    // file at once. False for a null section or key.
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The whole INI as new text (MemFree); writes the file first when it was
    // changed and has a name.
    char* GetText();

    bool Dirty() const { return m_dirty != 0; }
    const IniSection* Sections() const { return m_sections; }

private:
    bool LoadText();
    void ParseText();
    void SkipWhiteSpaceAndComments();
    bool ReadSection();
    bool ReadKey(char** name, char** value);
    IniSection* AddSection(const char* name);
    void Flush();

    char* m_fileName = nullptr;
    int32_t m_length = 0;
    IniSection* m_sections = nullptr;
    int32_t m_position = 0;
    char* m_text = nullptr;
    int32_t m_lineCount = 0;
    uint8_t m_dirty = 0;
};
