// A script server: its listening socket and the clients it accepted, served
// once a step by the network poll.
#pragma once
#include <cstdint>
#include <vector>

#include "io/Network.h"
#include "io/zzSocket.h"

constexpr int32_t SOCKET_SET_CAPACITY = 1024;
constexpr int32_t SERVER_MAX_CLIENTS = 1014;
// The queue of connections not yet accepted holds more than any server's
// client limit, so a burst of clients all reach the accept, to be greeted
// or refused; a full queue would drop the last packet of their connect and
// leave them waiting on a greeting that never comes. Each poll accepts every
// connection waiting, up to this many.
constexpr int32_t SERVER_LISTEN_BACKLOG = 1024;
// A debugger server counts only clients that finished the handshake; those
// still in it are dropped after this long, and only this many are held at
// once: a newcomer takes the place of the one that has waited longest, so
// connections that never answer keep no debugger from getting in.
constexpr int64_t DEBUGGER_HANDSHAKE_MICROSECONDS = 5000000;
constexpr int32_t DEBUGGER_HANDSHAKES_AT_ONCE = 8;

// The sockets a server reads: references in fixed slots, and their handles
// in the order they came.
struct SocketSet {
    int32_t count = 0;  // handles held
    HostSocket handles[SOCKET_SET_CAPACITY] = {};
    zzSocket* sockets[SOCKET_SET_CAPACITY] = {};
    // Every entry of sockets from here on is null: the walks of each poll
    // stop here rather than at the capacity.
    int32_t end = 0;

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
    // Lets a client of the set go as if it had left (the debugger's link
    // after a reply it could not take whole).
    void Disconnect(zzSocket* client);
    // Reads the server once, within a step's budget (outside the poll).
    void Process();
    // Its part of the poll: drops debugger handshakes that stalled, accepts
    // the connections waiting and adds the sockets with something to read.
    void Gather(std::vector<NetworkReader>& readers);
    // Reads one of them within the budget, if it is still the server's.
    void Serve(zzSocket* socket, uint64_t serial, SocketReadBudget& budget);
    // One packet of a client (or, for a datagram server, of its listening socket).
    void HandlePacket(zzSocket* client, const uint8_t* data, int32_t size);

    zzSocket* listener = nullptr;
    SocketSet all;
    std::vector<uint8_t> receiveBuffer;
    int32_t id = -1;
    bool raw = false;
    int32_t kind = 0;
    int32_t maximumClients = SERVER_MAX_CLIENTS;
    // Clients counted against the maximum: every accepted one, or for a
    // debugger server those connected.
    int32_t clientCount = 0;
    bool destroyed = false;  // as zzSocket::destroyed
    uint64_t resumeSerial = 0;  // see Network_ServeReaders

private:
    void GatherStream(std::vector<NetworkReader>& readers);
    void ReadDatagrams(SocketReadBudget& budget);
    // Takes every connection waiting on the listening socket.
    void AcceptPending();
    // False when no connection was waiting (or the accept failed).
    bool AcceptClient();
    void Refuse(zzSocket* client);
    void DropClient(zzSocket* client);
    bool ForDebugger() const { return listener && listener->debugger; }
    // A client refused after its answer: the debugger server was full by then.
    void RefuseGreeted(zzSocket* client);
    // Debugger clients greeted and still silent past the handshake's limit.
    void DropStalledHandshakes();
    // The debugger client greeted longest ago and still silent.
    void DropLongestHandshake();
    int32_t GreetedClients() const;
};
