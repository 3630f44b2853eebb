// IPv4 sockets over the system's socket calls: stream and datagram sockets,
// their options, binding, listening, accepting, connecting, sends and
// receives, readiness polls and name resolution. Addresses are the four
// bytes in network order (a[0] is the first number of "a.b.c.d"); ports are
// in host order. Failures give -1 (or HOST_NO_SOCKET) and leave their reason
// for HostSocket_LastError.
#pragma once
#include <cstdint>

using HostSocket = int;
constexpr HostSocket HOST_NO_SOCKET = -1;

struct HostAddress {
    uint8_t bytes[4] = {0, 0, 0, 0};
    uint16_t port = 0;
};

// The reason for the last failed call of this layer, in the numbering the
// network messages use (10035 would block, 10048 address in use, 10061
// refused, ...); 0 when the system's reason has no number there.
int HostSocket_LastError();
constexpr int HOST_WOULD_BLOCK = 10035;

// A new stream (TCP) or datagram (UDP) socket, blocking, no option set.
HostSocket HostSocket_Open(bool datagram);
// Shuts both directions down and closes the socket.
void HostSocket_Close(HostSocket socket);

int HostSocket_SetNoDelay(HostSocket socket, bool on);
// SO_LINGER: on with 0 seconds makes a close reset the connection.
int HostSocket_SetLinger(HostSocket socket, bool on, int seconds);
int HostSocket_SetNonBlocking(HostSocket socket, bool on);
// Receive and send time-outs of blocking calls; 0 means none.
int HostSocket_SetReceiveTimeout(HostSocket socket, int milliseconds);
int HostSocket_SetSendTimeout(HostSocket socket, int milliseconds);
int HostSocket_SetReuseAddress(HostSocket socket, bool on);
int HostSocket_SetBroadcast(HostSocket socket, bool on);
// SO_RCVBUF: what the system may hold for the socket before it drops what
// comes. The system caps the request at its own limit.
int HostSocket_SetReceiveBufferSize(HostSocket socket, int bytes);

int HostSocket_Bind(HostSocket socket, const HostAddress& address);
int HostSocket_Listen(HostSocket socket, int backlog);
// A connection waiting on a listening socket, non-blocking like the
// listener, its peer in *peer; HOST_NO_SOCKET when none can be taken.
HostSocket HostSocket_Accept(HostSocket socket, HostAddress* peer);
// The remote end of a connected socket; false when it has none.
bool HostSocket_PeerAddress(HostSocket socket, HostAddress* peer);
// The local end (the port a bind to port 0 was given).
bool HostSocket_LocalAddress(HostSocket socket, HostAddress* local);

enum class HostConnect { Done, InProgress, Failed };
HostConnect HostSocket_Connect(HostSocket socket, const HostAddress& address);
// The socket's pending error (SO_ERROR): 0 when a connect has succeeded;
// -1 when it cannot be read.
int HostSocket_PendingError(HostSocket socket);

// Transfers; a send never raises SIGPIPE on a closed connection. Results
// are bytes moved, 0 at the end of a stream, -1 on failure.
int HostSocket_Send(HostSocket socket, const void* data, int length, int flags);
int HostSocket_SendTo(HostSocket socket, const void* data, int length, const HostAddress& to);
int HostSocket_Receive(HostSocket socket, void* data, int length, int flags);
// A receive that never waits, even on a blocking socket: -1 when nothing
// has come (HostSocket_LastError 10035).
int HostSocket_ReceiveNow(HostSocket socket, void* data, int length, int flags);
int HostSocket_ReceiveFrom(HostSocket socket, void* data, int length, int flags, HostAddress* from);
// The same, never waiting: -1 when nothing has come.
int HostSocket_ReceiveFromNow(HostSocket socket, void* data, int length, int flags, HostAddress* from);
// Bytes waiting to be read (FIONREAD); for a datagram socket the size of
// the next datagram. -1 when the query fails.
int HostSocket_BytesPending(HostSocket socket);

// Readiness: waits at most the time given (0: a look) and marks ready[i] for
// each socket that can be read (or written, for WaitWritable). Returns how
// many are ready, -1 on failure.
int HostSocket_PollReadable(const HostSocket* sockets, int count, uint8_t* ready, int milliseconds);
// 1 when the socket can be written or has an error or hang-up to report
// (a finished connect), 0 when the time ran out, -1 on failure.
int HostSocket_WaitWritable(HostSocket socket, int milliseconds);

// "a.b.c.d" with each part a number, as the classic dotted-address parser
// reads it; false for anything else and for 255.255.255.255.
bool HostSocket_ParseDotted(const char* text, HostAddress* address);
// The first IPv4 address of a host name. The resolver's own result (0 on
// success) goes to *result.
bool HostSocket_Resolve(const char* name, HostAddress* address, int* result);
