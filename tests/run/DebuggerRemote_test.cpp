// The remote debugger over loopback against the real program: a Python
// client hears the announcement, connects, reads the game's structure, sets
// a breakpoint in a written script, is handed the stop with its call stack
// and locals, steps over and out, evaluates a watch and resumes; a second
// debugger is refused meanwhile, and closing the connection while the game
// is held lets it run on to its end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "imagewriter/Assembler.h"
#include "imagewriter/ImageWriter.h"
#include "support/PythonPeer.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

// What the Python debugger clients share: the handshake's words, the
// request and reply framing, and a reader of a reply's fields.
const std::string kClientPrelude = R"PY(
import socket, struct, sys, time

ANSWER = struct.pack('<IIII', 0x4B564E41, 0x2E5A7A31, 16, 0)
CONFIRM = struct.pack('<III', 0x4B564E43, 0x6F4B2E31, 12)
GREETING = b'KV:Atrium-Connect\0'
MAGIC = 0xBE11C0DE

def say(*words):
    print(*words, flush=True)

def exact(s, n):
    got = b''
    while len(got) < n:
        part = s.recv(n - len(got))
        if not part:
            raise EOFError('closed after %d of %d' % (len(got), n))
        got += part
    return got

def until_closed(s):
    got = b''
    while True:
        part = s.recv(100)
        if not part:
            return got
        got += part

def connect(port):
    for _ in range(400):
        try:
            return socket.create_connection(('127.0.0.1', port), timeout=20)
        except OSError:
            time.sleep(0.05)
    sys.exit('no debugger server')

def request(s, command, data=b''):
    s.sendall(struct.pack('<IIII', MAGIC, 44, 16 + len(data), command) + data)

def reply(s):
    magic, size, command = struct.unpack('<III', exact(s, 12))
    assert magic == MAGIC, hex(magic)
    return command, size, exact(s, size - 12)

class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0
    def take(self, form):
        value = struct.unpack_from('<' + form, self.data, self.at)
        self.at += struct.calcsize('<' + form)
        return value[0]
    def text(self):
        n = self.take('I')
        value = self.data[self.at:self.at + n - 1].decode()
        self.at += n
        return value
    def value(self):
        kind = self.take('I')
        if kind == 0:
            return self.take('d')
        if kind == 1:
            return self.text()
        raise ValueError('value kind %d' % kind)
    def variables(self):
        return {self.take('i'): self.value() for _ in range(self.take('I'))}

def structure(s):
    """The game's structure: the reply, and the step event's and the
    scripts' code references."""
    request(s, 2)
    command, size, body = reply(s)
    r = Reader(body)
    assert r.take('I') == 0x5645525F and r.take('I') == 4
    r.take('I')
    assert r.take('I') == 0x434F4445
    for _ in range(r.take('I')):
        r.take('I'); r.text()
        n = r.take('I')
        r.at += n + (-n % 4)
    assert r.take('I') == 0x4F424A5F
    step = None
    for _ in range(r.take('I')):
        for _ in range(6): r.take('I')
        r.text()
        for event_type in range(15):
            for _ in range(r.take('I')):
                r.take('I'); r.take('I')
                reference = r.take('Q')
                name = r.text()
                if event_type == 3:
                    step = reference
    assert r.take('I') == 0x53435254
    scripts = {}
    for _ in range(r.take('I')):
        index = r.take('i')
        reference = r.take('Q') if index >= 0 else 0
        scripts[r.text()] = reference
    return command, size, body, step, scripts

def attach(port):
    s = connect(port)
    assert exact(s, 18) == GREETING
    s.sendall(ANSWER)
    assert exact(s, 12) == CONFIRM
    return s

)PY";

const std::string kClient = kClientPrelude + R"PY(
port, announce_port, watch_hex = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
LOCALS, CALL_STACK = 16, 64

# The announcement comes as a framed datagram until a debugger connects.
listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listener.bind(('127.0.0.1', announce_port))
listener.settimeout(20)
datagram = listener.recv(100)
say('announce', struct.unpack_from('<III', datagram)[2], datagram[12:].decode())

s = attach(port)

second = connect(port)
say('second', until_closed(second).decode())

# The structure: the script's and the step event's code references.
command, size, body, step, scripts = structure(s)
script = scripts['scr_work']
say('structure', command, size == 12 + len(body), step != 0, script != 0)

def state():
    request(s, 11, struct.pack('<i', LOCALS | CALL_STACK))
    command, size, body = reply(s)
    r = Reader(body)
    if r.take('I') == 0:
        return None
    r.take('I'); r.take('Q')
    code, position = r.take('Q'), r.take('I')
    r.take('I'); r.take('I')
    local = r.variables()
    assert r.take('I') == 0
    for _ in range(r.take('I')): r.value()
    callers = []
    for _ in range(r.take('I')):
        caller = r.take('Q'); r.take('I'); r.take('I'); r.take('I')
        for _ in range(r.take('I')): r.value()
        r.variables()
        callers.append(caller)
    where = {script: 'script', step: 'step'}.get(code, hex(code))
    return where, position, local, [{script: 'script', step: 'step'}.get(c, hex(c)) for c in callers]

def wait_for_stop():
    for _ in range(400):
        held = state()
        if held:
            return held
        time.sleep(0.05)
    sys.exit('never stopped')

def show(tag, held):
    where, position, local, callers = held
    values = ' '.join('%d=%g' % (k, v) for k, v in sorted(local.items()))
    say(tag, where, position, 'locals', values or '-', 'callers', ' '.join(callers) or '-')

# Break at the store of the script's second local.
request(s, 9, struct.pack('<IQII', 1, script + 32, 1, 0))
show('stop', wait_for_stop())
request(s, 6, struct.pack('<I', 1))
show('over', wait_for_stop())

watch = bytes.fromhex(watch_hex)
request(s, 10, struct.pack('<II', 1, 5) + watch)
command, size, body = reply(s)
r = Reader(body)
assert r.take('I') == 1 and r.take('I') == 5
say('watch', '%g' % r.value())

request(s, 6, struct.pack('<I', 2))
show('out', wait_for_stop())

# Resumed, the game meets the breakpoint again in its next step; the client
# then leaves with the game held.
request(s, 4)
time.sleep(0.3)
show('again', wait_for_stop())
s.close()
say('closed')
)PY";

// The last step (at 60 a second) of a game that a debugger started beside
// it must still find running: a fast build runs 60 steps in a second, while
// starting Python alone can take seconds on a loaded machine.
constexpr int kStepsForADebuggerToStart = 600;

// scr_work sets its two locals (stores at 12 and 32) and returns; the step
// event counts steps, calls it, and prints the count and ends the game at
// the last step (with none, it neither prints nor ends). With endStep an
// end-step event runs too, so that a step out of the step event ends.
std::vector<uint8_t> DebuggedGame(int lastStep = 60, const std::string& create = "", bool localsTable = false,
                                  bool endStep = false) {
    WrittenGame game;
    game.scriptLocalsTable = localsTable;
    game.header.majorVersion = 2;
    game.rooms.push_back(RoomRecord{});
    game.rooms[0].name = "rmDebugged";
    game.rooms[0].speed = 60;
    game.rooms[0].instances = {{0, 0, 0, 100001}};
    WrittenObject target;
    target.record.name = "oTarget";
    std::string step = "push.v self steps\npush.d 1\nadd.d.v\npop.v.v self steps\ncall.i scr_work 0\npopz.v\n";
    if (lastStep > 0)
        step += PrintLine("trace", {"push.v self steps"}) + "push.v self steps\npush.d " + std::to_string(lastStep) +
                "\nset.d.v ge\nbf going\ncall.i game_end 0\npopz.v\ngoing:\n";
    target.events = {{0, 0, "push.d 0\npop.v.d self steps\n" + create}, {3, 0, step}};
    if (endStep) target.events.push_back({3, 2, "push.v self steps\npopz.v\n"});
    game.objects.push_back(target);
    game.localVariables = {"l_a", "l_b"};
    game.scripts.push_back({"scr_work", "push.d 7\npop.v.d local l_a\npush.d 8\npop.v.d local l_b\n"
                                        "push.d 0\nconv.d.v\nret.v"});
    game.UseSmallRooms();
    return game.Write();
}

// A watch package of the assembled code, its one fix-up (a variable or a
// function, at the instruction at byte 0), as hex for the client.
std::string WatchPackageHex(const std::string& text, const std::string& name, bool function) {
    const AssembledCode code = Assemble(text);
    EXPECT_TRUE(code.ok()) << code.error;
    std::vector<uint8_t> bytes;
    auto u32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    };
    auto string = [&](const std::string& t) {
        u32((uint32_t)t.size() + 1);
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
    };
    string(text);
    u32((uint32_t)code.words.size() * 4);
    for (uint32_t word : code.words) u32(word);
    for (bool functions : {false, true}) {
        u32(functions == function ? 1 : 0);
        if (functions == function) {
            string(name);
            u32(1);
            u32(0);
        }
    }
    u32(0);  // strings
    u32(0);  // string pushes
    std::string hex;
    char pair[3];
    for (uint8_t b : bytes) {
        snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

TEST(DebuggerRemote, APythonClientBreaksStepsWatchesAndLeavesTheGameRunning) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    const std::string announce = std::to_string(FreePort());
    const auto run = RunWithPythonPeer(
        folder, DebuggedGame(kStepsForADebuggerToStart), "-debuggerannounce " + port + " " + announce,
        {"client", kClient, port + " " + announce + " " + WatchPackageHex("push.v self steps", "steps", false)});
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output << folder.Read("client.txt");
    const std::string client = folder.Read("client.txt");
    const std::string stops[] = {
        "announce 8 KVA:Ping\n",
        "second KV:BYE\n",
        "structure 2 True True True\n",
        // Held before the store of l_b: l_a holds 7, the step event called.
        "stop script 32 locals 200000=7 callers step\n",
        // Over: the script's next instruction, l_b set.
        "over script 40 locals 200000=7 200001=8 callers step\n",
    };
    size_t at = 0;
    for (const std::string& line : stops) {
        const size_t found = client.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing " << line << "in\n" << client << run.output;
        at = found + line.size();
    }
    // The watch reads the held instance's step count, which the step then prints.
    const auto watch = PrintedNumbers(client, "watch");
    ASSERT_EQ(watch.size(), 1u) << client;
    const auto traces = PrintedNumbers(run.output, "trace");
    ASSERT_FALSE(traces.empty()) << run.output;
    EXPECT_NE(std::find(traces.begin(), traces.end(), watch[0]), traces.end()) << client << run.output;
    // Out: back in the step event, right after the call's result is dropped.
    EXPECT_EQ(PrintedRows(client, "out"),
              (std::vector<std::vector<std::string>>{{"step", "40", "locals", "-", "callers", "-"}}))
        << client;
    EXPECT_EQ(PrintedRows(client, "again"), (std::vector<std::vector<std::string>>{
                                                {"script", "32", "locals", "200000=7", "callers", "step"}}))
        << client;
    EXPECT_NE(client.find("closed\n"), std::string::npos) << client;
    // Closing released the held game: it ran on to its last step.
    EXPECT_EQ(traces.back(), kStepsForADebuggerToStart) << run.output;
    EXPECT_NE(run.output.find("Debugger connected\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Debugger disconnected\n"), std::string::npos) << run.output;
}

// 2,000 seeded packets of every command number with random, oversized and
// truncated contents, then packets whose size word the stream cannot take;
// afterwards a new debugger is answered and the game runs to its end.
// An attached debugger's last words: a request whose 16-byte answer it
// prints, then a watch (its package in hex, the second argument) that calls
// game_end, and the end of the connection.
const std::string kAnswerThenEnd = R"PY(
def answer_then_end(s):
    s.sendall(struct.pack('<IIIII', MAGIC, 44, 20, 19, 0))
    print('answered', *struct.unpack('<IIII', exact(s, 16)), flush=True)
    watch = bytes.fromhex(sys.argv[2])
    s.sendall(struct.pack('<IIIIII', MAGIC, 44, 24 + len(watch), 10, 1, 9) + watch)
    s.settimeout(30)
    try:
        while s.recv(65536):
            pass
        print('ended', flush=True)
    except OSError as error:
        print('still running', error, flush=True)
)PY";

const std::string kHostileClient = R"PY(
import random, socket, struct, sys, threading, time

port = int(sys.argv[1])
ANSWER = struct.pack('<IIII', 0x4B564E41, 0x2E5A7A31, 16, 0)
MAGIC = 0xBE11C0DE

def exact(s, n):
    got = b''
    while len(got) < n:
        part = s.recv(n - len(got))
        if not part:
            raise OSError('refused or closed')
        got += part
    return got

# Until the last debugger's leaving is seen, a new one is refused: retry.
def connect():
    for _ in range(400):
        try:
            s = socket.create_connection(('127.0.0.1', port), timeout=20)
            exact(s, 18)
            s.sendall(ANSWER)
            exact(s, 12)
            return s
        except OSError:
            time.sleep(0.05)
    sys.exit('no debugger server')

def drain(s):
    try:
        while s.recv(65536):
            pass
    except OSError:
        pass

)PY" + kAnswerThenEnd + R"PY(
random.seed(2000)
WORDS = [0, 1, 2, 3, 4, 16, 255, 1024, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE]
def contents():
    shape = random.randrange(4)
    if shape == 0:
        return bytes(random.randrange(256) for _ in range(random.randrange(64)))
    if shape == 1:
        return b''.join(struct.pack('<I', random.choice(WORDS)) for _ in range(random.randrange(12)))
    if shape == 2:
        return struct.pack('<I', random.choice(WORDS)) + bytes(random.randrange(256) for _ in range(random.randrange(200)))
    return b''

s = connect()
reader = threading.Thread(target=drain, args=(s,), daemon=True)
reader.start()
for i in range(2000):
    command = random.choice(list(range(21)) + [0xFFFFFFFF])
    data = contents()
    s.sendall(struct.pack('<IIII', MAGIC, 44, 16 + len(data), command) + data)
s.sendall(struct.pack('<IIII', MAGIC, 44, 16, 4))  # resume whatever was paused
time.sleep(0.5)
s.close()

# Size words that no packet can have: the connection ends.
for total in (8, 15, 17 * 1024 * 1024):
    bad = connect()
    bad.sendall(struct.pack('<IIII', MAGIC, 44, total, 11))
    bad.settimeout(20)
    try:
        left = bad.recv(100)
    except OSError:
        left = b'?'
    print('malformed', total, 'closed' if left == b'' else repr(left), flush=True)
    bad.close()

time.sleep(0.3)
answer_then_end(connect())
)PY";

TEST(DebuggerRemote, TwoThousandHostilePacketsLeaveTheGameRunningAndAnswering) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    const auto run = RunWithPythonPeer(folder, DebuggedGame(0), "-debugger " + port,
                                       {"hostile", kHostileClient,
                                        port + " " + WatchPackageHex("call.i game_end 0", "game_end", true)});
    const std::string client = folder.Read("hostile.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << client;
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("runtime error"), std::string::npos) << run.errors;
    EXPECT_EQ(client,
              "malformed 8 closed\nmalformed 15 closed\nmalformed 17825792 closed\n"
              "answered 3188834526 16 19 0\nended\n");
}

// The debugger client of our own, driven as a user would: a script on its
// standard input breaks in the step event, prints the instance, changes its
// step count and lets the game run on, which then prints the new count.
TEST(DebuggerRemote, KvdebugBreaksInAStepEventAndAChangedVariableReachesTheGame) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    std::ofstream(folder / "commands.txt") << "scripts\n"
                                              "break kvl_Object_oTarget_Step_0 40\n"
                                              "wait\n"
                                              "where\n"
                                              "print 100001\n"
                                              "eval steps\n"
                                              "set steps 1000\n"
                                              "clear kvl_Object_oTarget_Step_0 40\n"
                                              "continue\n"
                                              "quit\n";
    const auto run = folder.Run(DebuggedGame(kStepsForADebuggerToStart), "-debugger " + port, "",
                                KvdebugOnceListening(std::stoi(port), "<commands.txt >kvdebug.txt 2>&1"));
    const std::string session = folder.Read("kvdebug.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << session;
    size_t at = 0;
    for (const char* line : {"kvl_Object_oTarget_Step_0\n", "scr_work\n",
                             "breakpoint at kvl_Object_oTarget_Step_0+40\n", "held at kvl_Object_oTarget_Step_0+40\n",
                             "at kvl_Object_oTarget_Step_0+40 (self 100001)\n", "instance 100001 at (0, 0)\n",
                             "  steps = ", "steps = ", "steps = 1000\n", "cleared kvl_Object_oTarget_Step_0+40\n"}) {
        const size_t found = session.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing " << line << " in\n" << session;
        at = found + strlen(line);
    }
    const auto traces = PrintedNumbers(run.output, "trace");
    ASSERT_FALSE(traces.empty()) << run.output;
    EXPECT_EQ(traces.back(), 1000) << "the step printed the changed count and ended";
    const auto held = PrintedRows(session, "steps");
    ASSERT_EQ(held.size(), 2u) << session;
    EXPECT_EQ(held[0][1], std::to_string((int)traces[traces.size() - 2] + 1)) << "held in the step after the last trace";
}

// Waiting for a debugger: kvdebug attaches before the first room, finds no
// instance, lets the game go, and then finds the room's instance; the game
// printed nothing before the debugger came.
TEST(DebuggerRemote, WithDebuggerWaitTheFirstRoomStartsOnlyOnceKvdebugLetsTheGameGo) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    std::ofstream(folder / "commands.txt") << "print 100001\ncontinue\nsleep 0.5\nprint 100001\nquit\n";
    const auto run = folder.Run(DebuggedGame(), "-debuggerwait " + port, "",
                                KvdebugOnceListening(std::stoi(port), "<commands.txt >kvdebug.txt 2>&1"));
    const std::string session = folder.Read("kvdebug.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << session;
    const size_t missing = session.find("no instance 100001\n");
    ASSERT_NE(missing, std::string::npos) << session;
    EXPECT_NE(session.find("instance 100001 at (0, 0)\n", missing), std::string::npos) << session;
    const size_t waiting = run.output.find("...Waiting for debugger to connect...\n");
    const size_t connected = run.output.find("Debugger connected\n");
    const size_t traced = run.output.find("trace ");
    ASSERT_NE(waiting, std::string::npos) << run.output;
    ASSERT_NE(traced, std::string::npos) << run.output;
    EXPECT_LT(waiting, connected) << run.output;
    EXPECT_LT(connected, traced) << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "trace").back(), 60) << run.output;
}

// Reads the whole structure packet and prints what a test checks: its size
// against the bytes that came, the built-in variables and strings found,
// and the placed instances' creation code by unit name; then lets the
// waiting game go and prints the first frame update's memory figure and the
// event tags until the game's own message; a watch then ends the game.
const std::string kStructureClient = kClientPrelude + R"PY(
port, end_watch = int(sys.argv[1]), bytes.fromhex(sys.argv[2])

s = connect(port)
exact(s, 18)
s.sendall(ANSWER)
exact(s, 12)

request(s, 2)
_, size, body = reply(s)
r = Reader(body)
r.take('I'), r.take('I'), r.take('I')
assert r.take('I') == 0x434F4445
units = {}
for _ in range(r.take('I')):
    index, name = r.take('I'), r.text()
    n = r.take('I')
    r.at += n + (-n % 4)
    units[index] = name
assert r.take('I') == 0x4F424A5F
for _ in range(r.take('I')):
    for _ in range(6): r.take('I')
    r.text()
    for _ in range(15):
        for _ in range(r.take('I')):
            r.take('I'), r.take('I'), r.take('Q'), r.text()
assert r.take('I') == 0x53435254
for _ in range(r.take('I')):
    if r.take('i') >= 0: r.take('Q')
    r.text()
assert r.take('I') == 0x46554E43
functions = [r.text() for _ in range(r.take('I'))]
builtins = [r.text() for _ in range(r.take('I'))]
for _ in range(2):
    for _ in range(r.take('I')): r.take('i'), r.text()
for _ in range(r.take('I')):
    r.text()
    for _ in range(r.take('I')): r.take('i'), r.text()
strings_at = r.take('Q')
strings = [r.text() for _ in range(r.take('I'))]
assert r.take('I') == 0x43434F44
for _ in range(r.take('I')):
    room = r.text()
    if r.take('I') != 0xFFFFFFFF: r.take('Q')
    for _ in range(r.take('I')):
        index, reference, name, obj = r.take('I'), r.take('Q'), r.text(), r.take('I')
        say('placed', room, units.get(index), name, obj, reference != 0)
assert r.take('I') == 0x544D4C4E
assert r.take('I') == 0
say('size', size == 12 + len(body), r.at == len(body))
say('names', 'show_debug_message' in functions, 'room_speed' in builtins, 'x' in builtins)
say('strings', strings_at != 0, 'tagged' in strings, 'surface' in strings)

def frame_update():
    request(s, 1, struct.pack('<Ii', 7, 0))
    r = Reader(reply(s)[2])
    paused, sequence, average, fps, memory = r.take('I'), r.take('I'), r.take('I'), r.take('i'), r.take('I')
    r.take('Q')
    tags = []
    for _ in range(r.take('H')):
        kind = r.take('H')
        tags.append((kind, r.text()))
    return paused, average, memory, tags

paused, average, memory, seen = frame_update()
say('waiting', paused, hex(average), memory > 1000000)
request(s, 4)
for _ in range(400):
    seen += frame_update()[3]
    if (1, 'tagged') in seen:
        break
    time.sleep(0.05)
for kind, text in seen:
    say('tag', kind, text)
request(s, 10, struct.pack('<II', 1, 9) + end_watch)
try:
    while s.recv(65536):
        pass
except OSError:
    pass
)PY";

// One object placed three times, the first and last with creation code of
// their own, and a side file naming those two; the object's first step makes,
// resizes and frees a surface, flushes the textures, saves into a buffer,
// queues the load of that buffer and prints "tagged".
std::vector<uint8_t> TaggingGame() {
    using script::Do;
    WrittenGame game;
    game.header.majorVersion = 2;
    game.header.lastInstanceId = 100003;
    WrittenObject tagger;
    tagger.record.name = "oTagger";
    const std::string first = script::Set("self.s", "surface_create", {"16", "8"}) +
                              PrintLine("surface", {"push.v self s"}) + Do("surface_resize", {"self.s", "32", "16"}) +
                              Do("surface_free", {"self.s"}) + Do("draw_texture_flush", {}) +
                              script::Set("self.b", "buffer_create", {"1024", "1", "1"}) +
                              Do("game_save_buffer", {"self.b"}) +
                              Do("buffer_seek", {"self.b", "0", "0"}) + Do("game_load_buffer", {"self.b"}) +
                              PrintLine("tagged", {});
    // The step is counted first: the load brings back the count of the
    // first step, so the first step's code does not run again.
    tagger.events = {{0, 0, "push.d 0\npop.v.d self steps\n"},
                     {3, 0, CountStepsAndEndAt(1200) + "push.v self steps\npush.d 1\nset.d.v eq\nbf firstDone\n" + first +
                                "firstDone:\n"}};
    game.objects = {tagger};
    game.creationCode = {{"kvl_RoomCC_rmTags_0_Create", "push.d 1\npop.v.d self placed\n"},
                         {"kvl_RoomCC_rmTags_2_Create", "push.d 3\npop.v.d self placed\n"}};
    RoomRecord room;
    room.name = "rmTags";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001, game.CreationCodeIndex(0)},
                      {0, 0, 0, 100002},
                      {0, 0, 0, 100003, game.CreationCodeIndex(1)}};
    game.rooms = {room};
    game.UseSmallRooms();
    return game.Write();
}

// The debug-symbol side file: an INST chunk of two name records.
std::vector<uint8_t> SideFileNaming(const std::vector<std::string>& names) {
    ImageWriter w;
    w.BeginChunk("INST");
    w.U32((uint32_t)names.size());
    std::vector<uint32_t> entries;
    for (size_t i = 0; i < names.size(); ++i) entries.push_back(w.ReserveU32());
    for (size_t i = 0; i < names.size(); ++i) {
        w.PatchU32(entries[i], w.Position());
        const uint32_t text = w.ReserveU32();
        w.PatchU32(text, w.Position());
        w.Bytes(names[i].c_str(), (uint32_t)names[i].size() + 1);
    }
    w.EndChunk();
    return w.Finish();
}

TEST(DebuggerRemote, TheStructureNamesEverythingAndFrameUpdatesCarryMemoryAndTags) {
    GameFolder folder;
    folder.Write("game.zzdebug", SideFileNaming({"inst_first", "inst_third"}));
    const std::string port = std::to_string(FreePort());
    const auto run = RunWithPythonPeer(folder, TaggingGame(), "-debuggerwait " + port,
                                       {"structure", kStructureClient,
                                        port + " " + WatchPackageHex("call.i game_end 0", "game_end", true)});
    const std::string client = folder.Read("structure.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << client;
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(PrintedRows(client, "placed"), (Rows{{"rmTags", "kvl_RoomCC_rmTags_0_Create", "inst_first", "0", "True"},
                                                   {"rmTags", "kvl_RoomCC_rmTags_2_Create", "inst_third", "0", "True"}}))
        << client;
    EXPECT_EQ(PrintedRows(client, "size"), (Rows{{"True", "True"}})) << client;
    EXPECT_EQ(PrintedRows(client, "names"), (Rows{{"True", "True", "True"}})) << client;
    EXPECT_EQ(PrintedRows(client, "strings"), (Rows{{"True", "True", "True"}})) << client;
    // Held before the first room: no frame counted, a real heap figure.
    EXPECT_EQ(PrintedRows(client, "waiting"), (Rows{{"1", "0x80000000", "True"}})) << client;
    // Each of the three instances tags its first step; the first one's come first.
    const auto surface = PrintedRows(run.output, "surface");
    ASSERT_EQ(surface.size(), 3u) << run.output;
    const std::string id = surface[0][0];
    const std::string expected = "tag 4 Create 16x8 surface (id " + id + ")\ntag 1 surface " + id +
                                 "\ntag 4 Resize surface to 32x16 (id " + id + ")\ntag 4 Free surface (id " + id +
                                 ")\ntag 4 Flushed all textures\ntag 2 Save game\ntag 2 Load game\ntag 1 tagged\n";
    EXPECT_NE(client.find(expected), std::string::npos) << client;
}

// A connection that takes the greeting and answers nothing does not count
// as the debugger: a real one connects meanwhile and is served, a third is
// refused while it is attached, and the silent one is dropped, not before
// its few seconds are up.
const std::string kSilentFirstClient = kClientPrelude + R"PY(
port = int(sys.argv[1])
idle = connect(port)
assert exact(idle, 18) == GREETING
greeted = time.time()

real = connect(port)
assert exact(real, 18) == GREETING
real.sendall(ANSWER)
answer = b''
while len(answer) < 12:
    part = real.recv(12 - len(answer))
    if not part:
        break
    answer += part
say('real', 'confirmed' if answer == CONFIRM else repr(answer))
request(real, 15)
command, size, body = reply(real)
say('picked', struct.unpack_from('<i', body)[0])

third = connect(port)
say('third', until_closed(third).decode())

# Dropped, and not at once: a busy machine only makes it later.
idle.settimeout(600)
left = until_closed(idle)
waited = time.time() - greeted
say('idle', 'dropped' if left == b'' else repr(left), 'in time' if waited >= 3 else 'after %.1f s' % waited)
request(real, 15)
say('still', struct.unpack_from('<i', reply(real)[2])[0])
real.close()
)PY";

TEST(DebuggerRemote, AConnectionThatNeverAnswersTheGreetingLocksNoDebuggerOut) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    // Six seconds more: the silent connection is dropped 5 s after it came.
    const auto run = RunWithPythonPeer(folder, DebuggedGame(kStepsForADebuggerToStart + 360),
                                       "-debugger " + port + " -debugoutput release.txt",
                                       {"client", kSilentFirstClient, port});
    const std::string client = folder.Read("client.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << client;
    EXPECT_EQ(client, "real confirmed\npicked -1\nthird KV:BYE\nidle dropped in time\nstill -1\n");
    const std::string log = folder.Read("release.txt");
    EXPECT_NE(log.find("Client Handshake Timed Out: 127.0.0.1\n"), std::string::npos) << log;
    // Attached once, by the client that finished its handshake.
    const std::string& out = run.output;
    const size_t connected = out.find("Debugger connected\n");
    ASSERT_NE(connected, std::string::npos) << out;
    EXPECT_EQ(out.find("Debugger connected\n", connected + 1), std::string::npos) << out;
}

// A game with a server of its own on the port given, whose networking event
// prints each event's type, id and socket; it ends once the file "done"
// exists (or after two minutes of steps).
std::vector<uint8_t> NetworkingGame(const std::string& gamePort) {
    using script::Call;
    WrittenGame game;
    game.header.majorVersion = 2;
    game.builtinVariables = {"async_load"};
    game.rooms.push_back(RoomRecord{});
    game.rooms[0].name = "rmNetworking";
    game.rooms[0].speed = 60;
    game.rooms[0].instances = {{0, 0, 0, 100001}};
    auto key = [](const char* name) {
        return Call("ds_map_find_value", {"self.async_load", std::string("\"") + name + "\""});
    };
    WrittenObject watcher;
    watcher.record.name = "oWatcher";
    const std::string endWhenDone = "push.s \"done\"\nconv.s.v\ncall.i file_exists 1\npush.d 0.5\nset.d.v gt\n"
                                    "bf going\ncall.i game_end 0\npopz.v\ngoing:\n";
    watcher.events = {
        {0, 0,
         "push.d 0\npop.v.d self steps\n" +
             script::Set("global.server", "network_create_server", {"0", gamePort, "4"})},
        {7, 68, PrintLine("net", {key("type"), key("id"), key("socket")})},
        {3, 0, endWhenDone + CountStepsAndEndAt(60 * 120, PrintLine("timeout", {}))}};
    game.objects.push_back(watcher);
    game.UseSmallRooms();
    return game.Write();
}

// Attaches as the debugger, trying again while the server refuses (it
// takes one debugger at a time, and the last may not yet be gone).
const std::string kAttach = R"PY(
def greeting_or_refusal(s):
    got = b''
    while len(got) < len(GREETING):
        part = s.recv(len(GREETING) - len(got))
        if not part:
            break
        got += part
    return got

def attach(port):
    for _ in range(400):
        s = connect(port)
        if greeting_or_refusal(s) == GREETING:
            s.sendall(ANSWER)
            assert exact(s, 12) == CONFIRM
            return s
        s.close()
        time.sleep(0.05)
    sys.exit('never attached')
)PY";

// A client of the game's own server comes and goes; then three debuggers
// attach one after another, the first two leaving again.
const std::string kLeavingDebuggers = kClientPrelude + kAttach + R"PY(
port, game_port = int(sys.argv[1]), int(sys.argv[2])
c = connect(game_port)
assert exact(c, 18) == GREETING
c.sendall(ANSWER)
assert exact(c, 12) == CONFIRM
c.close()
for i in range(3):
    s = attach(port)
    request(s, 15)
    reply(s)
    say('attached', i)
    if i < 2:
        s.close()
open('done', 'w').close()
until_closed(s)
)PY";

// The debugger's coming and going is no business of the game's scripts:
// its networking event hears of its own client only.
TEST(DebuggerRemote, ADebuggerThatLeavesRaisesNoNetworkingEvent) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort()), gamePort = std::to_string(FreePort());
    const auto run = RunWithPythonPeer(folder, NetworkingGame(gamePort), "-debugger " + port,
                                       {"client", kLeavingDebuggers, port + " " + gamePort});
    const std::string client = folder.Read("client.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << client;
    EXPECT_EQ(client, "attached 0\nattached 1\nattached 2\n");
    const std::string& out = run.output;
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(PrintedRows(out, "net"), (Rows{{"1", "0", "1"}, {"2", "0", "1"}})) << out;
    // Each one attached and was let go: the last when the game ended.
    auto count = [&out](const std::string& line) {
        size_t lines = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++lines;
        return lines;
    };
    EXPECT_EQ(count("Debugger connected\n"), 3u) << out;
    EXPECT_EQ(count("Debugger disconnected\n"), 3u) << out;
}

// Eight connections that take the greeting and stay silent are open at
// each of five attempts, yet each debugger gets in on its first try: it
// takes the place of the connection that has waited longest. The silent
// ones dropped are opened again before the next attempt (which also shows
// that the last debugger has gone: while it is attached all are refused).
const std::string kCrowdedPort = kClientPrelude + kAttach + R"PY(
port = int(sys.argv[1])

def still_open(s):
    s.setblocking(False)
    try:
        return s.recv(1) != b''
    except BlockingIOError:
        return True
    except OSError:
        return False
    finally:
        s.settimeout(20)

silent, dropped = [], 0
for attempt in range(5):
    kept = [s for s in silent if still_open(s)]
    dropped += len(silent) - len(kept)
    silent = kept
    while len(silent) < 8:
        s = connect(port)
        if greeting_or_refusal(s) == GREETING:
            silent.append(s)
        else:
            s.close()
            time.sleep(0.05)
    s = connect(port)
    first = greeting_or_refusal(s)
    if first != GREETING:
        say('attempt', attempt, 'refused', first.decode())
        continue
    s.sendall(ANSWER)
    assert exact(s, 12) == CONFIRM
    request(s, 15)
    reply(s)
    say('attempt', attempt, 'attached')
    s.close()
say('dropped', 'enough' if dropped >= 4 else dropped)
open('done', 'w').close()
)PY";

TEST(DebuggerRemote, ADebuggerGetsInOnItsFirstTryPastEightSilentConnections) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    const auto run = RunWithPythonPeer(folder, NetworkingGame(std::to_string(FreePort())),
                                       "-debugger " + port + " -debugoutput release.txt",
                                       {"client", kCrowdedPort, port});
    const std::string client = folder.Read("client.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << client;
    EXPECT_EQ(client, "attempt 0 attached\nattempt 1 attached\nattempt 2 attached\nattempt 3 attached\n"
                      "attempt 4 attached\ndropped enough\n");
    EXPECT_NE(folder.Read("release.txt").find("Client Handshake Dropped: 127.0.0.1\n"), std::string::npos);
    EXPECT_TRUE(PrintedRows(run.output, "net").empty()) << run.output;
}

// kvdebug shows a grid and a priority queue, and says so for a kind it
// does not know and for a grid that does not exist.
TEST(DebuggerRemote, KvdebugShowsGridsAndPriorityQueuesAndNamesUnknownKinds) {
    using script::Do;
    using script::Set;
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    const std::string create = Set("global.grid", "ds_grid_create", {"3", "2"}) +
                               Do("ds_grid_set", {"global.grid", "1", "1", "\"cell\""}) +
                               Do("ds_grid_set", {"global.grid", "2", "0", "7"}) +
                               Set("global.queue", "ds_priority_create", {}) +
                               Do("ds_priority_add", {"global.queue", "\"low\"", "1"}) +
                               Do("ds_priority_add", {"global.queue", "\"high\"", "5"});
    std::ofstream(folder / "commands.txt") << "break kvl_Object_oTarget_Step_0 40\n"
                                              "continue\n"
                                              "wait\n"
                                              "containers grid 0\n"
                                              "containers priority 0\n"
                                              "containers bogus 0\n"
                                              "containers grid 7\n"
                                              "clear kvl_Object_oTarget_Step_0 40\n"
                                              "set steps 1000\n"
                                              "continue\n"
                                              "quit\n";
    const auto run = folder.Run(DebuggedGame(60, create), "-debuggerwait " + port, "",
                                KvdebugOnceListening(std::stoi(port), "<commands.txt >kvdebug.txt 2>&1"));
    const std::string session = folder.Read("kvdebug.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << session;
    EXPECT_EQ(session.find("Traceback"), std::string::npos) << session;
    size_t at = 0;
    for (const char* line : {"grid 0: 3 x 2\n", "  [0,0] 0\n", "  [0,1] 0\n", "  [1,0] 0\n", "  [1,1] \"cell\"\n",
                             "  [2,0] 7\n", "  [2,1] 0\n", "priority 0: 2 elements\n", "\"low\" (priority 1)\n",
                             "\"high\" (priority 5)\n",
                             "unknown container kind bogus (one of list, map, stack, queue, priority, grid)\n",
                             "no grid 7\n", "steps = 1000\n"}) {
        const size_t found = session.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing " << line << " in\n" << session;
        at = found + strlen(line);
    }
}

// The lines of a kvdebug session that begin with the text, in order.
std::vector<std::string> LinesStartingWith(const std::string& session, const std::string& start) {
    std::vector<std::string> lines;
    std::stringstream in(session);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) lines.push_back(line);
    return lines;
}

// Breakpoints at offset 0 of the step event and of the script it calls,
// set before the first room: the game holds only there, never at the end
// of the unit laid out before each (the creation event before the step,
// the step before the script), nor in the creation event.
TEST(DebuggerRemote, ABreakpointHoldsOnlyWhereItWasSet) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    std::ofstream(folder / "commands.txt") << "break kvl_Object_oTarget_Step_0 0\n"
                                              "break scr_work 0\n"
                                              "continue\nwait\ncontinue\nwait\ncontinue\nwait\ncontinue\nwait\n"
                                              "set steps 1000\n"
                                              "clear kvl_Object_oTarget_Step_0 0\n"
                                              "clear scr_work 0\n"
                                              "continue\nquit\n";
    const auto run = folder.Run(DebuggedGame(1000), "-debuggerwait " + port, "",
                                KvdebugOnceListening(std::stoi(port), "<commands.txt >kvdebug.txt 2>&1"));
    const std::string session = folder.Read("kvdebug.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << session;
    EXPECT_EQ(LinesStartingWith(session, "held at "),
              (std::vector<std::string>{"held at kvl_Object_oTarget_Step_0+0", "held at scr_work+0",
                                        "held at kvl_Object_oTarget_Step_0+0", "held at scr_work+0"}))
        << session;
    EXPECT_EQ(PrintedNumbers(run.output, "trace").back(), 1000) << run.output;
}

// kvdebug told wrong, with the game waiting for it, held and running: each
// mistake is one line and the next command works; an offset outside the
// unit or not at an instruction's start is refused (the last by the game,
// whose console says why); script locals show by name.
TEST(DebuggerRemote, KvdebugTellsEachMistakeOnOneLineAndCarriesOn) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    std::ofstream(folder / "commands.txt") << "globals\n"
                                              "wait\n"
                                              "break kvl_Object_oTarget_Step_0\n"
                                              "step sideways\n"
                                              "frobnicate\n"
                                              "print abc\n"
                                              "break nosuchunit 0\n"
                                              "break scr_work -4\n"
                                              "break scr_work 4000\n"
                                              "break scr_work 2\n"
                                              "break scr_work 4\n"
                                              "break kvl_Object_oTarget_Step_0 0\n"
                                              "break scr_work 32\n"
                                              "continue\nwait\ncontinue\nwait\n"
                                              "locals\n"
                                              "clear kvl_Object_oTarget_Step_0 0\n"
                                              "clear scr_work 32\n"
                                              "continue\n"
                                              "wait\n"
                                              "pause\n"
                                              "globals\n"
                                              "where\n"
                                              "break kvl_Object_oTarget_Step_0 0\n"
                                              "continue\nwait\n"
                                              "set steps 1000\n"
                                              "clear kvl_Object_oTarget_Step_0 0\n"
                                              "continue\nquit\n";
    const auto run = folder.Run(DebuggedGame(1000, "push.d 3\npop.v.d global lives\n", true), "-debuggerwait " + port, "",
                                KvdebugOnceListening(std::stoi(port), "<commands.txt >kvdebug.txt 2>&1"));
    const std::string session = folder.Read("kvdebug.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << session;
    EXPECT_EQ(session.find("Traceback"), std::string::npos) << session;
    size_t at = 0;
    for (const std::string line : {
             "kvdebug: the game is paused between frames (continue lets it run)\n",
             "kvdebug: usage: break UNIT OFFSET\n",
             "kvdebug: usage: step in|over|out (not sideways)\n",
             "kvdebug: unknown command frobnicate (see kvdebug --help)\n",
             "kvdebug: ID must be a whole number, not abc\n",
             "kvdebug: no code unit named nosuchunit (see scripts)\n",
             "kvdebug: offset -4 is outside scr_work (its bytecode has 60 bytes)\n",
             "kvdebug: offset 4000 is outside scr_work (its bytecode has 60 bytes)\n",
             "kvdebug: offset 2 is not an instruction start (instructions start at multiples of 4)\n",
             "kvdebug: the game refused the breakpoint at scr_work+4: offset 4 of kvl_Script_scr_work is inside an "
             "instruction\n",
             "breakpoint at kvl_Object_oTarget_Step_0+0\n",
             "breakpoint at scr_work+32\n",
             "held at kvl_Object_oTarget_Step_0+0\n",
             "held at scr_work+32\n",
             "l_a = 7\n",
             "cleared scr_work+32\n",
             "kvdebug: nothing to wait for: no breakpoint is set and no step is under way\n",
             " = 3\n",  // the global set at creation (the written image names no globals)
             "paused between frames\n",
             "held at kvl_Object_oTarget_Step_0+0\n",
             "steps = 1000\n",
         }) {
        const size_t found = session.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing " << line << " in\n" << session;
        at = found + line.size();
    }
    // Refused, the breakpoint inside an instruction was never planted.
    EXPECT_EQ(session.find("breakpoint at scr_work+4\n"), std::string::npos) << session;
    // Set before the step's count, which then ends the game.
    EXPECT_EQ(PrintedNumbers(run.output, "trace").back(), 1001) << run.output;
}

// kvdebug that cannot attach says why on one line and ends: a port that is
// no number, a port where nothing listens (at once, not after a minute),
// and a game that already has a debugger, which refuses the second one.
TEST(DebuggerRemote, KvdebugSaysWhyItCannotAttach) {
    GameFolder folder;
    const std::string kvdebug = "python3 '" + std::string(KORVANE_TEST_DATA) + "/../tools/kvdebug/kvdebug' ";
    const std::string nobody = std::to_string(FreePort());
    const std::string command = "cd '" + folder.Path().string() + "' && " + kvdebug + "notaport >notaport.txt 2>&1; " +
                                "echo $? >>notaport.txt; timeout 20 " + kvdebug + nobody + " </dev/null >nobody.txt 2>&1; " +
                                "echo $? >>nobody.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(folder.Read("notaport.txt"),
              "kvdebug: notaport is not a port (a number from 1 to 65535); usage: kvdebug PORT [HOST]\n1\n");
    EXPECT_EQ(folder.Read("nobody.txt"), "kvdebug: no game listens on 127.0.0.1:" + nobody + "\n1\n");

    // The first debugger stays attached until the second has been refused;
    // then it ends the game.
    const std::string port = std::to_string(FreePort());
    const std::string first = "{ echo scripts; for i in $(seq 1800); do grep -qs refused second.txt && break; "
                              "sleep 0.1; done; printf 'break kvl_Object_oTarget_Step_0 0\\nwait\\nset steps 100000\\n"
                              "clear kvl_Object_oTarget_Step_0 0\\ncontinue\\nquit\\n'; } | " +
                              KvdebugOnceListening(std::stoi(port), ">first.txt 2>&1") + " & " +
                              "for i in $(seq 1800); do grep -qs scr_work first.txt && break; sleep 0.1; done; " +
                              kvdebug + port + " </dev/null >second.txt 2>&1; wait $!";
    const auto run = folder.Run(DebuggedGame(100000), "-debugger " + port, "", first);
    EXPECT_EQ(run.exitCode, 0) << run.errors << folder.Read("first.txt");
    EXPECT_EQ(folder.Read("second.txt"),
              "kvdebug: the game refused this debugger (KV:BYE): another debugger is attached\n")
        << folder.Read("first.txt");
}

// Ctrl-C while kvdebug waits for a breakpoint that is never met (the
// creation event ran before it attached): the wait ends with one line, and
// the next commands are taken, down to ending the game.
TEST(DebuggerRemote, CtrlCEndsAKvdebugWaitAndTheNextCommandIsTaken) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    const std::string until = "for i in $(seq 1800); do grep -qs ";
    const std::string commands =
        "{ printf 'break kvl_Object_oTarget_Create_0 0\\nwait\\n'; " + until +
        "'breakpoint at' kvdebug.txt && break; sleep 0.1; done; sleep 1; kill -INT $(cat kvdebug.pid); " + until +
        "interrupted kvdebug.txt && break; sleep 0.1; done; printf 'where\\nbreak kvl_Object_oTarget_Step_0 0\\n"
        "wait\\nset steps 100000\\nclear kvl_Object_oTarget_Step_0 0\\ncontinue\\nquit\\n'; }";
    // Started apart, kvdebug has its process id to be interrupted by, and
    // keeps the pipe as its input.
    const std::string kvdebug = "{ " + until + "'Debugger listening on' out.txt && break; sleep 0.1; done; exec 3<&0; "
                                "python3 '" + std::string(KORVANE_TEST_DATA) + "/../tools/kvdebug/kvdebug' " + port +
                                " <&3 >kvdebug.txt 2>&1 & echo $! >kvdebug.pid; wait $!; }";
    const auto run = folder.Run(DebuggedGame(100000), "-debugger " + port, "", commands + " | " + kvdebug);
    const std::string session = folder.Read("kvdebug.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << session;
    EXPECT_EQ(session,
              "breakpoint at kvl_Object_oTarget_Create_0+0\n"
              "kvdebug: interrupted\n"
              "running\n"
              "breakpoint at kvl_Object_oTarget_Step_0+0\n"
              "held at kvl_Object_oTarget_Step_0+0\n"
              "steps = 100000\n"
              "cleared kvl_Object_oTarget_Step_0+0\n");
}

}  // namespace

namespace {

// A debugger that asks for the game's structure again and again and reads
// none of the replies: the game lets it go once a reply cannot go whole.
// The client sees its connection end, attaches again and is answered, and
// ends the game with a watch that calls game_end.
const std::string kDeafClient = kClientPrelude + kAttach + kAnswerThenEnd + R"PY(
port = int(sys.argv[1])

# A small receive window, so that the game's replies fill it soon.
for _ in range(400):
    deaf = socket.socket()
    deaf.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    deaf.settimeout(20)
    try:
        deaf.connect(('127.0.0.1', port))
        break
    except OSError:
        deaf.close()
        time.sleep(0.05)
assert exact(deaf, 18) == GREETING
deaf.sendall(ANSWER)
assert exact(deaf, 12) == CONFIRM
asked, start, outcome = 0, time.time(), 'open'
try:
    while asked < 400000 and time.time() < start + 60:
        request(deaf, 2)
        asked += 1
except socket.timeout:
    outcome = 'stalled'
except OSError:
    outcome = 'closed'
say('deaf', outcome)
deaf.close()

answer_then_end(attach(port))
)PY";

TEST(DebuggerRemote, ADebuggerThatStopsReadingLosesItsLinkOnceAndCanAttachAgain) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    const auto run = RunWithPythonPeer(folder, DebuggedGame(3600), "-debugger " + port + " -debugoutput debug.txt",
                                       {"client", kDeafClient,
                                        port + " " + WatchPackageHex("call.i game_end 0", "game_end", true)});
    const std::string client = folder.Read("client.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << client;
    EXPECT_EQ(client, "deaf closed\nanswered 3188834526 16 19 0\nended\n");
    auto count = [](const std::string& text, const std::string& line) {
        size_t lines = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++lines;
        return lines;
    };
    const std::string log = folder.Read("debug.txt");
    EXPECT_EQ(count(log, "Debugger send failed after "), 1u) << log.substr(0, 4000);
    EXPECT_EQ(count(log, " bytes, closing the link\n"), 1u) << log.substr(0, 4000);
    EXPECT_EQ(count(run.output, "Debugger connected\n"), 2u) << run.output.substr(0, 4000);
    EXPECT_EQ(count(run.output, "Debugger disconnected\n"), 2u) << run.output.substr(0, 4000);
    // The debugger ended the game before its own last step.
    const auto traces = PrintedNumbers(run.output, "trace");
    ASSERT_FALSE(traces.empty()) << run.output.substr(0, 4000);
    EXPECT_LT(traces.back(), 3600) << run.output.substr(0, 4000);
    std::printf("the game ran %.0f steps\n", traces.back());
}

// On the wire: breakpoint addresses inside an instruction of the script and
// in no code unit at all are refused, and the next frame update's console
// text tells the debugger why; the game is then ended by a watch.
const std::string kRefusedClient = kClientPrelude + R"PY(
port, end_watch = int(sys.argv[1]), bytes.fromhex(sys.argv[2])
s = connect(port)
exact(s, 18)
s.sendall(ANSWER)
exact(s, 12)
request(s, 2)
_, _, body = reply(s)
r = Reader(body)
r.take('I'), r.take('I'), r.take('I')
r.take('I')
for _ in range(r.take('I')):
    r.take('I'); r.text()
    n = r.take('I')
    r.at += n + (-n % 4)
r.take('I')
for _ in range(r.take('I')):
    for _ in range(6): r.take('I')
    r.text()
    for _ in range(15):
        for _ in range(r.take('I')):
            r.take('I'), r.take('I'), r.take('Q'), r.text()
r.take('I')
scripts = {}
for _ in range(r.take('I')):
    index = r.take('i')
    reference = r.take('Q') if index >= 0 else 0
    scripts[r.text()] = reference
inside, nowhere = scripts['scr_work'] + 4, 8
request(s, 9, struct.pack('<IQIIQII', 2, inside, 1, 0, nowhere, 1, 0))
request(s, 1, struct.pack('<Ii', 0, 0))
_, _, body = reply(s)
r = Reader(body)
r.at = 28
for _ in range(r.take('H')):
    r.take('H'), r.text()
for line in r.text().splitlines():
    if line.startswith('Breakpoint refused'):
        say(line.replace('%x' % inside, 'INSIDE'))
s.sendall(struct.pack('<IIIIII', MAGIC, 44, 24 + len(end_watch), 10, 1, 9) + end_watch)
reply(s)
)PY";

TEST(DebuggerRemote, ABreakpointAddressThatStartsNoInstructionIsRefusedAndTold) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    const auto run = RunWithPythonPeer(folder, DebuggedGame(0), "-debugger " + port,
                                       {"client", kRefusedClient,
                                        port + " " + WatchPackageHex("call.i game_end 0", "game_end", true)});
    const std::string client = folder.Read("client.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << client;
    EXPECT_EQ(client,
              "Breakpoint refused at 0xINSIDE: offset 4 of kvl_Script_scr_work is inside an instruction\n"
              "Breakpoint refused at 0x8: the address lies in no code unit\n");
}

// A watch that comes while a step is under way (sent with the step, before
// the game has gone on) is answered at once: the step does not end inside
// the watch's own code, and no hold runs inside the one the request came
// from. The client then leaves while the step is still under way, three
// times over; the game runs on to its end.
const std::string kStepAndWatchClient = R"PY(
port, watch = int(sys.argv[1]), bytes.fromhex(sys.argv[2])

def held():
    for _ in range(2000):
        request(s, 11, struct.pack('<i', 0))
        if struct.unpack_from('<I', reply(s)[2])[0]:
            return
        time.sleep(0.01)
    sys.exit('never held')

for attempt in range(3):
    s = attach(port)
    s.settimeout(10)
    command, size, body, step, scripts = structure(s)
    script = scripts['scr_work']
    request(s, 9, struct.pack('<IQII', 1, script + 32, 1, 0))
    held()
    request(s, 9, struct.pack('<IQII', 1, script + 32, 0, 0))
    for mode in (2, 1, 0):
        s.sendall(struct.pack('<IIIII', MAGIC, 44, 20, 6, mode) +
                  struct.pack('<IIII', MAGIC, 44, 24 + len(watch), 10) + struct.pack('<II', 1, 5) + watch)
        try:
            reply(s)
        except socket.timeout:
            say('no answer', attempt, mode)
            break
        say('answered', attempt, mode)
        if mode:
            held()
    s.close()
    time.sleep(0.2)
say('done')
)PY";

TEST(DebuggerRemote, AWatchDuringAStepIsAnsweredAtOnceAndLeavingThenLetsTheGameRun) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    const auto run = RunWithPythonPeer(folder, DebuggedGame(kStepsForADebuggerToStart), "-debugger " + port,
                                       {"client", kClientPrelude + kStepAndWatchClient,
                                        port + " " + WatchPackageHex("push.v self steps", "steps", false)});
    const std::string client = folder.Read("client.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << client;
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
    std::string expected;
    for (int attempt = 0; attempt < 3; ++attempt)
        for (int mode : {2, 1, 0})
            expected += "answered " + std::to_string(attempt) + " " + std::to_string(mode) + "\n";
    EXPECT_EQ(client, expected + "done\n") << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "trace").back(), kStepsForADebuggerToStart) << run.output;
}

// The sequence that once crashed the game under kvdebug: a breakpoint met,
// a step out, and an evaluation and a setting while the game goes on;
// then kvdebug leaves with the step under way.
TEST(DebuggerRemote, KvdebugEvaluatingAndSettingAroundAStepLeavesTheGameRunning) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    std::ofstream(folder / "commands.txt") << "break scr_work 32\ncontinue\nwait\nstep out\neval steps\nset steps 7\n"
                                              "wait\neval steps\nstep out\neval steps\nset steps 9\nstep in\nquit\n";
    const auto run = folder.Run(DebuggedGame(kStepsForADebuggerToStart), "-debuggerwait " + port, "",
                                KvdebugOnceListening(std::stoi(port), "<commands.txt >kvdebug.txt 2>&1"));
    const std::string session = folder.Read("kvdebug.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << session;
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
    EXPECT_EQ(session.find("Traceback"), std::string::npos) << session;
    EXPECT_NE(session.find("held at scr_work+32\n"), std::string::npos) << session;
    EXPECT_EQ(PrintedNumbers(run.output, "trace").back(), kStepsForADebuggerToStart) << run.output;
}

// Seeded random kvdebug sessions, one after another, on one game that runs
// for ever (with an end-step event, where a step out of the step event
// ends): breakpoints, waits, steps, evaluations and settings while a
// step is under way, pauses, and leaving while held or stepping. Each
// session ends by itself and the game still runs; the game then ends on
// SIGTERM with no sanitizer report. (tests/run/data/kvdebug_sessions.py
// runs any number of them.)
TEST(DebuggerRemote, RandomKvdebugSessionsLeaveTheGameRunning) {
    GameFolder folder;
    const int port = FreePort();
    const std::string sessions = "python3 '" + std::string(KORVANE_TEST_DATA) + "/run/data/kvdebug_sessions.py' '" +
                                 std::string(KORVANE_TEST_DATA) + "/../tools/kvdebug/kvdebug' " +
                                 std::to_string(port) + " $pid 8 162 >sessions.txt 2>&1";
    const auto run = folder.Run(DebuggedGame(0, "", false, true), "-debugger " + std::to_string(port), "",
                                KvdebugOnceListening(port, "</dev/null >/dev/null 2>&1") + "; " + sessions +
                                    "; kill -TERM $pid");
    const std::string said = folder.Read("sessions.txt");
    EXPECT_NE(said.find("0 of 8 sessions failed\n"), std::string::npos) << said;
    EXPECT_EQ(run.exitCode, 128 + 15) << run.errors << said;
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("runtime error"), std::string::npos) << run.errors;
}

// kvdebug refuses what it cannot answer rightly: evaluating or setting
// where no code is held (the value would go to no instance of the game), a
// name the game has no variable of, and a wait while the game is paused
// between frames with breakpoints set. A list -1 is a list it does not
// find. A step under way when the game is let go never leaves a wait
// hanging.
TEST(DebuggerRemote, KvdebugRefusesWhatItCannotAnswerRightly) {
    GameFolder folder;
    const std::string port = std::to_string(FreePort());
    std::ofstream(folder / "commands.txt") << "set steps 5000\n"
                                              "eval steps\n"
                                              "containers list -1\n"
                                              "break kvl_Object_oTarget_Step_0 40\n"
                                              "pause\n"
                                              "wait\n"
                                              "continue\n"
                                              "wait\n"
                                              "set alpha 5\n"
                                              "set beta 7\n"
                                              "eval alpha\n"
                                              "eval steps\n"
                                              "clear kvl_Object_oTarget_Step_0 40\n"
                                              "step in\n"
                                              "continue\n"
                                              "wait\n"
                                              "continue\n"
                                              "sleep 0.2\n"
                                              "set steps 5000\n"
                                              "scripts\n"
                                              "quit\n";
    const auto run = folder.Run(DebuggedGame(kStepsForADebuggerToStart), "-debuggerwait " + port, "",
                                KvdebugOnceListening(std::stoi(port), "<commands.txt >kvdebug.txt 2>&1"));
    const std::string session = folder.Read("kvdebug.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << session;
    EXPECT_EQ(session.find("Traceback"), std::string::npos) << session;
    const std::string notHeld =
        "kvdebug: no code is held: eval and set reach self only where the game is held (see wait)\n";
    size_t at = 0;
    for (const std::string& line : {notHeld, notHeld, std::string("no list -1\n"),
                                   std::string("kvdebug: the game is paused between frames (continue lets it run)\n"),
                                   std::string("held at kvl_Object_oTarget_Step_0+40\n"),
                                   std::string("kvdebug: the game has no variable named alpha\n"),
                                   std::string("kvdebug: the game has no variable named beta\n"),
                                   std::string("kvdebug: the game has no variable named alpha\n"),
                                   std::string("steps = "), notHeld, std::string("scr_work\n")}) {
        const size_t found = session.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing " << line << " in\n" << session;
        at = found + line.size();
    }
    // No setting reached the game: it counted its steps to the end.
    const auto traces = PrintedNumbers(run.output, "trace");
    ASSERT_FALSE(traces.empty()) << run.output;
    EXPECT_EQ(traces.back(), kStepsForADebuggerToStart) << run.output;
    EXPECT_EQ(std::count(traces.begin(), traces.end(), 5000.0), 0) << run.output;
}

// A game held by a fatal error (with a window system to show the error
// dialog, which the debugger's hold takes the place of): kvdebug's wait and
// where show the error; let go, the game ends as the error ends it.
TEST(DebuggerRemote, KvdebugShowsTheErrorThatHoldsTheGame) {
    using script::Call;
    using script::Do;
    GameFolder folder;
    WrittenGame game;
    game.header.majorVersion = 2;
    game.rooms.push_back(RoomRecord{});
    game.rooms[0].name = "rmFailing";
    game.rooms[0].instances = {{0, 0, 0, 100001}};
    WrittenObject failing;
    failing.record.name = "oFailing";
    failing.events = {{3, 0, Do("array_get", {Call("array_create", {"3"}), "-1"})}};
    game.objects.push_back(failing);
    game.scripts.push_back({"scr_never", "push.d 0\nconv.d.v\nret.v"});
    folder.Write("game.win", game.Write());
    const int port = FreePort();
    std::ofstream(folder / "commands.txt") << "break scr_never 0\ncontinue\nwait\nwhere\ncontinue\nquit\n";
    // Not headless, so that the error asks for its dialog; no display, so
    // none opens without the debugger.
    const std::string command = "cd '" + folder.Path().string() + "' && { env -u DISPLAY -u WAYLAND_DISPLAY " +
                                "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null timeout -s KILL 300 '" +
                                KORVANE_BINARY + "' -game game.win -output out.txt -debuggerwait " +
                                std::to_string(port) + " >stdout.txt 2>stderr.txt & pid=$!; " +
                                KvdebugOnceListening(port, "<commands.txt >kvdebug.txt 2>&1") + "; wait $pid; }";
    const int status = std::system(command.c_str());
    const std::string session = folder.Read("kvdebug.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << folder.Read("stderr.txt") << session;
    size_t at = 0;
    for (const std::string line :
         {"held by an error: ", "array_get :: Index [0,-1] out of range", "held at kvl_Object_oFailing_Step_0+",
          "held by an error: ", "array_get :: Index [0,-1] out of range", "at kvl_Object_oFailing_Step_0+"}) {
        const size_t found = session.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing " << line << " in\n" << session;
        at = found + line.size();
    }
}

// kvdebug attached to a port that accepts but never greets (as a game stuck
// in a loop that serves no debugger would) says so within its 2 s.
TEST(DebuggerRemote, KvdebugSaysSoWhenThePortNeverGreets) {
    GameFolder folder;
    std::ofstream(folder / "silent.py") << R"PY(
import socket, subprocess, sys, time
listener = socket.socket()
listener.bind(('127.0.0.1', 0))
listener.listen()
started = time.monotonic()
kvdebug = subprocess.Popen([sys.executable, sys.argv[1], str(listener.getsockname()[1])], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
line = kvdebug.stderr.readline()
print('within 20 s' if time.monotonic() - started < 20 else 'late')
print(line, end='')
kvdebug.kill()
)PY";
    const std::string command = "cd '" + folder.Path().string() + "' && python3 silent.py '" +
                                std::string(KORVANE_TEST_DATA) + "/../tools/kvdebug/kvdebug' >silent.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string said = folder.Read("silent.txt");
    EXPECT_EQ(said.rfind("within 20 s\nkvdebug: 127.0.0.1:", 0), 0u) << said;
    EXPECT_NE(said.find(" accepted the connection but has not greeted within 2 s: the game may be stuck in a loop "
                        "that serves no debugger (or this is not a game); waiting up to 30 s (Ctrl-C stops)\n"),
              std::string::npos)
        << said;
}

}  // namespace
