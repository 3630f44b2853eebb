// Written games that call the test library beside them: every call shape
// through the external_* built-ins and through the functions of an extension
// package, a map posted from a library thread, the extensions'
// initialisation and finalisation functions, and the chunk's edge forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;

constexpr const char* LIBRARY = "ext.so";
// Named as a Windows game names it: the runtime reads the ".so" beside it.
constexpr const char* LIBRARY_AS_DLL = "ext.dll";
constexpr int32_t TYPE_REAL = 0, TYPE_STRING = 1;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// One call shape of the library: its export, argument types and result type.
struct Shape {
    std::string exportName;
    std::vector<int32_t> types;
    bool textResult;

    // Argument i: the real 10 + i, or a text of i + 2 letters.
    std::vector<std::string> Arguments() const {
        std::vector<std::string> args;
        for (size_t i = 0; i < types.size(); ++i)
            args.push_back(types[i] == TYPE_REAL ? std::to_string(10 + i) : Quoted(std::string(i + 2, 'x')));
        return args;
    }
    // What the library answers: each argument weighed by its position + 1.
    std::string Expected() const {
        long sum = 0;
        for (size_t i = 0; i < types.size(); ++i) sum += (long)(i + 1) * (long)(types[i] == TYPE_REAL ? 10 + i : i + 2);
        return std::string(textResult ? "t" : "").append(std::to_string(sum));
    }
};

// Every mix of reals and strings for 0 to 4 arguments and 5 to 16 reals,
// each with a real and a text result.
std::vector<Shape> AllShapes() {
    std::vector<Shape> shapes;
    for (int count = 0; count <= 4; ++count) {
        for (int mix = 0; mix < (1 << count); ++mix) {
            std::vector<int32_t> types;
            std::string letters;
            for (int i = 0; i < count; ++i) {
                types.push_back((mix >> i) & 1 ? TYPE_STRING : TYPE_REAL);
                letters += types.back() == TYPE_STRING ? 's' : 'r';
            }
            for (bool text : {false, true}) shapes.push_back({"shape_" + letters + (text ? "_t" : "_r"), types, text});
        }
    }
    for (int count = 5; count <= 16; ++count)
        for (bool text : {false, true})
            shapes.push_back({"reals" + std::to_string(count) + (text ? "_t" : "_r"),
                              std::vector<int32_t>((size_t)count, TYPE_REAL), text});
    return shapes;
}

// external_call (external_define (library, export, cdecl, result, count, types...), arguments...)
std::string ExternalCall(const Shape& shape, const char* library) {
    std::vector<std::string> define = {Quoted(library), Quoted(shape.exportName), "0", shape.textResult ? "1" : "0",
                                       std::to_string(shape.types.size())};
    for (int32_t type : shape.types) define.push_back(std::to_string(type));
    std::vector<std::string> call = {Call("external_define", define)};
    for (const std::string& argument : shape.Arguments()) call.push_back(argument);
    return Call("external_call", call);
}

std::string PackageName(const Shape& shape) { return "x_" + shape.exportName; }

// The shapes as the functions of one file, ids from 1, named x_<export>.
ExtensionFileRecord ShapeFile(const std::vector<Shape>& shapes, std::vector<std::string>& names) {
    ExtensionFileRecord file;
    file.fileName = LIBRARY_AS_DLL;
    names.reserve(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        names.push_back(PackageName(shapes[i]));
        file.functions.push_back({true, names.back().c_str(), (int32_t)i + 1, 11, shapes[i].textResult ? 1 : 2,
                                  shapes[i].exportName.c_str(), shapes[i].types});
    }
    return file;
}

// A game of one object in one room; the step ends it after `steps` steps.
WrittenGame OneObjectGame(const std::vector<WrittenEvent>& events, int steps = 3) {
    WrittenGame game;
    WrittenObject object;
    object.record.name = "oCaller";
    object.events = {{0, 0, "push.d 0\npop.v.d self steps\n"}};
    for (const WrittenEvent& event : events) {
        if (event.type == 0 && event.subtype == 0) object.events[0].code += event.code;
        else object.events.push_back(event);
    }
    object.events.push_back({3, 0, CountStepsAndEndAt(steps)});
    game.objects = {object};
    RoomRecord room;
    room.name = "rmCalls";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

// A folder of its own for each run, the library beside the game.
struct LibraryFolder : GameFolder {
    LibraryFolder() { std::filesystem::copy_file(KORVANE_TEST_EXTENSION, *this / LIBRARY); }
};

// The second word of each line with the tag, by its first.
std::map<std::string, std::string> Printed(const std::string& output, const std::string& tag) {
    std::map<std::string, std::string> values;
    for (const auto& row : PrintedRows(output, tag)) values[row.at(0)] = row.size() > 1 ? row[1] : "";
    return values;
}

// Each route in a game of its own: the external_* built-ins, then the
// functions of an extension package.
TEST(WrittenExtensions, EveryShapeAnswersThroughBothRoutes) {
    const std::vector<Shape> shapes = AllShapes();
    ASSERT_EQ(shapes.size(), 62u + 24u);
    for (bool package : {false, true}) {
        LibraryFolder folder;
        std::vector<std::string> names;
        std::string create;
        for (const Shape& shape : shapes) {
            const std::string call =
                package ? Call(PackageName(shape), shape.Arguments()) : ExternalCall(shape, LIBRARY_AS_DLL);
            create += PrintLine("shape", {script::Push(Quoted(shape.exportName)), call});
        }
        WrittenGame game = OneObjectGame({{0, 0, create}});
        if (package)
            game.extensions = std::vector<ExtensionPackageRecord>{{true, "Shapes", "", "", {ShapeFile(shapes, names)}}};
        const GameFolder::Result run = folder.Run(game.Write());
        ASSERT_EQ(run.exitCode, 0) << package << run.errors << run.output;
        const auto answers = Printed(run.output, "shape");
        ASSERT_EQ(answers.size(), shapes.size()) << run.output;
        for (const Shape& shape : shapes) EXPECT_EQ(answers.at(shape.exportName), shape.Expected()) << shape.exportName;
    }
}

TEST(WrittenExtensions, AMapPostedFromALibraryThreadArrivesAsItsEvent) {
    LibraryFolder folder;
    const Shape registration{"RegisterCallbacks", {TYPE_REAL, TYPE_REAL, TYPE_REAL, TYPE_REAL}, false};
    const Shape post{"post_from_thread", {TYPE_REAL}, false};
    std::string create = Do("external_define", {Quoted(LIBRARY), Quoted(registration.exportName), "0", "0", "4", "0",
                                                "0", "0", "0"});
    create += "push.d 2.5\nconv.d.v\n" + Call("external_define", {Quoted(LIBRARY), Quoted(post.exportName), "0",
                                                                    "0", "1", "0"}) +
              "call.i external_call 2\npop.v.v self posted\n";
    const std::string found = "push.v self async_load\n";
    const std::string event = PrintLine("async", {"push.v self posted\n", found,
                                                  Call("ds_map_find_value", {found, Quoted("value")}),
                                                  Call("ds_map_find_value", {found, Quoted("kind")}),
                                                  Call("ds_map_find_value", {found, Quoted("extra")})});
    WrittenGame game = OneObjectGame({{0, 0, create}, {7, 75, event}});
    game.builtinVariables = {"async_load"};
    const GameFolder::Result run = folder.Run(game.Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const auto rows = PrintedRows(run.output, "async");
    ASSERT_EQ(rows.size(), 1u) << run.output;
    EXPECT_GE(std::stod(rows[0][0]), 0);
    EXPECT_EQ(rows[0][1], rows[0][0]);  // the map the library made is async_load
    EXPECT_EQ((std::vector<std::string>(rows[0].begin() + 2, rows[0].end())),
              (std::vector<std::string>{"2.50", "test", "7"}));
}

// A package whose first file starts and ends with library functions and
// whose second starts with a script that shares its name with a function.
WrittenGame LifeCycleGame() {
    ExtensionFileRecord library;
    library.fileName = LIBRARY;
    library.initFunction = "x_init";
    library.finalFunction = "x_final";
    library.functions = {{true, "x_init", 1, 11, 2, "ext_init", {}},
                         {true, "x_final", 2, 11, 2, "ext_final", {}},
                         {true, "x_init_count", 3, 11, 2, "init_count", {}}};
    ExtensionFileRecord scripted;
    scripted.fileName = LIBRARY;
    scripted.initFunction = "scr_init";
    // Were the function run instead of the script, the count would be 2.
    scripted.functions = {{true, "scr_init", 4, 11, 2, "ext_init", {}}};
    WrittenGame game = OneObjectGame({{0, 0, PrintLine("create", {Call("x_init_count", {})})}});
    game.scripts = {{"scr_init", PrintLine("script", {Call("x_init_count", {})}) + "push.d 0\nconv.d.v\nret.v\n"}};
    game.extensions = std::vector<ExtensionPackageRecord>{{true, "Life", "", "", {library, scripted}}};
    return game;
}

TEST(WrittenExtensions, InitialisationRunsBeforeTheFirstRoomAndFinalisationAtTheEnd) {
    LibraryFolder folder;
    const GameFolder::Result run = folder.Run(LifeCycleGame().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "script"), std::vector<double>{1});
    EXPECT_EQ(PrintedNumbers(run.output, "create"), std::vector<double>{1});
    EXPECT_LT(run.output.find("script "), run.output.find("create "));
    EXPECT_EQ(folder.Read("final.txt"), "final after 1 init\n");
}

TEST(WrittenExtensions, WithExtOffNoLibraryIsCalled) {
    LibraryFolder folder;
    const GameFolder::Result run = folder.Run(LifeCycleGame().Write(), "-ext");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "create"), std::vector<double>{0});
    EXPECT_FALSE(std::filesystem::exists(folder / "final.txt"));
}

TEST(WrittenExtensions, AMissingInitialisationFunctionEndsTheGame) {
    struct Case {
        const char* name;
        std::vector<ExtensionPackageRecord> packages;
    };
    ExtensionFileRecord missing;
    missing.fileName = LIBRARY;
    missing.initFunction = "x_elsewhere";
    ExtensionFileRecord elsewhere;
    elsewhere.fileName = LIBRARY;
    elsewhere.functions = {{true, "x_elsewhere", 1, 11, 2, "ext_init", {}}};
    // Only the file's own package is searched.
    const std::vector<Case> cases = {
        {"no such function", {{true, "First", "", "", {missing}}}},
        {"in another package", {{true, "First", "", "", {missing}}, {true, "Second", "", "", {elsewhere}}}},
    };
    for (const Case& c : cases) {
        LibraryFolder folder;
        WrittenGame game = OneObjectGame({{0, 0, PrintLine("create", {"push.d 1\nconv.d.v\n"})}});
        game.extensions = c.packages;
        const GameFolder::Result run = folder.Run(game.Write());
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.errors.find("Could not locate initialization function x_elsewhere"), std::string::npos)
            << c.name << run.errors;
        EXPECT_TRUE(PrintedRows(run.output, "create").empty()) << c.name;
    }
}

TEST(WrittenExtensions, TheChunksEdgeFormsLoad) {
    ExtensionFileRecord file;
    file.fileName = LIBRARY;
    file.initFunction = nullptr;  // none
    file.functions = {{true, "x_twenty", 1, 11, 2, "sum16", std::vector<int32_t>(20, TYPE_REAL)},
                      {false},  // an entry without a record
                      {true, "x_answer", 2, 11, 2, "answer", {}}};
    ExtensionFileRecord makers;
    makers.fileName = LIBRARY;
    makers.functions = {{true, "x_makers", 3, 11, 2, "answer", {}}};
    std::vector<std::string> twenty(20, "1");
    const std::string create = PrintLine("twenty", {Call("x_twenty", twenty)}) +
                               PrintLine("answer", {Call("x_answer", {})}) +
                               PrintLine("makers", {Call("x_makers", {})});
    struct Case {
        const char* name;
        std::vector<ExtensionPackageRecord> packages;
        std::string create;
    };
    const std::vector<Case> cases = {
        {"count 0", {}, PrintLine("answer", {"push.d 42\nconv.d.v\n"})},
        {"twenty types, a missing record, the maker's package",
         {{false}, {true, "Edges", "", "", {file}}, {true, "ZizzleGames", "", "", {makers}}},
         create},
    };
    for (const Case& c : cases) {
        LibraryFolder folder;
        WrittenGame game = OneObjectGame({{0, 0, c.create}});
        game.extensions = c.packages;
        const GameFolder::Result run = folder.Run(game.Write(), "-debugoutput release.txt");
        ASSERT_EQ(run.exitCode, 0) << c.name << run.errors << run.output;
        EXPECT_EQ(PrintedNumbers(run.output, "answer"), std::vector<double>{42}) << c.name;
        if (c.packages.empty()) continue;
        EXPECT_EQ(PrintedNumbers(run.output, "twenty"), std::vector<double>{0});
        EXPECT_EQ(PrintedNumbers(run.output, "makers"), std::vector<double>{0});  // dropped, never defined
        EXPECT_NE(folder.Read("release.txt").find("function sum16 has too many parameters (limit 16) - has 20"),
                  std::string::npos);
    }
}

}  // namespace
