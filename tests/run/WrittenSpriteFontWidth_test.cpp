// A written game run by the program makes a sprite font from a 10-pixel
// wide sprite beside it with a negative separation: each character then
// advances by the sprite's width plus the separation, so string_width goes
// below 0 as the advances add up (10 - 20 = -10 for "a").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace sprite_font_width {

std::vector<uint8_t> FontWidthGame() {
    WrittenGame game;
    WrittenObject measurer;
    measurer.record.name = "oMeasurer";
    auto widths = [](const std::string& tag) {
        return PrintLine(tag, {script::Call("string_width", {"\"a\""}), script::Call("string_width", {"\"aaa\""}),
                               script::Call("string_width", {"\"\""})});
    };
    const std::string create =
        script::Set("self.s", "sprite_add", {"\"glyph.png\"", "1", "0", "0", "0", "0"}) +
        script::Set("self.tight", "font_add_sprite_ext", {"self.s", "\"a\"", "0", "-20"}) +
        script::Set("self.loose", "font_add_sprite_ext", {"self.s", "\"a\"", "0", "2"}) +
        script::Do("draw_set_font", {"self.tight"}) + widths("tight") + script::Do("draw_set_font", {"self.loose"}) + widths("loose") +
        "call.i game_end 0\npopz.v\n";
    measurer.events = {{0, 0, create}};
    game.objects = {measurer};
    RoomRecord room;
    room.name = "rmFonts";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return game.Write();
}

TEST(WrittenSpriteFontWidth, ANegativeSeparationMakesStringWidthNegative) {
    GameFolder folder;
    folder.Write("glyph.png", script::Png(10, 12, [](int, int) { return 0xffffffffu; }));
    const GameFolder::Result run = folder.Run(FontWidthGame());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(PrintedRows(run.output, "tight"), (std::vector<std::vector<std::string>>{{"-10", "-30", "0"}}))
        << run.output;
    EXPECT_EQ(PrintedRows(run.output, "loose"), (std::vector<std::vector<std::string>>{{"12", "36", "0"}}))
        << run.output;
}

}  // namespace sprite_font_width
