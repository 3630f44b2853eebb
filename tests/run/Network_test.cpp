// Servers and sockets of written games, run by the real program against
// Python clients and servers on 127.0.0.1: the handshake and framed echo of
// 10,000 packets, a server's client limit and its refusal, disconnect events
// only from connected clients, a full slot table, and the client connects
// (blocking, non-blocking, refused, timed out, unresolvable).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "support/PythonPeer.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;
using script::Set;

// A listening socket of the test's own. With a backlog of 0 and its queue
// filled by connects nobody accepts, further connects hang until their
// time-out.
class HeldListener {
public:
    // Binds to a port chosen by the system and reads it back, so tests running side by side don't
    // collide. With fillQueue the listener also swallows later connects without an answer; without
    // it the object merely keeps its port occupied.
    explicit HeldListener(bool fillQueue) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        socklen_t size = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 0);
        // The address had port 0 at the bind, so the real port is known only from here. The size
        // variable must hold the structure's size before the call, since the call reads and
        // rewrites it.
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // The bind used the wildcard address; the connects below need a concrete one, so the
        // loopback address replaces it and the port stays.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Four connects are more than a queue with a backlog of 0 holds. The sockets are
        // non-blocking because some of these connects are meant never to finish, and their results
        // are not looked at for the same reason.
        for (int i = 0; fillQueue && i < 4; ++i) {
            queued_.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            connect(queued_.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        // Gives the loopback connects time to settle in the queue before a test relies on it being
        // full.
        usleep(100000);
    }
    ~HeldListener() {
        for (int s : queued_) close(s);
        close(listener_);
    }
    // The object owns its descriptors. A copy would close the same numbers a second time, perhaps
    // after they had been given to other sockets.
    HeldListener(const HeldListener&) = delete;
    HeldListener& operator=(const HeldListener&) = delete;
    // In host byte order, ready to be written into a script or a command line.
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> queued_;
};

// The Python peers. Every mode prints what it saw, one line each.
const char* const kPeer = R"PY(
import socket, struct, sys, threading, time

mode, port = sys.argv[1], int(sys.argv[2])
ANSWER = struct.pack('<IIII', 0x4B564E41, 0x2E5A7A31, 16, 0)
CONFIRM = struct.pack('<III', 0x4B564E43, 0x6F4B2E31, 12)
GREETING = b'KV:Atrium-Connect\0'

def connect():
    for _ in range(600):
        try:
            return socket.create_connection(('127.0.0.1', port), timeout=20)
        except OSError:
            time.sleep(0.05)
    sys.exit('no server')

def exact(s, n):
    got = b''
    while len(got) < n:
        part = s.recv(n - len(got))
        if not part:
            return got
        got += part
    return got

def until_closed(s):
    got = b''
    while True:
        part = s.recv(100)
        if not part:
            return got
        got += part

def handshake(s):
    assert exact(s, 18) == GREETING
    s.sendall(ANSWER)
    assert exact(s, 12) == CONFIRM

def frame(payload):
    return struct.pack('<III', 0xDEADC0DE, 12, len(payload)) + payload

def newcomer():
    """A client that connects, answers the greeting and has "hello" echoed,
    twice, half a second apart: whether both came back, and the client."""
    echoed, second = 0, None
    try:
        second = connect()
        handshake(second)
        for i in range(2):
            if i:
                time.sleep(0.5)
            second.sendall(frame(b'hello'))
            echoed += exact(second, 17) == frame(b'hello')
    except (OSError, AssertionError):
        pass
    return echoed == 2, second

def listen(backlog):
    """Listens on the port, then tells the test with the file 'ready'."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(('127.0.0.1', port))
    listener.listen(backlog)
    listener.settimeout(30)
    open('ready', 'w').close()
    return listener

if mode == 'echo':
    s = connect()
    handshake(s)
    count = int(sys.argv[3])
    messages = [b'message %05d' % i for i in range(count)]
    # At most 200 packets ahead of their echoes: the server's sends do not
    # wait for room, so a reader that falls behind would lose echoes.
    window = threading.Semaphore(200)
    def write():
        for m in messages:
            window.acquire()
            s.sendall(frame(m))
    writer = threading.Thread(target=write, daemon=True)
    writer.start()
    echoed = 0
    try:
        for m in messages:
            tag, size, length = struct.unpack('<III', exact(s, 12))
            if (tag, size) != (0xDEADC0DE, 12) or exact(s, length) != m:
                break
            echoed += 1
            window.release()
    except OSError:
        pass
    print('echoed', echoed)
    s.close()
elif mode == 'limit':
    first = connect()
    first.sendall(b'hello')
    print('first', exact(first, 5).decode())
    second = connect()
    print('second', until_closed(second).decode())
    first.sendall(b'again')
    print('kept', exact(first, 5).decode())
    first.close()
elif mode == 'states':
    silent = connect()
    assert exact(silent, 18) == GREETING
    silent.close()
    wrong = connect()
    assert exact(wrong, 18) == GREETING
    wrong.sendall(b'\1' * 16)
    print('wrong', len(until_closed(wrong)))
    time.sleep(0.5)
    good = connect()
    handshake(good)
    time.sleep(0.2)
    good.close()
elif mode == 'frames':
    s = connect()
    handshake(s)
    first, second, split = frame(b'first'), frame(b'second'), frame(b'ABCDEFGHIJKLMNOPQ')
    s.sendall(first + second)
    for piece in (split[:7], split[7:20], split[20:]):
        s.sendall(piece)
        time.sleep(0.3)
    expected = first + second + split
    got = exact(s, len(expected))
    print('echo', 'same' if got == expected else repr(got))
    s.close()
elif mode == 'reliable':
    import random, select
    random.seed(7)
    game_port, a_port, b_port, collect_port = (int(v) for v in sys.argv[3:7])
    relay, collector, feeder = (socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(3))
    relay.bind(('127.0.0.1', port))
    collector.bind(('127.0.0.1', collect_port))
    for s in (relay, collector):
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
        s.setblocking(False)
    # Optional: how many, the share dropped, the share copied (the copy goes
    # out again up to two seconds later) and messages a second (0: as fast
    # as the window allows).
    settings = [float(v) for v in sys.argv[7:11]] + [10000, 0.3, 0, 0][len(sys.argv[7:11]):]
    count, drop, copies, rate = int(settings[0]), settings[1], settings[2], settings[3]
    held, seen, later = [], set(), []
    duplicates = late = dropped = top = sent = copied = 0
    start = time.time()
    up, last_go, complete = False, 0, None
    # With copies on, the relay goes on for a while after the last message
    # arrived, so that late copies and resends have their chance to come twice.
    linger = 4 if copies else 0
    while time.time() < start + 400 and (complete is None or time.time() < complete + linger):
        if complete is None and len(seen) >= count:
            complete = time.time()
        # A first word goes round until it comes back: the game is up.
        if not up and time.time() > last_go + 1:
            feeder.sendto(b'go', ('127.0.0.1', game_port))
            last_go = time.time()
            up_at = time.time()
        # Fed in small bursts, no further ahead than 150 of what came back:
        # the first hop is plain and must not overflow.
        burst = 0
        while (up and sent < count and sent < len(seen) + 150 and burst < 5 and
               (not rate or sent < (time.time() - up_at) * rate)):
            burst += 1
            feeder.sendto(b'm%05d' % sent, ('127.0.0.1', game_port))
            sent += 1
        readable = select.select([relay, collector], [], [], 0.002)[0]
        while relay in readable:
            try:
                data, source = relay.recvfrom(70000)
            except BlockingIOError:
                break
            destination = b_port if source[1] == a_port else a_port
            if random.random() < drop:
                dropped += 1
            else:
                held.append((data, destination))
            if copies and random.random() < copies:
                copied += 1
                later.append((time.time() + random.uniform(0, 2), data, destination))
        while collector in readable:
            try:
                word = collector.recvfrom(100)[0]
            except BlockingIOError:
                break
            if word == b'go':
                up = True
                continue
            index = int(word[1:])
            if index in seen:
                duplicates += 1
            else:
                late += index < top
                top = max(top, index)
                seen.add(index)
        due = [entry for entry in later if entry[0] <= time.time()]
        later = [entry for entry in later if entry[0] > time.time()]
        held.extend((data, destination) for _, data, destination in due)
        # Reordering: datagrams leave the relay in random order.
        while len(held) > 4 or (held and not readable):
            data, destination = held.pop(random.randrange(len(held)))
            relay.sendto(data, ('127.0.0.1', destination))
    feeder.sendto(b'end', ('127.0.0.1', game_port))
    print('delivered', len(seen))
    print('duplicates', duplicates)
    print('late', late)
    print('dropped', dropped)
    print('copied', copied)
    print('seconds', round(time.time() - start))
elif mode == 'hostile':
    import os, random
    rng = random.Random(5)
    good = connect()
    handshake(good)
    echoed = 0
    def exchange(i):
        global echoed
        payload = b'good %d' % i
        good.sendall(frame(payload))
        echoed += exact(good, 12 + len(payload)) == frame(payload)
    sent = 0
    for round in range(200):
        h = connect()
        if rng.random() < 0.7:
            handshake(h)
        for _ in range(10):
            kind = rng.randrange(6)
            if kind == 0:
                data = os.urandom(rng.randrange(1, 3000))
            elif kind == 1:
                length = rng.choice([0xFFFFFFFF, 0x7FFFFFFF, (16 << 20) + 1, 5000, 13])
                data = struct.pack('<III', 0xDEADC0DE, 12, length) + os.urandom(rng.randrange(0, 40))
            elif kind == 2:
                data = frame(os.urandom(20))[:rng.randrange(1, 12)]
            elif kind == 3:
                data = os.urandom(65536)
            elif kind == 4:
                data = frame(b'')
            else:
                data = struct.pack('<III', 0xBE11C0DE, 44, rng.choice([0, 44, 0xFFFFFFF0])) + os.urandom(32)
            sent += 1
            try:
                h.sendall(data)
            except OSError:
                pass
        h.close()
        if round % 10 == 0:
            exchange(round)
    for i in range(100):
        exchange(1000 + i)
    print('hostile', sent)
    print('echoed', echoed)
    good.close()
elif mode == 'keep':
    s = connect()
    time.sleep(0.5)
    s.sendall(b'still')
    print('kept', exact(s, 5).decode())
    s.close()
elif mode == 'full':
    s = connect()
    print('refused', until_closed(s).decode())
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(('127.0.0.1', 0))
    print('from', udp.getsockname()[1])
    udp.sendto(b'end', ('127.0.0.1', int(sys.argv[3])))
elif mode == 'confirm':
    # A server of the handshake that sends its first packet together with
    # the confirmation, as a game does from its connect event.
    listener = listen(4)
    clients = []
    for i in range(2):
        c, _ = listener.accept()
        c.settimeout(30)
        c.sendall(GREETING)
        answer = exact(c, 16)
        c.sendall(CONFIRM + frame(b'welcome %d\0' % i))
        clients.append(c)
        print('answer', 'right' if answer[:12] == ANSWER[:12] else repr(answer))
    for c in clients:
        until_closed(c)
elif mode == 'ring':
    import zlib
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(('127.0.0.1', 0))
    udp.settimeout(20)
    print('from', udp.getsockname()[1])
    def send(kind, number, text):
        body = struct.pack('<I', kind) + (struct.pack('<I', number) if kind else b'') + text.encode() + b'\0'
        # CRC-32 without its final inversion.
        udp.sendto(struct.pack('<I', zlib.crc32(body) ^ 0xFFFFFFFF) + body, ('127.0.0.1', port))
    def echoed(text, again=None):
        want = text.encode() + b'\0'
        while True:
            try:
                if udp.recv(70000) == want:
                    return
            except socket.timeout:
                if again is None:
                    sys.exit('no echo of ' + text)
                again()
    # Plain datagrams until the game is up and echoes.
    udp.settimeout(0.3)
    send(0, 0, 'hello')
    echoed('hello', lambda: send(0, 0, 'hello'))
    udp.settimeout(20)
    send(1, 1, 'first')
    echoed('first')
    # Number 2 two hundred times, each fifty waited for through a new number.
    for k in range(4):
        for _ in range(50):
            send(1, 2, 'second')
        send(1, 3 + k, 'sync %d' % k)
        echoed('sync %d' % k)
    for n in range(7, 61):
        send(1, n, 'n%d' % n)
    echoed('n60')
    send(1, 1, 'first')
    send(1, 61, 'the end')
    echoed('the end')
    print('sent', 1 + 200 + 4 + 54 + 2)
elif mode == 'acknowledged':
    import zlib
    class Lost(Exception):
        pass
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(('127.0.0.1', 0))
    def send(kind, number, body):
        body = struct.pack('<I', kind) + (struct.pack('<I', number) if kind else b'') + body
        udp.sendto(struct.pack('<I', zlib.crc32(body) ^ 0xFFFFFFFF) + body, ('127.0.0.1', port))
    def text(kind, number, words):
        send(kind, number, words.encode() + b'\0')
    # Until it comes back: its ack list, or the game's echo of the text.
    def until(wanted, what, again=None):
        while True:
            try:
                got = udp.recv(70000)
            except socket.timeout:
                if again is None:
                    raise Lost(what)
                again()
                continue
            found = wanted(got)
            if found is not None:
                return found
    def echo_of(words):
        return until(lambda got: True if got == words.encode() + b'\0' else None, words)
    def list_of(number):
        def listed(got):
            if len(got) < 12 or struct.unpack_from('<I', got, 4)[0] != 2:
                return None
            numbers = struct.unpack_from('<%dI' % ((len(got) - 12) // 4), got, 12)
            return struct.unpack_from('<I', got, 8)[0] if number in numbers else None
        return until(listed, 'list of %d' % number)
    # One try: number 1, the game's list of it acknowledged, and how long
    # it took from the first number after that to the echo of the last.
    def attempt_once(tag):
        text(1, 1, 'first' + tag)
        echo_of('first' + tag)
        # The game lists number 1 within a second; acknowledging that list
        # at once is what a peer does that sent 1 again just before the
        # list came.
        listing = list_of(1)
        send(2, 5000, struct.pack('<I', listing))
        began = time.monotonic()
        # Far more numbers than the ring of received numbers holds, in
        # bursts that the socket's buffer takes.
        for n in range(2, 302):
            text(1, n, 'n%d%s' % (n, tag))
            if n % 50 == 1:
                echo_of('n%d%s' % (n, tag))
        text(1, 1, 'first' + tag)
        text(1, 302, 'done' + tag)
        echo_of('done' + tag)
        return time.monotonic() - began
    # A plain datagram, sent again until the game echoes it (a minute at
    # most).
    def answered(words):
        udp.settimeout(0.3)
        for _ in range(200):
            text(0, 0, words)
            try:
                return echo_of(words)
            except Lost:
                pass
        sys.exit('no echo of ' + words)
    answered('hello')
    # The game keeps an acknowledged list for its resend interval, 3 s, and
    # then forgets what it listed: the repeat must come within that, which
    # a loaded machine may not allow (a try took up to 12 s). Each try is a
    # new sender (a socket of its own, its numbers from 1 again) and counts
    # only when the whole of it, from the first number after the
    # acknowledgement to the echo of the last, took less than the interval:
    # the game closed the list after the first and checked the repeat
    # before the last. A try whose datagram or echo was lost is given up.
    senders = [udp]
    began = time.monotonic()
    for attempt in range(1, 21):
        if time.monotonic() - began > 240:
            break
        if attempt > 1:
            udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            udp.bind(('127.0.0.1', 0))
            senders.append(udp)
        udp.settimeout(30)
        try:
            took = attempt_once(' try %d' % attempt)
        except Lost as lost:
            print('try', attempt, 'lost', str(lost).replace(' ', '_'))
            continue
        print('try', attempt, '%.2f' % took)
        if took < 2.9:
            print('counted', attempt)
            break
    answered('the end')
elif mode == 'declared':
    import re
    pid = int(sys.argv[3])
    def resident():
        status = open('/proc/%d/status' % pid).read()
        return int(re.search(r'VmRSS:\s+(\d+)', status).group(1)) << 10
    def echo(s, payload):
        s.sendall(frame(payload))
        return exact(s, 12 + len(payload)) == frame(payload)
    good = connect()
    handshake(good)
    echo(good, b'up')
    before = resident()
    # Forty clients each announce 16 MiB and send none of it.
    hogs = []
    for i in range(40):
        h = connect()
        handshake(h)
        h.sendall(struct.pack('<III', 0xDEADC0DE, 12, 16 << 20))
        hogs.append(h)
    time.sleep(1)
    echoed = sum(echo(good, b'round %d' % i) for i in range(3))
    grown = resident() - before
    print('grown', max(grown, 0) >> 20)
    print('echoed', echoed)
    # A packet that does come, slowly and in pieces, is delivered whole.
    slow = connect()
    handshake(slow)
    payload = bytes(range(256)) * 800
    whole = frame(payload)
    for at in range(0, len(whole), 50000):
        slow.sendall(whole[at:at + 50000])
        time.sleep(0.1)
    print('slow', 'same' if exact(slow, len(whole)) == whole else 'different')
    for h in hogs:
        h.close()
    slow.close()
    good.close()
elif mode == 'flood':
    # One client sends 1 KiB packets, numbered, as fast as it can (for 30 s
    # at most); once 4,096 have gone, a second client connects, answers the
    # greeting and has "hello" echoed, twice, half a second apart. Then the
    # flood stops and its last packet says how many went.
    flooder = connect()
    handshake(flooder)
    state = {'sent': 0, 'capped': False}
    stop = threading.Event()
    BLOCK = 4096
    block = bytearray(frame(b'\0' * 1024) * BLOCK)
    def flood():
        start = time.time()
        try:
            while not stop.is_set():
                if time.time() > start + 30:
                    state['capped'] = True
                    return
                n = state['sent']
                for i in range(BLOCK):
                    struct.pack_into('<I', block, i * 1036 + 12, n + i)
                flooder.sendall(block)
                state['sent'] = n + BLOCK
        except OSError:
            state['capped'] = True
    writer = threading.Thread(target=flood)
    writer.start()
    while state['sent'] < BLOCK and writer.is_alive():
        time.sleep(0.01)
    echoed, second = newcomer()
    during = writer.is_alive() and not state['capped']
    stop.set()
    writer.join()
    flooder.sendall(frame(struct.pack('<Q', state['sent'])))
    print('second', 'echoed' if echoed else 'silent', 'during' if during else 'after')
    print('sent', state['sent'])
    try:
        until_closed(flooder)
    except OSError:
        pass
elif mode == 'udpflood':
    # The same with datagrams: one sender floods numbered 1 KiB datagrams;
    # a second one sends "hello" until it comes back, twice.
    flooder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    second = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    second.bind(('127.0.0.1', 0))
    second.settimeout(0.2)
    state = {'sent': 0, 'capped': False}
    stop = threading.Event()
    filler = b'x' * 1020
    def flood():
        start = time.time()
        while not stop.is_set():
            if time.time() > start + 30:
                state['capped'] = True
                return
            flooder.sendto(struct.pack('<I', state['sent']) + filler, ('127.0.0.1', port))
            state['sent'] += 1
    writer = threading.Thread(target=flood)
    writer.start()
    while state['sent'] < 4096 and writer.is_alive():
        time.sleep(0.01)
    echoed = 0
    for i in range(2):
        if i:
            time.sleep(0.5)
        deadline = time.time() + 20
        while echoed == i and time.time() < deadline and writer.is_alive():
            second.sendto(b'hello', ('127.0.0.1', port))
            try:
                echoed += second.recv(100) == b'hello'
            except socket.timeout:
                pass
    echoed = echoed == 2
    during = writer.is_alive() and not state['capped']
    stop.set()
    writer.join()
    print('second', 'echoed' if echoed else 'silent', 'during' if during else 'after')
    print('sent', state['sent'])
    for _ in range(40):
        flooder.sendto(struct.pack('<Q', state['sent']), ('127.0.0.1', port))
        time.sleep(0.05)
elif mode == 'manyflood':
    # Many clients each send numbered 1 KiB packets as fast as they can, up
    # to a number each; meanwhile one more connects, answers the greeting
    # and has "hello" echoed, twice, half a second apart. Then all leave.
    count, each = int(sys.argv[3]), int(sys.argv[4])
    flooders = [connect() for _ in range(count)]
    for f in flooders:
        handshake(f)
    sent = [0] * count
    def flood(k):
        try:
            for start in range(0, each, 64):
                n = min(64, each - start)
                flooders[k].sendall(b''.join(frame(struct.pack('<I', start + i) + b'\0' * 1020) for i in range(n)))
                sent[k] = start + n
        except OSError:
            pass
    writers = [threading.Thread(target=flood, args=(k,)) for k in range(count)]
    for w in writers:
        w.start()
    echoed, second = newcomer()
    for w in writers:
        w.join()
    print('second', 'echoed' if echoed else 'silent')
    print('sent', sum(sent))
    for f in flooders:
        f.close()
    time.sleep(0.5)
    if second:
        second.close()
elif mode == 'udprate':
    # Once the game echoes "go", numbered datagrams of 100 bytes at the
    # rate given, then "end" until the game has gone.
    rate, count = int(sys.argv[3]), int(sys.argv[4])
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.connect(('127.0.0.1', port))
    udp.settimeout(0.3)
    deadline = time.time() + 60
    while True:
        if time.time() > deadline:
            sys.exit('no game')
        try:
            udp.send(b'go')
            if udp.recv(100) == b'go':
                break
        except socket.timeout:
            pass
        except ConnectionRefusedError:
            time.sleep(0.1)
    filler = b'u' * 96
    start = time.time()
    for n in range(count):
        while n > (time.time() - start) * rate:
            time.sleep(0.001)
        udp.send(struct.pack('<I', n) + filler)
    print('seconds', round(time.time() - start, 2))
    print('sent', count)
    try:
        for _ in range(600):
            udp.send(b'end')
            time.sleep(0.05)
    except ConnectionRefusedError:
        pass
elif mode == 'bigpackets':
    # Clients that each send one 16 MiB packet and stay: the game answers
    # each with its first four bytes; its memory is measured around them.
    import re
    pid, count = int(sys.argv[3]), int(sys.argv[4])
    def resident():
        status = open('/proc/%d/status' % pid).read()
        return int(re.search(r'VmRSS:\s+(\d+)', status).group(1)) << 10
    payload = b'\1\2\3\4' * (4 << 20)
    def big(s):
        s.sendall(frame(payload))
        return exact(s, 16) == frame(payload[:4])
    good = connect()
    handshake(good)
    # The first large packet pays for what the game makes once.
    first = connect()
    handshake(first)
    delivered = big(first)
    time.sleep(0.5)
    before = resident()
    hogs = [first]
    for i in range(count):
        h = connect()
        handshake(h)
        delivered += big(h)
        hogs.append(h)
    time.sleep(0.5)
    print('delivered', delivered)
    print('grown', max(resident() - before, 0) >> 20)
    for h in hogs:
        h.close()
    good.close()
elif mode == 'burst':
    # A client that stays while the others, all at the same moment, connect
    # and wait for the first words: the greeting, or the refusal and the end
    # of their connection. Each is timed from the moment they all started.
    import selectors
    count = int(sys.argv[3])
    first = connect()
    handshake(first)
    sockets, got, answered = [], [b''] * count, [None] * count
    selector = selectors.DefaultSelector()
    start = time.time()
    for i in range(count):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(('127.0.0.1', port))
        sockets.append(s)
        selector.register(s, selectors.EVENT_READ, i)
    waiting = count
    while waiting and time.time() < start + 30:
        for key, _ in selector.select(timeout=0.5):
            i = key.data
            try:
                part = sockets[i].recv(64)
            except BlockingIOError:
                continue
            except OSError:
                part = b''
            got[i] += part
            if part and len(got[i]) < len(GREETING):
                continue
            answered[i] = time.time() - start
            selector.unregister(sockets[i])
            waiting -= 1
    greeted = [i for i in range(count) if got[i] == GREETING]
    print('greeted', len(greeted))
    print('refused', sum(got[i] == b'KV:BYE' for i in range(count)))
    print('unanswered', waiting)
    open('slowest', 'w').write('%.3f' % max(t for t in answered if t is not None))
    confirmed = 0
    for i in greeted:
        sockets[i].setblocking(True)
        sockets[i].settimeout(20)
        sockets[i].sendall(ANSWER)
        confirmed += exact(sockets[i], 12) == CONFIRM
    print('confirmed', confirmed)
    for s in sockets:
        s.close()
    first.close()
elif mode == 'serve':
    listener = listen(8)
    clients = []
    try:
        while len(clients) < 2:
            c, _ = listener.accept()
            c.sendall(b'hi')
            clients.append(c)
        for c in clients:
            until_closed(c)
    except OSError:
        pass
    print('served', len(clients))
)PY";

// Shared by the helpers that generate jumps. One counter for them all keeps labels unique when
// several snippets are joined into one event's code, however deeply they are nested.
int g_Label = 0;

// Runs body when the value pushed compares so with the number.
std::string When(const std::string& value, const std::string& comparison, const std::string& number,
                 const std::string& body) {
    // The number is taken before the text is put together, so the jump and its target carry the
    // same name.
    const std::string skip = "skip" + std::to_string(++g_Label);
    // The value's code leaves its result on the stack, the number is pushed behind it, and a false
    // comparison jumps over the body. When(Key("type"), "eq", "1", body) gives the lookup, push.d
    // 1, set.d.v eq, bf skip1, the body and skip1:. The body must end in a line break, or the
    // label would stick to its last line, and it must leave the stack as it found it.
    return value + "push.d " + number + "\nset.d.v " + comparison + "\nbf " + skip + "\n" + body + skip + ":\n";
}

// Gives code that looks the name up in the event's map and leaves the value on the stack. The
// lookup runs again at each use, so the snippet belongs in the networking event, where async_load
// holds that event's map.
std::string Key(const std::string& name) { return Call("ds_map_find_value", {"self.async_load", "\"" + name + "\""}); }
// Reads the global, adds one and stores it back, leaving the stack balanced. The global must have
// a value already, which the tests arrange with Zero in the create code.
std::string Increment(const std::string& global) {
    return "push.v global " + global + "\npush.d 1\nadd.d.v\npop.v.v global " + global + "\n";
}
// Counts an error in global.errors when the global is not the value the
// code given leaves.
std::string InOrder(const std::string& global, const std::string& expected) {
    // Works the opposite way to When: the jump is taken when the two values are equal, and the
    // increment of the error counter is what gets skipped.
    const std::string ok = "inorder" + std::to_string(++g_Label);
    return "push.v global " + global + "\n" + expected + "set.v.v eq\nbt " + ok + "\n" + Increment("errors") + ok +
           ":\n";
}
std::string Zero(const std::string& global) { return "push.d 0\npop.v.d global " + global + "\n"; }
// Ends the run from inside an event. The call leaves a result on the stack, which is thrown away
// so that code placed behind it starts balanced.
const std::string kEnd = "call.i game_end 0\npopz.v\n";

// One object: its create code, its networking event and a step that ends a
// run that waits too long (30 s of steps at the room's speed unless given).
std::vector<uint8_t> NetworkGame(const std::string& create, const std::string& networking, int speed = 60,
                                 int seconds = 30) {
    // Builds the smallest game the tests need, with one object, one room and one instance, so that
    // the network code passed in is all that differs from test to test.
    WrittenGame game;
    // The networking code reads async_load as a variable of the runner's own, so its name has to
    // be declared to the written image.
    game.builtinVariables = {"async_load"};
    WrittenObject net;
    net.record.name = "oNet";
    // The step counter is set before the test's own create code, because the step event raises it
    // and several tests print it. Event 7, 68 carries the networking code. The step event gives up
    // after speed * seconds steps, for example 60 * 30 = 1800, and prints "timeout", so a run that
    // hangs still ends.
    net.events = {{0, 0, "push.d 0\npop.v.d self steps\n" + create},
                  {7, 68, networking},
                  {3, 0, CountStepsAndEndAt(speed * seconds, PrintLine("timeout", {"push.v self steps"}))}};
    game.objects = {net};
    RoomRecord room;
    room.name = "rmNet";
    room.speed = speed;
    // Places the object's single instance in the room. Its id is repeated as the last instance id
    // in the header below, and the two must agree.
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    game.UseSmallRooms();
    return game.Write();
}

// Prints the same four columns for a connect and a disconnect: the server's socket, the client's
// socket, the port and the address. A test can therefore compare both rows with one expected
// value, such as 0, 1, the port and 127.0.0.1.
std::string ConnectionRow(const std::string& tag) {
    return PrintLine(tag, {Key("id"), Key("socket"), Key("port"), Key("ip")});
}

// A server that echoes every packet (framed, or as it came for a raw
// server), prints its connect and disconnect events and ends at the
// disconnect, printing how many packets came.
std::vector<uint8_t> EchoServer(int port, bool raw, int maximumClients) {
    // The packet counter is set before the server exists, so the first packet already finds it.
    // The printed server id shows which slot the server got.
    const std::string create =
        Zero("packets") + Set("global.server", raw ? "network_create_server_raw" : "network_create_server",
                              {"0", std::to_string(port), std::to_string(maximumClients)}) +
        PrintLine("server", {"push.v global server"});
    // Sends the event's own buffer and size back to the socket they came from. A raw server must
    // answer raw, since the framed call would put a header in front that such a client doesn't
    // expect.
    const std::string echo = Do(raw ? "network_send_raw" : "network_send_packet", {Key("id"), Key("buffer"), Key("size")});
    // Type 1 is a connect, 2 a disconnect and 3 data. The first disconnect event of any client
    // ends the run, so a peer that uses this server has to close its connections last, and the
    // packet count is printed before the end.
    const std::string networking =
        When(Key("type"), "eq", "1", ConnectionRow("connect")) +
        When(Key("type"), "eq", "2", ConnectionRow("disconnect") + PrintLine("packets", {"push.v global packets"}) + kEnd) +
        When(Key("type"), "eq", "3", Increment("packets") + echo);
    return NetworkGame(create, networking);
}

GameFolder::Result RunWithPeer(const GameFolder& folder, const std::vector<uint8_t>& image,
                               const std::string& peerArguments, const std::string& arguments = "") {
    // The game writes its release log to debug.txt and the peer's printed lines land in peer.txt,
    // both in the test's folder, where the checks read them after the run.
    return RunWithPythonPeer(folder, image, "-debugoutput debug.txt " + arguments, {"peer", kPeer, peerArguments});
}

using Rows = std::vector<std::vector<std::string>>;

TEST(Network, AServerAndAPythonClientEchoTenThousandFramedPacketsInOrder) {
    GameFolder folder;
    const int port = FreePort();
    // The peer numbers its messages and stops counting at the first echo that differs, so one
    // lost, repeated or swapped packet already makes its figure smaller than 10000.
    const auto run = RunWithPeer(folder, EchoServer(port, false, 4), "echo " + std::to_string(port) + " 10000");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(folder.Read("peer.txt"), "echoed 10000\n") << run.output;
    // The server took slot 0 and the client slot 1. Comparing the whole list also shows that there
    // was no second connect event.
    EXPECT_EQ(PrintedRows(run.output, "connect"), (Rows{{"0", "1", std::to_string(port), "127.0.0.1"}}));
    EXPECT_EQ(PrintedRows(run.output, "disconnect"), (Rows{{"0", "1", std::to_string(port), "127.0.0.1"}}));
    // The game's own count has to match as well; it is printed when the peer closes after its last
    // echo.
    EXPECT_EQ(PrintedNumbers(run.output, "packets"), std::vector<double>{10000});
    EXPECT_NE(folder.Read("debug.txt").find("Client(1) Connected: 127.0.0.1\n"), std::string::npos) << run.output;
    EXPECT_NE(folder.Read("debug.txt").find("Client(1) Disconnected: 127.0.0.1\n"), std::string::npos) << run.output;
}

// A hundred clients connect at the same moment to a server for 61 while one
// is connected: every connection waiting is accepted in the same poll, the
// first sixty are greeted and the other forty refused, none left waiting.
TEST(Network, AHundredClientsConnectingAtOnceAreEachGreetedOrRefused) {
    GameFolder folder;
    const int port = FreePort();
    // The limit of 61 leaves sixty places beside the client that is connected already, so of a
    // hundred newcomers forty must be turned away.
    const std::string create = Zero("connected") + Zero("gone") +
                               Set("global.server", "network_create_server", {"0", std::to_string(port), "61"});
    // Connects and disconnects are counted apart, and the run ends when 61 clients have gone. A
    // refused client that raised an event of its own would spoil the pair of totals printed then.
    const std::string networking =
        When(Key("type"), "eq", "1", Increment("connected")) +
        When(Key("type"), "eq", "2",
             Increment("gone") + When("push.v global gone\n", "ge", "61",
                                      PrintLine("left", {"push.v global connected", "push.v global gone"}) + kEnd));
    // The run may take 120 s, four times the usual limit, because the peer alone may wait 30 s for
    // its answers.
    const auto run =
        RunWithPeer(folder, NetworkGame(create, networking, 60, 120), "burst " + std::to_string(port) + " 100");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    // Unanswered must be 0: each newcomer got either the complete greeting or the refusal. The
    // sixty greeted ones then finish the handshake, which shows that the server still held their
    // state after the rush.
    EXPECT_EQ(folder.Read("peer.txt"), "greeted 60\nrefused 40\nunanswered 0\nconfirmed 60\n") << run.output;
    EXPECT_EQ(PrintedRows(run.output, "left"), (Rows{{"61", "61"}})) << run.output;
    const std::string log = folder.Read("debug.txt");
    // Counts the refusals in the log by searching on from one character behind the last hit, since
    // a single find would prove no more than one of them.
    size_t refusals = 0;
    for (size_t at = log.find("Client Refused: 127.0.0.1\n"); at != std::string::npos;
         at = log.find("Client Refused: 127.0.0.1\n", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 40u);
    // The time is shown but not checked, because it depends on how busy the machine is.
    std::cout << "the last of the hundred was answered after " << folder.Read("slowest") << " s\n";
}

TEST(Network, AServerForOneClientRefusesTheSecondAndKeepsTheFirst) {
    GameFolder folder;
    const int port = FreePort();
    // The server is raw and has room for one client. The peer's second connection reads until it
    // is closed, so the line it prints holds the complete refusal and nothing that came after it.
    const auto run = RunWithPeer(folder, EchoServer(port, true, 1), "limit " + std::to_string(port));
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(folder.Read("peer.txt"), "first hello\nsecond KV:BYE\nkept again\n") << run.output;
    EXPECT_NE(folder.Read("debug.txt").find("Client Refused: 127.0.0.1\n"), std::string::npos) << run.output;
    // A raw server raises the connect event at accept.
    EXPECT_EQ(PrintedRows(run.output, "connect").size(), 1u) << run.output;
    // Two packets are "hello" and "again". A raw stream has no packet borders, but the peer waits
    // for the first echo before it sends the second word, so the two can't merge into one event.
    EXPECT_EQ(PrintedNumbers(run.output, "packets"), std::vector<double>{2});
}

TEST(Network, OnlyAClientThatAnsweredTheGreetingRaisesConnectAndDisconnect) {
    GameFolder folder;
    const int port = FreePort();
    // The peer connects three times: one client leaves without a word, one answers with sixteen
    // wrong bytes, and the last does the handshake. This server ends the run at its first
    // disconnect event, so an event for either of the first two would end it before the good
    // client was served.
    const auto run = RunWithPeer(folder, EchoServer(port, false, 4), "states " + std::to_string(port));
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    // The wrong answer gets no reply at all, just the end of the connection: zero bytes were read
    // after the greeting.
    EXPECT_EQ(folder.Read("peer.txt"), "wrong 0\n") << run.output;
    EXPECT_NE(folder.Read("debug.txt").find("ERROR: login failed\n"), std::string::npos) << run.output;
    // The silent client left too, without an event; the slots come free
    // again, so the good client takes slot 1 as well.
    EXPECT_NE(folder.Read("debug.txt").find("Client(1) Disconnected: 127.0.0.1\n"), std::string::npos) << run.output;
    // One row serves for both lists. It names slot 1, which the two earlier clients must have
    // given back for the good one to get it.
    const Rows expected = {{"0", "1", std::to_string(port), "127.0.0.1"}};
    EXPECT_EQ(PrintedRows(run.output, "connect"), expected) << run.output;
    EXPECT_EQ(PrintedRows(run.output, "disconnect"), expected) << run.output;
}

TEST(Network, ADestroyedServerLeavesItsClientOpenAndItsSlotFree) {
    GameFolder folder;
    const int port = FreePort();
    const std::string create = Set("global.server", "network_create_server_raw", {"0", std::to_string(port), "4"});
    // The server is destroyed inside its own connect event, while the client's connection is
    // fresh. The socket made right after it shows whether the slot is free again, and the later
    // data event shows whether the client outlived its server. The echo goes out before the game
    // ends.
    const std::string networking =
        When(Key("type"), "eq", "1",
             ConnectionRow("connect") + Do("network_destroy", {"global.server"}) +
                 PrintLine("reused", {Call("network_create_socket", {"0"})})) +
        When(Key("type"), "eq", "3",
             PrintLine("data", {Key("id"), Key("size")}) + Do("network_send_raw", {Key("id"), Key("buffer"), Key("size")}) +
                 kEnd);
    const auto run = RunWithPeer(folder, NetworkGame(create, networking), "keep " + std::to_string(port));
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    // The peer waits half a second before it sends, so its word comes after the server has gone
    // and is answered through the client's socket alone.
    EXPECT_EQ(folder.Read("peer.txt"), "kept still\n") << run.output;
    // The new socket gets number 0, the slot the server had.
    EXPECT_EQ(PrintedRows(run.output, "reused"), (Rows{{"0"}})) << run.output;
    // The client, now a script socket of its own, is read by the poll.
    EXPECT_EQ(PrintedRows(run.output, "data"), (Rows{{"1", "5"}})) << run.output;
}

TEST(Network, HandshakesBlockingAndNonBlockingAndFramesBackToBackOrSplit) {
    GameFolder folder;
    const int port = FreePort(), rawPort = FreePort();
    const std::string p = std::to_string(port), r = std::to_string(rawPort);
    // Setting 0 is the time limit of a connect. A short one keeps the handshake with the raw
    // server, which can't succeed, from holding up the test.
    std::string create = Zero("ends") + Set("global.server", "network_create_server", {"0", p, "8"}) +
                         Set("global.s", "network_create_socket", {"0"}) + Do("network_set_config", {"0", "1000"});
    // The server's connect event comes while network_connect still runs.
    create += PrintLine("blocking", {Call("network_connect", {"global.s", "\"127.0.0.1\"", p})});
    // A text where the port belongs and a socket number that was never handed out. Both calls
    // return 0 and report an error, and the messages are looked for further down.
    create += PrintLine("types", {Call("network_connect", {"global.s", "\"127.0.0.1\"", "\"text\""}),
                                  Call("network_connect", {"99", "\"127.0.0.1\"", p})});
    // Ids are handed out as sockets appear, and the peer's connection may be
    // accepted at any point in here, so the game prints the ids it got.
    create += Do("network_set_config", {"1", "1"}) + Set("global.toServer", "network_create_socket", {"0"}) +
              Do("network_create_server_raw", {"0", r, "8"}) + Set("global.toRaw", "network_create_socket", {"0"}) +
              PrintLine("started", {Call("network_connect", {"global.toServer", "\"127.0.0.1\"", p}),
                                    Call("network_connect", {"global.toRaw", "\"127.0.0.1\"", r}),
                                    "push.v global toServer", "push.v global toRaw"});
    // Type 4 is the result of a non-blocking connect. Results and disconnects are counted
    // together, since their order isn't fixed, and the game ends once there are four of them.
    const std::string networking =
        When(Key("type"), "eq", "1", ConnectionRow("connect")) +
        When(Key("type"), "eq", "2", Increment("ends")) +
        When(Key("type"), "eq", "3",
             PrintLine("data", {Key("id"), Key("size")}) +
                 Do("network_send_packet", {Key("id"), Key("buffer"), Key("size")})) +
        When(Key("type"), "eq", "4",
             PrintLine("result", {Key("socket"), Key("id"), Key("succeeded"), Key("ip"), Key("port")}) +
                 Increment("ends")) +
        When("push.v global ends\n", "ge", "4", kEnd);
    // The switch adds dumps of the bytes received and written to the release log; the last checks
    // of this test look for them.
    const auto run = RunWithPeer(folder, NetworkGame(create, networking), "frames " + p, "-networkdebug");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(folder.Read("peer.txt"), "echo same\n") << run.output;
    const std::string& out = run.output;
    // The server's connect event for the game's own client comes while
    // network_connect still runs. The peer's connection (the one its frames
    // come from) may be accepted before it, and its frames may come too.
    const size_t blocking = out.find("blocking 0\n");
    ASSERT_NE(blocking, std::string::npos) << out;
    // Only the peer sends packets in this test, so the socket in the first data row is the peer's,
    // whichever number it was given.
    const Rows data = PrintedRows(out, "data");
    ASSERT_TRUE(!data.empty() && !data[0].empty()) << out;
    const std::string peerSocket = data[0][0];
    // Cuts the output where network_connect had returned. A connect row left in this part was
    // therefore printed while the call was still running.
    const Rows connectedWhileBlocking = PrintedRows(out.substr(0, blocking), "connect");
    // Looks for a row of the server in slot 0 that is not the peer's. The peer may have connected
    // in the same stretch, so the position of the row proves nothing.
    EXPECT_TRUE(std::any_of(connectedWhileBlocking.begin(), connectedWhileBlocking.end(), [&](const auto& row) {
        return row.size() == 4 && row[0] == "0" && row[1] != peerSocket && row[2] == p && row[3] == "127.0.0.1";
    })) << out;
    EXPECT_NE(out.find("types 0 0\n"), std::string::npos) << out;
    const Rows started = PrintedRows(out, "started");
    ASSERT_EQ(started.size(), 1u) << out;
    // The columns are read by index below, so a short row has to stop the test here.
    ASSERT_EQ(started[0].size(), 4u) << out;
    EXPECT_EQ(started[0][0], "0");
    EXPECT_EQ(started[0][1], "0");
    const std::string& toServer = started[0][2];
    const std::string& toRaw = started[0][3];
    Rows results = PrintedRows(out, "result");
    // The raw server never greets: that handshake fails at the time-out.
    Rows expected = {{toServer, toServer, "1", "127.0.0.1", p}, {toRaw, toRaw, "0", "127.0.0.1", r}};
    // The two non-blocking connects finish in either order, so both lists are sorted before they
    // are compared.
    std::sort(results.begin(), results.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(results, expected) << out;
    ASSERT_EQ(data.size(), 3u) << out;
    // Five and six bytes are "first" and "second", sent in one piece and yet delivered apart. The
    // third frame has 12 + 17 = 29 bytes and is cut after 7 and after 20, once inside the header
    // and once inside the payload, and still arrives as one packet of 17.
    EXPECT_EQ((std::vector<std::string>{data[0][1], data[1][1], data[2][1]}), (std::vector<std::string>{"5", "6", "17"}));
    const std::string log = folder.Read("debug.txt");
    // Runtime errors are shown on the game's output; the network's lines go to the release log.
    EXPECT_NE(out.find("Illegal argument type"), std::string::npos) << out;
    EXPECT_NE(out.find("Illegal socket index"), std::string::npos) << out;
    // The received dump shows the 12-byte header in front of the payload, low byte first: the
    // marker, the header's size 0c and the length 11, which is 17. The written dump shows the 17
    // payload bytes without a header.
    for (const char* line : {"Socket Connected.\n",
                             "handshake wait1 time_expired ",
                             "RCV : 00000000 ::  de c0 ad de 0c 00 00 00 11 00 00 00 41 42 43 44\t . . . . . . . . . . . . A B C "
                             "D\n00000010 ::  45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51\t E F G H I J K L M N O P Q\n",
                             "WRI : 00000000 ::  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50\t A B C D E F G H I J K L M N O "
                             "P\n00000010 ::  51\t Q\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Sockets 0 plain (fed by the peer), 1 and 2 reliable; 1 sends what 0 gets
// through the peer's relay to 2, and what 2 receives goes back to the
// peer's collector through 0. A three-byte message ends the run.
struct RelayRun {
    // The five ports are picked once, when the object is made. Game and Arguments both read them,
    // so the game and its peer agree as long as the same object supplies both.
    int relay = FreePort(), collector = FreePort();
    int game = FreePort(), a = FreePort(), b = FreePort();

    std::vector<uint8_t> Game(int speed, int seconds) const {
        // The order of creation matters: the plain socket becomes 0 and the reliable ones 1 and 2,
        // and the event code below uses these numbers as they are. Setting 2 turns reliable
        // delivery on for one socket. The printed ids let a test confirm the numbering.
        const std::string create =
            Zero("fed") + Zero("got") + Set("global.plain", "network_create_socket_ext", {"1", std::to_string(game)}) +
            Set("global.a", "network_create_socket_ext", {"1", std::to_string(a)}) +
            Set("global.b", "network_create_socket_ext", {"1", std::to_string(b)}) +
            Do("network_set_config", {"2", "global.a"}) + Do("network_set_config", {"2", "global.b"}) +
            PrintLine("sockets", {"push.v global plain", "push.v global a", "push.v global b"});
        // Socket 0 receives from the feeder and passes on through 1; socket 2 receives from the
        // relay and passes on through 0, unframed, to the collector. The feeder's numbered
        // messages have six bytes and its first word "go" has two, so the three bytes of "end"
        // can't be confused with either.
        const std::string networking =
            When(Key("size"), "eq", "3",
                 PrintLine("end", {"push.v global fed", "push.v global got", "push.v self steps"}) + kEnd) +
            When(Key("id"), "eq", "0", Increment("fed")) + When(Key("id"), "eq", "2", Increment("got")) +
            When(Key("id"), "eq", "0",
                 Do("network_send_udp", {"1", "\"127.0.0.1\"", std::to_string(relay), Key("buffer"), Key("size")})) +
            When(Key("id"), "eq", "2",
                 Do("network_send_udp_raw", {"0", "\"127.0.0.1\"", std::to_string(collector), Key("buffer"), Key("size")}));
        return NetworkGame(create, networking, speed, seconds);
    }
    // The peer's arguments, then the relay's optional settings.
    std::string Arguments(const std::string& settings = "") const {
        // The order follows the peer's argument list: its own port first, then the game's, a, b
        // and the collector. The optional settings are the message count, the share dropped, the
        // share copied and the messages per second; those left out take the peer's defaults.
        return "reliable " + std::to_string(relay) + " " + std::to_string(game) + " " + std::to_string(a) + " " +
               std::to_string(b) + " " + std::to_string(collector) + (settings.empty() ? "" : " " + settings);
    }
};

// The figures (duplicates, late arrivals, datagrams the relay dropped) are
// printed for the record. Losses are made good on the resend clock, so at
// a brisk 120 steps a second the messages take a fifth longer than with the
// game running flat out, for about half the processor time.
TEST(Network, ReliableDatagramsThroughALossyReorderingRelayDeliverEveryMessage) {
    GameFolder folder;
    const RelayRun relay;
    // 450 s is longer than the 400 s the peer allows itself, so in a slow run the peer finishes
    // first and its figures are still printed. Without settings it sends 10,000 messages and drops
    // three datagrams in ten.
    const auto run = RunWithPeer(folder, relay.Game(120, 450), relay.Arguments());
    const std::string figures = folder.Read("peer.txt");
    // Printed before the first assertion, so the figures are seen even when the run fails.
    std::printf("%s", figures.c_str());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    // The relay's wiring rests on these three numbers; a different numbering would send the
    // messages elsewhere.
    EXPECT_EQ(PrintedRows(run.output, "sockets"), (Rows{{"0", "1", "2"}})) << run.output;
    EXPECT_EQ(PrintedNumbers(figures, "delivered"), std::vector<double>{10000}) << figures;
    // The relay makes no copies in this run, so a duplicate could only come from a resend that was
    // delivered twice.
    EXPECT_EQ(PrintedNumbers(figures, "duplicates"), std::vector<double>{0}) << figures;
}

// At a game's pace (30 messages a second, 60 steps), with a fifth of the
// datagrams lost and a third copied to arrive again up to two seconds
// later: every message arrives exactly once.
TEST(Network, ReliableDatagramsThroughARelayThatAlsoCopiesArriveExactlyOnce) {
    GameFolder folder;
    const RelayRun relay;
    // 300 messages at 30 a second take about ten seconds to send. With copies switched on, the
    // peer stays four seconds after the last arrival, which is longer than the two seconds a copy
    // may be held back.
    const auto run = RunWithPeer(folder, relay.Game(60, 120), relay.Arguments("300 0.2 0.33 30"));
    const std::string figures = folder.Read("peer.txt");
    std::printf("%s", figures.c_str());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(PrintedNumbers(figures, "delivered"), std::vector<double>{300}) << figures;
    EXPECT_EQ(PrintedNumbers(figures, "duplicates"), std::vector<double>{0}) << figures;
    ASSERT_EQ(PrintedNumbers(figures, "copied").size(), 1u) << figures;
    // Makes sure the relay really made copies in number; with few of them, zero duplicates would
    // prove little.
    EXPECT_GT(PrintedNumbers(figures, "copied")[0], 100) << figures;
    // The log line shows that repeats reached the game and were recognised there, rather than lost
    // on the way.
    EXPECT_NE(folder.Read("debug.txt").find("Already received packet "), std::string::npos);
}

// A peer sends number 1, number 2 two hundred times, numbers 3 to 60 and
// number 1 again: the repeats fill no room in the ring of received numbers,
// so the late repeat of 1 is still known and not delivered again.
TEST(Network, RepeatedReliableDatagramsAreDeliveredOnceEvenAfterTwoHundredRepeats) {
    GameFolder folder;
    const int port = FreePort();
    // A single datagram socket with reliable delivery turned on. The peer builds the numbered
    // datagrams itself, checksum included, and so decides which number is repeated and when.
    const std::string create = Set("global.s", "network_create_socket_ext", {"1", std::to_string(port)}) +
                               Do("network_set_config", {"2", "global.s"});
    const std::string text = Call("buffer_read", {Key("buffer"), "11"});
    // Prints each payload that is delivered and sends it back unframed, which is how the peer
    // knows to go on. Eight bytes is "the end" with its closing zero; the other texts are shorter.
    // The echo comes before the end, since the peer waits for it.
    const std::string networking =
        PrintLine("payload", {text}) +
        Do("network_send_udp_raw", {Key("id"), Key("ip"), Key("port"), Key("buffer"), Key("size")}) +
        When(Key("size"), "eq", "8", kEnd);
    const auto run = RunWithPeer(folder, NetworkGame(create, networking), "ring " + std::to_string(port));
    const std::string peer = folder.Read("peer.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << peer;
    // The peer's total is 1 + 200 + 4 + 54 + 2: number 1, the copies of number 2, the four sync
    // words, numbers 7 to 60, and then the late repeat of 1 with the closing text.
    EXPECT_EQ(PrintedNumbers(peer, "sent"), std::vector<double>{261}) << peer;
    // Plain datagrams are not numbered: every hello the peer sent may come.
    Rows got = PrintedRows(run.output, "payload");
    std::erase(got, std::vector<std::string>{"hello"});
    // One row for each number, in the order sent. The output is split at spaces, so "sync 0" and
    // "the end" are rows of two columns.
    Rows expected = {{"first"}, {"second"}};
    for (int k = 0; k < 4; ++k) expected.push_back({"sync", std::to_string(k)});
    for (int n = 7; n <= 60; ++n) expected.push_back({std::string("n").append(std::to_string(n))});
    expected.push_back({"the", "end"});
    // Comparing the complete lists catches a repeat that was delivered, a number that was lost and
    // a change of order at once.
    EXPECT_EQ(got, expected) << run.output;
    const auto from = PrintedRows(peer, "from");
    ASSERT_EQ(from.size(), 1u) << peer;
    const std::string log = folder.Read("debug.txt");
    // The sender's port is part of the log line and was chosen by the system, so it is taken from
    // what the peer printed.
    const std::string repeatOfOne = "Already received packet 1 from 127.0.0.1:" + from[0][0] + "\n";
    EXPECT_NE(log.find(repeatOfOne), std::string::npos) << log.substr(0, 2000);
    size_t repeatsOfTwo = 0;
    for (size_t at = log.find("Already received packet 2 from"); at != std::string::npos;
         at = log.find("Already received packet 2 from", at + 1))
        ++repeatsOfTwo;
    // Two hundred copies less the first one, which was delivered.
    EXPECT_EQ(repeatsOfTwo, 199u);
}

// A peer sends number 1, acknowledges the game's list of it at once, sends
// 300 more numbers and number 1 again: the copy comes right after the list
// was acknowledged, as one sent before the list arrived can, and is known.
// The peer tries again as a new sender until one try is quick enough to
// show it (see the peer's 'acknowledged').
TEST(Network, AReliableDatagramArrivingJustAfterItsListWasAcknowledgedIsNotDeliveredAgain) {
    GameFolder folder;
    const int port = FreePort();
    const std::string create = Set("global.s", "network_create_socket_ext", {"1", std::to_string(port)}) +
                               Do("network_set_config", {"2", "global.s"});
    // Eight bytes end the run, as "the end" with its closing zero. The texts of the tries carry a
    // suffix for this reason too: the shortest, "n2 try 1" with its zero, has nine bytes and can't
    // end the game early.
    const std::string networking =
        PrintLine("payload", {Call("buffer_read", {Key("buffer"), "11"})}) +
        Do("network_send_udp_raw", {Key("id"), Key("ip"), Key("port"), Key("buffer"), Key("size")}) +
        When(Key("size"), "eq", "8", kEnd);
    // The game may run for 300 s, because the peer goes on starting new tries until 240 s have
    // passed.
    const auto run = RunWithPeer(folder, NetworkGame(create, networking, 60, 300), "acknowledged " + std::to_string(port));
    const std::string peer = folder.Read("peer.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << peer;
    std::printf("%s", peer.c_str());
    // The peer prints this row once, for the try that was quick enough. If there was none, the row
    // is missing and the test fails here instead of judging a slow try.
    const auto counted = PrintedRows(peer, "counted");
    ASSERT_EQ(counted.size(), 1u) << peer;
    const std::string attempt = counted[0][0];
    // Keeps just the payloads of the try that counted. A text such as "n5 try 3" splits into three
    // columns, and the first is what is compared.
    Rows got;
    for (const auto& row : PrintedRows(run.output, "payload"))
        if (row.size() == 3 && row[1] == "try" && row[2] == attempt) got.push_back({row[0]});
    // The try sends 1, then 2 to 301, then 1 again and last 302. A second "first" just before
    // "done" would mean that the repeat had been delivered.
    Rows expected = {{"first"}};
    for (int n = 2; n <= 301; ++n) expected.push_back({std::string("n").append(std::to_string(n))});
    expected.push_back({"done"});
    EXPECT_EQ(got, expected) << run.output;
    // The closing text is a plain datagram sent after the tries, so it must be the last payload
    // printed.
    const auto ends = PrintedRows(run.output, "payload");
    EXPECT_EQ(ends.back(), (std::vector<std::string>{"the", "end"})) << run.output;
}

// A non-blocking connect reads the confirmation alone and keeps the packet
// that the server sent right behind it; the blocking connect does the same.
TEST(Network, APacketRightBehindTheConfirmationReachesBlockingAndNonBlockingClients) {
    GameFolder folder;
    const std::string p = std::to_string(FreePort());
    // The blocking connect runs first and takes socket 0. Setting 1 then switches to non-blocking,
    // so the second connect, on socket 1, returns before its handshake is done.
    std::string create = Zero("events") + Do("network_set_config", {"0", "3000"}) +
                         Set("global.s", "network_create_socket", {"0"}) +
                         PrintLine("blocking", {Call("network_connect", {"global.s", "\"127.0.0.1\"", p})}) +
                         Do("network_set_config", {"1", "1"}) + Set("global.t", "network_create_socket", {"0"}) +
                         PrintLine("started", {Call("network_connect", {"global.t", "\"127.0.0.1\"", p})});
    // Three events end the run: one result, since the blocking connect reports through its return
    // value, and one data event for each of the two sockets. The count is raised last, after the
    // rows have been printed.
    const std::string networking =
        When(Key("type"), "eq", "4", PrintLine("result", {Key("socket"), Key("succeeded")})) +
        When(Key("type"), "eq", "3", PrintLine("data", {Key("id"), Key("size"), Call("buffer_read", {Key("buffer"), "11"})})) +
        Increment("events") + When("push.v global events\n", "ge", "3", kEnd);
    // The peer is the server here and the game connects in its create code, so the peer has to be
    // up first and is started by hand. The temporary stream closes at the end of the statement, so
    // the script is complete before Python opens it.
    std::ofstream(folder / "peer.py") << kPeer;
    // The trailing ampersand puts the peer in the background; without it the call would wait for a
    // server that is itself waiting for the game.
    std::system(("cd '" + folder.Path().string() + "' && python3 peer.py confirm " + p + " >peer.txt 2>&1 &").c_str());
    // The peer creates the file "ready" after it has begun to listen. The wait is up to 600 * 50
    // ms = 30 s, and the assertion below tells a peer that never came up from a failure of the
    // game.
    for (int wait = 0; wait < 600 && !std::filesystem::exists(folder / "ready"); ++wait) usleep(50000);
    ASSERT_TRUE(std::filesystem::exists(folder / "ready"));
    const auto run = folder.Run(NetworkGame(create, networking, 60, 20), "-debugoutput debug.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(PrintedRows(run.output, "blocking"), (Rows{{"0"}})) << run.output;
    EXPECT_EQ(PrintedRows(run.output, "started"), (Rows{{"0"}})) << run.output;
    // Socket 1 succeeded, and there is no row for socket 0, whose connect was blocking.
    EXPECT_EQ(PrintedRows(run.output, "result"), (Rows{{"1", "1"}})) << run.output;
    Rows data = PrintedRows(run.output, "data");
    std::sort(data.begin(), data.end());
    // Ten bytes are "welcome 0" and its closing zero. The number at the end tells which of the
    // server's two connections the text came over, so a packet given to the wrong socket would
    // show. The rows were sorted because either may arrive first.
    EXPECT_EQ(data, (Rows{{"0", "10", "welcome", "0"}, {"1", "10", "welcome", "1"}})) << run.output;
}

// Forty clients that announce 16 MiB packets and send nothing more cost the
// game no more than what they sent; a packet that does come in pieces is
// delivered whole, and a well-behaved client is served throughout.
TEST(Network, DeclaredPacketLengthsTakeNoMemoryUntilThePayloadArrives) {
    GameFolder folder;
    const int port = FreePort();
    // The shell puts the game's process id in place of $pid, and the peer reads the game's
    // resident memory with it. The limit of 64 is enough for the 42 clients that are connected at
    // once: the good one, the forty and the slow one.
    const auto run = RunWithPeer(folder, EchoServer(port, false, 64), "declared " + std::to_string(port) + " $pid");
    const std::string peer = folder.Read("peer.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << peer;
    // Three echoes to the good client, each asked for while the forty unfinished packets were
    // pending.
    EXPECT_EQ(PrintedNumbers(peer, "echoed"), std::vector<double>{3}) << peer;
    // The slow packet has 256 * 800 = 204800 bytes and comes in pieces of 50000, so it takes five
    // sends to complete.
    EXPECT_EQ(PrintedRows(peer, "slow"), (Rows{{"same"}})) << peer;
    const auto grown = PrintedNumbers(peer, "grown");
    // The figure is read by index below, and a peer that stopped early would not have printed it.
    ASSERT_EQ(grown.size(), 1u) << peer;
    // Held whole, the announced packets would take 640 MiB.
    EXPECT_LT(grown[0], 100) << peer;
}

// A packet's sequence number, first word of its buffer, against the one
// expected: a number out of order counts as an error. Datagrams may be
// lost, so for them only a number not above the last one is. Each packet
// also costs the game a loop of its own, so that any sender outpaces it.
std::string CountInOrder(bool gapsAllowed) {
    const std::string ok = "inorder" + std::to_string(++g_Label);
    // Counts to thirty for each packet to make the game slow. The label "spin" has no number,
    // unlike the others, so this snippet can stand only once in one event's code.
    std::string code = Zero("spin") + "spin:\n" + Increment("spin") + "push.v global spin\npush.d 30\nset.d.v lt\nbt spin\n";
    // Reads the first word of the packet as a number; the flooding peer writes its counter there.
    code += Set("global.seq", "buffer_read", {Key("buffer"), "5"});
    code += "push.v global seq\npush.v global expected\nset.v.v " + std::string(gapsAllowed ? "ge" : "eq") +
            "\nbt " + ok + "\n" + Increment("errors") + ok + ":\n";
    // The next number expected follows the one that came, not the one that was due, so a single
    // gap counts as a single error. With 0, 1, 3, 4 the 3 is an error, the expectation becomes 4,
    // and the 4 is fine again.
    code += "push.v global seq\npush.d 1\nadd.d.v\npop.v.v global expected\n" + Increment("received");
    return code;
}

// One client floods the game with packets while a second one connects: the
// step goes on (the second is greeted, confirmed and echoed twice, in two
// different steps, while the flood runs), and every packet of the flood
// arrives, in order. For datagrams, what arrives comes in order and the
// second sender is answered meanwhile, in two different steps.
TEST(Network, AFloodingClientLeavesTheStepRunningAndLosesNothing) {
    // The same flood goes once over a stream and once over datagrams. What differs is how the
    // socket is made, how "hello" is answered and how much may be lost on the way.
    for (const bool datagram : {false, true}) {
        SCOPED_TRACE(datagram ? "datagrams" : "stream");
        GameFolder folder;
        const int port = FreePort();
        // The peer numbers from 0, so the expected number starts at 0 as well.
        const std::string create =
            Zero("received") + Zero("errors") + Zero("expected") +
            (datagram ? Set("global.s", "network_create_socket_ext", {"1", std::to_string(port)})
                      : Set("global.s", "network_create_server", {"0", std::to_string(port), "8"}));
        const std::string echo = datagram ? Do("network_send_udp_raw", {Key("id"), Key("ip"), Key("port"), Key("buffer"), Key("size")})
                                          : Do("network_send_packet", {Key("id"), Key("buffer"), Key("size")});
        // The packet's size tells what it is: 1024 bytes belong to the flood, 5 are the second
        // client's "hello", and 8 are the flooder's closing packet. The hello rows record the step
        // and the packets received so far, which shows later that the game was answering in the
        // middle of the flood.
        const std::string networking = When(
            Key("type"), "eq", "3",
            When(Key("size"), "eq", "1024", CountInOrder(datagram)) + When(Key("size"), "eq", "5", echo + PrintLine("hello", {"push.v self steps", "push.v global received"})) +
                When(Key("size"), "eq", "8",
                     PrintLine("received", {"push.v global received", "push.v global errors", "push.v self steps"}) + kEnd));
        const auto run = RunWithPeer(folder, NetworkGame(create, networking, 60, 240),
                                     std::string(datagram ? "udpflood " : "flood ") + std::to_string(port));
        const std::string peer = folder.Read("peer.txt");
        ASSERT_EQ(run.exitCode, 0) << run.errors << peer;
        // "during" means that the flood was still being written, and had not hit its 30 s limit,
        // when the second echo came back. An answer that waited for the flood to end would read
        // "after".
        EXPECT_EQ(PrintedRows(peer, "second"), (Rows{{"echoed", "during"}})) << peer;
        const auto sent = PrintedNumbers(peer, "sent");
        ASSERT_EQ(sent.size(), 1u) << peer;
        // The peer brings in the second client only after the first 4096 packets, so a smaller
        // number would mean the flood never got going.
        EXPECT_GE(sent[0], 4096) << peer;
        // The game stepped between the two echoes (a datagram sender says
        // hello again until it is answered, so more may have come).
        const Rows hello = PrintedRows(run.output, "hello");
        ASSERT_GE(hello.size(), 2u) << run.output.substr(0, 4000);
        if (!datagram) {
            // The stream client says hello exactly twice, and a stream neither loses nor repeats
            // it.
            EXPECT_EQ(hello.size(), 2u) << run.output.substr(0, 4000);
        }
        // Both hellos answered within one step would leave it open whether steps went on under the
        // flood, so the last must have a higher step number than the first.
        EXPECT_GT(std::stod(hello.back()[0]), std::stod(hello.front()[0])) << run.output.substr(0, 4000);
        const Rows received = PrintedRows(run.output, "received");
        // At least one and not exactly one: the closing datagram is sent forty times in case some
        // are lost, and several may arrive in the last step.
        ASSERT_GE(received.size(), 1u) << run.output;
        EXPECT_EQ(received[0][1], "0") << run.output;  // none out of order
        if (datagram) {
            EXPECT_GT(std::stod(received[0][0]), 0) << run.output;
            EXPECT_LE(std::stod(received[0][0]), sent[0]) << run.output;
        } else {
            // The closing packet travels behind the flood on the same stream, so by the time it is
            // read the count must be complete.
            EXPECT_EQ(std::stod(received[0][0]), sent[0]) << run.output;
        }
        std::printf("%s: %s sent, %s received by step %s; the second client answered at steps %s and %s\n",
                    datagram ? "datagrams" : "stream", std::to_string((long long)sent[0]).c_str(),
                    received[0][0].c_str(), received[0][2].c_str(), hello.front()[0].c_str(), hello.back()[0].c_str());
    }
}

// Sixty-four clients flood a server with numbered packets at once while one
// more connects: the newcomer is greeted, confirmed and echoed twice, in two
// different steps (the steps go on however many peers send), and every
// packet of every client arrives, each client's in order.
TEST(Network, SixtyFourFloodingClientsLoseNothingAndANewcomerIsServed) {
    // 64 clients with 400 packets each make 25,600 packets in all.
    constexpr int kFlooders = 64, kEach = 400;
    GameFolder folder;
    const int port = FreePort();
    // The server has room for 80, more than the 65 that come, so no client is refused. The map
    // holds the next number due for each client.
    const std::string create = Zero("received") + Zero("errors") + Zero("gone") +
                               Set("global.next", "ds_map_create", {}) +
                               Set("global.s", "network_create_server", {"0", std::to_string(port), "80"});
    // Each client's packets are numbered from 0: the next one expected is
    // kept by client.
    std::string count = Set("global.seq", "buffer_read", {Key("buffer"), "5"});
    // Looks up the number due for the sending client and compares it with the one that came, so
    // packets of different clients may mix freely while each client's own order is checked.
    count += InOrder("seq", Call("ds_map_find_value", {"global.next", Key("id")}));
    // Goes on from the number received, so that one gap is counted once and not again for each
    // packet behind it.
    count += Do("ds_map_set", {"global.next", Key("id"), "push.v global seq\npush.d 1\nadd.d.v\n"}) +
             Increment("received");
    // The connect event names the client under "socket", the data event under "id"; it is the same
    // number, which is why the entry made at the connect is found later. The run ends after 65
    // disconnects, the flooders and the newcomer, and the peer closes the newcomer last.
    const std::string networking =
        When(Key("type"), "eq", "1", Do("ds_map_set", {"global.next", Key("socket"), "0"})) +
        When(Key("type"), "eq", "3",
             When(Key("size"), "eq", "1024", count) +
                 When(Key("size"), "eq", "5",
                      Do("network_send_packet", {Key("id"), Key("buffer"), Key("size")}) +
                          PrintLine("hello", {"push.v self steps", "push.v global received"}))) +
        When(Key("type"), "eq", "2",
             Increment("gone") +
                 When("push.v global gone\n", "ge", std::to_string(kFlooders + 1),
                      PrintLine("received", {"push.v global received", "push.v global errors", "push.v self steps"}) +
                          kEnd));
    const auto run = RunWithPeer(folder, NetworkGame(create, networking, 60, 240),
                                 "manyflood " + std::to_string(port) + " " + std::to_string(kFlooders) + " " +
                                     std::to_string(kEach));
    const std::string peer = folder.Read("peer.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << peer;
    // Each flooder stops at the first error of its socket, so the full sum shows that the server
    // closed none of the connections during the flood.
    EXPECT_EQ(peer, "second echoed\nsent " + std::to_string(kFlooders * kEach) + "\n");
    const Rows hello = PrintedRows(run.output, "hello");
    ASSERT_EQ(hello.size(), 2u) << run.output.substr(0, 4000);
    // The newcomer waits half a second between its two words. A higher step at the second shows
    // that the game did not work through the flood in one long step.
    EXPECT_GT(std::stod(hello.back()[0]), std::stod(hello.front()[0])) << run.output.substr(0, 4000);
    const Rows received = PrintedRows(run.output, "received");
    ASSERT_EQ(received.size(), 1u) << run.output.substr(0, 4000);
    // Sending is complete on the peer's side before this; the comparison here shows that the game
    // also read all 25,600 packets.
    EXPECT_EQ(received[0][0], std::to_string(kFlooders * kEach));
    EXPECT_EQ(received[0][1], "0");  // none out of order
    std::printf("%d packets from %d clients by step %s; the newcomer echoed at steps %s and %s, after %s and %s "
                "packets\n",
                kFlooders * kEach, kFlooders, received[0][2].c_str(), hello[0][0].c_str(), hello[1][0].c_str(),
                hello[0][1].c_str(), hello[1][1].c_str());
}

// Datagrams at 4,000 a second, each numbered: the socket's system buffer
// holds a whole second of them, so however late the steps come none is
// lost, and they come in order.
TEST(Network, DatagramsAtFourThousandASecondAllArriveInOrder) {
    // At 4,000 a second, this number takes the peer one second to send.
    constexpr int kCount = 4000;
    GameFolder folder;
    const int port = FreePort();
    const std::string create = Zero("received") + Zero("errors") + Zero("expected") +
                               Set("global.s", "network_create_socket_ext", {"1", std::to_string(port)});
    // Three sizes again: "go" with 2 bytes is sent back and tells the peer that the game is up,
    // 100 bytes are the numbered datagrams, and "end" with 3 bytes prints the totals. Here a
    // number that is not exactly the one due is an error, so a loss would show in the second
    // column as well as in the first.
    const std::string networking = When(
        Key("type"), "eq", "3",
        When(Key("size"), "eq", "2",
             Do("network_send_udp_raw", {Key("id"), Key("ip"), Key("port"), Key("buffer"), Key("size")})) +
            When(Key("size"), "eq", "100",
                 Set("global.seq", "buffer_read", {Key("buffer"), "5"}) + InOrder("seq", "push.v global expected\n") +
                     "push.v global seq\npush.d 1\nadd.d.v\npop.v.v global expected\n" + Increment("received")) +
            When(Key("size"), "eq", "3",
                 PrintLine("received", {"push.v global received", "push.v global errors"}) + kEnd));
    // The arguments after the port are the rate and the count.
    const auto run = RunWithPeer(folder, NetworkGame(create, networking, 60, 120),
                                 "udprate " + std::to_string(port) + " 4000 " + std::to_string(kCount));
    const std::string peer = folder.Read("peer.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << peer;
    EXPECT_EQ(PrintedNumbers(peer, "sent"), std::vector<double>{kCount}) << peer;
    // More than one "end" may come in the game's last step.
    const Rows received = PrintedRows(run.output, "received");
    ASSERT_FALSE(received.empty()) << run.output;
    // The first "end" follows the last numbered datagram, so its row already has the final totals:
    // 4000 received and no errors.
    EXPECT_EQ(received.front(), (std::vector<std::string>{std::to_string(kCount), "0"})) << run.output;
}

// Twenty clients each send one 16 MiB packet and stay connected: the game
// answers every packet and, once each is delivered, gives its buffers back,
// so its memory does not grow with the clients (held, it would be twenty
// times 48 MiB). The sanitizer's quarantine of freed blocks is kept small
// here, so that freed memory leaves at once.
TEST(Network, AClientThatSentALargePacketGivesItsBuffersBack) {
    GameFolder folder;
    const int port = FreePort();
    const std::string create = Set("global.server", "network_create_server", {"0", std::to_string(port), "64"});
    // A packet of more than 1000 bytes is answered with its first four bytes, which shows the peer
    // that it was delivered without sending 16 MiB back. The run ends when socket 1 leaves; that
    // is the peer's first client, which closes last, so the others can go without ending the game.
    const std::string networking =
        When(Key("type"), "eq", "3",
             When(Key("size"), "gt", "1000", Do("network_send_packet", {Key("id"), Key("buffer"), "4"}))) +
        When(Key("type"), "eq", "2", When(Key("socket"), "eq", "1", PrintLine("left", {Key("socket")}) + kEnd));
    // This run sets the sanitizer's options for the game, which the usual helper has no argument
    // for, so the script is written and its command given by hand.
    std::ofstream(folder / "peer.py") << kPeer;
    const auto run = folder.Run(NetworkGame(create, networking, 60, 240), "-debugoutput debug.txt",
                                "ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=8",
                                "python3 peer.py bigpackets " + std::to_string(port) + " $pid 20 >peer.txt 2>&1");
    const std::string peer = folder.Read("peer.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << peer;
    // Twenty clients and one before them. That first large packet is sent ahead of the memory
    // reading, so costs that arise once are not counted as growth.
    EXPECT_EQ(PrintedNumbers(peer, "delivered"), std::vector<double>{21}) << peer;
    const auto grown = PrintedNumbers(peer, "grown");
    ASSERT_EQ(grown.size(), 1u) << peer;
    // 200 MiB leaves room for noise, yet lies far below the 20 * 48 = 960 MiB that held buffers
    // would take.
    EXPECT_LT(grown[0], 200) << peer;
    EXPECT_EQ(PrintedRows(run.output, "left"), (Rows{{"1"}})) << run.output;
    std::printf("twenty 16 MiB packets: the game grew by %.0f MiB\n", grown[0]);
}

TEST(Network, HostilePacketsLeaveTheServerServingAWellBehavedClient) {
    GameFolder folder;
    const int port = FreePort();
    const std::string create = Set("global.server", "network_create_server", {"0", std::to_string(port), "64"});
    // The well-behaved client comes first and takes slot 1; its leaving ends the run.
    const std::string networking =
        When(Key("type"), "eq", "3", Do("network_send_packet", {Key("id"), Key("buffer"), Key("size")})) +
        When(Key("type"), "eq", "2", When(Key("socket"), "eq", "1", PrintLine("left", {Key("socket")}) + kEnd));
    // The hostile peer draws its choices from a generator with a fixed seed, so the kinds of
    // packet come in the same order each time, though the random bytes inside them differ.
    const auto run = RunWithPeer(folder, NetworkGame(create, networking, 60, 120), "hostile " + std::to_string(port));
    ASSERT_EQ(run.exitCode, 0) << run.errors << folder.Read("peer.txt");
    // A sanitizer report on the error output fails the test even if the exit code were 0.
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
    // 200 connections with ten packets each make 2000. The good client is served in every tenth
    // round, which is 20 times, and 100 times more afterwards, which makes 120.
    EXPECT_EQ(folder.Read("peer.txt"), "hostile 2000\nechoed 120\n") << run.output;
    EXPECT_EQ(PrintedRows(run.output, "left"), (Rows{{"1"}})) << run.output;
}

TEST(Network, AFullSlotTableRefusesTheClientAndADatagramStillArrives) {
    GameFolder folder;
    const int port = FreePort(), datagramPort = FreePort();
    // The server takes slot 0 and the datagram socket slot 1, both before the table is filled, so
    // each can go on working when no slot is left.
    std::string create = Set("global.server", "network_create_server", {"0", std::to_string(port), "4"}) +
                         Set("global.udp", "network_create_socket_ext", {"1", std::to_string(datagramPort)}) + Zero("i");
    // A loop made of a label, a condition and a jump back. It creates 1022 sockets, which take
    // slots 2 to 1023; with the two before them that makes 1024. The jump sits inside the body, so
    // the loop is left when the condition fails.
    create += "fill:\n" +
              When("push.v global i\n", "lt", "1022",
                   Set("global.last", "network_create_socket", {"0"}) + Increment("i") + "b fill\n");
    create += PrintLine("slots", {"push.v global server", "push.v global udp", "push.v global last"});
    // The datagram is the only data expected, so its row is printed and the run ends. The peer
    // sends it after it has read the refusal, which puts the two in a fixed order.
    const std::string networking =
        When(Key("type"), "eq", "3", PrintLine("data", {Key("id"), Key("size"), Key("ip"), Key("port")}) + kEnd);
    const auto run = RunWithPeer(folder, NetworkGame(create, networking),
                                 "full " + std::to_string(port) + " " + std::to_string(datagramPort));
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    // The last socket got 1023, which shows that the slots were handed out without a gap.
    EXPECT_EQ(PrintedRows(run.output, "slots"), (Rows{{"0", "1", "1023"}})) << run.output;
    const auto peer = PrintedRows(folder.Read("peer.txt"), "from");
    ASSERT_EQ(peer.size(), 1u) << folder.Read("peer.txt");
    EXPECT_NE(folder.Read("peer.txt").find("refused KV:BYE\n"), std::string::npos);
    // The server's own limit is 4 and it has no client yet, so the refusal comes from the full
    // table.
    EXPECT_NE(folder.Read("debug.txt").find("Client Refused: 127.0.0.1\n"), std::string::npos) << run.output;
    // The datagram arrived on socket 1, and its port is the one the peer printed for its own
    // socket.
    EXPECT_EQ(PrintedRows(run.output, "data"), (Rows{{"1", "3", "127.0.0.1", peer[0][0]}})) << run.output;
}

TEST(Network, ClientConnectsReportRefusalTimeOutAndNamesAndNonBlockingResults) {
    GameFolder folder;
    // Nothing listens on the second port, so a connect to it is turned down at once instead of
    // waiting.
    const int served = FreePort(), refused = FreePort();
    // One listener has a full queue and lets connects hang; the other just holds its port, so that
    // a server can't be created there. Both must live until the game has ended.
    HeldListener busy(true), taken(false);
    const std::string p = std::to_string(served), r = std::to_string(refused), b = std::to_string(busy.Port());
    std::string create = Zero("events") + Set("global.s", "network_create_socket", {"0"}) +
                         Do("network_set_config", {"0", "400"});
    // Blocking: refused, then the same socket again to a live server; a
    // queue that never answers times out.
    create += PrintLine("blocking", {Call("network_connect_raw", {"global.s", "\"127.0.0.1\"", r}),
                                     Call("network_connect_raw", {"global.s", "\"localhost\"", p}),
                                     Call("network_connect_raw", {Call("network_create_socket", {"0"}), "\"127.0.0.1\"", b})});
    // Names under .invalid are reserved never to resolve, so the lookup gives an empty text of
    // length 0 and the connect fails. That connect uses socket 0, which is already connected, and
    // the data row at the end shows that its connection survived.
    create += PrintLine("names", {Call("network_resolve", {"\"localhost\""}),
                                  Call("string_length", {Call("network_resolve", {"\"no-such-host.invalid\""})}),
                                  Call("network_connect_raw", {"global.s", "\"no-such-host.invalid\"", p})});
    create += PrintLine("taken", {Call("network_create_server", {"0", std::to_string(taken.Port()), "1"})});
    // 1015 clients is too many and 0 too few. Each call returns -1 and prints a message of its
    // own, looked for below.
    create += PrintLine("limits", {Call("network_create_server", {"0", "0", "1015"}),
                                   Call("network_create_server", {"0", "0", "0"})});
    // From here on connects return at once and report through events, so this line must stay
    // behind the blocking calls above.
    create += Do("network_set_config", {"1", "1"});
    create += PrintLine("started", {Call("network_connect_raw", {Call("network_create_socket", {"0"}), "\"127.0.0.1\"", r}),
                                    Call("network_connect_raw", {Call("network_create_socket", {"0"}), "\"127.0.0.1\"", p}),
                                    Call("network_connect_raw", {Call("network_create_socket", {"0"}), "\"127.0.0.1\"", b})});
    // Five events end the run: the three results of the non-blocking connects and the two
    // greetings the Python server sends, one to socket 0 and one to socket 3.
    const std::string networking =
        When(Key("type"), "eq", "4", PrintLine("result", {Key("socket"), Key("id"), Key("succeeded"), Key("ip"), Key("port")})) +
        When(Key("type"), "eq", "3", PrintLine("data", {Key("id"), Key("size"), Key("ip"), Key("port")})) +
        Increment("events") + When("push.v global events\n", "ge", "5", kEnd);
    // The Python server listens before the game starts.
    std::ofstream(folder / "peer.py") << kPeer;
    std::system(("cd '" + folder.Path().string() + "' && python3 peer.py serve " + p + " >peer.txt 2>&1 &").c_str());
    // Waits up to 30 s for the file the peer writes once it is listening; otherwise the connects
    // to the live port could be refused.
    for (int wait = 0; wait < 600 && !std::filesystem::exists(folder / "ready"); ++wait) usleep(50000);
    ASSERT_TRUE(std::filesystem::exists(folder / "ready"));
    const auto run = folder.Run(NetworkGame(create, networking), "-debugoutput debug.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    // Refused, connected and timed out, in this order. The first two use the same socket, so a
    // refusal must leave it fit for another attempt.
    EXPECT_EQ(PrintedRows(run.output, "blocking"), (Rows{{"-1", "0", "-1"}})) << run.output;
    EXPECT_NE(folder.Read("debug.txt").find("Socket timeout connecting\n"), std::string::npos) << run.output;
    EXPECT_NE(folder.Read("debug.txt").find("Error (WSAECONNREFUSED): Connection refused.\n"), std::string::npos) << run.output;
    EXPECT_EQ(PrintedRows(run.output, "names"), (Rows{{"127.0.0.1", "0", "-1"}})) << run.output;
    // The port is still held by the test's own listener, so creating the server fails even though
    // the log below shows a second attempt with SO_REUSEADDR.
    EXPECT_EQ(PrintedRows(run.output, "taken"), (Rows{{"-1"}})) << run.output;
    EXPECT_EQ(PrintedRows(run.output, "limits"), (Rows{{"-1", "-1"}})) << run.output;
    EXPECT_NE(run.output.find("Maximum number of clients for server must be less than 1014 on this platform"),
              std::string::npos);
    EXPECT_NE(run.output.find("Maximum number of clients for server cannot be less than 1"), std::string::npos);
    EXPECT_NE(folder.Read("debug.txt").find("Error (0x    2740): Can't bind port\nSetting SO_REUSEADDR and retrying...Error (0x    2740): "
                              "Can't bind port even with SO_REUSEADDR\ncannot bind port "),
              std::string::npos)
        << folder.Read("debug.txt");
    // Starting a non-blocking connect gives 0 for all three, also for the two that fail later; the
    // outcome comes with the event.
    EXPECT_EQ(PrintedRows(run.output, "started"), (Rows{{"0", "0", "0"}})) << run.output;
    Rows results = PrintedRows(run.output, "result");
    // The refusal, the success and the time-out may arrive in any order, so the rows are sorted by
    // socket number first.
    std::sort(results.begin(), results.end());
    // Sockets: 0 the blocking one, 1 the timed-out one, 2-4 the non-blocking ones.
    EXPECT_EQ(results, (Rows{{"2", "2", "0", "127.0.0.1", r}, {"3", "3", "1", "127.0.0.1", p}, {"4", "4", "0", "127.0.0.1", b}}))
        << run.output;
    Rows data = PrintedRows(run.output, "data");
    std::sort(data.begin(), data.end());
    // The two bytes are the peer's "hi". One goes to the blocking socket 0 and one to the
    // non-blocking socket 3, so both kinds are read by the game after they connect.
    EXPECT_EQ(data, (Rows{{"0", "2", "127.0.0.1", p}, {"3", "2", "127.0.0.1", p}})) << run.output;
}

}  // namespace
