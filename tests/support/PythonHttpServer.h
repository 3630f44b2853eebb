// A local HTTP (or HTTPS) server on 127.0.0.1 for tests, run by python3 on a
// free port: /hello answers "hello body", /echo sends back the method, body,
// Content-Type and X-Extra, /slow waits 1.5 s,
// /big sends 3 MiB in pieces with a Content-Length, /loop redirects to
// itself, /hop/N redirects to /hop/N-1 and /hop/0 answers "arrived";
// /to/N redirects with status N to /echo, /near/N to /auth and /far/N to
// /auth on "localhost" (another host), and /auth answers the Authorization
// header ("none" without); /head announces 1000 bytes and sends them only to
// a GET; /stall announces 100 bytes, sends "abc" and falls silent;
// /path/... answers the path and query as they arrived; /steady/S/N
// announces N bytes and sends them evenly over S seconds; /late/S answers
// "late" after S seconds of silence; anything else is a 404 with a body. Every answer carries "X-Test: yes"; the server counts the
// most requests it served at once and logs each one.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/Loopback.h"

constexpr const char* HTTP_TEST_SERVER = R"PY(
import http.server, os, ssl, sys, threading, time
folder = sys.argv[1]
lock = threading.Lock()
state = {"running": 0, "most": 0}
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args): pass
    def reply(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("X-Test", "yes")
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self): self.route("GET")
    def do_POST(self): self.route("POST")
    def do_PUT(self): self.route("PUT")
    def do_DELETE(self): self.route("DELETE")
    def do_HEAD(self): self.route("HEAD")
    def route(self, method):
        with lock:
            state["running"] += 1
            state["most"] = max(state["most"], state["running"])
            open(os.path.join(folder, "requests"), "a").write(method + " " + self.path + "\n")
        try:
            self.answer(method)
        finally:
            with lock:
                state["running"] -= 1
                open(os.path.join(folder, "most_at_once"), "w").write(str(state["most"]))
    def answer(self, method):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if self.path == "/hello": return self.reply(200, b"hello body")
        if self.path == "/echo":
            parts = [method.encode(), body, (self.headers.get("Content-Type") or "").encode(),
                     (self.headers.get("X-Extra") or "").encode()]
            return self.reply(200, b"|".join(parts))
        if self.path == "/slow":
            time.sleep(1.5)
            return self.reply(200, b"slow")
        if self.path == "/big":
            piece = 98304
            self.send_response(200)
            self.send_header("Content-Length", str(piece * 32))
            self.end_headers()
            for i in range(32):
                self.wfile.write(b"x" * piece)
                self.wfile.flush()
                time.sleep(0.06)
            return
        if self.path == "/loop" or (self.path.startswith("/hop/") and self.path != "/hop/0"):
            target = "/loop" if self.path == "/loop" else "/hop/%d" % (int(self.path[5:]) - 1)
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "5")
            self.end_headers()
            self.wfile.write(b"moved")
            return
        if self.path == "/hop/0": return self.reply(200, b"arrived")
        for prefix, target in (("/to/", "/echo"), ("/near/", "/auth"),
                               ("/far/", "http://localhost:%d/auth" % self.server.server_address[1])):
            if self.path.startswith(prefix):
                self.send_response(int(self.path[len(prefix):]))
                self.send_header("Location", target)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        if self.path == "/auth":
            return self.reply(200, (self.headers.get("Authorization") or "none").encode())
        if self.path == "/head":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.send_header("X-Test", "yes")
            self.end_headers()
            if method != "HEAD":
                self.wfile.write(b"h" * 1000)
            return
        if self.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"abc")
            self.wfile.flush()
            time.sleep(60)
            return
        if self.path.startswith("/path/"): return self.reply(200, self.path.encode())
        if self.path.startswith("/steady/"):
            seconds, length = (int(v) for v in self.path.split("/")[2:4])
            self.send_response(200)
            self.send_header("Content-Length", str(length))
            self.end_headers()
            start, sent = time.time(), 0
            while sent < length:
                due = min(length, int(length * (time.time() - start + 0.1) / seconds))
                if due > sent:
                    self.wfile.write(b"s" * (due - sent))
                    self.wfile.flush()
                    sent = due
                time.sleep(0.1)
            return
        if self.path.startswith("/late/"):
            time.sleep(int(self.path[6:]))
            return self.reply(200, b"late")
        return self.reply(404, b"no such page")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(folder, "port.tmp"), "w") as f: f.write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
)PY";

class PythonHttpServer {
public:
    // With a certificate and key the server speaks HTTPS.
    explicit PythonHttpServer(const std::string& certificate = "", const std::string& key = "") {
        char pattern[] = "/tmp/korvane-http-XXXXXX";
        folder_ = mkdtemp(pattern);
        std::ofstream(folder_ + "/server.py") << HTTP_TEST_SERVER;
        pid_ = fork();
        if (pid_ == 0) {
            // A test that dies (a sanitizer report) must not leave the server
            // holding the test runner's output open.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (certificate.empty())
                execlp("python3", "python3", (folder_ + "/server.py").c_str(), folder_.c_str(), (char*)nullptr);
            else
                execlp("python3", "python3", (folder_ + "/server.py").c_str(), folder_.c_str(), certificate.c_str(),
                       key.c_str(), (char*)nullptr);
            _exit(127);
        }
        // Up to 30 s: on a machine under heavy load Python's start (and the
        // ssl import) has been seen to take longer than 5 s.
        for (int i = 0; i < 1200 && !std::filesystem::exists(folder_ + "/port") && ServerAlive(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream(folder_ + "/port") >> port_;
        EXPECT_GT(port_, 0) << "the test server did not start";
    }
    ~PythonHttpServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(folder_);
    }
    PythonHttpServer(const PythonHttpServer&) = delete;
    // False once the server process has ended (a failed start); an ended
    // process is reaped here and not signalled later.
    bool ServerAlive() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) != 0) pid_ = -1;
        return pid_ > 0;
    }
    PythonHttpServer& operator=(const PythonHttpServer&) = delete;

    int Port() const { return port_; }
    std::string Base(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
    }
    // The most requests that were served at once.
    int MostAtOnce() const {
        int most = 0;
        std::ifstream(folder_ + "/most_at_once") >> most;
        return most;
    }

    // Every request served: the method and the path, a line each.
    // The file the server appends each request's line to.
    std::string RequestLogPath() const { return folder_ + "/requests"; }

    std::string RequestLog() const {
        std::ifstream in(RequestLogPath());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::string folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};
