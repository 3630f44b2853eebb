// Python peers on 127.0.0.1 that the real program talks to while it runs a
// written image: a free port for them, and the run with the peer beside it.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include "support/Loopback.h"
#include "support/WrittenGame.h"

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

// The shell command that runs tools/kvdebug on the port (with the
// redirections given) once the game's log, out.txt in the working folder,
// says that its debugger listens: kvdebug gives up within 2 s where nothing
// listens, and a game started beside it may take longer than that to open
// its link on a busy machine. After three minutes kvdebug runs regardless.
inline std::string KvdebugOnceListening(int port, const std::string& redirections) {
    return "{ for i in $(seq 1800); do grep -qs 'Debugger listening on' out.txt && break; sleep 0.1; done; python3 '" +
           std::string(KORVANE_TEST_DATA) + "/../tools/kvdebug/kvdebug' " + std::to_string(port) + " " +
           redirections + "; }";
}
