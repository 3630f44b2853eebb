// The debugger link over the socket layer: a server on 127.0.0.1 for one
// debugger client at a time, the announcement datagram that tells a
// debugger where the game is, and the thread that keeps answering while a
// modal dialog holds the main thread.
#pragma once
#include <cstdint>

class zzSocket;

// The server's work once: accepts, greetings, and the requests that came in.
void DebugServer_Process();
// Set when the server starts: whether the first room waits for a debugger.
void DebuggerEnableWait(bool wait);
// The bytes of the server's own receive buffer (0 without a server).
int64_t DebugServer_ReceiveBufferBytes();
// Every half second until a debugger connects: the announcement.
void DebugServer_Announce();

// The link's requests run once with the code unpatched (the keep-alive
// thread's work; the main thread is held in a dialog meanwhile).
void DebuggerServiceOnce();

// What the server hands over (installed as the network layer's hooks).
void DebugServer_ClientReady(zzSocket* client);
void DebugServer_Packet(zzSocket* client, const uint8_t* data, int32_t size);
void DebugServer_ClientGone(zzSocket* client);
