// Games under network floods, run by the real korvane. First the step rate
// of a game whose server 64 connections flood with framed 1 KiB packets
// without pause, against an idle game run beside it at the same time (so
// both meet the same load of the machine): each counts its steps over the
// same stretch of its own clock. Goal: the flooded game at least 0.8 of the
// idle game's steps a second. Then datagrams of 100 bytes sent to a game's
// datagram socket at 4,000 and 20,000 a second for a few seconds, the loss
// counted, alone and beside the flood of 64 connections: goal none at 4,000
// alone (a rate a game keeps up with); the others are measured.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The written-game helpers (gtest) before the X11 headers ImageRun.h brings.
#include "support/Loopback.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

#include "ImageRun.h"
#include "RecordingReporter.h"

namespace {

using script::Call;
using script::Do;
using script::Set;

constexpr int kConnections = 64;
constexpr int kFloodRounds = 3;
constexpr int kPayload = 1024;
// The stretch of its own clock over which a game counts its steps, after
// the flood has had time to begin.
constexpr int kWarmUpMicroseconds = 2000000;
constexpr int kWindowMicroseconds = 6000000;
constexpr int kDatagramSeconds = 3;
constexpr int kDatagramSize = 100;

std::string Key(const std::string& name) { return Call("ds_map_find_value", {"self.async_load", "\"" + name + "\""}); }

// A game of one object with the create code, networking event and step given.
std::vector<uint8_t> Game(const std::string& create, const std::string& networking, const std::string& step) {
    WrittenGame game;
    game.builtinVariables = {"async_load"};
    WrittenObject object;
    object.record.name = "oNet";
    object.events = {{0, 0, create}, {7, 68, networking}, {3, 0, step}};
    game.objects = {object};
    RoomRecord room;
    room.name = "rmFlood";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    // The window its figures have always been taken with.
    game.header.windowWidth = 1024;
    game.header.windowHeight = 768;
    return game.Write();
}

// Counts its steps over the stretch and prints "rate <steps> <packets>",
// then ends; with a port, a raw server there counts the packets that come.
std::vector<uint8_t> StepRateGame(int port) {
    std::string create = "push.d 0\npop.v.d global packets\npush.d 0\npop.v.d self counted\n" +
                         Set("global.start", "get_timer", {});
    if (port > 0) create += Do("network_create_server_raw", {"0", std::to_string(port), "100"});
    const std::string networking = Key("type") + "push.d 3\nset.d.v eq\nbf other\n"
                                   "push.v global packets\npush.d 1\nadd.d.v\npop.v.v global packets\nother:\n";
    const std::string step = "call.i get_timer 0\npush.v global start\nsub.v.v\npop.v.v self t\n"
                             "push.v self t\npush.d " + std::to_string(kWarmUpMicroseconds) +
                             "\nset.d.v ge\nbf early\n"
                             "push.v self counted\npush.d 1\nadd.d.v\npop.v.v self counted\nearly:\n"
                             "push.v self t\npush.d " + std::to_string(kWarmUpMicroseconds + kWindowMicroseconds) +
                             "\nset.d.v ge\nbf going\n" +
                             PrintLine("rate", {"push.v self counted", "push.v global packets"}) +
                             "call.i game_end 0\npopz.v\ngoing:\n";
    return Game(create, networking, step);
}

// A datagram socket on the port: echoes "go", counts the datagrams of
// kDatagramSize bytes, and at "end" prints "received <count>" and ends.
// With a flood port, a raw server there takes a flood beside them.
std::vector<uint8_t> DatagramGame(int port, int floodPort) {
    std::string create = "push.d 0\npop.v.d global received\n" +
                         Do("network_create_socket_ext", {"1", std::to_string(port)});
    if (floodPort > 0) create += Do("network_create_server_raw", {"0", std::to_string(floodPort), "100"});
    const std::string networking =
        Key("size") + "push.d 2\nset.d.v eq\nbf notgo\n" +
        Do("network_send_udp_raw", {Key("id"), Key("ip"), Key("port"), Key("buffer"), Key("size")}) + "notgo:\n" +
        Key("size") + "push.d " + std::to_string(kDatagramSize) + "\nset.d.v eq\nbf notdata\n" +
        "push.v global received\npush.d 1\nadd.d.v\npop.v.v global received\nnotdata:\n" + Key("size") +
        "push.d 3\nset.d.v eq\nbf notend\n" + PrintLine("received", {"push.v global received"}) +
        "call.i game_end 0\npopz.v\nnotend:\n";
    return Game(create, networking, "");
}

// The numbers printed after the tag, or none.
std::vector<double> Numbers(const std::vector<std::string>& lines, const std::string& tag) {
    for (const std::string& line : lines) {
        if (line.rfind(tag + " ", 0) != 0) continue;
        std::vector<double> numbers;
        std::stringstream words(line.substr(tag.size()));
        for (double v; words >> v;) numbers.push_back(v);
        return numbers;
    }
    return {};
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons((uint16_t)port);
    return address;
}

// Connections that send framed packets as fast as the game takes them,
// until stopped; the bytes that went.
class Flood {
public:
    Flood(int port, int connections) {
        const sockaddr_in address = Loopback(port);
        for (int i = 0; i < connections; ++i) {
            int s = -1;
            // The game opens its server a moment after it starts.
            for (int attempt = 0; attempt < 1000 && s < 0; ++attempt) {
                s = socket(AF_INET, SOCK_STREAM, 0);
                if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
                close(s);
                s = -1;
                usleep(10000);
            }
            if (s >= 0) sockets_.push_back(s);
        }
        std::vector<uint8_t> packet(12 + kPayload, 'f');
        const uint32_t header[3] = {0xDEADC0DE, 12, kPayload};
        memcpy(packet.data(), header, 12);
        for (int i = 0; i < 64; ++i) chunk_.insert(chunk_.end(), packet.begin(), packet.end());
        // Two threads, each with half the connections.
        for (int t = 0; t < 2; ++t) threads_.emplace_back([this, t] { Send(t); });
    }
    ~Flood() {
        stop_ = true;
        for (std::thread& thread : threads_) thread.join();
        for (int s : sockets_) close(s);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;
    size_t Connected() const { return sockets_.size(); }
    int64_t Sent() const { return sent_.load(); }

private:
    void Send(int half) {
        std::vector<pollfd> polls;
        std::vector<size_t> offsets;
        for (size_t i = (size_t)half; i < sockets_.size(); i += 2) {
            polls.push_back({sockets_[i], POLLOUT, 0});
            offsets.push_back(0);
        }
        while (!stop_) {
            if (poll(polls.data(), polls.size(), 50) <= 0) continue;
            for (size_t i = 0; i < polls.size(); ++i) {
                if (!(polls[i].revents & POLLOUT)) continue;
                const ssize_t sent = send(polls[i].fd, chunk_.data() + offsets[i], chunk_.size() - offsets[i],
                                          MSG_DONTWAIT | MSG_NOSIGNAL);
                if (sent < 0) {
                    if (errno != EAGAIN) polls[i].fd = -1;  // the game has gone
                    continue;
                }
                offsets[i] = (offsets[i] + (size_t)sent) % chunk_.size();
                sent_ += sent;
            }
        }
    }

    std::vector<int> sockets_;
    std::vector<uint8_t> chunk_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> sent_{0};
};

struct FloodSamples {
    std::vector<double> idle, flooded, ratio;
    int64_t packets = 0;
};
FloodSamples& TheFloodSamples() {
    static FloodSamples samples;
    return samples;
}

// One round: the idle and the flooded game at the same time.
void BM_StepsUnderFlood(benchmark::State& state) {
    FloodSamples& samples = TheFloodSamples();
    for (auto _ : state) {
        imagerun::Folder idleFolder, floodedFolder;
        const int port = FreePort();
        const std::vector<uint8_t> idleImage = StepRateGame(0), floodedImage = StepRateGame(port);
        std::vector<std::string> idleLines, floodedLines;
        std::atomic<bool> floodedDone{false};
        std::thread idle([&] { idleLines = imagerun::RunHeadless(idleFolder, idleImage); });
        std::thread flooded([&] {
            floodedLines = imagerun::RunHeadless(floodedFolder, floodedImage);
            floodedDone = true;
        });
        size_t connected = 0;
        {
            Flood flood(port, kConnections);
            connected = flood.Connected();
            while (!floodedDone) usleep(20000);
        }
        idle.join();
        flooded.join();
        const std::vector<double> idleRate = Numbers(idleLines, "rate"), floodedRate = Numbers(floodedLines, "rate");
        if (connected != (size_t)kConnections || idleRate.size() != 2 || floodedRate.size() != 2 ||
            floodedRate[1] <= 0) {
            fprintf(stderr, "flood round: %zu of %d connected; idle printed %zu numbers, flooded %zu\n", connected,
                    kConnections, idleRate.size(), floodedRate.size());
            return state.SkipWithError("the games did not run under the flood");
        }
        const double seconds = kWindowMicroseconds / 1e6;
        samples.idle.push_back(idleRate[0] / seconds);
        samples.flooded.push_back(floodedRate[0] / seconds);
        samples.ratio.push_back(floodedRate[0] / idleRate[0]);
        samples.packets += (int64_t)floodedRate[1];
        state.SetIterationTime(seconds);
    }
    CheckWorkload(state, (double)samples.packets);
}
BENCHMARK(BM_StepsUnderFlood)->UseManualTime()->Iterations(kFloodRounds)->Unit(benchmark::kSecond);

// Datagrams at the rate given, with the flood beside them or not: sent, received.
std::map<std::pair<int, bool>, std::pair<int64_t, int64_t>>& TheDatagramCounts() {
    static std::map<std::pair<int, bool>, std::pair<int64_t, int64_t>> counts;
    return counts;
}

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

void BM_DatagramsAtARate(benchmark::State& state) {
    const int rate = (int)state.range(0);
    const bool flooded = state.range(1) != 0;
    for (auto _ : state) {
        imagerun::Folder folder;
        const int port = FreePort(), floodPort = flooded ? FreePort() : 0;
        const std::vector<uint8_t> image = DatagramGame(port, floodPort);
        std::vector<std::string> lines;
        std::atomic<bool> done{false};
        std::thread game([&] {
            lines = imagerun::RunHeadless(folder, image);
            done = true;
        });
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in address = Loopback(port);
        connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        timeval wait{0, 100000};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char reply[16];
        bool up = false;
        // Until the game answers: before its socket is open, a refusal
        // comes back at once.
        for (int i = 0; i < 600 && !up && !done; ++i) {
            send(s, "go", 2, 0);
            up = recv(s, reply, sizeof reply, 0) == 2;
            if (!up) usleep(100000);
        }
        std::unique_ptr<Flood> flood;
        if (up && flooded) flood = std::make_unique<Flood>(floodPort, kConnections);
        std::vector<uint8_t> datagram(kDatagramSize, 'u');
        const int64_t total = (int64_t)rate * kDatagramSeconds;
        int64_t sent = 0;
        const double start = Now();
        while (up && sent < total) {
            const int64_t due = std::min(total, (int64_t)((Now() - start) * rate) + 1);
            for (; sent < due; ++sent) {
                memcpy(datagram.data(), &sent, 4);
                send(s, datagram.data(), datagram.size(), 0);
            }
            usleep(500);
        }
        const double took = Now() - start;
        flood.reset();
        for (int i = 0; i < 600 && !done; ++i) {
            send(s, "end", 3, 0);
            usleep(50000);
        }
        game.join();
        close(s);
        const std::vector<double> received = Numbers(lines, "received");
        if (!up || received.size() != 1) return state.SkipWithError("the datagram game did not run");
        TheDatagramCounts()[{rate, flooded}] = {sent, (int64_t)received[0]};
        state.SetIterationTime(took);
    }
    CheckWorkload(state, (double)TheDatagramCounts()[{rate, flooded}].second);
}
BENCHMARK(BM_DatagramsAtARate)
    ->Args({4000, 0})
    ->Args({20000, 0})
    ->Args({4000, 1})
    ->Args({20000, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](const RecordingReporter&) {
        const FloodSamples& samples = TheFloodSamples();
        if (!samples.ratio.empty()) {
            const Spread idle = SpreadOf(samples.idle), flooded = SpreadOf(samples.flooded),
                         ratio = SpreadOf(samples.ratio);
            printf("\nsteps a second, %zu rounds of %.0f s: idle game %.1f (min %.1f), game flooded by %d connections "
                   "%.1f (min %.1f), %lld packets read; flooded/idle min %.3f, median %.3f (goal >= 0.80)\n",
                   samples.ratio.size(), kWindowMicroseconds / 1e6, idle.median, idle.min, kConnections,
                   flooded.median, flooded.min, (long long)samples.packets, ratio.min, ratio.median);
        }
        for (const auto& [run, counts] : TheDatagramCounts()) {
            const auto [rate, flooded] = run;
            const double lost = counts.first > 0 ? 100.0 * (double)(counts.first - counts.second) / (double)counts.first : 0;
            printf("datagrams at %d a second for %d s%s: %lld sent, %lld received, %.2f%% lost (%s)\n", rate,
                   kDatagramSeconds, flooded ? " beside the flood of 64 connections" : "", (long long)counts.first,
                   (long long)counts.second, lost, rate <= 4000 && !flooded ? "goal 0" : "measured");
        }
    });
}
