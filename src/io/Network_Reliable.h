// Reliable datagrams: a datagram socket in reliable mode sends its framed
// datagrams with a CRC-32, a type and a sequence number; the receiver drops
// damaged and repeated ones and acknowledges the numbers it got, and the
// sender sends every datagram again until its number is acknowledged.
// Delivery order is not restored. Main thread only.
#pragma once
#include <cstdint>

class zzSocket;

// Datagram types.
constexpr uint8_t RELIABLE_PLAIN = 0, RELIABLE_DATA = 1, RELIABLE_ACKS = 2;
constexpr int32_t RELIABLE_HEADER_SIZE = 12;

// Sends size bytes as a numbered datagram from the socket to host and port
// and keeps it until acknowledged. The payload bytes sent, -4 when no more
// than the header went, or the datagram send's negative result.
int Reliable_Send(zzSocket* socket, const char* host, int32_t port, const uint8_t* data, int32_t size);
// One received datagram of a socket in reliable mode: the payload to
// deliver and its size, or null when the datagram is dropped or was an
// acknowledgement list.
const uint8_t* Reliable_Parse(zzSocket* socket, const uint8_t* datagram, int32_t size, const char* address,
                              int32_t port, int32_t* payloadSize);
// Once a step: acknowledgement lists due, and the oldest datagram waiting
// too long sent again.
void Reliable_Update();
// Forgets every peer and pending datagram (teardown).
void Reliable_Shutdown();
