/*
 * Runs a listening server: it accepts connections, takes clients through greeting, answer and
 * confirmation unless the server is raw, and passes their packets on as data events or to the
 * debugger's hooks. Gather accepts what waits and lists the sockets to read; Serve reads one
 * within the budget, and its bytes return through HandlePacket. Handlers run in between and may
 * remove clients or destroy the server, so membership, serial and destroyed are tested again
 * before a socket is used. A leaving client goes through RemoveClient before ForgetClient, because
 * the count and the set need the live object.
 */
#include "io/zzServer.h"

#include <algorithm>
#include <cstring>

#include "base/Console.h"
#include "base/Timing.h"
#include "io/Network.h"

namespace {

// Compares the first three words of what SendAnswer writes; the fourth is not looked at.
bool IsAnswer(const uint8_t* data, int32_t size) {
    return size >= 12 && GetWireU32(data) == ANSWER_WORD_1 && GetWireU32(data + 4) == ANSWER_WORD_2 &&
           GetWireU32(data + 8) == (uint32_t)ANSWER_SIZE;
}

// One socket of a select round, and whether it can be read.
struct Candidate {
    zzSocket* socket;
    // A new socket can get the address of a deleted one, so the pointer alone does not identify
    // it.
    uint64_t serial;
};

// Destroys a client that leaves: through its table slot, or at once for a
// debugger client, which has none. The slot, or -1.
int32_t ForgetClient(zzSocket* client) {
    // The client must not be used after this call, so callers copy what they still need first.
    if (!client->debugger) return Network_FreeSlotOfSocket(client);
    Network_Discard(client);
    return -1;
}

}  // namespace

// ---- SocketSet ----

void SocketSet::Add(zzSocket* socket) {
    // The first hole is filled, so end grows only when there is none below it: with end 5 and slot
    // 2 empty, the socket goes to 2 and end stays 5.
    for (int32_t i = 0; i < SOCKET_SET_CAPACITY; ++i)
        if (!sockets[i]) {
            sockets[i] = socket;
            end = std::max(end, i + 1);
            break;
        }
    if (std::find(handles, handles + count, socket->handle) == handles + count && count < SOCKET_SET_CAPACITY)
        handles[count++] = socket->handle;
}

bool SocketSet::Remove(zzSocket* socket) {
    bool found = false;
    for (int32_t i = 0; i < end; ++i)
        if (sockets[i] == socket) {
            sockets[i] = nullptr;
            found = true;
        }
    while (end > 0 && !sockets[end - 1]) --end;
    // This local end hides the member, which the loop above has already brought down.
    HostSocket* end = std::remove(handles, handles + count, socket->handle);
    count = (int32_t)(end - handles);
    return found;
}

bool SocketSet::Contains(const zzSocket* socket) const {
    return std::find(sockets, sockets + end, socket) != sockets + end;
}

// ---- zzServer ----

zzServer::zzServer(bool isRaw) : receiveBuffer(65536), raw(isRaw) { Network_StartOnce(); }

zzServer::~zzServer() { delete listener; }

// The listener is set only after every step has succeeded, so a failed start deletes its socket
// and leaves the listener null, which Gather takes as nothing to do.
int zzServer::Start(int32_t serverKind, int32_t port, int32_t maximum, bool debugger) {
    maximumClients = maximum;
    kind = serverKind;
    if (kind != 0 && kind != 1 && kind != 3 && kind != 4) return -1;
    auto* socket = new zzSocket(kind);
    socket->Init();
    if (socket->handle == HOST_NO_SOCKET) {
        g_ReleaseConsole->Output("Error: Can't open main server socket\n");
        delete socket;
        return -1;
    }
    socket->debugger = debugger;
    HostAddress any;
    any.port = (uint16_t)port;
    // The debugger can read and change the whole game: only this machine reaches it.
    if (debugger) any.bytes[0] = 127, any.bytes[3] = 1;
    int result = socket->Bind(any);
    if (result != 0) {
        g_ReleaseConsole->Output("cannot bind port ");
        delete socket;
        return result;
    }
    // A datagram server has no connections to queue: its bound socket is read directly.
    if (IsStreamKind(kind)) {
        result = socket->Listen(SERVER_LISTEN_BACKLOG);
        if (result != 0) {
            g_ReleaseConsole->Output("cannot listen on selected port");
            delete socket;
            return result;
        }
    }
    listener = socket;
    listener->port = port;
    all.Add(listener);
    return 0;
}

void zzServer::SetId(int32_t serverId) {
    id = serverId;
    if (listener) listener->id = serverId;
}

// Must run while serverState still has its old value, since that decides whether the client was
// counted. A second call for the same client finds it gone from the set and leaves the count
// alone.
bool zzServer::RemoveClient(zzSocket* socket) {
    // A debugger client still in its handshake was never counted.
    const bool counted = !ForDebugger() || socket->serverState != CLIENT_GREETED;
    if (!all.Remove(socket)) return false;
    if (counted) --clientCount;
    return true;
}

int32_t zzServer::GreetedClients() const {
    int32_t greeted = 0;
    for (const zzSocket* socket : all.sockets)
        if (socket && socket != listener && socket->serverState == CLIENT_GREETED) ++greeted;
    return greeted;
}

// A client greeted at 1000000 is dropped once the clock passes 6000000. Removing entries during
// the walk is fine because the set only nulls a slot and moves nothing.
void zzServer::DropStalledHandshakes() {
    const int64_t now = Timing_Time();
    for (zzSocket* socket : all.sockets) {
        if (destroyed) return;
        if (!socket || socket == listener || socket->serverState != CLIENT_GREETED ||
            now - socket->handshakeStart <= DEBUGGER_HANDSHAKE_MICROSECONDS)
            continue;
        g_ReleaseConsole->Output("Client Handshake Timed Out: %s\n", socket->addressText);
        RemoveClient(socket);
        ForgetClient(socket);
    }
}

// Makes room for one newcomer. The smallest start time is the longest wait, and on a tie the
// earlier slot goes.
void zzServer::DropLongestHandshake() {
    zzSocket* longest = nullptr;
    for (zzSocket* socket : all.sockets)
        if (socket && socket != listener && socket->serverState == CLIENT_GREETED &&
            (!longest || socket->handshakeStart < longest->handshakeStart))
            longest = socket;
    if (!longest) return;
    g_ReleaseConsole->Output("Client Handshake Dropped: %s\n", longest->addressText);
    RemoveClient(longest);
    ForgetClient(longest);
}

void zzServer::Process() {
    std::vector<NetworkReader> readers;
    Gather(readers);
    Network_ServeReaders(readers, &resumeSerial);
}

void zzServer::Gather(std::vector<NetworkReader>& readers) {
    if (!listener || destroyed) return;
    if (ForDebugger()) DropStalledHandshakes();
    if (destroyed) return;
    // Stream clients have sockets of their own to poll, while a datagram server has just the
    // listener.
    if (IsStreamKind(kind)) {
        GatherStream(readers);
        return;
    }
    HostSocket handle = listener->handle;
    uint8_t ready = 0;
    if (HostSocket_PollReadable(&handle, 1, &ready, 0) == 1 && ready)
        readers.push_back({listener, this, -1, listener->serial});
}

void zzServer::GatherStream(std::vector<NetworkReader>& readers) {
    // The round's sockets, in set order; the walk checks each against the
    // live set, so that clients removed meanwhile are passed over.
    Candidate candidates[SOCKET_SET_CAPACITY];
    HostSocket handles[SOCKET_SET_CAPACITY];
    uint8_t ready[SOCKET_SET_CAPACITY];
    int32_t count = 0;
    bool held = false;
    for (int32_t i = 0; i < all.end; ++i)
        if (zzSocket* socket = all.sockets[i]; socket && socket->handle != HOST_NO_SOCKET) {
            // The serial is noted now, so that a socket removed and replaced during the walk below
            // is recognised.
            candidates[count] = {socket, socket->serial};
            handles[count++] = socket->handle;
            held = held || socket->HoldsPackets();
        }
    const int result = HostSocket_PollReadable(handles, count, ready, 0);
    // Held packets already sit in memory, where the system's poll cannot see them, so they keep
    // the round going.
    if (result == 0 && !held) return;
    if (result < 0) {
        Network_LogSocketError();
        return;
    }
    for (int32_t i = 0; i < count && !destroyed; ++i) {
        zzSocket* socket = candidates[i].socket;
        // A client with packets held back by the last step is served though
        // nothing new has come.
        if ((!ready[i] && !socket->HoldsPackets()) || !all.Contains(socket) || socket->serial != candidates[i].serial)
            continue;
        // Connections are accepted at once, but reading waits for Serve, where the budget applies.
        if (socket == listener)
            AcceptPending();
        else
            readers.push_back({socket, this, -1, socket->serial});
    }
}

void zzServer::Serve(zzSocket* socket, uint64_t serial, SocketReadBudget& budget) {
    // Sockets served earlier in the round may have run handlers that removed this one.
    if (destroyed || !all.Contains(socket) || socket->serial != serial) return;
    if (socket == listener) {
        if (IsDatagramKind(kind)) ReadDatagrams(budget);
        return;
    }
    // A false result means the stream is over. The handler may have removed the client already,
    // and the set tells whether it is still here to drop.
    if (!socket->ReceiveStream(this, budget) && !destroyed && all.Contains(socket)) DropClient(socket);
}

void zzServer::AcceptPending() {
    // The cap keeps a steady flow of connections from holding the step for ever. A refused client
    // counts as taken too, so the ones behind it still get their turn.
    for (int32_t taken = 0; taken < SERVER_LISTEN_BACKLOG && !destroyed; ++taken)
        if (!AcceptClient()) return;
}

bool zzServer::AcceptClient() {
    const HostSocket native = listener->Accept();
    // A failed accept brings no client.
    if (native == HOST_NO_SOCKET) return false;
    auto* client = new zzSocket(native, kind, true);
    // Accept has just stored the remote address in the listener's peer; it stands in if the query
    // further down gives none.
    client->peer = listener->peer;
    // A debugger server counts a client once its handshake is done, so that
    // a connection that never answers locks no debugger out.
    if (clientCount >= maximumClients) {
        Refuse(client);
        return true;
    }
    if (ForDebugger() && GreetedClients() >= DEBUGGER_HANDSHAKES_AT_ONCE) DropLongestHandshake();
    // Debugger clients take no network slot, so their id is -1.
    const int32_t slot = listener->debugger ? -1 : Network_AllocSlot();
    if (listener->debugger) {
        client->debugger = true;
    } else if (slot < 0) {
        Refuse(client);
        return true;
    } else {
        NetworkSlot* entry = Network_Slot(slot);
        entry->acceptedByServer = true;
        entry->socket = client;
    }
    // Counted before the greeting is sent, because RemoveClient takes one off again if sending
    // fails.
    if (!ForDebugger()) ++clientCount;
    all.Add(client);
    HostAddress remote = client->peer;
    HostSocket_PeerAddress(client->handle, &remote);
    client->SetAddressText(remote);
    g_ReleaseConsole->Output("Client(%d) Connected: %s\n", slot, client->addressText);
    client->port = listener->port;
    client->id = slot;
    // A raw server has no handshake, so its clients are connected, and announced to the scripts,
    // right away.
    if (!raw) {
        client->serverState = CLIENT_GREETED;
        client->handshakeStart = Timing_Time();
        if (client->SendRaw(SERVER_GREETING, SERVER_GREETING_SIZE) != SERVER_GREETING_SIZE) {
            // Nothing can come of it: the client leaves at once.
            g_ReleaseConsole->Output("send error");
            // No disconnect event follows, as no connect event was posted.
            RemoveClient(client);
            ForgetClient(client);
        }
        return true;
    }
    client->serverState = CLIENT_CONNECTED;
    Network_PostConnectionEvent(NETWORK_CONNECT, id, slot, client->port, client->addressText);
    return true;
}

// The client is in neither the set nor a slot yet, so deleting it is all the clean-up it needs.
// RefuseGreeted is for those already entered.
void zzServer::Refuse(zzSocket* client) {
    HostAddress remote = client->peer;
    HostSocket_PeerAddress(client->handle, &remote);
    client->SetAddressText(remote);
    g_ReleaseConsole->Output("Client Refused: %s\n", client->addressText);
    if (client->SendRaw(SERVER_REFUSAL, SERVER_REFUSAL_SIZE) < SERVER_REFUSAL_SIZE)
        g_ReleaseConsole->Output("send error");
    delete client;
}

void zzServer::RefuseGreeted(zzSocket* client) {
    g_ReleaseConsole->Output("Client Refused: %s\n", client->addressText);
    if (client->SendRaw(SERVER_REFUSAL, SERVER_REFUSAL_SIZE) < SERVER_REFUSAL_SIZE) g_ReleaseConsole->Output("send error");
    RemoveClient(client);
    ForgetClient(client);
}

void zzServer::Disconnect(zzSocket* client) {
    if (client && client != listener && all.Contains(client)) DropClient(client);
}

// Lets a client go and tells whoever heard of its arrival. A client that had not finished its
// handshake leaves without an event, since its connect was not announced.
void zzServer::DropClient(zzSocket* client) {
    g_ReleaseConsole->Output("Client(%d) Disconnected: %s\n", client->id, client->addressText);
    // These copies outlive the client, which ForgetClient destroys before the event is posted.
    const int32_t port = client->port;
    char address[16];
    memcpy(address, client->addressText, sizeof address);
    const int32_t stateBefore = client->serverState;
    // The debugger's leaving is the debugger's business: the game's scripts
    // hear only of their own clients.
    const bool debugger = client->debugger;
    // The debugger is told while the client is still open and in the set.
    if (debugger && stateBefore == CLIENT_CONNECTED) g_NetworkHooks.debuggerClientGone(client);
    // Comes before serverState becomes CLIENT_GONE, or a debugger client still in its handshake
    // would be taken off a count it never joined.
    RemoveClient(client);
    client->Close();
    client->serverState = CLIENT_GONE;
    const int32_t slot = ForgetClient(client);
    if (stateBefore == CLIENT_CONNECTED && !debugger)
        Network_PostConnectionEvent(NETWORK_DISCONNECT, id, slot, port, address);
}

void zzServer::ReadDatagrams(SocketReadBudget& budget) {
    // What the budget leaves waits with the system for the next step.
    while (!destroyed && listener->handle != HOST_NO_SOCKET && !budget.Spent()) {
        const int got = listener->ReadDatagram(receiveBuffer);
        // Negative ends the reading; an empty datagram is 0 and only gets skipped.
        if (got < 0) return;
        budget.Read(got);
        if (got > 0) HandlePacket(listener, receiveBuffer.data(), got);
    }
}

// Takes a client's next packet according to its state: a greeted one must send the answer, a
// connected one sends data. A failed answer removes the client without an event.
void zzServer::HandlePacket(zzSocket* client, const uint8_t* data, int32_t size) {
    if (client->serverState == CLIENT_GREETED) {
        if (!IsAnswer(data, size)) {
            g_ReleaseConsole->Output("ERROR: login failed\n");
            RemoveClient(client);
            ForgetClient(client);
            return;
        }
        // Several clients can be in the handshake together. With a maximum of 1 and two greeted,
        // the first answer brings the count to 1 and the second client is refused here.
        if (ForDebugger() && clientCount >= maximumClients) {
            RefuseGreeted(client);
            return;
        }
        uint8_t confirmation[CONFIRM_SIZE];
        PutWireU32(confirmation, CONFIRM_WORD_1);
        PutWireU32(confirmation + 4, CONFIRM_WORD_2);
        PutWireU32(confirmation + 8, CONFIRM_SIZE);
        // Sent before the connect event, so that anything a script sends from that event arrives
        // behind the confirmation.
        client->SendRaw(confirmation, CONFIRM_SIZE);
        client->serverState = CLIENT_CONNECTED;
        // Goes together with the state set above: from here on RemoveClient takes this client off
        // the count.
        if (ForDebugger()) ++clientCount;
        if (client->debugger)
            g_NetworkHooks.debuggerClientReady(client);
        else
            Network_PostConnectionEvent(NETWORK_CONNECT, id, client->id, client->port, client->addressText);
        return;
    }
    // A datagram server passes its own listener as the client, which goes through no handshake and
    // so is let through by kind.
    if (client->serverState != CLIENT_CONNECTED && !IsDatagramKind(kind)) return;
    if (client->debugger && IsDebuggerPacket(data, size))
        g_NetworkHooks.debuggerPacket(client, data, size);
    else
        client->DeliverData(size, data);
}
