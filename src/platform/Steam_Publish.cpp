/*
 * Tracks one workshop publish: Begin stores the texts and the number of file shares to expect,
 * ShareReported counts them down and tells the caller what to do next, and PublishReported ends
 * it. It sends no request itself; it only keeps the state between the answers.
 */
#include "platform/Steam_Publish.h"

#include "base/Console.h"
#include "base/RValue.h"

void WorkshopPublish::Begin(int32_t shares, const char* file, const char* preview, const char* title,
                            const char* description) {
    m_pendingShares = shares;
    ReplaceText(m_file, file ? file : "");
    ReplaceText(m_preview, preview ? preview : "");
    ReplaceText(m_title, title ? title : "");
    ReplaceText(m_description, description ? description : "");
    m_inProgress = true;
    m_shareFailed = false;
}

WorkshopPublish::Next WorkshopPublish::ShareReported(bool ioFailure, int32_t result) {
    if (ioFailure) {
        g_ReleaseConsole->Output("File share failed: IO Failure\n");
        m_shareFailed = true;
    } else if (result != 1) {
        g_ReleaseConsole->Output("File share failed with error: %d\n", result);
        m_shareFailed = true;
    } else {
        g_ReleaseConsole->Output("File share success\n");
    }
    // A failure does not cut the wait short: with 2 shares, a failed first one answers Wait, and
    // the second then answers Abandon even if it succeeded.
    if (--m_pendingShares > 0) return Next::Wait;
    if (m_shareFailed) {
        m_inProgress = false;
        return Next::Abandon;
    }
    // m_inProgress stays true until PublishReported.
    return Next::Publish;
}

void WorkshopPublish::PublishReported(bool ioFailure, int32_t result) {
    if (!ioFailure && result == 1)
        g_ReleaseConsole->Output("workshop publish success\n");
    else
        g_ReleaseConsole->Output("Error publishing to workshop - error code %d\n", result);
    m_inProgress = false;
}

void WorkshopPublish::Release() {
    m_inProgress = false;
    m_pendingShares = 0;
    FreeText(m_file);
    FreeText(m_preview);
    FreeText(m_title);
    FreeText(m_description);
}
