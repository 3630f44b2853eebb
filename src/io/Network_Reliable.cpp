#include "io/Network_Reliable.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Console.h"
#include "base/Hashes.h"
#include "base/Timing.h"
#include "io/Network.h"
#include "io/zzServer.h"
#include "io/zzSocket.h"

namespace {

constexpr int32_t RING_SIZE = 255;
// Unacknowledged numbers that send a list at once, before the ring can
// wrap onto numbers not yet listed.
constexpr int32_t EARLY_ACK_COUNT = 128;
constexpr double ACK_INTERVAL = 1.0, RESEND_INTERVAL = 3.0;

// An acknowledgement list sent to a peer, with the numbers it lists. Until
// the peer acknowledges it, the peer may send what it lists again; copies
// the peer sent just before the list reached it may still be on their way
// after that, so the list is kept for a resend interval more.
struct SentList {
    uint32_t number;
    std::vector<uint32_t> listed;
    int64_t closed = 0;  // when the peer acknowledged it; 0 while open
};

struct ReliablePeer {
    std::string address;
    int32_t port;
    int32_t socket;
    uint32_t received[RING_SIZE] = {};
    uint8_t head = 0;  // first number not yet acknowledged
    uint8_t tail = 0;  // next position to write
    int64_t lastAck = 0;
    std::vector<SentList> lists{};

    int32_t Unacknowledged() const { return tail >= head ? tail - head : tail - head + RING_SIZE; }
};

struct ReliablePending {
    uint32_t number;
    std::vector<uint8_t> packet;
    std::string address;  // dotted, so that acknowledgements can be matched
    std::string host;     // as the sender gave it
    int32_t port;
    int32_t socket;
    int64_t sent;
};

// The run's peers and its packets not yet acknowledged.
struct ReliableState {
    std::list<ReliablePeer> peers;
    std::list<ReliablePending> pending;  // oldest first
    // The pending records by number, so that acknowledging one takes no walk.
    std::unordered_map<uint32_t, std::list<ReliablePending>::iterator> pendingByNumber;
    uint32_t nextNumber = 1;
};
ReliableState g_Reliable;

double SecondsSince(int64_t time) { return (double)(Timing_Time() - time) / 1000000.0; }

// The socket of a slot, or its server's listening socket.
zzSocket* SocketOf(int32_t id) {
    NetworkSlot* slot = Network_Slot(id);
    if (!slot || !slot->inUse) return nullptr;
    if (slot->socket) return slot->socket;
    return slot->server ? slot->server->listener : nullptr;
}

int SendRaw(int32_t socketId, const std::string& host, int32_t port, const std::vector<uint8_t>& packet) {
    zzSocket* socket = SocketOf(socketId);
    if (!socket) return -1;
    return socket->SendDatagram(host.c_str(), port, packet.data(), (int)packet.size(), false);
}

// A datagram of the type: the header {CRC, type, number} and the body.
std::vector<uint8_t> Build(uint8_t type, uint32_t number, const uint8_t* body, int32_t size) {
    std::vector<uint8_t> packet((size_t)(RELIABLE_HEADER_SIZE + size), 0);
    PutWireU32(packet.data() + 4, type);
    PutWireU32(packet.data() + 8, number);
    if (size > 0) memcpy(packet.data() + RELIABLE_HEADER_SIZE, body, (size_t)size);
    PutWireU32(packet.data(), Crc32(packet.data() + 4, (int64_t)packet.size() - 4));
    return packet;
}

// Sends a numbered datagram and keeps it until its number is acknowledged.
int SendNumbered(int32_t socketId, const char* host, int32_t port, std::vector<uint8_t> packet, uint32_t number) {
    const int result = SendRaw(socketId, host, port, packet);
    char address[16] = "";
    if (!Network_ResolveText(host, address)) snprintf(address, sizeof address, "%s", host);
    g_Reliable.pending.push_back({number, std::move(packet), address, host, port, socketId, Timing_Time()});
    g_Reliable.pendingByNumber[number] = std::prev(g_Reliable.pending.end());
    return result;
}

ReliablePeer* FindPeer(const char* address, int32_t port, int32_t socket) {
    for (ReliablePeer& peer : g_Reliable.peers)
        if (peer.port == port && peer.socket == socket && peer.address == address) return &peer;
    return nullptr;
}

void AckPeer(ReliablePeer& peer) {
    const int32_t count = peer.Unacknowledged();
    if (count <= 0) return;
    std::vector<uint8_t> list((size_t)count * 4);
    std::vector<uint32_t> listed((size_t)count);
    for (int32_t i = 0, at = peer.head; i < count; ++i, at = (at + 1) % RING_SIZE) {
        listed[(size_t)i] = peer.received[at];
        PutWireU32(list.data() + 4 * i, listed[(size_t)i]);
    }
    const uint32_t number = g_Reliable.nextNumber++;
    SendNumbered(peer.socket, peer.address.c_str(), peer.port, Build(RELIABLE_ACKS, number, list.data(), (int32_t)list.size()),
                 number);
    peer.lists.push_back({number, std::move(listed)});
    peer.head = peer.tail;
    peer.lastAck = Timing_Time();
}

// Whether the number came from the peer already: it is in the ring of the
// last numbers received, or in a list sent to the peer that is still kept
// (the ring may have moved on while the list was lost, and the peer goes on
// sending what it lists until the list arrives).
bool AlreadyReceived(ReliablePeer& peer, uint32_t number) {
    if (std::find(std::begin(peer.received), std::end(peer.received), number) != std::end(peer.received)) return true;
    const int64_t now = Timing_Time();
    for (SentList& list : peer.lists)
        if (!list.closed && !g_Reliable.pendingByNumber.count(list.number)) list.closed = now;
    std::erase_if(peer.lists,
                  [](const SentList& list) { return list.closed && SecondsSince(list.closed) > RESEND_INTERVAL; });
    for (const SentList& list : peer.lists)
        if (std::find(list.listed.begin(), list.listed.end(), number) != list.listed.end()) return true;
    return false;
}

// Notes a number from a sender; false when it was seen already. A repeat
// is not stored again: stored, it would push older numbers out of the ring,
// and a later repeat of one of those would be taken as new.
bool RecordReceived(int32_t socket, const char* address, int32_t port, uint32_t number) {
    ReliablePeer* peer = FindPeer(address, port, socket);
    if (peer && AlreadyReceived(*peer, number)) {
        g_ReleaseConsole->Output("Already received packet %d from %s:%d\n", (int)number, address, port);
        return false;
    }
    if (!peer) {
        g_Reliable.peers.push_back({address, port, socket});
        peer = &g_Reliable.peers.back();
        peer->lastAck = Timing_Time();
    }
    peer->received[peer->tail] = number;
    peer->tail = (uint8_t)((peer->tail + 1) % RING_SIZE);
    if (peer->Unacknowledged() >= EARLY_ACK_COUNT) AckPeer(*peer);
    return true;
}

// Only the peer a datagram went to can acknowledge it.
void Acknowledge(uint32_t number, const char* address, int32_t port, int32_t socket) {
    const auto found = g_Reliable.pendingByNumber.find(number);
    if (found == g_Reliable.pendingByNumber.end()) return;
    const auto record = found->second;
    if (record->port != port || record->socket != socket || record->address != address) return;
    g_Reliable.pendingByNumber.erase(found);
    g_Reliable.pending.erase(record);
}

}  // namespace

int Reliable_Send(zzSocket* socket, const char* host, int32_t port, const uint8_t* data, int32_t size) {
    const uint32_t number = g_Reliable.nextNumber++;
    const int result = SendNumbered(socket->id, host, port, Build(RELIABLE_DATA, number, data, size), number);
    if (result > RELIABLE_HEADER_SIZE) return result - RELIABLE_HEADER_SIZE;
    return result >= 0 ? -4 : result;
}

const uint8_t* Reliable_Parse(zzSocket* socket, const uint8_t* datagram, int32_t size, const char* address,
                              int32_t port, int32_t* payloadSize) {
    // Shorter than its type's header: nothing to check or deliver.
    if (size < 8 || (datagram[4] != RELIABLE_PLAIN && size < RELIABLE_HEADER_SIZE)) return nullptr;
    if (Crc32(datagram + 4, size - 4) != GetWireU32(datagram)) {
        g_ReleaseConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
        return nullptr;
    }
    const uint8_t type = datagram[4];
    if (type == RELIABLE_PLAIN) {
        *payloadSize = size - 8;
        return datagram + 8;
    }
    if (type != RELIABLE_DATA && type != RELIABLE_ACKS) {
        g_ReleaseConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
        return nullptr;
    }
    if (!RecordReceived(socket->id, address, port, GetWireU32(datagram + 8))) return nullptr;
    if (type == RELIABLE_DATA) {
        *payloadSize = size - RELIABLE_HEADER_SIZE;
        return datagram + RELIABLE_HEADER_SIZE;
    }
    for (int32_t at = RELIABLE_HEADER_SIZE; at + 4 <= size; at += 4)
        Acknowledge(GetWireU32(datagram + at), address, port, socket->id);
    return nullptr;
}

void Reliable_Update() {
    for (ReliablePeer& peer : g_Reliable.peers)
        if (SecondsSince(peer.lastAck) > ACK_INTERVAL) AckPeer(peer);
    if (g_Reliable.pending.empty() || SecondsSince(g_Reliable.pending.front().sent) <= RESEND_INTERVAL) return;
    ReliablePending& oldest = g_Reliable.pending.front();
    // A datagram whose socket has gone has nobody left to send it.
    if (!SocketOf(oldest.socket)) {
        g_Reliable.pendingByNumber.erase(oldest.number);
        g_Reliable.pending.pop_front();
        return;
    }
    SendRaw(oldest.socket, oldest.host, oldest.port, oldest.packet);
    oldest.sent = Timing_Time();
    g_Reliable.pending.splice(g_Reliable.pending.end(), g_Reliable.pending, g_Reliable.pending.begin());
}

void Reliable_Shutdown() { g_Reliable = ReliableState{}; }
