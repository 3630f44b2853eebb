#include "io/Network.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "base/Console.h"

#include "base/DsMapBuilders.h"
#include "base/DS_Map.h"
#include "base/Timing.h"
#include "code/EventState.h"
#include "io/Network_Reliable.h"
#include "io/zzServer.h"
#include "io/zzSocket.h"

NetworkHooks g_NetworkHooks = {
    .performNetworkingEvent = [](bool) {},
    .debuggerClientReady = [](zzSocket*) {},
    .debuggerPacket = [](zzSocket*, const uint8_t*, int32_t) {},
    .debuggerClientGone = [](zzSocket*) {},
};
bool g_NetworkDebug = false;

namespace {

// The run's sockets and servers by id, and what their events share.
struct NetworkState {
    NetworkSlot slots[NETWORK_SLOTS];
    // No slot from here on has been taken since the table was last cleared:
    // the poll's walk stops here rather than at the table's end.
    int32_t slotsEnd = 0;
    // Sockets and servers that left while a poll or an event might still
    // use them: closed already, freed when the outermost poll ends.
    std::vector<zzSocket*> leftSockets;
    std::vector<zzServer*> leftServers;
    int32_t pollDepth = 0;
    // The one map every networking event fills.
    int32_t eventMap = -1;
    // The socket the poll's budget stopped at (0: none).
    uint64_t resumeSerial = 0;
};
NetworkState g_Network;

void FreeLeftOvers() {
    std::vector<zzSocket*> sockets;
    std::vector<zzServer*> servers;
    sockets.swap(g_Network.leftSockets);
    servers.swap(g_Network.leftServers);
    for (zzSocket* socket : sockets) delete socket;
    for (zzServer* server : servers) delete server;
}

int32_t PrepareEventMap() {
    // A script may have destroyed the map it was handed.
    if (g_Network.eventMap < 0 || !DsMap_Get(g_Network.eventMap))
        g_Network.eventMap = DsMap_Create();
    else
        DsMap_Clear(g_Network.eventMap);
    return g_Network.eventMap;
}

void Dispatch(bool direct) {
    g_AsyncLoad = g_Network.eventMap;
    ++g_Network.pollDepth;  // what the event destroys waits until it is over
    g_NetworkHooks.performNetworkingEvent(direct);
    --g_Network.pollDepth;
    g_AsyncLoad = -1;
    if (g_Network.pollDepth == 0) FreeLeftOvers();
}

}  // namespace

// ---- Slots ----

NetworkSlot* Network_Slot(int32_t id) { return id >= 0 && id < NETWORK_SLOTS ? &g_Network.slots[id] : nullptr; }

int32_t Network_AllocSlot() {
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i)
        if (!g_Network.slots[i].inUse) {
            g_Network.slots[i] = NetworkSlot{true, false, nullptr, nullptr};
            g_Network.slotsEnd = std::max(g_Network.slotsEnd, i + 1);
            return i;
        }
    return -1;
}

void Network_Discard(zzSocket* socket) {
    if (!socket || socket->destroyed) return;
    socket->destroyed = true;
    socket->Close();
    g_Network.leftSockets.push_back(socket);
    if (g_Network.pollDepth == 0) FreeLeftOvers();
}

void Network_Discard(zzServer* server) {
    if (!server || server->destroyed) return;
    server->destroyed = true;
    if (server->listener) server->listener->Close();
    g_Network.leftServers.push_back(server);
    if (g_Network.pollDepth == 0) FreeLeftOvers();
}

int32_t Network_FreeSlotOfSocket(zzSocket* socket) {
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i) {
        NetworkSlot& slot = g_Network.slots[i];
        if (!slot.inUse || slot.socket != socket) continue;
        zzServer* server = slot.server;
        slot = NetworkSlot{};
        Network_Discard(socket);
        Network_Discard(server);
        return i;
    }
    return -1;
}

void Network_DestroySlot(int32_t id) {
    NetworkSlot* slot = Network_Slot(id);
    if (!slot || !slot->inUse) return;
    slot->inUse = false;
    slot->acceptedByServer = false;
    if (zzServer* server = slot->server) {
        // Its clients stay, each in its own slot, as open script sockets.
        for (NetworkSlot& entry : g_Network.slots)
            if (entry.acceptedByServer && entry.socket && server->RemoveClient(entry.socket))
                entry.acceptedByServer = false;
        Network_Discard(server);
    }
    if (zzSocket* socket = slot->socket) {
        for (NetworkSlot& entry : g_Network.slots)
            if (entry.inUse && entry.server) entry.server->RemoveClient(socket);
        socket->Close();
        socket->serverState = CLIENT_GONE;
        Network_Discard(socket);
    }
    slot->socket = nullptr;
    slot->server = nullptr;
}

void Network_ClearSlots() {
    for (NetworkSlot& slot : g_Network.slots) slot = NetworkSlot{};
    g_Network.slotsEnd = 0;
}

void Network_ProcessServers() {
    ++g_Network.pollDepth;
    for (int32_t i = 0; i < g_Network.slotsEnd; ++i)
        if (NetworkSlot& slot = g_Network.slots[i]; slot.inUse && slot.server && !slot.server->destroyed) slot.server->Process();
    --g_Network.pollDepth;
    if (g_Network.pollDepth == 0) FreeLeftOvers();
}

void Network_ProcessServer(zzServer* server) {
    if (!server || server->destroyed) return;
    ++g_Network.pollDepth;
    server->Process();
    --g_Network.pollDepth;
    if (g_Network.pollDepth == 0) FreeLeftOvers();
}

void Network_HexDump(const uint8_t* data, int32_t size) {
    for (int32_t line = 0; line < size; line += 16) {
        const int32_t end = std::min(size, line + 16);
        char text[16 * 3 + 16 * 2 + 32];
        int used = snprintf(text, sizeof text, "%08x :: ", line);
        for (int32_t i = line; i < end; ++i) used += snprintf(text + used, sizeof text - used, " %02x", data[i]);
        used += snprintf(text + used, sizeof text - used, "\t");
        for (int32_t i = line; i < end; ++i)
            used += snprintf(text + used, sizeof text - used, " %c", isalnum(data[i]) ? data[i] : '.');
        g_ReleaseConsole->Output("%s\n", text);
    }
}

// ---- The poll ----

namespace {

// A script socket the poll reads itself (a server's clients are the server's).
bool ReadByPoll(const NetworkSlot& slot) {
    const zzSocket* socket = slot.socket;
    return slot.inUse && !slot.server && socket && !socket->destroyed && !socket->receiveBuffer.empty() &&
           !slot.acceptedByServer && !socket->connecting && !socket->handshaking &&
           (IsStreamKind(socket->kind) || IsDatagramKind(socket->kind));
}

// An event of an earlier reader may have closed or moved this one.
void ServeReader(const NetworkReader& reader, SocketReadBudget& budget) {
    if (reader.server) {
        reader.server->Serve(reader.socket, reader.serial, budget);
        return;
    }
    const NetworkSlot& slot = g_Network.slots[reader.slot];
    zzSocket* socket = reader.socket;
    if (slot.socket != socket || socket->serial != reader.serial || !ReadByPoll(slot)) return;
    if (IsStreamKind(socket->kind))
        socket->ReceiveStream(nullptr, budget);
    else
        socket->ReceiveDatagrams(budget);
}

// A server's clients share one part of the budget, as a script socket has
// one: many connections to a server cannot crowd the game's other sockets
// out (nor those of another server).
const void* Owner(const NetworkReader& reader) {
    return reader.server ? static_cast<const void*>(reader.server) : static_cast<const void*>(reader.socket);
}

}  // namespace

void Network_ServeReaders(std::vector<NetworkReader>& readers, uint64_t* resume) {
    const auto first = std::find_if(readers.begin(), readers.end(),
                                    [&](const NetworkReader& reader) { return reader.serial == *resume; });
    if (first != readers.end()) std::rotate(readers.begin(), first, readers.end());
    const int64_t end = Timing_Time() + NETWORK_STEP_MICROSECONDS;
    int64_t bytesLeft = NETWORK_STEP_BYTES;
    std::vector<NetworkReader> again;
    while (!readers.empty()) {
        size_t owners = 0;
        for (size_t i = 0; i < readers.size(); ++i) owners += i == 0 || Owner(readers[i]) != Owner(readers[i - 1]);
        // The part of the owner being served, and how many of its sockets are
        // still to share it.
        int64_t ownerEnd = 0, ownerBytes = 0, sharing = 0;
        for (size_t i = 0; i < readers.size(); ++i) {
            const int64_t now = Timing_Time();
            if (now >= end || bytesLeft <= 0) {
                *resume = readers[i].serial;
                return;
            }
            if (i == 0 || Owner(readers[i]) != Owner(readers[i - 1])) {
                size_t next = i;
                while (next < readers.size() && Owner(readers[next]) == Owner(readers[i])) ++next;
                sharing = (int64_t)(next - i);
                ownerEnd = now + (end - now) / (int64_t)owners;
                ownerBytes = bytesLeft / (int64_t)owners;
                --owners;
            }
            SocketReadBudget share(std::max<int64_t>(ownerEnd - now, 0) / sharing, ownerBytes / sharing);
            ServeReader(readers[i], share);
            bytesLeft -= share.BytesRead();
            ownerBytes -= share.BytesRead();
            --sharing;
            // A share used up may have left something to read.
            if (share.Spent()) again.push_back(readers[i]);
        }
        readers.swap(again);
        again.clear();
    }
    *resume = 0;
}

void Network_Poll() {
    ++g_Network.pollDepth;
    std::vector<NetworkReader> readers;
    for (int32_t i = 0; i < g_Network.slotsEnd; ++i) {
        NetworkSlot& slot = g_Network.slots[i];
        if (!slot.inUse) continue;
        if (slot.socket) slot.socket->PollConnect();
        if (slot.server && !slot.server->destroyed)
            slot.server->Gather(readers);
        else if (ReadByPoll(slot))
            readers.push_back({slot.socket, nullptr, i, slot.socket->serial});
    }
    Network_ServeReaders(readers, &g_Network.resumeSerial);
    Reliable_Update();
    --g_Network.pollDepth;
    if (g_Network.pollDepth == 0) FreeLeftOvers();
}

void Network_Shutdown() {
    for (int32_t id = 0; id < NETWORK_SLOTS; ++id) Network_DestroySlot(id);
    FreeLeftOvers();
    Reliable_Shutdown();
    // The event map went with the run's containers: a new run makes its own,
    // and starts from the default settings.
    g_Network = NetworkState{};
    g_NetworkSettings = NetworkSettings{};
}

// ---- Events ----

void Network_PostConnectionEvent(int32_t type, int32_t server, int32_t socket, int32_t port, const char* ip) {
    const int32_t map = PrepareEventMap();
    DsMap_AddReal(map, "type", type);
    DsMap_AddReal(map, "id", server);
    DsMap_AddReal(map, "socket", socket);
    DsMap_AddReal(map, "port", port);
    DsMap_AddString(map, "ip", ip);
    Dispatch(false);
}

void Network_PostDataEvent(int32_t socket, int32_t buffer, int32_t size, const char* ip, int32_t port) {
    const int32_t map = PrepareEventMap();
    DsMap_AddReal(map, "type", NETWORK_DATA);
    DsMap_AddReal(map, "id", socket);
    DsMap_AddReal(map, "buffer", buffer);
    DsMap_AddReal(map, "size", size);
    DsMap_AddString(map, "ip", ip);
    DsMap_AddReal(map, "port", port);
    Dispatch(true);
}

void Network_PostConnectResult(int32_t socket, bool succeeded, const char* ip, int32_t port) {
    const int32_t map = PrepareEventMap();
    DsMap_AddReal(map, "type", NETWORK_NONBLOCKING_CONNECT);
    DsMap_AddReal(map, "socket", socket);
    DsMap_AddReal(map, "id", socket);
    DsMap_AddReal(map, "succeeded", succeeded ? 1 : 0);
    DsMap_AddString(map, "ip", ip);
    DsMap_AddReal(map, "port", port);
    Dispatch(false);
}
