// Calls the script engine makes into the layers above it. Every hook starts
// as a default that needs nothing above; the application installs the real
// ones at start-up (InstallLayerHooks), before any game code runs.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class ZZObjectBase;

// What a walk of a target's instances takes in besides the listed ones.
enum InstanceWalkFlags : uint32_t {
    // Waiting instances count only when their object is exactly the target
    // (otherwise the target or one of its ancestors).
    WALK_EXACT = 1,
    // Instances waiting for an object change, then for an activation change.
    WALK_OBJECT_CHANGES = 2,
    WALK_ACTIVATION_CHANGES = 4,
    // Each instance once, even when it waits in a change list too.
    WALK_UNIQUE = 8,
    // What with-statements and the instance built-ins meet: the lists, then
    // the instances of exactly the target changed or activated this step.
    WALK_STAGES = WALK_EXACT | WALK_OBJECT_CHANGES | WALK_ACTIVATION_CHANGES | WALK_UNIQUE,
};

// How the engine reaches instances: with-statements, variable targets and
// object lookups all walk them through this one walker. Instances marked
// for destruction and deactivated ones are never visited.
struct InstanceWalker {
    // An instance by id, null when there is none or it was destroyed (and,
    // with activeOnly, when it is deactivated).
    CInstance* (*findById)(int32_t id, bool activeOnly);
    // Visits the instances a target names, in order: all instances (-3) in
    // the room's list order; an object index, its instances and those of its
    // descendants, then the waiting ones the flags take in. visit returns
    // false to stop; the next instance is taken before visit runs, so a
    // visit may change the lists. Returns the number visited.
    int32_t (*forEach)(int32_t target, uint32_t flags, bool (*visit)(CInstance*, void*), void* context);
    // The name of an instance's object ("<undefined>" when it has none); an
    // object index's name is the base layer's objectName hook.
    const char* (*objectNameOf)(CInstance* instance);
    // The object index of an instance (-1 when it has none).
    int32_t (*objectIndexOf)(CInstance* instance);
};

struct CodeHooks {
    InstanceWalker instances;
    // The index of a resource of that name, looked up among the resource kinds
    // in the engine's order (sprites, sounds, objects, audio, backgrounds,
    // paths, fonts, timelines, scripts, rooms, shaders); -1 for none.
    int (*findResource)(const char* name);
    // An extension function's id by name; -1 for none.
    int (*findExtensionFunction)(const char* name);
    // Named constants of the platform group, added after the engine's own.
    void (*registerPlatformConstants)();
    // The built-in variables of instances, registered before the global group,
    // and the global group.
    void (*registerInstanceVariables)();
    void (*registerGlobalVariables)();
    // Options of the options chunk that the application keeps ("@@DrawColour");
    // true when it took the option.
    bool (*applyRunnerOption)(const char* name, const char* value);
    // The remote debugger: whether it is connected, and servicing its link
    // from inside a long bytecode run.
    bool (*debuggerConnected)();
    void (*debuggerService)();
    // Holds the game at a breakpoint or step end until the debugger lets it go.
    void (*debuggerBreak)();
    // Whether a breakpoint's condition package holds (the debugger runs it).
    bool (*debuggerCondition)(const uint8_t* package, uint32_t length);
    // Calls extension function `index`; false when no function has the
    // index (the result is then untouched).
    bool (*callExtension)(int32_t index, int32_t argc, RValue* args, RValue& result);
};
extern CodeHooks g_CodeHooks;

// Every instance is a ZZObjectBase first and alone, so an instance pointer is
// also its object base.
inline ZZObjectBase* ObjectBaseOf(CInstance* instance) { return reinterpret_cast<ZZObjectBase*>(instance); }
