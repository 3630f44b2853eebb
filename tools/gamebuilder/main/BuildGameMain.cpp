// Writes the built-in game into the folder given: its image "data.win", the
// music "sndBGMusic.ogg" it streams from beside itself, and a contact sheet
// "contact_sheet.png" of all its pictures.
#include <cstdio>
#include <string>

#include "GameBuilder.h"
#include "GameTables.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        perror(path.c_str());
        return false;
    }
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const BuiltGame game = BuildGame();
    if (!game.failure.empty()) {
        fprintf(stderr, "%s: %s\n", argv[0], game.failure.c_str());
        return 1;
    }
    const std::string folder = argv[1];
    const bool ok = WriteFile(folder + "/data.win", game.image) &&
                    WriteFile(folder + "/" + game_tables::kMusicFileName, game.music) &&
                    WriteFile(folder + "/contact_sheet.png", EncodePng(ContactSheet(game)));
    return ok ? 0 : 1;
}
