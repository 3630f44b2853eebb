// Lets a test observe script errors: fatal reports end the game (not the
// process) and the last report's text can be read back.
#pragma once
#include <string>

#include "base/Error.h"
#include "base/RValue.h"
#include "base/RunFlags.h"

class ErrorTrap {
public:
    ErrorTrap() {
        m_savedHeadless = g_Headless;
        m_savedReturns = g_GameChangeReturns;
        g_Headless = true;
        g_GameChangeReturns = true;
        Reset();
    }
    ~ErrorTrap() {
        Reset();
        g_Headless = m_savedHeadless;
        g_GameChangeReturns = m_savedReturns;
    }
    // Forgets earlier reports so the next one is recorded.
    void Reset() {
        g_ErrorAborting = false;
        g_ErrorOccurred = false;
        g_ErrorAbort = false;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        g_LastError = ReleaseRefString(g_LastError);
    }
    bool Raised() const { return g_ErrorOccurred; }
    std::string Text() const { return LastErrorText(); }
    // True when the last report carries this message.
    bool Says(const std::string& message) const { return Text().find(message) != std::string::npos; }

private:
    bool m_savedHeadless;
    bool m_savedReturns;
};
