// Round trips of a small framed packet on loopback between a runtime server
// and a runtime client in one process (the client sends, the server's data
// event echoes it, the client's data event takes the echo; both sides are
// read by the network poll), against two plain non-blocking sockets doing
// the same: a readiness poll, the header and the payload read, the echo.
// The summary comes from rounds of each taken in turn. Goal: the runtime's
// rate at least 0.8 of the plain sockets'.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/DS_Map.h"
#include "base/IBuffer.h"
#include "code/EventState.h"
#include "io/Network.h"
#include "io/zzServer.h"
#include "io/zzSocket.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int PAYLOAD = 32;
constexpr int kRounds = 7;
const uint8_t kPayload[PAYLOAD + 1] = "a packet of thirty-two bytes....";

// ---- The runtime pair ----

struct RuntimePair {
    int32_t server = -1, client = -1, accepted = -1;
    int64_t echoes = 0;  // packets the client got back
};
RuntimePair g_Pair;

double MapNumber(int32_t map, const char* key) {
    const DsMapElement* element = DsMap_Get(map)->Find(RValue::String(key));
    return element ? element->value.val : -1;
}

// What a script's networking event would do: the server's side echoes, the
// client's side counts.
void EchoEvent(bool) {
    const int32_t map = g_AsyncLoad;
    const int32_t type = (int32_t)MapNumber(map, "type");
    if (type == NETWORK_CONNECT) g_Pair.accepted = (int32_t)MapNumber(map, "socket");
    if (type != NETWORK_DATA) return;
    const int32_t id = (int32_t)MapNumber(map, "id");
    IBuffer* buffer = BufferManager_Get((int32_t)MapNumber(map, "buffer"));
    const int size = (int)MapNumber(map, "size");
    if (id == g_Pair.client) {
        if (size == PAYLOAD && memcmp(buffer->data, kPayload, PAYLOAD) == 0) ++g_Pair.echoes;
        return;
    }
    Network_Slot(id)->socket->SendPacket(buffer->data, size);
}

bool OpenRuntimePair() {
    Network_ClearSlots();
    g_NetworkHooks.performNetworkingEvent = EchoEvent;
    g_Pair.server = Network_AllocSlot();
    auto* server = new zzServer(true);
    if (server->Start(SOCKET_KIND_STREAM, 0, 4) != 0) return false;
    server->SetId(g_Pair.server);
    Network_Slot(g_Pair.server)->server = server;
    HostAddress local;
    HostSocket_LocalAddress(server->listener->handle, &local);

    g_Pair.client = Network_AllocSlot();
    auto* client = new zzSocket(SOCKET_KIND_STREAM);
    client->id = g_Pair.client;
    client->AllocReceiveBuffer(SCRIPT_SOCKET_BUFFER);
    Network_Slot(g_Pair.client)->socket = client;
    if (client->Connect("127.0.0.1", local.port) != 0) return false;
    for (int i = 0; i < 100000 && g_Pair.accepted < 0; ++i) Network_Poll();
    return g_Pair.accepted >= 0;
}

void RuntimeRoundTrip() {
    const int64_t before = g_Pair.echoes;
    Network_Slot(g_Pair.client)->socket->SendPacket(kPayload, PAYLOAD);
    while (g_Pair.echoes == before) Network_Poll();
}

// ---- The plain pair ----

struct PlainPair {
    int server = -1, client = -1;
    uint8_t bytes[PAYLOAD + 12];
};
PlainPair g_Plain;

bool OpenPlainPair() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0)
        return false;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    g_Plain.client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(g_Plain.client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    g_Plain.server = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
    close(listener);
    const int on = 1;
    for (int s : {g_Plain.client, g_Plain.server}) setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return g_Plain.server >= 0;
}

// Reads a framed packet once the socket says it can be read; false when
// nothing has come yet.
bool ReadFrame(int s, uint8_t* bytes) {
    pollfd one{s, POLLIN, 0};
    if (poll(&one, 1, 0) != 1) return false;
    if (recv(s, bytes, 12, 0) != 12) return false;
    uint32_t length;
    memcpy(&length, bytes + 8, 4);
    return recv(s, bytes + 12, length, 0) == (ssize_t)length;
}

bool PlainRoundTrip() {
    uint8_t* bytes = g_Plain.bytes;
    const uint32_t header[3] = {PACKET_TAG, 12, PAYLOAD};
    memcpy(bytes, header, 12);
    memcpy(bytes + 12, kPayload, PAYLOAD);
    send(g_Plain.client, bytes, sizeof g_Plain.bytes, MSG_NOSIGNAL);
    while (!ReadFrame(g_Plain.server, bytes)) {}
    send(g_Plain.server, bytes, sizeof g_Plain.bytes, MSG_NOSIGNAL);
    while (!ReadFrame(g_Plain.client, bytes)) {}
    return memcmp(bytes + 12, kPayload, PAYLOAD) == 0;
}

void BM_RuntimeRoundTrips(benchmark::State& state) {
    const int64_t before = g_Pair.echoes;
    for (auto _ : state) RuntimeRoundTrip();
    CheckWorkload(state, (double)(g_Pair.echoes - before));
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainRoundTrips(benchmark::State& state) {
    int64_t good = 0;
    for (auto _ : state) good += PlainRoundTrip();
    CheckWorkload(state, good == state.iterations() ? (double)good : 0);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RuntimeRoundTrips)->Name("RuntimeRoundTrips")->MinTime(1.0);
BENCHMARK(BM_PlainRoundTrips)->Name("PlainRoundTrips")->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    const int tripsPerRound = IsShortRun(argc, argv) ? 50 : 20000;
    InstallLayerHooks();
    if (!OpenRuntimePair() || !OpenPlainPair()) {
        fprintf(stderr, "the loopback pairs could not be opened\n");
        return 1;
    }
    const int result = RunBenchmarks(argc, argv, [&](const RecordingReporter& reporter) {
        const double runtime = reporter.TimeStartingWith("RuntimeRoundTrips");
        const double plain = reporter.TimeStartingWith("PlainRoundTrips");
        if (runtime > 0 && plain > 0)
            printf("\nround trips per second, separate runs: runtime %.0f, plain sockets %.0f, runtime/plain %.2f\n",
                   1e9 / runtime, 1e9 / plain, plain / runtime);
        const int64_t echoesBefore = g_Pair.echoes;
        int64_t plainGood = 0;
        const Rounds rounds = AlternateRounds(
            kRounds,
            [&] {
                for (int i = 0; i < tripsPerRound; ++i) RuntimeRoundTrip();
            },
            [&] {
                for (int i = 0; i < tripsPerRound; ++i) plainGood += PlainRoundTrip();
            });
        const int64_t expected = int64_t(kRounds) * tripsPerRound;
        if (g_Pair.echoes - echoesBefore != expected || plainGood != expected) {
            fprintf(stderr, "alternated rounds: %lld runtime and %lld plain echoes of %lld came back\n",
                    (long long)(g_Pair.echoes - echoesBefore), (long long)plainGood, (long long)expected);
            ++WorkloadFailures();
            return;
        }
        // The rate ratio is the inverse of the time ratio: its worst round
        // is the time ratio's largest.
        std::vector<double> rates;
        for (double r : rounds.ratio) rates.push_back(r > 0 ? 1 / r : 0);
        const Spread rate = SpreadOf(rates);
        const Spread ours = rounds.Ours(), peer = rounds.Peer();
        printf("round trips per second alternated, %d rounds of %d: runtime %.0f (best %.0f), plain sockets %.0f "
               "(best %.0f); runtime/plain min %.3f, median %.3f (goal >= 0.80)\n",
               kRounds, tripsPerRound, tripsPerRound / ours.median, tripsPerRound / ours.min,
               tripsPerRound / peer.median, tripsPerRound / peer.min, rate.min, rate.median);
    });
    Network_Shutdown();
    return result;
}
