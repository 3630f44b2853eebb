// A second game in the process sees none of the interpreter state the first
// one left: its globals and instance variables made by name, the time zone
// of dates, the epsilon of comparisons, and the standard objects it changed.
#include <gtest/gtest.h>

#include "support/ScriptCalls.h"
#include "support/ScriptObjectCode.h"
#include "support/TwoGames.h"

namespace {

using script::Call;
using script::Do;

TwoGamesProbe VariablesAndSettings() {
    TwoGamesProbe probe;
    probe.probe = PrintLine("probe", {Call("variable_global_exists", {"\"madeByName\""}),
                                      Call("variable_instance_exists", {"100001", "\"ownByName\""}),
                                      Call("array_length_1d", {Call("variable_instance_get_names", {"100001"})}),
                                      Call("date_get_timezone", {}),
                                      Call("math_get_epsilon", {}),
                                      Call("script_exists", {"0"}),
                                      Call("timeline_exists", {"0"})});
    probe.change = Do("variable_global_set", {"\"madeByName\"", "1"}) +
                   Do("variable_instance_set", {"100001", "\"ownByName\"", "2"}) + Do("date_set_timezone", {"1"}) +
                   Do("math_set_epsilon", {"0.25"}) + Do("timeline_add", {});
    return probe;
}

TEST(TwoGamesCode, VariablesMadeByNameAndSettings) { ExpectEachGameSeesOnlyItsOwn(VariablesAndSettings()); }

// The standard objects of variable-list mode: a member added to a prototype
// or to the global object, and a prototype's member replaced.
TwoGamesProbe StandardObjects() {
    using namespace objcode;
    // The prototypes are reached through objects made from them, kept in
    // variables: a member of a member is read through a variable.
    const auto prototypeOf = [](const std::string& made, const char* variable) {
        return Store(Method(Global("Object"), "getPrototypeOf", {made}), variable);
    };
    const std::string prototypes =
        prototypeOf(Builtin("@@NewObject@@", {}), "objectPrototype") +
        prototypeOf(CallOn(Global("Array"), Global("Array"), {}), "arrayPrototype") +
        prototypeOf(New(Global("Error"), {Text("probe")}), "errorPrototype");
    const auto put = [](const std::string& value, const std::string& object, const std::string& name) {
        return value + "\n" + object + "\npop.v.v -9 " + name + "\n";
    };
    TwoGamesProbe probe;
    probe.optionFlags = 0x8000;
    probe.probe = prototypes + PrintLine("probe", {Builtin("@@typeof@@", {Member(Builtin("@@NewObject@@", {}), "leak")}) + "\n",
                                      Builtin("@@typeof@@", {Member(Self("arrayPrototype"), "leak")}) + "\n",
                                      Builtin("@@typeof@@", {Member(Global("global"), "leak")}) + "\n",
                                      Member(Self("errorPrototype"), "name") + "\n",
                                      Builtin("@@typeof@@", {Member(Global("Math"), "leak")}) + "\n"});
    probe.change = put(Number(5), Self("objectPrototype"), "leak") + put(Number(6), Self("arrayPrototype"), "leak") +
                   put(Number(7), Global("global"), "leak") + put(Text("Changed"), Self("errorPrototype"), "name") +
                   put(Number(8), Global("Math"), "leak");
    return probe;
}

TEST(TwoGamesCode, StandardObjectsTheGameChanged) { ExpectEachGameSeesOnlyItsOwn(StandardObjects()); }

}  // namespace
