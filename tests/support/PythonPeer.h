// Python peers on 127.0.0.1 that the real program talks to while it runs a
// written image: a free port for them, and the run with the peer beside it.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/WrittenGame.h"

// A port nothing listens on now (the system picks it); servers that the
// test starts take it a moment later.
inline int FreePort(bool datagram = false) {
    const int probe = socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}

// The script written into the folder as <name>.py and run by python3 with
// its arguments beside the program; what the script prints, its errors
// too, goes to <name>.txt.
struct PythonPeer {
    std::string name;
    std::string script;
    std::string arguments;
};

inline GameFolder::Result RunWithPythonPeer(const GameFolder& folder, const std::vector<uint8_t>& image,
                                            const std::string& gameArguments, const PythonPeer& peer) {
    std::ofstream(folder / (peer.name + ".py")) << peer.script;
    return folder.Run(image, gameArguments, "",
                      "python3 " + peer.name + ".py " + peer.arguments + " >" + peer.name + ".txt 2>&1");
}
