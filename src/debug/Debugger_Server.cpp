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
// A client that stops reading must not hold the game for ever.
constexpr int kSendTimeoutMilliseconds = 5000;

// The connected client as the debugger sees it: the server queues its
// requests as they come, the link hands them over in order.
class SocketLink final : public DebugLink {
public:
    explicit SocketLink(zzSocket* socket) : client(socket) {}

    bool Receive(std::vector<uint8_t>& packet) override {
        if (m_requests.empty()) return false;
        packet = std::move(m_requests.front());
        m_requests.pop_front();
        return true;
    }
    void Send(const uint8_t* data, size_t size) override {
        for (size_t sent = 0; sent < size;) {
            const int part = client->SendRaw(data + sent, (int)std::min<size_t>(size - sent, 1u << 20));
            if (part <= 0) {
                g_ReleaseConsole->Output("Debugger send failed after %d of %d bytes\n", (int)sent, (int)size);
                return;
            }
            sent += (size_t)part;
        }
    }
    bool Connected() const override { return true; }  // the server reports its leaving
    void Queue(const uint8_t* data, int32_t size) { m_requests.emplace_back(data, data + size); }

    zzSocket* const client;

private:
    std::deque<std::vector<uint8_t>> m_requests;
};

DebuggerOptions s_options;
zzServer* s_server = nullptr;
SocketLink* s_link = nullptr;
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
    EndAnnouncement();
    if (!s_server) return;
    for (zzSocket* socket : s_server->all.sockets)
        if (socket && socket != s_server->listener) Network_Discard(socket);
    Network_Discard(s_server);
    s_server = nullptr;
}

void DebugServer_Process() {
    if (s_server) Network_ProcessServer(s_server);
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
    client->SetTimeouts(0, kSendTimeoutMilliseconds);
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
    delete s_link;
    s_link = nullptr;
}

void DebuggerModalDialog(bool opening) {
    if (!opening) return StopPollThread();
    if (!DebuggerIsConnected()) return;
    DebuggerAddTag(DEBUGGER_TAG_MESSAGE, "Show modal dialog");
    StartPollThread();
}
