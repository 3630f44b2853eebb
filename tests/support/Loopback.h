// TCP sockets on 127.0.0.1 for tests and benchmarks that serve or miss.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP socket bound to a free port on 127.0.0.1, not yet listening; the
// port in *port.
inline int BindLoopback(int* port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return s;
}

// A port on 127.0.0.1 where nothing listens.
inline int ClosedPort() {
    int port = 0;
    close(BindLoopback(&port));
    return port;
}

// A port nothing listens on now (the system picks it); servers that the
// test starts take it a moment later.
inline int FreePort(bool datagram = false) {
    const int probe = socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}
