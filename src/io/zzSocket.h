// The socket object behind script networking: one stream or datagram socket
// with its native handle, its read buffers and the state of its connect and
// of the packet being reassembled. All of it runs on the main thread.
#pragma once
#include <cstdint>
#include <vector>

#include "host/Socket.h"

class zzServer;

// Socket kinds as scripts give them.
constexpr int32_t SOCKET_KIND_STREAM = 0;
constexpr int32_t SOCKET_KIND_DATAGRAM = 1;
constexpr int32_t SOCKET_KIND_BLUETOOTH = 2;

inline bool IsStreamKind(int32_t kind) { return kind == 0 || kind == 3; }
inline bool IsDatagramKind(int32_t kind) { return kind == 1 || kind == 4; }

// Settings shared by every socket.
struct NetworkSettings {
    bool started = false;  // the first networking call has run
    int32_t connectTimeout = 50000;  // milliseconds
    bool nonBlockingConnect = false;
    int32_t lastResult = 0;  // of the last connect or name resolution
};
extern NetworkSettings g_NetworkSettings;

// Server state of a client a server accepted.
constexpr int32_t CLIENT_GREETED = 1;
constexpr int32_t CLIENT_CONNECTED = 2;
constexpr int32_t CLIENT_GONE = 3;

// Receive buffer sizes.
constexpr int32_t SCRIPT_SOCKET_BUFFER = 65536;
constexpr int32_t ACCEPTED_SOCKET_BUFFER = 4096;
constexpr int32_t DATAGRAM_BUFFER_STEP = 32768;
// A send or copy buffer grown past this for one large packet is given back
// after it, as the receive buffer shrinks back to its first size.
constexpr int32_t KEPT_PACKET_BUFFER = 65536;

// What one step reads of all its sockets together: peers that send without
// pause, however many, cannot hold the step. The sockets with something to
// read share it (see Network_ServeReaders), and what one leaves goes to
// those after it; reading stops once this much time has gone (the
// events included) or this many bytes have come. What is left waits, in
// order, with the system or in the receive buffer for the next step, where
// the socket the budget stopped at goes first.
constexpr int64_t NETWORK_STEP_MICROSECONDS = 4000;
constexpr int64_t NETWORK_STEP_BYTES = 4 << 20;
// One read takes at most this much, so the budget is looked at often.
constexpr int32_t SOCKET_READ_CHUNK = 65536;
// What the system may hold for a datagram socket between two reads: several
// steps of a heavy flow of small datagrams (each costs the system about a
// kilobyte however small it is), so that a step that comes late drops none.
// The system caps it at its own limit.
constexpr int32_t DATAGRAM_SYSTEM_BUFFER = 4 << 20;
// No datagram is larger: a buffer this size needs no look at what is pending.
constexpr int32_t LARGEST_DATAGRAM = 65536;

// A socket's part of the step's budget: time from now, and bytes.
class SocketReadBudget {
public:
    // The whole of a step's budget.
    SocketReadBudget() : SocketReadBudget(NETWORK_STEP_MICROSECONDS, NETWORK_STEP_BYTES) {}
    SocketReadBudget(int64_t microseconds, int64_t bytes);
    void Read(int bytes) { bytesRead_ += bytes; }
    bool Spent() const;
    int64_t BytesRead() const { return bytesRead_; }

private:
    int64_t end_;
    int64_t bytes_;
    int64_t bytesRead_ = 0;
};

// A framed packet's header: tag, header size, payload length.
constexpr uint32_t PACKET_TAG = 0xDEADC0DE;
constexpr int32_t PACKET_HEADER_SIZE = 12;
// A debugger request starts with these two words; its third is the whole
// packet's size, these 12 bytes and the command word included.
constexpr uint32_t DEBUGGER_PACKET_TAG = 0xBE11C0DE;
constexpr uint32_t DEBUGGER_PACKET_HEADER_WORD = 44;
constexpr int32_t DEBUGGER_PACKET_SMALLEST = 16;
// A stream header announcing more than this closes the connection rather
// than having its size allocated.
constexpr int32_t LARGEST_PACKET = 16 * 1024 * 1024;

// The greeting a server sends each client it accepts, and its refusal.
constexpr char SERVER_GREETING[] = "KV:Atrium-Connect";
constexpr int32_t SERVER_GREETING_SIZE = 18;
constexpr char SERVER_REFUSAL[] = "KV:BYE";
constexpr int32_t SERVER_REFUSAL_SIZE = 6;
// The client's answer to the greeting and the server's confirmation: fixed
// words shared by every client and server of this runtime.
constexpr uint32_t ANSWER_WORD_1 = 0x4B564E41, ANSWER_WORD_2 = 0x2E5A7A31;
constexpr int32_t ANSWER_SIZE = 16;
constexpr uint32_t CONFIRM_WORD_1 = 0x4B564E43, CONFIRM_WORD_2 = 0x6F4B2E31;
constexpr int32_t CONFIRM_SIZE = 12;

// Little-endian words of the wire formats.
inline uint32_t GetWireU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
inline void PutWireU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

inline bool IsDebuggerPacket(const uint8_t* data, int32_t size) {
    return size >= 8 && GetWireU32(data) == DEBUGGER_PACKET_TAG && GetWireU32(data + 4) == DEBUGGER_PACKET_HEADER_WORD;
}

class zzSocket {
public:
    explicit zzSocket(int32_t kind);
    // An accepted connection; withBuffer gives it a 4096-byte receive buffer.
    zzSocket(HostSocket handle, int32_t kind, bool withBuffer);
    ~zzSocket();
    zzSocket(const zzSocket&) = delete;
    zzSocket& operator=(const zzSocket&) = delete;

    // ---- The native socket ----
    HostSocket CreateNative();
    // Sets up a listening socket; 0 or negative.
    int Init();
    int SetTimeouts(int readMilliseconds, int writeMilliseconds);
    int SetHardClose();
    int Bind(const HostAddress& address);
    int Listen(int backlog);
    // A connection waiting on the listening socket; HOST_NO_SOCKET when none
    // is waiting (HostSocket_LastError HOST_WOULD_BLOCK) or the accept failed.
    HostSocket Accept();
    int Recv(void* destination, int length, int flags);
    int RecvFrom(void* destination, int length, int flags, char* fromText, int32_t* fromPort);
    int BytesPending();
    int SendRaw(const void* data, int length);
    void Close();
    // The client connect of a script stream socket; 0 or negative.
    int Connect(const char* host, int32_t port);
    // 0, or -1 (no address or socket), -2 (send error), -3 (short send).
    int SendTo(const char* host, int32_t port, const void* data, int length);
    int Broadcast(int32_t port, const void* data, int length);

    // network_connect: the connect, then the greeting, answer and
    // confirmation (waited for here, or by the poll with non-blocking
    // connects on); 0 or negative.
    int ConnectWithHandshake(const char* host, int32_t remotePort);
    // One step of the client handshake: 0 failed (closed), 1 waiting, 2 connected.
    int HandshakeStep();
    // Reads what has come into the start of the receive buffer, at most maximum bytes.
    int ReceiveAvailable(int maximum);
    // The same, waiting up to the time given while the game's servers are served.
    int ReceiveWithTimeout(int milliseconds, int maximum);

    // ---- Buffers ----
    void AllocReceiveBuffer(int32_t size);
    void FreeBuffers();

    // ---- The poll's side ----
    // Finishes a non-blocking connect.
    void PollConnect();
    // Reads what the stream holds, delivering complete packets (to the
    // server, when given) within the budget; false when the peer has gone
    // and nothing came or waits.
    bool ReceiveStream(zzServer* server, SocketReadBudget& budget);
    // Whole packets read but held back by the last step's budget: the next
    // step delivers them though the socket has nothing new to read.
    bool HoldsPackets() const { return heldBack; }
    void ReceiveDatagrams(SocketReadBudget& budget);
    // Gives a datagram socket its system buffer (DATAGRAM_SYSTEM_BUFFER).
    void SizeDatagramIntake();
    // One datagram that has come, into the buffer (grown to fit), its sender
    // into addressText and port: its size, or negative when none waits.
    int ReadDatagram(std::vector<uint8_t>& into);
    // Hands one packet to scripts as a data event (the receive buffer when
    // data is null).
    void DeliverData(int32_t size, const uint8_t* data);
    // A framed send: length + 12, or negative.
    int SendPacket(const void* data, int length);
    // A datagram to host and port, with the packet header when framed.
    int SendDatagram(const char* host, int32_t port, const void* data, int length, bool framed);

    // The peer's address as "a.b.c.d" in addressText.
    void SetAddressText(const HostAddress& address);

    HostSocket handle = HOST_NO_SOCKET;
    HostSocket broadcastHandle = HOST_NO_SOCKET;
    int32_t kind = 0;
    int32_t sendFlags = 0;
    HostAddress peer;  // filled by Accept
    int32_t serverState = 0;
    bool connecting = false;
    bool needsHandshake = false;
    bool handshaking = false;
    bool reliable = false;
    // A listening socket of a server started for the remote debugger, or a
    // client it accepted; such clients hold no table slot.
    bool debugger = false;
    // Set when the socket was destroyed while the network was busy with it;
    // it is freed once the poll is done.
    bool destroyed = false;
    int32_t handshakeState = 0;
    int64_t handshakeStart = 0;  // also when a server greeted this client
    int64_t connectStart = 0;
    std::vector<uint8_t> receiveBuffer;  // empty: none
    int32_t firstReceiveSize = 0;  // what the receive buffer shrinks back to
    std::vector<uint8_t> sendBuffer;
    std::vector<uint8_t> copyBuffer;
    int32_t id = -1;
    char addressText[16] = {};
    int32_t port = 0;
    int32_t readTimeout = 120;
    int32_t writeTimeout = 120;
    int32_t receivedCount = 0;  // bytes held in the receive buffer, not yet delivered
    bool receiving = false;  // inside ReceiveStream (an event may poll servers again)
    bool heldBack = false;  // see HoldsPackets
    // Distinguishes this socket from a later one at the same address.
    uint64_t serial;

private:
    enum class Carve { Kept, Closed };
    // A read of what has come, never waiting: bytes, 0 at the end of the
    // stream, negative when nothing is there.
    int ReceiveNow(void* destination, int length);
    // Delivers the whole packets held while the budget lasts (heldBack
    // tells whether some were left); Closed when the connection must end or
    // an event destroyed the socket or its server.
    Carve CarvePackets(zzServer* server, bool dry, const SocketReadBudget& budget);
    // The receive buffer back to its first size once a large packet has gone.
    void ShrinkReceiveBuffer();
    bool Gone(const zzServer* server) const;
    void PollTcpConnect();
    void SendAnswer();
    void HandOn(zzServer* server, const uint8_t* data, int32_t size);
};

// The texts of native socket errors, on the release console.
void Network_LogSocketError();
// The address of a host ("localhost" is 127.0.0.1); false when it does not resolve.
bool Network_ResolveAddress(const char* host, HostAddress* address);
// The host's address as "a.b.c.d" in text (16 bytes); false when it does not resolve.
bool Network_ResolveText(const char* host, char* text);
// Starts the network layer once (every networking built-in asks first).
void Network_StartOnce();
// Writes "a.b.c.d" (16 bytes).
void Network_AddressText(const HostAddress& address, char* text);
