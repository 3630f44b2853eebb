// Strings built piece by piece, s = s + t, as a written game meets them, run
// by the real program: the sum stored back into the local, the instance
// variable or the global it came from (where the string grows in place),
// beside the cases that must leave the old string alone: another variable
// still holding it, the sum stored elsewhere, a string added to itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WrittenCode.h"
#include "support/WrittenGame.h"

namespace {

// Appends `piece` (a push leaving one string entry) to the variable `name`
// (read by `read`, stored by `store`) `times` times, counting in local i.
std::string AppendLoop(const std::string& label, const std::string& read, const std::string& piece,
                       const std::string& store, int times) {
    return "    pushi 0\n    pop.v.i local i\n" + label + ":\n    pushloc i\n    push.i " + std::to_string(times) +
           "\n    set.i.v lt\n    bf " + label + "_done\n    " + read + "\n    " + piece + "\n    " + store +
           "\n    pushloc i\n    pushi 1\n    add.i.v\n    pop.v.v local i\n    b " + label + "\n" + label +
           "_done:\n";
}

std::string Print(const std::string& push) { return "    " + push + "\n    call.i show_debug_message 1\n    popz.v\n"; }
std::string PrintLength(const std::string& push) {
    return "    " + push + "\n    call.i string_length 1\n    call.i show_debug_message 1\n    popz.v\n";
}

std::string CreateCode() {
    std::string code;
    // A local: a string constant's sum (add.s.v), then a variable's (add.v.v).
    code += "    push.s \"<\"\n    conv.s.v\n    pop.v.v local s\n";
    code += AppendLoop("local_const", "pushloc s", "push.s \"ab\"\n    add.s.v", "pop.v.v local s", 3000);
    code += "    push.s \"cd\"\n    conv.s.v\n    pop.v.v local piece\n";
    code += AppendLoop("local_var", "pushloc s", "pushloc piece\n    add.v.v", "pop.v.v local s", 1000);
    code += PrintLength("pushloc s");                                            // 8001
    code += Print("push.d 8\n    push.d 6000\n    pushloc s\n    call.i string_copy 3");  // abcdcdcd
    // Another variable holds the string: it keeps its text.
    code += "    pushloc s\n    pop.v.v local keep\n";
    code += "    pushloc s\n    push.s \"!\"\n    add.s.v\n    pop.v.v local s\n";
    code += PrintLength("pushloc keep");                                         // 8001
    code += PrintLength("pushloc s");                                            // 8002
    // The sum stored into another variable: the left string stays.
    code += "    pushloc s\n    push.s \"?\"\n    add.s.v\n    pop.v.v local other\n";
    code += PrintLength("pushloc s");                                            // 8002
    code += PrintLength("pushloc other");                                        // 8003
    // A string added to itself.
    code += "    push.s \"xy\"\n    conv.s.v\n    pop.v.v local twice\n";
    code += AppendLoop("doubling", "pushloc twice", "pushloc twice\n    add.v.v", "pop.v.v local twice", 3);
    code += Print("pushloc twice");                                              // 16 letters
    // An instance variable of self and a global.
    code += "    push.s \"\"\n    conv.s.v\n    pop.v.v self text\n";
    code += AppendLoop("self_var", "push.v self text", "pushloc i\n    call.i string 1\n    add.v.v",
                       "pop.v.v self text", 200);
    code += PrintLength("push.v self text");                                     // 10 + 180 + 300 = 490
    code += Print("push.d 12\n    push.d 1\n    push.v self text\n    call.i string_copy 3");  // 012345678910
    code += "    push.s \"g\"\n    conv.s.v\n    pop.v.v global g\n";
    code += AppendLoop("global_var", "pushglb g", "push.s \"h\"\n    add.s.v", "pop.v.v global g", 500);
    code += "    push.v global g\n    pop.v.v self copy\n";
    code += "    pushglb g\n    push.s \"i\"\n    add.s.v\n    pop.v.v global g\n";
    code += PrintLength("push.v self copy");                                     // 501
    code += PrintLength("pushglb g");                                            // 502
    // A string kept in a list, then built on: the list's copy stays.
    code += "    call.i ds_list_create 0\n    pop.v.v local list\n";
    code += "    pushloc s\n    pushloc list\n    call.i ds_list_add 2\n    popz.v\n";
    code += "    pushloc s\n    push.s \"#\"\n    add.s.v\n    pop.v.v local s\n";
    code += PrintLength("push.d 0\n    pushloc list\n    call.i ds_list_find_value 2");  // 8002
    code += PrintLength("pushloc s");                                            // 8003
    code += "    pushloc list\n    call.i ds_list_destroy 1\n    popz.v\n";
    return code + "    call.i game_end 0\n    popz.v\n";
}

std::vector<uint8_t> WriteStringGame() {
    std::string error;
    const std::vector<uint8_t> image = written::WriteCreateEventGame(
        CreateCode(), {"i", "s", "piece", "keep", "other", "twice", "list"},
        [](const std::string& name) {
            if (name == "g") return written::VariablePlace{written::kGlobal, written::kNextSlot};
            if (name == "text" || name == "copy") return written::VariablePlace{written::kInstance, written::kNextSlot};
            return written::VariablePlace{written::kInstance, written::kBuiltIn};
        },
        error);
    EXPECT_EQ(error, "");
    return image;
}

TEST(StringBuilding, SumsStoredBackGrowAndEveryOtherHolderKeepsItsText) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(WriteStringGame());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output,
              "8001\nabcdcdcd\n8001\n8002\n8002\n8003\nxyxyxyxyxyxyxyxy\n490\n012345678910\n501\n502\n8002\n8003\n")
        << run.errors;
}

}  // namespace
