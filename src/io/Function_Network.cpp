// The network built-ins: sockets and servers by slot id, connects, sends,
// name resolution and the settings.
#include <algorithm>
#include <cstdio>

#include "base/Error.h"

#include "io/BuiltinTables.h"
#include "base/IBuffer.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "io/Network.h"
#include "io/Network_Reliable.h"
#include "io/zzServer.h"
#include "io/zzSocket.h"

namespace {

// Gives scripts sockets and servers through integer slot ids. Each routine reads its arguments,
// looks the id up in the shared slot table, works on the zzSocket or zzServer found there and puts
// a number or text in the result. A slot is reserved first and its object attached afterwards, and
// the failure paths after that give the slot back. Sends take their bytes straight from a script
// buffer, with the size clipped to it. Errors go to ShowRuntimeError with a false second argument,
// and the routines set their own result and return themselves.
void Report(const char* message) { ShowRuntimeError(message, false); }

// The socket a send or setting acts on: the slot's own, or its server's
// listening socket; null for an id outside the table or a free slot.
zzSocket* SocketOfSlot(int32_t id) {
    NetworkSlot* slot = Network_Slot(id);
    if (!slot || !slot->inUse) return nullptr;
    // The slot's own socket is preferred, and the server's listener is used only when there is
    // none.
    if (slot->socket) return slot->socket;
    return slot->server ? slot->server->listener : nullptr;
}

// A script socket's own slot (not a server's); null otherwise.
zzSocket* ScriptSocket(int32_t id) {
    // Connecting and the per-socket settings go through this stricter lookup, so a server's id
    // gives null here although SocketOfSlot would return its listener.
    NetworkSlot* slot = Network_Slot(id);
    return slot && slot->inUse && slot->socket ? slot->socket : nullptr;
}

// The bytes of a send: the buffer's first `size` bytes, the size clipped
// to the buffer; false for an id that names no buffer.
bool SendBytes(RValue* args, int bufferArg, int sizeArg, const uint8_t** data, int* size) {
    IBuffer* buffer = BufferManager_Get(ZZGetInt32(args, bufferArg));
    if (!buffer) return false;
    *data = buffer->data;
    *size = std::clamp(ZZGetInt32(args, sizeArg), 0, buffer->size);
    return true;
}

// A new script socket in a slot: -1 when the table is full.
int32_t CreateScriptSocket(int32_t kind, const char* fullMessage) {
    Network_StartOnce();
    if (kind == SOCKET_KIND_BLUETOOTH) Report("Error: Bluetooth not yet implemented");
    // The slot is reserved before the socket is built, so a full table leaves no object to clean
    // up.
    const int32_t id = Network_AllocSlot();
    if (id < 0) {
        Report(fullMessage);
        return -1;
    }
    auto* socket = new zzSocket(kind);
    // The socket carries its own slot id, which must match the table index it is stored under two
    // lines below.
    socket->id = id;
    socket->AllocReceiveBuffer(SCRIPT_SOCKET_BUFFER);
    Network_Slot(id)->socket = socket;
    return id;
}

void F_NetworkCreateSocket(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t kind = ZZGetInt32(args, 0);
    const int32_t id = CreateScriptSocket(kind, "Cannot allocate any more sockets");
    // Only datagram kinds get their native socket at this point; other kinds leave here without
    // one. The id is tested first because -1 names no slot to look into.
    if (id >= 0 && IsDatagramKind(kind)) Network_Slot(id)->socket->CreateNative();
    SetReal(result, id);
}

void F_NetworkCreateSocketExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const int32_t id = CreateScriptSocket(ZZGetInt32(args, 0), "Cannot allocate any more sockets");
    if (id < 0) return;
    zzSocket* socket = Network_Slot(id)->socket;
    HostAddress any;
    // The cast keeps the low 16 bits of the number, so 70000 would become port 4464. The other
    // fields of the address keep their defaults.
    any.port = (uint16_t)ZZGetInt32(args, 1);
    // Bind is tried only if the native socket was made, since || stops at the first true side.
    // Either failure destroys the slot just taken, and the result stays at the -1 set on entry.
    if (socket->CreateNative() == HOST_NO_SOCKET || socket->Bind(any) != 0) {
        Network_DestroySlot(id);
        return;
    }
    SetReal(result, id);
}

// Shared by the framed and raw server calls, which differ only in the flag given to zzServer. The
// client limits are checked before a slot is taken, so those early exits have nothing to undo.
// Every exit before the last line leaves the result at -1.
void CreateServer(RValue& result, RValue* args, bool raw) {
    SetReal(result, -1);
    Network_StartOnce();
    const int32_t kind = ZZGetInt32(args, 0);
    const int32_t port = ZZGetInt32(args, 1);
    const int32_t maximum = ZZGetInt32(args, 2);
    // The test is strict, so a maximum equal to SERVER_MAX_CLIENTS is accepted. Together with the
    // next check the allowed range is 1 to SERVER_MAX_CLIENTS.
    if (maximum > SERVER_MAX_CLIENTS) {
        char message[128];
        snprintf(message, sizeof message,
                 "Maximum number of clients for server must be less than %d on this platform", SERVER_MAX_CLIENTS);
        Report(message);
        return;
    }
    if (maximum < 1) {
        Report("Maximum number of clients for server cannot be less than 1");
        return;
    }
    if (kind == SOCKET_KIND_BLUETOOTH) Report("Error: Bluetooth not yet implemented");
    const int32_t id = Network_AllocSlot();
    if (id < 0) {
        Report("Cannot allocate anymore sockets");
        return;
    }
    auto* server = new zzServer(raw);
    // The server isn't in its slot yet, so on failure it is deleted by hand and the slot is
    // overwritten with a blank one, making it free again. Without the reset each failed start
    // would use up a slot for good.
    if (server->Start(kind, port, maximum) < 0) {
        delete server;
        *Network_Slot(id) = NetworkSlot{};
        return;
    }
    // The id is given and the server attached only after a successful start, so the table never
    // holds a server that failed to start.
    server->SetId(id);
    Network_Slot(id)->server = server;
    SetReal(result, id);
}

void F_NetworkCreateServer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CreateServer(result, args, false);
}

void F_NetworkCreateServerRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CreateServer(result, args, true);
}

// Checks the argument count and kinds itself before using them. Each of these errors, like an id
// that names no script socket, reports a message and leaves the result at 0.
void F_NetworkConnect(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    Network_StartOnce();
    if (argc != 3) {
        Report("Illegal argument count");
        return;
    }
    // Kinds are compared exactly, so a number held under any kind other than VALUE_REAL is
    // refused.
    if (args[0].Kind() != VALUE_REAL || args[1].Kind() != VALUE_STRING || args[2].Kind() != VALUE_REAL) {
        Report("Illegal argument type");
        return;
    }
    zzSocket* socket = ScriptSocket(ZZGetInt32(args, 0));
    if (!socket) {
        Report("Illegal socket index");
        return;
    }
    SetReal(result, socket->ConnectWithHandshake(ZZGetString(args, 1), ZZGetInt32(args, 2)));
}

// Goes to Connect instead of ConnectWithHandshake, and leaves out the count and kind checks of
// F_NetworkConnect.
void F_NetworkConnectRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    Network_StartOnce();
    zzSocket* socket = ScriptSocket(ZZGetInt32(args, 0));
    if (!socket) {
        Report("Illegal socket index");
        return;
    }
    SetReal(result, socket->Connect(ZZGetString(args, 1), ZZGetInt32(args, 2)));
}

// A send on a slot's socket of the buffer's bytes: -1 for a bad id or buffer.
void SendOnSlot(RValue& result, RValue* args, int (zzSocket::*send)(const void*, int)) {
    SetReal(result, -1);
    zzSocket* socket = SocketOfSlot(ZZGetInt32(args, 0));
    const uint8_t* data = nullptr;
    int size = 0;
    // SendBytes runs only when a socket was found, and both failures leave -1 without a message.
    if (!socket || !SendBytes(args, 1, 2, &data, &size)) return;
    SetReal(result, (socket->*send)(data, size));
}

void F_NetworkSendPacket(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SendOnSlot(result, args, &zzSocket::SendPacket);
}

void F_NetworkSendRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SendOnSlot(result, args, &zzSocket::SendRaw);
}

void F_NetworkSendBroadcast(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    Network_StartOnce();
    const uint8_t* data = nullptr;
    int size = 0;
    // The buffer is checked before the socket: a bad buffer is reported to the script, while a bad
    // socket id quietly gives -1.
    if (!SendBytes(args, 2, 3, &data, &size)) {
        Report("Illegal Buffer ID");
        return;
    }
    zzSocket* socket = SocketOfSlot(ZZGetInt32(args, 0));
    if (!socket) return;
    const int sent = socket->Broadcast(ZZGetInt32(args, 1), data, size);
    // A return of 0 from Broadcast is turned into the byte count. For 64 bytes, 0 becomes 64,
    // while any other value, such as -1, goes through unchanged.
    SetReal(result, sent == 0 ? size : sent);
}

void SendUdp(RValue& result, RValue* args, bool framed) {
    SetReal(result, -1);
    zzSocket* socket = SocketOfSlot(ZZGetInt32(args, 0));
    const uint8_t* data = nullptr;
    int size = 0;
    if (!socket || !SendBytes(args, 3, 4, &data, &size)) return;
    // The reliable path needs both the framed call and a socket switched to reliable by
    // network_set_config. A raw send skips it even on a reliable socket.
    if (framed && socket->reliable) {
        SetReal(result, Reliable_Send(socket, ZZGetString(args, 1), ZZGetInt32(args, 2), data, size));
        return;
    }
    SetReal(result, socket->SendDatagram(ZZGetString(args, 1), ZZGetInt32(args, 2), data, size, framed));
}

void F_NetworkSendUdp(RValue& result, CInstance*, CInstance*, int, RValue* args) { SendUdp(result, args, true); }
void F_NetworkSendUdpRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) { SendUdp(result, args, false); }

void F_NetworkResolve(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Network_StartOnce();
    char text[16] = "";
    // On failure the text is emptied, so nothing half-written reaches the script and an unresolved
    // name gives an empty string.
    if (!Network_ResolveText(ZZGetString(args, 0), text)) text[0] = 0;
    FreeRValue(result);
    ZZCreateString(result, text);
}

// The result is left untouched, so a script learns nothing from it about whether the id was in
// use.
void F_NetworkDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) { Network_DestroySlot(ZZGetInt32(args, 0)); }

void F_NetworkSetTimeout(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    // Uses the wider lookup, so a server's id sets the timeouts of its listening socket. With no
    // socket the result stays 0.
    zzSocket* socket = SocketOfSlot(ZZGetInt32(args, 0));
    if (!socket) return;
    SetReal(result, socket->SetTimeouts(ZZGetInt32(args, 1), ZZGetInt32(args, 2)));
}

void F_NetworkSetConfig(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    const int32_t option = ZZGetInt32(args, 0);
    // Options 0 and 1 change settings shared by the whole module, and their second argument is the
    // value. Options 2 to 4 act on one socket, and their second argument is its id.
    switch (option) {
    case 0: g_NetworkSettings.connectTimeout = ZZGetInt32(args, 1); return;
    case 1: g_NetworkSettings.nonBlockingConnect = ZZGetBool(args, 1); return;
    case 2:
    case 3:
    case 4: {
        // A server id or a free slot ends here with the result still 0.
        zzSocket* socket = ScriptSocket(ZZGetInt32(args, 1));
        if (!socket) return;
        // Option 4 returns what SetHardClose gives. Options 2 and 3 share the other branch, where
        // the comparison with 2 makes 2 switch reliable on and 3 switch it off.
        if (option == 4)
            SetReal(result, socket->SetHardClose());
        else
            socket->reliable = option == 2;
        return;
    }
    default:
        Report("network_set_config : unknown parameter");
        SetReal(result, -1);
    }
}

}  // namespace

std::span<const BuiltinRow> NetworkBuiltinRows() {
    // The rows are static so that the returned span keeps pointing at live storage.
    static const BuiltinRow rows[] = {
        {"network_create_socket", F_NetworkCreateSocket, 1, 0},
        {"network_create_socket_ext", F_NetworkCreateSocketExt, 2, 0},
        {"network_create_server", F_NetworkCreateServer, 3, 0},
        {"network_create_server_raw", F_NetworkCreateServerRaw, 3, 0},
        {"network_connect", F_NetworkConnect, 3, 0},
        {"network_connect_raw", F_NetworkConnectRaw, 3, 0},
        {"network_send_packet", F_NetworkSendPacket, 3, 0},
        {"network_send_raw", F_NetworkSendRaw, 3, 0},
        {"network_send_broadcast", F_NetworkSendBroadcast, 4, 0},
        {"network_send_udp", F_NetworkSendUdp, 5, 0},
        {"network_send_udp_raw", F_NetworkSendUdpRaw, 5, 0},
        {"network_resolve", F_NetworkResolve, 1, 0},
        {"network_destroy", F_NetworkDestroy, 1, 0},
        {"network_set_timeout", F_NetworkSetTimeout, 3, 0},
        {"network_set_config", F_NetworkSetConfig, 2, 0},
    };
    return rows;
}
