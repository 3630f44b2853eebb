// Script networking: the table of 1024 slots through which scripts address
// sockets and servers by id, the per-step poll, the networking events and
// the shut-down.
#pragma once
#include <cstdint>
#include <vector>

class zzSocket;
class zzServer;

constexpr int32_t NETWORK_SLOTS = 1024;

// "-networkdebug": every framed send and every delivery is dumped in hex.
extern bool g_NetworkDebug;

struct NetworkSlot {
    bool inUse = false;
    bool acceptedByServer = false;
    zzSocket* socket = nullptr;
    zzServer* server = nullptr;
};

// The slot of an id; null outside 0-1023.
NetworkSlot* Network_Slot(int32_t id);
// The first free slot, marked in use and empty; -1 when all are in use.
int32_t Network_AllocSlot();
// Frees the slot holding the socket and destroys the socket; the slot, or -1.
int32_t Network_FreeSlotOfSocket(zzSocket* socket);
// network_destroy: closes and frees what the slot holds, raising no event.
void Network_DestroySlot(int32_t id);
// Empties every slot (start-up).
void Network_ClearSlots();
// Serves every server of the table once.
void Network_ProcessServers();
// Serves one server that holds no table slot (the debugger's) once.
void Network_ProcessServer(zzServer* server);
// Lines of "%08x :: " and the bytes in hex, then as letters and digits.
void Network_HexDump(const uint8_t* data, int32_t size);

// A socket or server that leaves: closed at once, freed once no poll or
// event is using it any more.
void Network_Discard(zzSocket* socket);
void Network_Discard(zzServer* server);

// Once a step, after the begin-step events: reads every socket and server
// and raises the networking events.
void Network_Poll();

// A socket with something to read in this poll: a script socket of the
// table (its slot), or one of a server's (slot -1).
struct NetworkReader {
    zzSocket* socket;
    zzServer* server;
    int32_t slot;
    uint64_t serial;  // the socket's, to pass over one that left meanwhile
};
// Reads them within one step's budget, shared fairly: each script socket
// and each server gets an even part of what is left, a server's clients an
// even part of its part, round after round while some have more. The first
// one the budget did not reach is remembered in *resume, and goes first the
// next time.
void Network_ServeReaders(std::vector<NetworkReader>& readers, uint64_t* resume);
// The end of a run: closes every slot and puts the settings back.
void Network_Shutdown();

// ---- Networking events (other event 68), raised at once ----

// Type 1 connect and 2 disconnect of a server's client.
void Network_PostConnectionEvent(int32_t type, int32_t server, int32_t socket, int32_t port, const char* ip);
// Type 3: a packet in a buffer that lives only during the event.
void Network_PostDataEvent(int32_t socket, int32_t buffer, int32_t size, const char* ip, int32_t port);
// Type 4: the end of a non-blocking connect.
void Network_PostConnectResult(int32_t socket, bool succeeded, const char* ip, int32_t port);

constexpr int32_t NETWORK_CONNECT = 1, NETWORK_DISCONNECT = 2, NETWORK_DATA = 3, NETWORK_NONBLOCKING_CONNECT = 4;

// How the events reach the instances, installed by the application: the
// networking event on every instance that has it, with async_load set;
// direct skips the hold-back of events during a pending room change.
struct NetworkHooks {
    void (*performNetworkingEvent)(bool direct);
    // A server started for the remote debugger hands its clients over: one
    // that answered the greeting, each debugger packet it sends, and its
    // leaving (before it is destroyed).
    void (*debuggerClientReady)(zzSocket* client);
    void (*debuggerPacket)(zzSocket* client, const uint8_t* data, int32_t size);
    void (*debuggerClientGone)(zzSocket* client);
};
extern NetworkHooks g_NetworkHooks;
