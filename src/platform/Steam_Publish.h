// The older workshop publish of a cloud file: the file (and its preview, when
// named) are shared first; when every share has reported, a publish follows
// unless one of them failed. Only one publish runs at a time; it reports to
// the release console only.
#pragma once
#include <cstdint>

class WorkshopPublish {
public:
    enum class Next { Wait, Abandon, Publish };

    bool InProgress() const { return m_inProgress; }
    // Starts a publish whose shares were just requested (1 or 2 of them),
    // keeping copies of the four texts until the next publish or Release.
    void Begin(int32_t shares, const char* file, const char* preview, const char* title, const char* description);
    // One share's report; Publish once the last one came and none failed.
    Next ShareReported(bool ioFailure, int32_t result);
    // The publish's own report; the machine is idle again.
    void PublishReported(bool ioFailure, int32_t result);
    // Shut-down: idle, the copies released.
    void Release();

    const char* File() const { return m_file; }
    const char* Preview() const { return m_preview; }
    const char* Title() const { return m_title; }
    const char* Description() const { return m_description; }

private:
    bool m_inProgress = false;
    bool m_shareFailed = false;
    int32_t m_pendingShares = 0;
    char* m_file = nullptr;
    char* m_preview = nullptr;
    char* m_title = nullptr;
    char* m_description = nullptr;
};
