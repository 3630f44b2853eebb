/*
 * Wraps one native socket for clients, servers and datagrams: opening, connecting, the client's
 * side of the handshake, and cutting received bytes into packets. ReceiveStream appends what has
 * come to receiveBuffer, CarvePackets takes whole packets off its front, HandOn sends them to the
 * server or straight to DeliverData, and that posts the data event. In non-blocking mode Connect
 * only starts the attempt and PollConnect finishes it over later polls. Handlers run in the middle
 * of a read and may close or destroy the socket, so the loops check for that after each packet.
 * Times from Timing_Time are in microseconds, the settings in milliseconds.
 */
#include "io/zzSocket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/Console.h"
#include "base/IBuffer.h"
#include "base/Timing.h"
#include "host/Clock.h"
#include "io/Network.h"
#include "io/Network_Reliable.h"
#include "io/zzServer.h"

// Shared by all sockets: lastResult is overwritten by whichever connected or looked up a name
// last.
NetworkSettings g_NetworkSettings;

namespace {

// Counts up for the whole run, so no two sockets share a serial even when they share an address in
// memory.
uint64_t g_NextSerial = 1;

struct ErrorText {
    int code;
    const char* text;
};

constexpr ErrorText SOCKET_ERROR_TEXTS[] = {
    {10004, "Error (WSAEINTR): interrupted system call\n"},
    {10009, "Error (WSAEBADF): bad file number\n"},
    {10013, "Error (WSAEACCES): permission denied\n"},
    {10014, "Error (WSAEFAULT): bad address\n"},
    {10022, "Error (WSAEINVAL): invalid argument\n"},
    {10024, "Error (WSAEMFILE): too many open files\n"},
    {10035, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {10036, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {10037, "Error (WSAEALREADY): operation already in progress\n"},
    {10038, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {10039, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {10041, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {10045, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {10060, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {10061, "Error (WSAECONNREFUSED): Connection refused.\n"},
    {10108, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
};

bool ConnectExpired(int64_t start) {
    // A time-out of 3000 milliseconds becomes 3000000 microseconds. The cast widens before
    // multiplying, so long time-outs do not overflow 32 bits.
    return Timing_Time() - start > (int64_t)g_NetworkSettings.connectTimeout * 1000;
}

// Grows a byte vector to at least size (keeping its contents).
void GrowTo(std::vector<uint8_t>& bytes, size_t size) {
    if (bytes.size() < size) bytes.resize(size);
}

}  // namespace

// ---- Free functions ----

void Network_LogSocketError() {
    // Codes outside the table print nothing.
    const int code = HostSocket_LastError();
    for (const ErrorText& entry : SOCKET_ERROR_TEXTS)
        if (entry.code == code) g_ReleaseConsole->Output("%s", entry.text);
}

void Network_StartOnce() { g_NetworkSettings.started = true; }

void Network_AddressText(const HostAddress& address, char* text) {
    snprintf(text, 16, "%d.%d.%d.%d", address.bytes[0], address.bytes[1], address.bytes[2], address.bytes[3]);
}

bool Network_ResolveAddress(const char* host, HostAddress* address) {
    *address = HostAddress{};
    if (!host) return false;
    // Spares the name lookup, as does a dotted address below; only other names reach the resolver.
    if (strcmp(host, "localhost") == 0) host = "127.0.0.1";
    if (HostSocket_ParseDotted(host, address)) return true;
    return HostSocket_Resolve(host, address, &g_NetworkSettings.lastResult);
}

bool Network_ResolveText(const char* host, char* text) {
    HostAddress address;
    if (!Network_ResolveAddress(host, &address)) return false;
    Network_AddressText(address, text);
    return true;
}

// ---- Construction ----

zzSocket::zzSocket(int32_t socketKind) : kind(socketKind), serial(g_NextSerial++) {}

zzSocket::zzSocket(HostSocket native, int32_t socketKind, bool withBuffer) : zzSocket(socketKind) {
    handle = native;
    if (withBuffer) AllocReceiveBuffer(ACCEPTED_SOCKET_BUFFER);
}

zzSocket::~zzSocket() {
    FreeBuffers();
    Close();
    HostSocket_Close(broadcastHandle);
    broadcastHandle = HOST_NO_SOCKET;
}

void zzSocket::AllocReceiveBuffer(int32_t size) {
    // Remembered as the size ShrinkReceiveBuffer returns to. With 0 the buffer stays empty, and
    // the receive methods then read nothing.
    firstReceiveSize = std::max(size, 0);
    receiveBuffer.assign((size_t)firstReceiveSize, 0);
}

void zzSocket::ShrinkReceiveBuffer() {
    // Bytes still waiting for the rest of their packet must fit. With a first size of 1000 and a
    // buffer grown to 4000, 200 held bytes let it shrink and 1500 do not.
    if ((int32_t)receiveBuffer.size() <= firstReceiveSize || receivedCount > firstReceiveSize) return;
    std::vector<uint8_t> smaller((size_t)firstReceiveSize);
    if (receivedCount > 0) memcpy(smaller.data(), receiveBuffer.data(), (size_t)receivedCount);
    receiveBuffer.swap(smaller);
}

namespace {

// A buffer grown for one large packet is not kept for the next.
void GiveBackLarge(std::vector<uint8_t>& bytes) {
    // Swapping with an empty vector releases the memory, which clear() would keep.
    if (bytes.size() > (size_t)KEPT_PACKET_BUFFER) std::vector<uint8_t>().swap(bytes);
}

}  // namespace

// The deadline is set here, so the time runs from construction and not from the first read.
SocketReadBudget::SocketReadBudget(int64_t microseconds, int64_t bytes)
    : end_(Timing_Time() + microseconds), bytes_(bytes) {}

// Whichever limit is reached first ends the budget. It is asked between reads, so the last read
// can go past the byte limit.
bool SocketReadBudget::Spent() const { return bytesRead_ >= bytes_ || Timing_Time() >= end_; }

void zzSocket::FreeBuffers() {
    std::vector<uint8_t>().swap(receiveBuffer);
    std::vector<uint8_t>().swap(copyBuffer);
    std::vector<uint8_t>().swap(sendBuffer);
}

void zzSocket::SetAddressText(const HostAddress& address) { Network_AddressText(address, addressText); }

// ---- The native socket ----

HostSocket zzSocket::CreateNative() {
    handle = HostSocket_Open(kind == SOCKET_KIND_DATAGRAM);
    SizeDatagramIntake();
    return handle;
}

void zzSocket::SizeDatagramIntake() {
    // Without it a datagram flow the game keeps up with still loses what
    // comes while one step runs late. A refusal leaves the system's size.
    if (kind == SOCKET_KIND_DATAGRAM && handle != HOST_NO_SOCKET)
        HostSocket_SetReceiveBufferSize(handle, DATAGRAM_SYSTEM_BUFFER);
}

// Opens the socket if there is none yet and sets its options. An option that fails returns its
// error but leaves the handle open, and the server's Start goes by the handle alone.
int zzSocket::Init() {
    if (kind != SOCKET_KIND_STREAM && kind != SOCKET_KIND_DATAGRAM) return -1;
    if (handle == HOST_NO_SOCKET) CreateNative();
    if (handle == HOST_NO_SOCKET) {
        g_ReleaseConsole->Output("Error: Can't create socket\n");
        return -1;
    }
    if (kind == SOCKET_KIND_STREAM) {
        // Without this the system may hold small packets back to join them with later ones.
        int result = HostSocket_SetNoDelay(handle, true);
        if (result != 0) {
            g_ReleaseConsole->Output("Error (0x%8x): Could not set socket option\n", HostSocket_LastError());
            return result;
        }
        // With lingering off, closing returns at once and the system still sends what is queued.
        result = HostSocket_SetLinger(handle, false, 0);
        if (result != 0) {
            g_ReleaseConsole->Output("Error (0x%08x): Could not set socket option\n", HostSocket_LastError());
            return result;
        }
    }
    if (HostSocket_SetNonBlocking(handle, true) != 0) g_ReleaseConsole->Output("Error: Can't put socket into ASYNC mode\n");
    return SetTimeouts(readTimeout, writeTimeout);
}

int zzSocket::SetTimeouts(int readMilliseconds, int writeMilliseconds) {
    readTimeout = readMilliseconds;
    writeTimeout = writeMilliseconds;
    if (handle == HOST_NO_SOCKET) return 0;  // applied when the socket is made
    const int result = HostSocket_SetReceiveTimeout(handle, readMilliseconds);
    // The send time-out is tried only when the receive one was accepted, so the first failure is
    // the one returned.
    return result != 0 ? result : HostSocket_SetSendTimeout(handle, writeMilliseconds);
}

int zzSocket::SetHardClose() {
    // Lingering on with zero seconds makes the close reset the connection and discard unsent data.
    const int result = HostSocket_SetLinger(handle, true, 0);
    if (result != 0) g_ReleaseConsole->Output("Error (0x%08x): Could not set socket option\n", HostSocket_LastError());
    return result;
}

// Tries the plain bind first and allows address reuse only when that fails, as when an earlier
// run's port is not yet released. The result is that of the last attempt.
int zzSocket::Bind(const HostAddress& address) {
    int result = HostSocket_Bind(handle, address);
    if (result == 0) return 0;
    g_ReleaseConsole->Output("Error (0x%8x): Can't bind port\n", HostSocket_LastError());
    g_ReleaseConsole->Output("Setting SO_REUSEADDR and retrying...");
    HostSocket_SetReuseAddress(handle, true);
    result = HostSocket_Bind(handle, address);
    if (result != 0)
        g_ReleaseConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", HostSocket_LastError());
    return result;
}

int zzSocket::Listen(int backlog) {
    const int result = HostSocket_Listen(handle, backlog);
    if (result != 0) g_ReleaseConsole->Output("Error: Can't listen to socket\n");
    return result;
}

HostSocket zzSocket::Accept() {
    // Also stores the remote address in this listener's peer, from where the server copies it to
    // the new client.
    const HostSocket client = HostSocket_Accept(handle, &peer);
    // An empty queue is the end of the connections waiting, not a fault.
    if (client == HOST_NO_SOCKET && HostSocket_LastError() != HOST_WOULD_BLOCK) Network_LogSocketError();
    return client;
}

int zzSocket::Recv(void* destination, int length, int flags) {
    return HostSocket_Receive(handle, destination, length, flags | sendFlags);
}

int zzSocket::RecvFrom(void* destination, int length, int flags, char* fromText, int32_t* fromPort) {
    HostAddress from;
    const int got = HostSocket_ReceiveFromNow(handle, destination, length, flags | sendFlags, &from);
    // Zero is included: an empty datagram has a sender too. On failure the caller's text and port
    // keep their old values.
    if (got >= 0) {
        Network_AddressText(from, fromText);
        *fromPort = from.port;
    }
    return got;
}

int zzSocket::BytesPending() {
    if (handle == HOST_NO_SOCKET) return 0;
    // A failed query counts as nothing pending.
    return std::max(HostSocket_BytesPending(handle), 0);
}

int zzSocket::SendRaw(const void* data, int length) {
    if (handle == HOST_NO_SOCKET) return -1;
    return HostSocket_Send(handle, data, length, sendFlags);
}

void zzSocket::Close() {
    // CarvePackets relies on this zero to notice that a handler closed the socket under it. It is
    // set even when the handle is already gone.
    receivedCount = 0;
    heldBack = false;
    if (handle == HOST_NO_SOCKET) return;
    HostSocket_Close(handle);
    handle = HOST_NO_SOCKET;
}

// Returns 0 once connected, or merely started when nonBlockingConnect is set, and -1 on failure.
// Name lookup happens first, in both modes.
int zzSocket::Connect(const char* host, int32_t remotePort) {
    HostAddress address;
    if (!Network_ResolveAddress(host, &address)) return -1;
    address.port = (uint16_t)remotePort;
    SetAddressText(address);
    port = remotePort;
    // After a failed attempt Close has cleared the handle, so a retry opens a new stream socket
    // here.
    if (handle == HOST_NO_SOCKET) {
        handle = HostSocket_Open(false);
        if (handle == HOST_NO_SOCKET) return -1;
        HostSocket_SetNoDelay(handle, true);
    }
    // Non-blocking even for a blocking connect, because the wait below keeps to connectTimeout and
    // not to the system's own limit.
    if (HostSocket_SetNonBlocking(handle, true) != 0)
        g_ReleaseConsole->Output("ioctlsocket failed with error: %ld\n", -1L);
    const HostConnect started = HostSocket_Connect(handle, address);
    if (started == HostConnect::Failed) {
        g_NetworkSettings.lastResult = -1;
        Network_LogSocketError();
        Close();
        return -1;
    }
    g_NetworkSettings.lastResult = 0;
    // PollTcpConnect measures its time-out from this start.
    if (g_NetworkSettings.nonBlockingConnect) {
        connecting = true;
        connectStart = Timing_Time();
        return 0;
    }
    if (HostSocket_WaitWritable(handle, g_NetworkSettings.connectTimeout) != 1) {
        g_ReleaseConsole->Output("Socket timeout connecting\n");
        Close();
        g_NetworkSettings.lastResult = -1;
        return -1;
    }
    // Writable also means refused: the pending error tells which, and a
    // refused socket is closed so that the next attempt gets a fresh one.
    if (HostSocket_PendingError(handle) != 0) {
        Network_LogSocketError();
        Close();
        g_NetworkSettings.lastResult = -1;
        return -1;
    }
    // Only the waiting kind of connect goes back to blocking; a socket finished by the poll stays
    // non-blocking.
    HostSocket_SetNonBlocking(handle, false);
    return g_NetworkSettings.lastResult;
}

// Returns 0 when everything went, -1 for an unknown host or no socket, -2 when the send failed and
// -3 when it was cut short.
int zzSocket::SendTo(const char* host, int32_t remotePort, const void* data, int length) {
    HostAddress address;
    if (!Network_ResolveAddress(host, &address)) return -1;
    if (handle == HOST_NO_SOCKET) return -1;
    address.port = (uint16_t)remotePort;
    const int sent = HostSocket_SendTo(handle, data, length, address);
    if (sent < 0) return -2;
    return sent < length ? -3 : 0;
}

int zzSocket::Broadcast(int32_t remotePort, const void* data, int length) {
    // Broadcasting has a socket of its own, opened on first use and kept until destruction. The
    // result codes are those of SendTo.
    if (broadcastHandle == HOST_NO_SOCKET) {
        broadcastHandle = HostSocket_Open(true);
        if (broadcastHandle == HOST_NO_SOCKET) return -1;
        HostSocket_SetBroadcast(broadcastHandle, true);
    }
    HostAddress everyone;
    memset(everyone.bytes, 0xFF, 4);
    everyone.port = (uint16_t)remotePort;
    const int sent = HostSocket_SendTo(broadcastHandle, data, length, everyone);
    if (sent < 0) return -2;
    return sent < length ? -3 : 0;
}

// ---- The handshake ----

namespace {

bool HoldsGreeting(const std::vector<uint8_t>& bytes) {
    // The size tested is the buffer's, not the number of bytes received, so callers check the
    // count they read before asking.
    return bytes.size() >= (size_t)SERVER_GREETING_SIZE && memcmp(bytes.data(), SERVER_GREETING, SERVER_GREETING_SIZE) == 0;
}

bool HoldsConfirmation(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= (size_t)CONFIRM_SIZE && GetWireU32(bytes.data()) == CONFIRM_WORD_1 &&
           GetWireU32(bytes.data() + 4) == CONFIRM_WORD_2 && GetWireU32(bytes.data() + 8) == (uint32_t)CONFIRM_SIZE;
}

}  // namespace

// Writes from the start of receiveBuffer and ignores receivedCount, so it suits the handshake,
// where nothing is held, and not the stream reading further down.
int zzSocket::ReceiveAvailable(int maximum) {
    if (receiveBuffer.empty()) return 0;
    int read = 0;
    for (int pending = BytesPending(); pending > 0 && read < maximum; pending = BytesPending()) {
        const int room = (int)receiveBuffer.size() - read;
        // With a buffer of 100, 40 read and 200 pending, the room is 60 and the buffer grows by
        // 140 + 16384.
        if (pending > room) receiveBuffer.resize(receiveBuffer.size() + (size_t)(pending - room + 16384));
        // The cap leaves bytes beyond the expected message with the system for the next read.
        const int got = Recv(receiveBuffer.data() + read, std::min(maximum - read, pending), 0);
        if (got <= 0) break;
        read += got;
    }
    return read;
}

// Returns as soon as anything has come, which may be less than maximum; the handshake treats a
// short message as a failure. A time-out returns 0.
int zzSocket::ReceiveWithTimeout(int milliseconds, int maximum) {
    const int64_t start = Timing_Time();
    for (;;) {
        const int got = ReceiveAvailable(maximum);
        // Serving the game's own servers runs handlers, which may have destroyed this socket
        // during the last turn.
        if (got > 0 || destroyed) return got;
        // A server of this same game must be able to greet and confirm.
        Network_ProcessServers();
        if (Timing_Time() - start > (int64_t)milliseconds * 1000) return 0;
        // Gives the processor up between looks, so the wait does not spin.
        Host_SleepMilliseconds(1);
    }
}

void zzSocket::SendAnswer() {
    uint8_t answer[ANSWER_SIZE];
    PutWireU32(answer, ANSWER_WORD_1);
    PutWireU32(answer + 4, ANSWER_WORD_2);
    PutWireU32(answer + 8, ANSWER_SIZE);
    PutWireU32(answer + 12, 0);
    SendRaw(answer, ANSWER_SIZE);
}

// Connects and then waits for greeting and confirmation, up to five seconds for each. In
// non-blocking mode it returns 0 at once, and the outcome comes later as an event from the poll.
int zzSocket::ConnectWithHandshake(const char* host, int32_t remotePort) {
    receivedCount = 0;
    const int result = Connect(host, remotePort);
    if (result != 0) return result;
    if (g_NetworkSettings.nonBlockingConnect) {
        // Tells PollTcpConnect to start the handshake when the connection stands, where it would
        // otherwise report success.
        needsHandshake = true;
        return 0;
    }
    if (ReceiveWithTimeout(5000, SERVER_GREETING_SIZE) != SERVER_GREETING_SIZE || !HoldsGreeting(receiveBuffer)) {
        Close();
        return -1;
    }
    SendAnswer();
    if (ReceiveWithTimeout(5000, CONFIRM_SIZE) != CONFIRM_SIZE || !HoldsConfirmation(receiveBuffer)) {
        Close();
        return -1;
    }
    g_ReleaseConsole->Output("Socket Connected.\n");
    return 0;
}

// Moves the handshake one step without waiting. Returns 1 to be called again, 0 when it failed and
// the socket is closed, 2 when connected. The state goes from 0 to 1, waiting for the greeting,
// and then to 3, waiting for the confirmation.
int zzSocket::HandshakeStep() {
    const int64_t now = Timing_Time();
    if (handshakeState == 0) {
        handshakeStart = now;
        g_ReleaseConsole->Output("handshake start %lld\n", (long long)handshakeStart);
        handshakeState = 1;
        return 1;
    }
    const bool expired = now - handshakeStart > (int64_t)g_NetworkSettings.connectTimeout * 1000;
    const int pending = BytesPending();
    if (handshakeState == 1) {
        g_ReleaseConsole->Output("handshake wait1 peek %d\n", pending);
        if (expired && pending == 0) {
            g_ReleaseConsole->Output("handshake wait1 time_expired %lld %lld\n", (long long)handshakeStart,
                                     (long long)now);
            Close();
            return 0;
        }
        // Leaves a partial greeting with the system until the rest arrives.
        if (!expired && pending < SERVER_GREETING_SIZE) {
            g_ReleaseConsole->Output("handshake wait1 %d < %d\n", pending, SERVER_GREETING_SIZE);
            return 1;
        }
        // Catches a greeting still incomplete at the time-out as well as one with extra bytes: the
        // server sends nothing more until it has the answer.
        if (pending != SERVER_GREETING_SIZE) {
            Close();
            return 0;
        }
        const int got = Recv(receiveBuffer.data(), SERVER_GREETING_SIZE, 0);
        g_ReleaseConsole->Output("handshake wait1 read %d\n", got);
        if (got < SERVER_GREETING_SIZE || !HoldsGreeting(receiveBuffer)) {
            Close();
            return 0;
        }
        SendAnswer();
        // The wait for the confirmation gets a full time-out of its own.
        handshakeStart = now;
        handshakeState = 3;
        return 1;
    }
    g_ReleaseConsole->Output("handshake wait2 peek %d\n", pending);
    // Past the time-out the wait ends whatever is pending.
    if (expired && pending < CONFIRM_SIZE) {
        Close();
        return 0;
    }
    if (pending < CONFIRM_SIZE) return 1;
    // Only the confirmation is read: what the server sent right after it
    // (a packet from its connect event) stays for the poll to deliver.
    const int got = Recv(receiveBuffer.data(), CONFIRM_SIZE, 0);
    if (got < CONFIRM_SIZE || !HoldsConfirmation(receiveBuffer)) {
        Close();
        return 0;
    }
    g_ReleaseConsole->Output("Socket Connected.\n");
    return 2;
}

// ---- Connects finished by the poll ----

void zzSocket::PollConnect() {
    // When the connection has just been made this sets handshaking, and the first handshake step
    // follows in the same poll.
    PollTcpConnect();
    if (!handshaking) return;
    const int step = HandshakeStep();
    if (step == 1) return;
    // Cleared before the result is posted, so one attempt reports once.
    handshaking = false;
    if (step == 0) {
        connecting = false;
        connectStart = 0;
        Close();
    }
    Network_PostConnectResult(id, step == 2, addressText, port);
}

void zzSocket::PollTcpConnect() {
    if (!connecting) return;
    // A wait of zero only asks whether the connect has finished.
    const int ready = HostSocket_WaitWritable(handle, 0);
    if (ready == 1) {
        connecting = false;
        connectStart = 0;
        // A refused connect is writable too: its pending error says so, and
        // it ends the attempt now rather than at the time-out.
        const bool refused = HostSocket_PendingError(handle) != 0;
        if (refused) Close();
        if (!refused && needsHandshake) {
            handshakeState = 0;
            // No event yet: PollConnect reports the outcome after the handshake.
            handshaking = true;
            return;
        }
        Network_PostConnectResult(id, !refused, addressText, port);
        return;
    }
    // Reached while the attempt is still open; until the time-out the next poll asks again.
    if (!ConnectExpired(connectStart)) return;
    connecting = false;
    connectStart = 0;
    Close();
    Network_PostConnectResult(id, false, addressText, port);
}

// ---- Stream reassembly and delivery ----

namespace {

// Whether the bytes could be the start of a packet header cut short.
bool StartsLike(const uint8_t* bytes, int count, uint32_t tag, uint32_t second) {
    uint8_t start[8];
    PutWireU32(start, tag);
    PutWireU32(start + 4, second);
    // Only the tag and the second word can be compared, as the third varies by packet. Three bytes
    // equal to the tag's first three already count as a start.
    return count > 0 && count < PACKET_HEADER_SIZE && memcmp(bytes, start, (size_t)std::min(count, 8)) == 0;
}

// The start of a framed or a debugger header.
bool StartsLikeHeader(const uint8_t* bytes, int count) {
    return StartsLike(bytes, count, PACKET_TAG, PACKET_HEADER_SIZE) ||
           StartsLike(bytes, count, DEBUGGER_PACKET_TAG, DEBUGGER_PACKET_HEADER_WORD);
}

}  // namespace

int zzSocket::ReceiveNow(void* destination, int length) {
    if (handle == HOST_NO_SOCKET || length <= 0) return -1;
    return HostSocket_ReceiveNow(handle, destination, length, sendFlags);
}

void zzSocket::HandOn(zzServer* server, const uint8_t* data, int32_t size) {
    // A server's clients pass through HandlePacket, which knows their handshake state; an outgoing
    // connection has no server and delivers directly.
    if (server)
        server->HandlePacket(this, data, size);
    else
        DeliverData(size, data);
}

bool zzSocket::Gone(const zzServer* server) const {
    // Asked after every packet handed on, since its handler may have closed the socket or
    // destroyed it or the server.
    return destroyed || handle == HOST_NO_SOCKET || (server && server->destroyed);
}

// Hands on the whole packets at the front of receiveBuffer and moves the rest down. dry says that
// nothing more is waiting in the system, which is what lets unframed bytes go out. Closed means
// the connection must end, through a bad length or a handler; Kept leaves any remainder for the
// next read.
zzSocket::Carve zzSocket::CarvePackets(zzServer* server, bool dry, const SocketReadBudget& budget) {
    int32_t at = 0;
    bool gone = false;
    heldBack = false;
    while (at < receivedCount) {
        // Asked before each packet, so a burst of small ones cannot outrun the step. heldBack
        // brings the socket back next step even if nothing new arrives.
        if (budget.Spent()) {
            heldBack = true;
            break;
        }
        const uint8_t* start = receiveBuffer.data() + at;
        const int32_t held = receivedCount - at;
        int32_t size = held;
        if (held < PACKET_HEADER_SIZE) {
            // A header cut short by the sender's segments waits for its rest.
            if (!dry || StartsLikeHeader(start, held)) break;
        } else if (GetWireU32(start) == PACKET_TAG && GetWireU32(start + 4) == (uint32_t)PACKET_HEADER_SIZE) {
            const uint32_t length = GetWireU32(start + 8);
            // Compared while unsigned: a length of 0xFFFFFFFF is refused here and does not turn
            // negative in the cast below.
            if (length > (uint32_t)LARGEST_PACKET) {
                g_ReleaseConsole->Output("Packet of %u bytes from %s is too large, closing the connection\n", length,
                                         addressText);
                // Drops the remaining bytes, since after a bad length there is no telling where
                // the next packet starts.
                receivedCount = 0;
                return Carve::Closed;
            }
            // The length counts the payload alone, so the header is added: a length of 100 takes
            // 100 bytes plus the header.
            size = (int32_t)length + PACKET_HEADER_SIZE;
            // The packet is incomplete and stays at the front until later reads append the rest.
            if (size > held) break;
        } else if (IsDebuggerPacket(start, held)) {
            const uint32_t total = GetWireU32(start + 8);
            // Unlike the framed length, this word covers the whole packet, header included, and so
            // has a lower bound too.
            if (total < (uint32_t)DEBUGGER_PACKET_SMALLEST || total > (uint32_t)LARGEST_PACKET) {
                g_ReleaseConsole->Output("Debugger packet of %u bytes from %s is malformed, closing the connection\n",
                                         total, addressText);
                receivedCount = 0;
                return Carve::Closed;
            }
            size = (int32_t)total;
            if (size > held) break;
        } else if (!dry && held < LARGEST_PACKET) {
            // Unframed bytes go as one packet once the stream has run dry,
            // or once they fill the largest packet.
            break;
        }
        HandOn(server, start, size);
        at += size;
        if (Gone(server)) {
            gone = true;
            break;
        }
    }
    // A close meanwhile has emptied the buffer already.
    if (at > 0 && receivedCount >= at) {
        // With 300 bytes held and packets of 112 and 100 taken, at is 212 and the last 88 move to
        // the front.
        receivedCount -= at;
        memmove(receiveBuffer.data(), receiveBuffer.data() + at, (size_t)receivedCount);
    }
    return gone ? Carve::Closed : Carve::Kept;
}

// Reads and delivers until the stream runs dry or the budget is spent. False tells the caller to
// drop the socket: carving ended it, or the peer left with nothing read this round and nothing
// held back. When bytes did come in the same round, the peer's leaving is noticed at the next one.
bool zzSocket::ReceiveStream(zzServer* server, SocketReadBudget& budget) {
    // A handler can lead back here through a nested poll. The flag turns that call away, as it
    // would move the buffer under the packet being handed on.
    if (receiveBuffer.empty() || receiving) return true;
    receiving = true;
    bool alive = false, ended = false;
    // The packets the last step's budget held back go first, and nothing
    // more is read while some are left.
    bool closed = heldBack && CarvePackets(server, false, budget) == Carve::Closed;
    while (!closed && !heldBack && !budget.Spent()) {
        // A buffer still full after carving holds the start of a packet longer than itself, so it
        // doubles to take the rest.
        if (receivedCount == (int32_t)receiveBuffer.size()) receiveBuffer.resize(receiveBuffer.size() * 2);
        const int32_t want = std::min((int32_t)receiveBuffer.size() - receivedCount, SOCKET_READ_CHUNK);
        // Reads take what has come without waiting; a short read means the
        // stream has run dry for now.
        const int got = ReceiveNow(receiveBuffer.data() + receivedCount, want);
        // Zero means the peer has closed its side. A negative result is an end only when it is a
        // real error and not just an empty queue.
        ended = got == 0 || (got < 0 && HostSocket_LastError() != HOST_WOULD_BLOCK);
        if (got > 0) {
            receivedCount += got;
            alive = true;
            budget.Read(got);
        }
        const bool dry = got < want;
        // Runs even when nothing was read, because unframed bytes left from before go out once the
        // stream is dry.
        closed = CarvePackets(server, dry, budget) == Carve::Closed;
        if (dry) break;
    }
    receiving = false;
    if (closed) {
        // After a bad length the socket is still open and is closed here; where a handler has
        // already ended things it is left alone.
        if (!Gone(server)) Close();
        return false;
    }
    ShrinkReceiveBuffer();
    // Packets held back are delivered before a peer that left is let go.
    return alive || !ended || heldBack;
}

int zzSocket::ReadDatagram(std::vector<uint8_t>& into) {
    // A buffer that holds the largest datagram needs no look at what is pending.
    if (into.size() < (size_t)LARGEST_DATAGRAM && BytesPending() > (int)into.size())
        into.resize(into.size() + DATAGRAM_BUFFER_STEP);
    // The sender replaces addressText and port each time, and the data event reports them.
    return RecvFrom(into.data(), (int)into.size(), 0, addressText, &port);
}

void zzSocket::ReceiveDatagrams(SocketReadBudget& budget) {
    if (receiveBuffer.empty()) return;
    // What the budget leaves waits with the system for the next step.
    while (!destroyed && handle != HOST_NO_SOCKET && !budget.Spent()) {
        // Reads go on until nothing is left; an empty datagram carries
        // nothing but must not stop the ones behind it.
        const int got = ReadDatagram(receiveBuffer);
        if (got < 0) return;
        budget.Read(got);
        if (got == 0) continue;
        if (!reliable) {
            DeliverData(got, receiveBuffer.data());
            continue;
        }
        int32_t payloadSize = 0;
        // Null means there is nothing to deliver from this datagram.
        const uint8_t* payload = Reliable_Parse(this, receiveBuffer.data(), got, addressText, port, &payloadSize);
        if (payload) DeliverData(payloadSize, payload);
    }
}

void zzSocket::DeliverData(int32_t size, const uint8_t* data) {
    // Null stands for the bytes at the start of receiveBuffer.
    if (!data) data = receiveBuffer.data();
    if (g_NetworkDebug) {
        g_ReleaseConsole->Output("RCV : ");
        Network_HexDump(data, size);
    }
    GrowTo(copyBuffer, (size_t)size);
    if (size > 0) memcpy(copyBuffer.data(), data, (size_t)size);
    const uint8_t* payload = copyBuffer.data();
    int32_t payloadSize = size;
    // Frames arrive here with their header on, and it is taken off at this point; bytes without
    // one are delivered whole.
    if (size >= PACKET_HEADER_SIZE && GetWireU32(payload) == PACKET_TAG &&
        GetWireU32(payload + 4) == (uint32_t)PACKET_HEADER_SIZE) {
        // The length field is the sender's word: never beyond what came.
        payloadSize = (int32_t)std::min<uint32_t>(GetWireU32(payload + 8), (uint32_t)(size - PACKET_HEADER_SIZE));
        payload += PACKET_HEADER_SIZE;
    }
    const int32_t buffer = BufferManager_Create(payloadSize, buffer_fixed, 1);
    IBuffer* bytes = BufferManager_Get(buffer);
    if (payloadSize > 0) memcpy(bytes->data, payload, (size_t)payloadSize);
    // Held while the game handles the event: a script that deletes it there
    // cannot hand its slot to a new buffer this delete would then free.
    ++bytes->useCount;
    Network_PostDataEvent(id, buffer, payloadSize, addressText, port);
    --bytes->useCount;
    // The buffer lives just as long as the event, so a script has to copy what it wants to keep.
    BufferManager_Delete(buffer);
    GiveBackLarge(copyBuffer);
}

// ---- Sending ----

int zzSocket::SendPacket(const void* data, int length) {
    if (g_NetworkDebug) {
        g_ReleaseConsole->Output("WRI : ");
        Network_HexDump(static_cast<const uint8_t*>(data), length);
    }
    GrowTo(sendBuffer, (size_t)length + PACKET_HEADER_SIZE);
    PutWireU32(sendBuffer.data(), PACKET_TAG);
    PutWireU32(sendBuffer.data() + 4, PACKET_HEADER_SIZE);
    PutWireU32(sendBuffer.data() + 8, (uint32_t)length);
    if (length > 0) memcpy(sendBuffer.data() + PACKET_HEADER_SIZE, data, (size_t)length);
    const int sent = SendRaw(sendBuffer.data(), length + PACKET_HEADER_SIZE);
    GiveBackLarge(sendBuffer);
    return sent;
}

// Sends one datagram, with the packet header in front when framed. SendTo's 0 for success becomes
// the total size with header, while its negative codes pass through unchanged.
int zzSocket::SendDatagram(const char* host, int32_t remotePort, const void* data, int length, bool framed) {
    const int header = framed ? PACKET_HEADER_SIZE : 0;
    const int total = length + header;
    GrowTo(sendBuffer, (size_t)total);
    // The payload goes behind the space kept for the header, or at the very start when unframed.
    if (length > 0) memcpy(sendBuffer.data() + header, data, (size_t)length);
    if (framed) {
        PutWireU32(sendBuffer.data(), PACKET_TAG);
        PutWireU32(sendBuffer.data() + 4, PACKET_HEADER_SIZE);
        PutWireU32(sendBuffer.data() + 8, (uint32_t)length);
    }
    const int result = SendTo(host, remotePort, sendBuffer.data(), total);
    GiveBackLarge(sendBuffer);
    return result < 0 ? result : total;
}
