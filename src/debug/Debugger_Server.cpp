#include "debug/Debugger_Server.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "base/Console.h"
#include "base/Profiler.h"
#include "base/Timing.h"
#include "debug/DebugLink.h"
#include "debug/Debugger.h"
#include "host/Clock.h"
#include "host/HostThread.h"
#include "io/Network.h"
#include "io/zzServer.h"
#include "io/zzSocket.h"

namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kAnnouncement[] = "KVA:Ping";
constexpr int kAnnouncementSize = 8;  // no terminator
constexpr int64_t kAnnouncePeriod = 500000;
// A reply waits this long for a client that has stopped reading (no byte
// taken), and this long in all, before the link gives up on the client.
constexpr int64_t kSendIdleMicroseconds = 1000000;
constexpr int64_t kSendTotalMicroseconds = 5000000;

// The connected client as the debugger sees it: the server queues its
// requests as they come, the link hands them over in order. A reply that
// cannot go whole breaks the link: what the client read after a cut reply
// would be out of step, so it is let go (the server drops it at its next
// round) and may attach again.
class SocketLink final : public DebugLink {
public:
    explicit SocketLink(zzSocket* socket) : client(socket) {}

    bool Receive(std::vector<uint8_t>& packet) override {
        if (m_broken || m_gone || m_requests.empty()) return false;
        packet = std::move(m_requests.front());
        m_requests.pop_front();
        return true;
    }
    void Send(const uint8_t* data, size_t size) override {
        if (m_broken || m_gone) return;
        const size_t sent = SendWhole(data, size);
        if (sent == size) return;
        m_broken = true;
        m_requests.clear();
        g_ReleaseConsole->Output("Debugger send failed after %zu of %zu bytes, closing the link\n", sent, size);
    }
    bool Connected() const override { return !m_broken && !m_gone; }
    bool Broken() const { return m_broken; }
    // The client has gone (its socket with it): nothing more is sent or taken.
    void Gone() {
        m_gone = true;
        m_requests.clear();
    }
    void Queue(const uint8_t* data, int32_t size) {
        if (!m_broken) m_requests.emplace_back(data, data + size);
    }

    zzSocket* const client;

private:
    // The bytes that went: all of them, unless the client stopped taking them.
    size_t SendWhole(const uint8_t* data, size_t size) {
        const int64_t start = Timing_Time();
        int64_t lastMoved = start;
        size_t sent = 0;
        while (sent < size) {
            const int part = client->SendRaw(data + sent, (int)std::min<size_t>(size - sent, 1u << 20));
            const int64_t now = Timing_Time();
            if (part > 0) {
                sent += (size_t)part;
                lastMoved = now;
                continue;
            }
            if (part == 0 || HostSocket_LastError() != HOST_WOULD_BLOCK) break;
            const int64_t left = std::min(lastMoved + kSendIdleMicroseconds, start + kSendTotalMicroseconds) - now;
            if (left <= 0) break;
            HostSocket_WaitWritable(client->handle, (int)std::max<int64_t>(left / 1000, 1));
        }
        return sent;
    }

    std::deque<std::vector<uint8_t>> m_requests;
    bool m_broken = false;
    bool m_gone = false;
};

DebuggerOptions s_options;
zzServer* s_server = nullptr;
SocketLink* s_link = nullptr;
// A link whose client went while one of its requests was still running:
// freed once no request runs.
std::vector<SocketLink*> s_goneLinks;

void FreeGoneLinks() {
    if (DebuggerLinkInUse()) return;
    for (SocketLink* link : s_goneLinks) delete link;
    s_goneLinks.clear();
}
zzSocket* s_announcer = nullptr;
int64_t s_lastAnnounce = 0;

void EndAnnouncement() {
    if (!s_announcer) return;
    Network_Discard(s_announcer);
    s_announcer = nullptr;
}

// ---- The keep-alive thread ----

std::mutex s_pollLock;
bool s_pollStop = false;
HostThread* s_pollThread = nullptr;

uint32_t PollThread(void*) {
    for (;;) {
        DebuggerServiceOnce();
        {
            std::lock_guard<std::mutex> hold(s_pollLock);
            if (s_pollStop) return 0;
        }
        Host_SleepMilliseconds(16);
    }
}

void StartPollThread() {
    g_Profiler.SetPaused(true);
    if (s_pollThread) return;
    s_pollStop = false;
    uint32_t error = 0;
    s_pollThread = Host_ThreadCreate(PollThread, nullptr, &error);
}

void StopPollThread() {
    g_Profiler.SetPaused(false);
    if (!s_pollThread) return;
    {
        std::lock_guard<std::mutex> hold(s_pollLock);
        s_pollStop = true;
    }
    Host_ThreadJoin(s_pollThread);
    s_pollThread = nullptr;
}

}  // namespace

void DebuggerConfigure(const DebuggerOptions& options) { s_options = options; }

bool DebuggerHasServer() { return s_server != nullptr; }

void DebugInitRemoteInterface() {
    if (s_options.port <= 0 || s_server) return;
    DebuggerEnableWait(false);
    auto* server = new zzServer(false);
    // One client: a second debugger is refused while one is attached.
    if (server->Start(SOCKET_KIND_STREAM, s_options.port, 1, true) != 0) {
        g_ReleaseConsole->Output("The debugger cannot listen on port %d\n", s_options.port);
        // Standard error, which -headless leaves open: the person who asked
        // for the link must hear that there is none.
        fprintf(stderr,
                "korvane: the debugger cannot listen on %s:%d (is another program using the port?); the game runs "
                "without the debugger\n",
                kLoopback, s_options.port);
        delete server;
        return;
    }
    s_server = server;
    g_ThirdConsole->Output("Debugger listening on %s:%d\n", kLoopback, s_options.port);
    // Without a server nobody could ever let the game go.
    DebuggerEnableWait(s_options.waitForDebugger);
    if (s_options.announcePort <= 0) return;
    s_announcer = new zzSocket(SOCKET_KIND_DATAGRAM);
    if (s_announcer->CreateNative() == HOST_NO_SOCKET) {
        delete s_announcer;
        s_announcer = nullptr;
    }
}

void DebuggerShutdown() {
    StopPollThread();
    if (s_link) DebugServer_ClientGone(s_link->client);
    FreeGoneLinks();
    EndAnnouncement();
    if (!s_server) return;
    for (zzSocket* socket : s_server->all.sockets)
        if (socket && socket != s_server->listener) Network_Discard(socket);
    Network_Discard(s_server);
    s_server = nullptr;
}

void DebugServer_Process() {
    FreeGoneLinks();
    if (!s_server) return;
    // A link broken by a cut reply lets its client go first, so that the
    // debugger sees the end of the connection and can attach again.
    if (s_link && s_link->Broken()) s_server->Disconnect(s_link->client);
    Network_ProcessServer(s_server);
}

int64_t DebugServer_ReceiveBufferBytes() { return s_server ? (int64_t)s_server->receiveBuffer.size() : 0; }

void DebugServer_Announce() {
    if (!s_announcer) return;
    const int64_t now = Timing_Time();
    if (now - s_lastAnnounce <= kAnnouncePeriod) return;
    s_lastAnnounce = now;
    g_ThirdConsole->Output("PingIP %s Port:%d\n", kLoopback, s_options.announcePort);
    const int sent = s_announcer->SendDatagram(kLoopback, s_options.announcePort, kAnnouncement, kAnnouncementSize, true);
    g_ReleaseConsole->Output("---sent= %d\n", sent);
}

void DebugServer_ClientReady(zzSocket* client) {
    if (s_link) return;  // the server takes one client at a time
    s_link = new SocketLink(client);
    DebuggerAttach(s_link);
    g_ThirdConsole->Output("Debugger connected\n");
    EndAnnouncement();
}

void DebugServer_Packet(zzSocket* client, const uint8_t* data, int32_t size) {
    if (s_link && s_link->client == client) s_link->Queue(data, size);
}

void DebugServer_ClientGone(zzSocket* client) {
    if (!s_link || s_link->client != client) return;
    DebuggerDetach();
    g_ThirdConsole->Output("Debugger disconnected\n");
    // What the frame updates switched goes back to how the game runs alone.
    g_FrameTiming.pacing = true;
    g_Profiler.SetEnabled(false);
    s_link->Gone();
    s_goneLinks.push_back(s_link);
    s_link = nullptr;
    FreeGoneLinks();
}

void DebuggerModalDialog(bool opening) {
    if (!opening) return StopPollThread();
    if (!DebuggerIsConnected()) return;
    DebuggerAddTag(DEBUGGER_TAG_MESSAGE, "Show modal dialog");
    StartPollThread();
}
