// Assembler text for games in variable-list mode: values, members, calls of
// function values with their self, and the printed lines read back.
#pragma once
#include <string>
#include <vector>

#include "support/WrittenGame.h"

namespace objcode {

inline std::string Number(double n) { return "push.d " + std::to_string(n) + "\nconv.d.v"; }
inline std::string Text(const std::string& s) { return "push.s \"" + s + "\"\nconv.s.v"; }
// A name looked up along the global scope chain (the global object, then "kv").
inline std::string Global(const std::string& name) { return "push.v -11 " + name; }
inline std::string Self(const std::string& name) { return "push.v self " + name; }
inline std::string Member(const std::string& object, const std::string& name) { return object + "\npush.v -9 " + name; }
// Calls the function value with this as its self: the arguments last first,
// then the self value, then the function value.
inline std::string CallOn(const std::string& self, const std::string& function, const std::vector<std::string>& args) {
    std::string code;
    for (auto a = args.rbegin(); a != args.rend(); ++a) code += *a + "\n";
    return code + self + "\n" + function + "\ncall.v " + std::to_string(args.size());
}
// object.name(args...)
inline std::string Method(const std::string& object, const std::string& name, const std::vector<std::string>& args = {}) {
    return CallOn(object, Member(object, name), args);
}
// A named local of the running code (listed in the game's localVariables).
inline std::string Local(const std::string& name) { return "push.v local " + name; }
inline std::string StoreLocal(const std::string& value, const std::string& name) {
    return value + "\npop.v.v local " + name + "\n";
}
inline std::string Store(const std::string& value, const std::string& name) {
    return value + "\npop.v.v self " + name + "\n";
}
inline std::string Drop(const std::string& value) { return value + "\npopz.v\n"; }

// A call of a registered function: the arguments last first.
inline std::string Builtin(const std::string& name, const std::vector<std::string>& args) {
    std::string code;
    for (auto a = args.rbegin(); a != args.rend(); ++a) code += *a + "\n";
    return code + "call.i " + name + " " + std::to_string(args.size());
}
// new constructor(args...)
inline std::string New(const std::string& constructor, const std::vector<std::string>& args) {
    std::vector<std::string> all = {constructor};
    all.insert(all.end(), args.begin(), args.end());
    return Builtin("@@new@@", all);
}
// try { body } catch (e) { handler }, e a variable of self.
inline std::string Try(const std::string& body, const std::string& handler) {
    static int labels = 0;
    const std::string n = std::to_string(labels++);
    return "push.i -1\npush.i @caught" + n + "\ncall.i @@try_hook@@ 2\npopz.v\n" + body +
           "call.i @@try_unhook@@ 0\npopz.v\nb done" + n + "\ncaught" + n + ":\npop.v.v self e\n" +
           "call.i @@try_unhook@@ 0\npopz.v\n" + handler + "call.i @@finish_catch@@ 0\npopz.v\ndone" + n + ":\n";
}

// A game in variable-list mode of one room holding one instance, id
// 100001 at (x, y), of one object whose create event runs the code.
inline WrittenGame OneInstanceGame(const std::string& code, int32_t x = 0, int32_t y = 0) {
    WrittenGame game;
    game.header.projectName = "OneInstance";
    game.header.optionFlags = 0x8000;
    game.header.lastInstanceId = 100002;
    WrittenObject object;
    object.record.name = "oOne";
    object.events = {{0, 0, code}};
    game.objects.push_back(object);
    RoomRecord room;
    room.name = "rmOne";
    room.instances = {{x, y, 0, 100001}};
    game.rooms.push_back(room);
    return game;
}

// The words printed after the tag, joined by single spaces.
inline std::string Printed(const std::string& output, const std::string& tag) {
    std::string line;
    for (const auto& row : PrintedRows(output, tag))
        for (const std::string& word : row) line += (line.empty() ? "" : " ") + word;
    return line;
}

}  // namespace objcode
