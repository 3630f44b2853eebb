// TCP sockets on 127.0.0.1 for tests and benchmarks that serve or miss.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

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

// Whether a TCP and a UDP socket could both be bound to the port now.
inline bool PortIsFree(int port) {
    for (int kind : {SOCK_STREAM, SOCK_DGRAM}) {
        const int probe = socket(AF_INET, kind, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)port);
        const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        if (!bound) return false;
    }
    return true;
}

// A port nothing listens on now, that no other test of this or any other
// test process running beside it was given lately; servers that the test
// starts take it a moment later. The system's own choice (binding port 0)
// comes from the range it also gives outgoing connections, and it gives a
// port just closed again to the next process that asks: two tests running
// side by side could get the same one. Ports are handed out in turn from
// the 12,000 below that range instead, the turn kept in a file that every
// test process shares under a lock.
// Every port handed out is free for TCP and UDP alike.
inline int FreePort() {
    int systemFirst = 32768, systemLast = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> systemFirst >> systemLast;
    const int last = systemFirst - 1, first = std::max(1024, last - 11999);
    const int turns = open("/tmp/korvane-test-ports", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (turns >= 0 && last > first && flock(turns, LOCK_EX) == 0) {
        char text[16] = {};
        int previous = first - 1;
        if (pread(turns, text, sizeof text - 1, 0) > 0) previous = atoi(text);
        for (int tried = 0, port = previous; tried <= last - first; ++tried) {
            port = port >= last || port < first ? first : port + 1;
            if (!PortIsFree(port)) continue;
            const int length = snprintf(text, sizeof text, "%d\n", port);
            if (ftruncate(turns, 0) != 0 || pwrite(turns, text, (size_t)length, 0) != length) break;
            close(turns);
            return port;
        }
    }
    if (turns >= 0) close(turns);
    // No shared turn to be had: the system's choice.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}

// A port on 127.0.0.1 where nothing listens, and which no other test is given.
inline int ClosedPort() { return FreePort(); }
