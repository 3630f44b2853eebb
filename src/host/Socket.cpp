/*
 * Wraps the system's IPv4 sockets for the host. The calls take a HostSocket, which is the plain
 * descriptor, and turn HostAddress into the system's address form and back. A failing system call
 * goes through Failed, which stores the translated reason in g_LastError and hands back the
 * failure value, so callers test the result first and then ask HostSocket_LastError. Name lookup
 * is the exception: it reports through its own result code.
 */
#include "host/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// One value for all sockets. Success does not clear it, so it means something only right after a
// call that reported failure.
int g_LastError = 0;

// The system's reason in the numbering the network messages print.
int MessageNumber(int error) {
    // Reasons not listed become 0. On Linux EAGAIN is the same number as EWOULDBLOCK, so a receive
    // that times out also gives 10035.
    switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOTCONN: return 10057;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    default: return 0;
    }
}

// Records the reason of a failed call and passes its result on.
int Failed(int result) {
    // errno has to be read before another library call can overwrite it.
    g_LastError = MessageNumber(errno);
    return result;
}

sockaddr_in ToSockaddr(const HostAddress& address) {
    sockaddr_in in{};
    // The port is kept in host byte order in HostAddress and swapped here, while the four address
    // bytes are already in network order and are copied as they stand.
    in.sin_family = AF_INET;
    in.sin_port = htons(address.port);
    memcpy(&in.sin_addr, address.bytes, 4);
    return in;
}

void FromSockaddr(const sockaddr_in& in, HostAddress* address) {
    memcpy(address->bytes, &in.sin_addr, 4);
    address->port = ntohs(in.sin_port);
}

int SetOption(HostSocket socket, int level, int name, const void* value, socklen_t size) {
    const int result = setsockopt(socket, level, name, value, size);
    return result == 0 ? 0 : Failed(-1);
}

int SetFlag(HostSocket socket, int level, int name, bool on) {
    // The system reads these options as an int, so a bool's single byte would not do.
    const int value = on ? 1 : 0;
    return SetOption(socket, level, name, &value, sizeof value);
}

int SetTimeout(HostSocket socket, int name, int milliseconds) {
    timeval time{};
    // Zero or less leaves the time at 0, which the system takes as no timeout: the call may block
    // without limit. 2500 ms becomes 2 s and 500000 microseconds.
    if (milliseconds > 0) {
        time.tv_sec = milliseconds / 1000;
        time.tv_usec = (milliseconds % 1000) * 1000;
    }
    return SetOption(socket, SOL_SOCKET, name, &time, sizeof time);
}

}  // namespace

int HostSocket_LastError() { return g_LastError; }

HostSocket HostSocket_Open(bool datagram) {
    // SOCK_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy
    // would hold the connection open after the close here.
    const int socket = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC,
                                datagram ? IPPROTO_UDP : IPPROTO_TCP);
    return socket >= 0 ? socket : Failed(HOST_NO_SOCKET);
}

void HostSocket_Close(HostSocket socket) {
    if (socket == HOST_NO_SOCKET) return;
    // Shutting down first ends the connection even if another descriptor still refers to it, and
    // wakes a thread blocked in a receive. Failures here are ignored and leave the last error
    // alone.
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

int HostSocket_SetNoDelay(HostSocket socket, bool on) { return SetFlag(socket, IPPROTO_TCP, TCP_NODELAY, on); }

int HostSocket_SetLinger(HostSocket socket, bool on, int seconds) {
    linger value{on ? 1 : 0, seconds};
    return SetOption(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

int HostSocket_SetNonBlocking(HostSocket socket, bool on) {
    int value = on ? 1 : 0;
    return ioctl(socket, FIONBIO, &value) == 0 ? 0 : Failed(-1);
}

int HostSocket_SetReceiveTimeout(HostSocket socket, int milliseconds) {
    return SetTimeout(socket, SO_RCVTIMEO, milliseconds);
}

int HostSocket_SetSendTimeout(HostSocket socket, int milliseconds) {
    return SetTimeout(socket, SO_SNDTIMEO, milliseconds);
}

int HostSocket_SetReuseAddress(HostSocket socket, bool on) { return SetFlag(socket, SOL_SOCKET, SO_REUSEADDR, on); }
int HostSocket_SetBroadcast(HostSocket socket, bool on) { return SetFlag(socket, SOL_SOCKET, SO_BROADCAST, on); }

int HostSocket_SetReceiveBufferSize(HostSocket socket, int bytes) {
    return SetOption(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

int HostSocket_Bind(HostSocket socket, const HostAddress& address) {
    const sockaddr_in in = ToSockaddr(address);
    return bind(socket, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0 ? 0 : Failed(-1);
}

int HostSocket_Listen(HostSocket socket, int backlog) { return listen(socket, backlog) == 0 ? 0 : Failed(-1); }

HostSocket HostSocket_Accept(HostSocket socket, HostAddress* peer) {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    // The listener's blocking mode carries over, as the runtime's sockets
    // expect; on this system it must be asked for.
    const int flags = fcntl(socket, F_GETFL);
    // If the flags cannot be read, the client is made blocking.
    const int mode = SOCK_CLOEXEC | (flags >= 0 && (flags & O_NONBLOCK) ? SOCK_NONBLOCK : 0);
    const int client = accept4(socket, reinterpret_cast<sockaddr*>(&in), &size, mode);
    if (client < 0) return Failed(HOST_NO_SOCKET);
    if (peer) FromSockaddr(in, peer);
    return client;
}

namespace {

bool NameOf(int (*query)(int, sockaddr*, socklen_t*), HostSocket socket, HostAddress* address) {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    // The peer of a socket that is not connected ends up here, with 10057 as the reason; the
    // address is then left as it was.
    if (query(socket, reinterpret_cast<sockaddr*>(&in), &size) != 0) return Failed(false);
    FromSockaddr(in, address);
    return true;
}

}  // namespace

bool HostSocket_PeerAddress(HostSocket socket, HostAddress* peer) { return NameOf(getpeername, socket, peer); }
bool HostSocket_LocalAddress(HostSocket socket, HostAddress* local) { return NameOf(getsockname, socket, local); }

HostConnect HostSocket_Connect(HostSocket socket, const HostAddress& address) {
    const sockaddr_in in = ToSockaddr(address);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0) return HostConnect::Done;
    const int error = errno;
    Failed(-1);
    // A non-blocking connect normally ends here while the attempt goes on, and the last error is
    // set in that case too. HostSocket_WaitWritable followed by HostSocket_PendingError then tells
    // how it came out.
    return error == EINPROGRESS || error == EWOULDBLOCK ? HostConnect::InProgress : HostConnect::Failed;
}

int HostSocket_PendingError(HostSocket socket) {
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so the same error is not reported twice. The result is the
    // raw system number, or -1 when the query itself fails; only g_LastError gets the translated
    // one.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Failed(-1);
    if (error != 0) g_LastError = MessageNumber(error);
    return error;
}

int HostSocket_Send(HostSocket socket, const void* data, int length, int flags) {
    // Without MSG_NOSIGNAL, sending to a peer that has closed would raise SIGPIPE, which ends the
    // process by default. The count sent may be less than the length.
    const ssize_t sent = send(socket, data, (size_t)length, flags | MSG_NOSIGNAL);
    return sent >= 0 ? (int)sent : Failed(-1);
}

int HostSocket_SendTo(HostSocket socket, const void* data, int length, const HostAddress& to) {
    const sockaddr_in in = ToSockaddr(to);
    const ssize_t sent =
        sendto(socket, data, (size_t)length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&in), sizeof in);
    return sent >= 0 ? (int)sent : Failed(-1);
}

int HostSocket_Receive(HostSocket socket, void* data, int length, int flags) {
    // On a stream, 0 for a non-zero length means the peer has closed its side; it is not a failure
    // and records no reason.
    const ssize_t got = recv(socket, data, (size_t)length, flags);
    return got >= 0 ? (int)got : Failed(-1);
}

int HostSocket_ReceiveNow(HostSocket socket, void* data, int length, int flags) {
    // MSG_DONTWAIT holds for this one call and leaves the socket's mode alone. With nothing queued
    // the result is -1 and the last error 10035.
    return HostSocket_Receive(socket, data, length, flags | MSG_DONTWAIT);
}

int HostSocket_ReceiveFrom(HostSocket socket, void* data, int length, int flags, HostAddress* from) {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    const ssize_t got = recvfrom(socket, data, (size_t)length, flags, reinterpret_cast<sockaddr*>(&in), &size);
    if (got < 0) return Failed(-1);
    // The sender is filled in only after a successful receive, and may be null when the caller
    // does not need it.
    if (from) FromSockaddr(in, from);
    return (int)got;
}

int HostSocket_ReceiveFromNow(HostSocket socket, void* data, int length, int flags, HostAddress* from) {
    return HostSocket_ReceiveFrom(socket, data, length, flags | MSG_DONTWAIT, from);
}

int HostSocket_BytesPending(HostSocket socket) {
    int count = 0;
    // For a datagram socket Linux gives the size of the next datagram, not the sum of those
    // waiting.
    return ioctl(socket, FIONREAD, &count) == 0 ? count : Failed(-1);
}

int HostSocket_PollReadable(const HostSocket* sockets, int count, uint8_t* ready, int milliseconds) {
    constexpr int MOST = 1024;  // a server's whole socket set
    pollfd polls[MOST];
    // Only the first 1024 sockets are polled, and only their entries in ready are written.
    count = count < MOST ? count : MOST;
    for (int i = 0; i < count; ++i) polls[i] = {sockets[i], POLLIN, 0};
    // A negative time waits without limit. On a timeout the result is 0 and the loop below clears
    // the entries; on failure they are left unwritten.
    const int result = poll(polls, (nfds_t)count, milliseconds);
    if (result < 0) return Failed(-1);
    // A hang-up or error counts as readable: the read then reports it.
    for (int i = 0; i < count; ++i) ready[i] = (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return result;
}

int HostSocket_WaitWritable(HostSocket socket, int milliseconds) {
    pollfd one{socket, POLLOUT, 0};
    const int result = poll(&one, 1, milliseconds);
    if (result < 0) return Failed(-1);
    // An error or hang-up also gives 1, so that waiting on a connect that fails ends at once
    // instead of running into the timeout. 0 means the time ran out.
    return result > 0 && (one.revents & (POLLOUT | POLLERR | POLLHUP)) ? 1 : 0;
}

bool HostSocket_ParseDotted(const char* text, HostAddress* address) {
    const in_addr_t value = inet_addr(text);
    if (value == INADDR_NONE) return false;
    // inet_addr already answers in network order, so the bytes are copied unswapped. The port is
    // not touched.
    memcpy(address->bytes, &value, 4);
    return true;
}

bool HostSocket_Resolve(const char* name, HostAddress* address, int* result) {
    addrinfo hints{};
    // Only IPv4 answers can be used; asking for them alone keeps an IPv6
    // first answer from standing in the way.
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    *result = getaddrinfo(name, nullptr, &hints, &list);
    // The caller finds getaddrinfo's own code in result; it is not an errno value, and g_LastError
    // stays as it was.
    if (*result != 0 || !list) return false;
    bool found = false;
    // Takes the first usable answer. The list can hold the same address several times, once for
    // each socket type, as the hints name none.
    for (addrinfo* entry = list; entry && !found; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
        memcpy(address->bytes, &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, 4);
        found = true;
    }
    // The list belongs to this function, and the address bytes were copied out above, so nothing
    // points into it any more.
    freeaddrinfo(list);
    return found;
}
