// Diagnostic text output. Three global consoles: the debug console (silent
// until "-debugoutput"), the release console (runtime warnings and errors)
// and the third console (shown errors and window, debugger, gamepad and grid
// warnings).
#pragma once
#include <cstdarg>
#include <cstdint>

struct tagIConsole {
    constexpr tagIConsole() = default;
    virtual ~tagIConsole() = default;
    void Output(const char* format, ...) __attribute__((format(printf, 2, 3)));

protected:
    // The bare interface prints nothing.
    virtual void OutputV(const char* format, va_list args) {}
};

// Discards all text.
struct DummyConsole : tagIConsole {
    constexpr DummyConsole() = default;
};

// Prints to standard output (not when headless) and appends to a log file:
// selector 1 to the "-debugoutput" file, selector 0 to the "-output" file.
struct TConsole : tagIConsole {
    constexpr explicit TConsole(uint8_t fileSelector) : selector(fileSelector) {}
    uint8_t selector;

protected:
    void OutputV(const char* format, va_list args) override;
};

// Errors a person must hear whatever the switches: printed on standard error
// (headless too) and appended to both log files.
struct TErrorConsole : tagIConsole {
    constexpr TErrorConsole() = default;

protected:
    void OutputV(const char* format, va_list args) override;
};

// Collects text in memory (fragments of at most 16383 bytes); main thread only.
struct TErrStreamConsole : tagIConsole {
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    const char* Text() const { return text; }

    int32_t capacity;
    char* text;

protected:
    void OutputV(const char* format, va_list args) override;
};

extern tagIConsole* g_DebugConsole;
extern tagIConsole* g_ReleaseConsole;
extern tagIConsole* g_ThirdConsole;
extern tagIConsole* g_ErrorConsole;

// Command-line settings; null stops logging to that file.
void Console_SetOutputFile(const char* name);
void Console_SetDebugOutputFile(const char* name);
// "-debugoutput" turns the debug console into a printing one.
void Console_EnableDebugConsole(bool on);

// A warning of a saved-game load that failed, on the release console; a
// headless run, which prints nothing, also has it in its "-output" file and
// on standard error.
void Console_LoadWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
