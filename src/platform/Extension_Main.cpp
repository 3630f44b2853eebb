#include "platform/Extension_Main.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "base/Error.h"
#include "base/ImageReader.h"
#include "base/RValue.h"
#include "code/LoadedImage.h"
#include "code/Script_Main.h"
#include "world/object/Instance.h"
#include "platform/DLL_Main.h"
#include "platform/Extension_Class.h"

namespace {

// The maker's own package takes no part in a game.
constexpr char MAKERS_PACKAGE[] = "ZizzleGames";
// The kind of file whose functions the convention code 0 names.
constexpr int32_t CDECL_FILE_KIND = 12;
constexpr size_t MESSAGE_ROOM = 1024;

// Record sizes before their offset lists.
constexpr uint64_t PACKAGE_HEAD = 16;
constexpr uint64_t FILE_HEAD = 20;
constexpr uint64_t FUNCTION_HEAD = 24;

struct Extensions {
    // The image's packages; an empty slot is a package left out.
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    // Extension id -> the DLL function's index (-1: its definition failed).
    // Kept sparse: an image may give any id.
    std::map<int32_t, int32_t> dllIndex;
};
Extensions s_extensions;

bool Damaged(const char* what) { return Chunk_Fail("EXTN", "%s lies outside the image", what); }

// The text at a string offset: empty for offset 0.
bool ReadText(const uint8_t* record, uint32_t field, std::string* out) {
    const char* text = nullptr;
    if (!GameImage_ReadString(LoadU32(record + field), &text)) return false;
    out->assign(text ? text : "");
    return true;
}

// A record of head bytes plus a list of count words after it; count is
// read at countField, a negative one counting as none.
const uint8_t* ListRecord(uint32_t offset, uint64_t head, uint32_t countField, int32_t* count) {
    const uint8_t* record = GameImage_Record(offset, head);
    if (!record) return nullptr;
    *count = std::max((int32_t)LoadU32(record + countField), 0);
    return GameImage_Record(offset, head + 4 * (uint64_t)*count);
}

bool ReadFunction(uint32_t offset, CExtensionFunction* function) {
    int32_t count = 0;
    const uint8_t* record = ListRecord(offset, FUNCTION_HEAD, 20, &count);
    if (!record || !ReadText(record, 0, &function->name) || !ReadText(record, 16, &function->exportedName))
        return Damaged("a function record");
    function->id = (int32_t)LoadU32(record + 4);
    function->kind = (int32_t)LoadU32(record + 8);
    function->resultType = (int32_t)LoadU32(record + 12);
    function->argumentCount = (int32_t)LoadU32(record + 20);
    for (int32_t i = 0; i < count; ++i) function->SetArgumentType(i, (int32_t)LoadU32(record + FUNCTION_HEAD + 4 * i));
    return true;
}

// The entries of an offset list; an entry whose offset is 0 keeps its
// defaults.
template <typename Entry>
bool ReadEntries(const uint8_t* list, int32_t count, std::vector<Entry>& entries, bool (*read)(uint32_t, Entry*)) {
    entries.resize((size_t)count);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = LoadU32(list + 4 * i);
        if (at != 0 && !read(at, &entries[(size_t)i])) return false;
    }
    return true;
}

bool ReadFile(uint32_t offset, CExtensionFile* file) {
    int32_t count = 0;
    const uint8_t* record = ListRecord(offset, FILE_HEAD, 16, &count);
    if (!record || !ReadText(record, 0, &file->fileName) || !ReadText(record, 4, &file->finalFunction) ||
        !ReadText(record, 8, &file->initFunction))
        return Damaged("a file record");
    file->kind = (int32_t)LoadU32(record + 12);
    return ReadEntries(record + FILE_HEAD, count, file->functions, ReadFunction);
}

bool ReadPackage(uint32_t offset, CExtensionPackage* package) {
    int32_t count = 0;
    const uint8_t* record = ListRecord(offset, PACKAGE_HEAD, 12, &count);
    if (!record || !ReadText(record, 0, &package->name) || !ReadText(record, 4, &package->secondText) ||
        !ReadText(record, 8, &package->thirdText))
        return Damaged("a package record");
    return ReadEntries(record + PACKAGE_HEAD, count, package->files, ReadFile);
}

// Calls fn for every function of every package kept.
template <typename Fn>
void ForEachFunction(Fn fn) {
    for (const auto& package : s_extensions.packages) {
        if (!package) continue;
        for (const CExtensionFile& file : package->files)
            for (const CExtensionFunction& function : file.functions) fn(file, function);
    }
}

void DefineFunction(const CExtensionFile& file, const CExtensionFunction& function) {
    int32_t types[EXTENSION_MAX_ARGUMENT_TYPES];
    for (int32_t i = 0; i < EXTENSION_MAX_ARGUMENT_TYPES; ++i)
        types[i] = function.ArgumentType(i) == EXTENSION_TYPE_STRING ? DLL_TYPE_STRING : DLL_TYPE_REAL;
    const int32_t resultType = function.resultType == EXTENSION_TYPE_STRING ? DLL_TYPE_STRING : DLL_TYPE_REAL;
    const int32_t convention = function.kind == CDECL_FILE_KIND ? 0 : 1;
    const int32_t index = DLL_Define(file.fileName.c_str(), function.exportedName.c_str(), convention,
                                     function.argumentCount, types, resultType);
    // The later of two functions of one id owns it.
    if (function.id >= 0) s_extensions.dllIndex[function.id] = index;
}

// Runs every file's initialisation or finalisation function: a script of
// that name first, else an extension function of the same package. A
// missing function or a failing script ends the game.
bool RunLifeCycleFunctions(bool initialisation) {
    RValue result = RValue::Real(0);
    for (const auto& package : s_extensions.packages) {
        if (!package) continue;
        for (const CExtensionFile& file : package->files) {
            const std::string& name = initialisation ? file.initFunction : file.finalFunction;
            if (name.empty()) continue;
            result = initialisation ? RValue::Real(0) : RValue{};
            // The function runs on an instance of its own, in no list.
            const auto instance = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
            const int script = Script_Find(name.c_str());
            bool ran = true;
            if (script >= 0) {
                ran = Script_Run(script, instance.get(), instance.get(), 0, &result, nullptr);
                if (!ran) ShowError(LastErrorText(), true);
            } else if (const CExtensionFunction* function = package->FindFunction(name.c_str())) {
                Extension_Call(function->id, 0, nullptr, result);
            } else {
                char message[MESSAGE_ROOM];
                snprintf(message, sizeof message, "Could not locate %s function %s",
                         initialisation ? "initialization" : "finalization", name.c_str());
                ShowError(message, true);
                ran = false;
            }
            if (!ran) return false;
        }
    }
    return true;
}

}  // namespace

void Extension_Clear() { s_extensions = Extensions{}; }

bool Extension_Load(const uint8_t* payload, uint32_t length) {
    s_extensions.packages.clear();
    PayloadReader reader(payload, length);
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!reader.OffsetList(&count, &list)) return Chunk_Fail("EXTN", "the package list runs past the chunk");
    s_extensions.packages.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = LoadU32(list + 4 * (size_t)i);
        if (at == 0) continue;
        s_extensions.packages[i] = std::make_unique<CExtensionPackage>();
        if (!ReadPackage(at, s_extensions.packages[i].get())) return false;
    }
    return true;
}

int Extension_PackageCount() { return (int)s_extensions.packages.size(); }

const CExtensionPackage* Extension_Package(int index) {
    return index >= 0 && (size_t)index < s_extensions.packages.size() ? s_extensions.packages[(size_t)index].get() : nullptr;
}

int Extension_FindFunction(const char* name) {
    if (!name) return -1;
    for (const auto& package : s_extensions.packages) {
        if (!package) continue;
        const CExtensionFunction* function = package->FindFunction(name);
        if (function && function->id >= 0) return function->id;
    }
    return -1;
}

bool Extension_Prepare() {
    for (auto& package : s_extensions.packages)
        if (package && package->name == MAKERS_PACKAGE) package.reset();
    s_extensions.dllIndex.clear();
    ForEachFunction(DefineFunction);
    return true;
}

bool Extension_Call(int32_t index, int32_t argc, RValue* args, RValue& result) {
    const auto found = s_extensions.dllIndex.find(index);
    if (found == s_extensions.dllIndex.end()) return false;
    DLL_Call(found->second, argc, args, result);
    return true;
}

bool Extension_RunInitFunctions() { return RunLifeCycleFunctions(true); }
bool Extension_RunFinalFunctions() { return RunLifeCycleFunctions(false); }
