// Collects what a console prints during the object's lifetime.
#pragma once
#include <string>

#include "base/Console.h"

class ConsoleCapture {
public:
    explicit ConsoleCapture(tagIConsole*& console) : m_slot(console), m_saved(console) { console = &m_console; }
    ~ConsoleCapture() { m_slot = m_saved; }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string Text() const { return m_console.Text() ? m_console.Text() : ""; }

private:
    tagIConsole*& m_slot;
    tagIConsole* m_saved;
    TErrStreamConsole m_console;
};

// The release console (what built-ins print).
class ReleaseConsoleCapture : public ConsoleCapture {
public:
    ReleaseConsoleCapture() : ConsoleCapture(g_ReleaseConsole) {}
};

// The console error reports print to.
class ErrorConsoleCapture : public ConsoleCapture {
public:
    ErrorConsoleCapture() : ConsoleCapture(g_ThirdConsole) {}
};
