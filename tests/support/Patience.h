// Waiting in a test for what another thread or process does: the test asks
// for the whole condition it checks, again and again, until it holds or a
// time-out runs out that is generous for the sanitized build on a machine
// busy with other work. A test never counts frames or sleeps a fixed time
// instead: on a loaded machine neither says that the work has been done.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

namespace patience {

constexpr std::chrono::seconds kPatience{120};

// True once the condition holds; false when it has not within the time-out.
// The condition is asked at once, then after each pause.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(10),
                       std::chrono::steady_clock::duration timeOut = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + timeOut;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace patience
