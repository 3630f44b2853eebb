// Collects what the release console prints during the object's lifetime.
#pragma once
#include <string>

#include "base/Console.h"

class ReleaseConsoleCapture {
public:
    ReleaseConsoleCapture() : m_saved(g_ReleaseConsole) { g_ReleaseConsole = &m_console; }
    ~ReleaseConsoleCapture() { g_ReleaseConsole = m_saved; }
    ReleaseConsoleCapture(const ReleaseConsoleCapture&) = delete;
    ReleaseConsoleCapture& operator=(const ReleaseConsoleCapture&) = delete;
    std::string Text() const { return m_console.Text() ? m_console.Text() : ""; }

private:
    tagIConsole* m_saved;
    TErrStreamConsole m_console;
};
