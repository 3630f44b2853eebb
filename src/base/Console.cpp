#include "base/Console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/MemoryManager.h"
#include "base/LayerHooks.h"
#include "base/RunFlags.h"
#include "host/OpenFile.h"

namespace {

constexpr size_t CONSOLE_LINE_SIZE = 4096;
constexpr size_t ERR_STREAM_FRAGMENT_SIZE = 16384;
constexpr int32_t ERR_STREAM_START_CAPACITY = 102400;

// Holds a console for the whole process without ever destroying it, so that
// output from other objects' destructors at exit stays safe.
template <class T>
union Forever {
    template <class... Args>
    constexpr explicit Forever(Args... args) : value(args...) {}
    ~Forever() {}
    T value;
};

constinit Forever<DummyConsole> s_silentConsole;
constinit Forever<DummyConsole> s_debugDummy;
constinit Forever<TConsole> s_debugPrinting(uint8_t{0});
constinit Forever<TConsole> s_releaseConsole(uint8_t{1});
constinit Forever<TConsole> s_thirdConsole(uint8_t{0});
constinit Forever<TErrorConsole> s_errorConsole;

// Log file names from the command line (owned copies; never freed at exit so
// that late output still finds them).
char* s_outputFile = nullptr;
char* s_debugOutputFile = nullptr;

void ReplaceName(char*& slot, const char* name) {
    free(slot);
    slot = name ? strdup(name) : nullptr;
}

// Whether a log file has failed a write: told once, on standard error.
bool s_outputFileFailed = false;
bool s_debugOutputFileFailed = false;

void AppendToFile(const char* fileName, const char* text, bool& failed) {
    if (!fileName) return;
    FILE* file = OpenFileUTF8(fileName, "a+");
    bool written = file != nullptr;
    int error = errno;
    if (file) {
        written = fputs(text, file) >= 0;
        error = errno;
        if (fclose(file) != 0 && written) {
            written = false;
            error = errno;
        }
    }
    if (written || failed) return;
    failed = true;
    fprintf(stderr, "korvane: cannot write the log file %s (%s): its lines from here on may be missing\n", fileName,
            strerror(error));
    fflush(stderr);
}

void AppendToLog(uint8_t selector, const char* text) {
    if (selector == 1) AppendToFile(s_debugOutputFile, text, s_debugOutputFileFailed);
    else AppendToFile(s_outputFile, text, s_outputFileFailed);
}

// Newer-format games print each output as exactly one line: CR LF and LF CR
// pairs become LF, and a final LF is replaced by the line end.
void PrintAsOneLine(const char* text) {
    char line[CONSOLE_LINE_SIZE + 1];
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        bool pair = (p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r');
        line[n++] = pair ? '\n' : *p;
        if (pair) ++p;
    }
    if (n > 0 && line[n - 1] == '\n') --n;
    line[n++] = '\n';
    fwrite(line, 1, n, stdout);
}

// At exit every console falls silent.
void SilenceConsoles() {
    g_DebugConsole = &s_silentConsole.value;
    g_ReleaseConsole = &s_silentConsole.value;
    g_ThirdConsole = &s_silentConsole.value;
    g_ErrorConsole = &s_silentConsole.value;
}
const bool s_silenceRegistered = (atexit(SilenceConsoles), true);

}  // namespace

tagIConsole* g_DebugConsole = &s_debugDummy.value;
tagIConsole* g_ReleaseConsole = &s_releaseConsole.value;
tagIConsole* g_ThirdConsole = &s_thirdConsole.value;
tagIConsole* g_ErrorConsole = &s_errorConsole.value;

void tagIConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

void TConsole::OutputV(const char* format, va_list args) {
    if (!format) return;
    if (!g_Headless && !g_IsVersion2) {
        va_list direct;
        va_copy(direct, args);
        vfprintf(stdout, format, direct);
        va_end(direct);
    }
    char text[CONSOLE_LINE_SIZE];
    vsnprintf(text, sizeof text, format, args);
    g_BaseHooks.forwardConsoleOutput(text);
    AppendToLog(selector, text);
    if (!g_Headless && g_IsVersion2) PrintAsOneLine(text);
    fflush(stdout);
}

namespace {

void PrintOnStandardError(const char* text) {
    fflush(stdout);  // what came before it stays before it
    fputs(text, stderr);
    fflush(stderr);
}

}  // namespace

void TErrorConsole::OutputV(const char* format, va_list args) {
    if (!format) return;
    char text[CONSOLE_LINE_SIZE];
    vsnprintf(text, sizeof text, format, args);
    PrintOnStandardError(text);
    g_BaseHooks.forwardConsoleOutput(text);
    AppendToLog(0, text);
    AppendToLog(1, text);
}

TErrStreamConsole::TErrStreamConsole()
    : capacity(ERR_STREAM_START_CAPACITY),
      text(static_cast<char*>(MEM_ALLOC_CLEAR(ERR_STREAM_START_CAPACITY))) {}

TErrStreamConsole::~TErrStreamConsole() { MEM_FREE(text); }

void TErrStreamConsole::OutputV(const char* format, va_list args) {
    static char fragment[ERR_STREAM_FRAGMENT_SIZE];
    if (!format) return;
    vsnprintf(fragment, sizeof fragment, format, args);
    int32_t used = (int32_t)strlen(text);
    int32_t added = (int32_t)strlen(fragment);
    if (capacity <= used + added + 2) {
        capacity += added + 1024;
        text = static_cast<char*>(MEM_REALLOC(text, capacity));
    }
    memcpy(text + used, fragment, (size_t)added + 1);
}

void Console_SetOutputFile(const char* name) { ReplaceName(s_outputFile, name); }
void Console_SetDebugOutputFile(const char* name) { ReplaceName(s_debugOutputFile, name); }

void Console_EnableDebugConsole(bool on) {
    g_DebugConsole = on ? static_cast<tagIConsole*>(&s_debugPrinting.value) : &s_debugDummy.value;
}

void Console_LoadWarning(const char* format, ...) {
    char text[CONSOLE_LINE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_ReleaseConsole->Output("%s", text);
    if (!g_Headless) return;
    // A headless run prints nothing: there the warning also reaches the
    // "-output" file and standard error.
    AppendToLog(0, text);
    PrintOnStandardError(text);
}
