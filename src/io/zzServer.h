// A script server: its listening socket and the clients it accepted, served
// once a step by the network poll.
#pragma once
#include <cstdint>
#include <vector>

#include "io/zzSocket.h"

constexpr int32_t SOCKET_SET_CAPACITY = 1024;
constexpr int32_t SERVER_MAX_CLIENTS = 1014;

// The sockets a server reads: references in fixed slots, and their handles
// in the order they came.
struct SocketSet {
    int32_t count = 0;  // handles held
    HostSocket handles[SOCKET_SET_CAPACITY] = {};
    zzSocket* sockets[SOCKET_SET_CAPACITY] = {};

    void Add(zzSocket* socket);
    // True when the socket was in the set.
    bool Remove(zzSocket* socket);
    bool Contains(const zzSocket* socket) const;
};

class zzServer {
public:
    explicit zzServer(bool raw);
    ~zzServer();
    zzServer(const zzServer&) = delete;
    zzServer& operator=(const zzServer&) = delete;

    // 0, or negative when the server cannot listen. A server for the remote
    // debugger listens on 127.0.0.1 only and hands its clients' debugger
    // packets to the debugger.
    int Start(int32_t kind, int32_t port, int32_t maximumClients, bool debugger = false);
    void SetId(int32_t id);
    bool RemoveClient(zzSocket* socket);
    void Process();
    // One packet of a client (or, for a datagram server, of its listening socket).
    void HandlePacket(zzSocket* client, const uint8_t* data, int32_t size);

    zzSocket* listener = nullptr;
    SocketSet all;
    std::vector<uint8_t> receiveBuffer;
    int32_t id = -1;
    bool raw = false;
    int32_t kind = 0;
    int32_t maximumClients = SERVER_MAX_CLIENTS;
    int32_t clientCount = 0;
    bool destroyed = false;  // as zzSocket::destroyed

private:
    void ProcessStream();
    void ProcessDatagrams();
    void AcceptClient();
    void Refuse(zzSocket* client);
    void DropClient(zzSocket* client);
};
