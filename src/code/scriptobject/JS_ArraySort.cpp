#include "code/scriptobject/JS_ArraySort.h"
#include "code/scriptobject/JS_Call.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code/GlobalInit.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_ArrayObject.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_ObjectObject.h"
#include "code/scriptobject/JS_SortCells.h"

namespace {

ZZObjectBase* AsObject(CInstance* self) { return reinterpret_cast<ZZObjectBase*>(self); }

// The element store of self; null, with a TypeError raised, when self is
// no array (only arrays have one to work on).
ZZObjectBase* StoreOfSelf(CInstance* self, const char* method) {
    ZZObjectBase* object = AsObject(self);
    ZZObjectBase* store = JS_HasClass(object, JS_CLASS_ARRAY) ? JS_ElementStore(object) : nullptr;
    if (!store) JS_ThrowTypeError((std::string("Array.prototype.") + method + " called on an object that is not an array").c_str());
    return store;
}

// Functions called with no `this` run on the global object: a script
// always has an object to run on.
ZZObjectBase* ThisOrGlobal(const RValue& value) {
    return value.Kind() == VALUE_OBJECT && value.obj ? value.obj : g_pGlobalObject;
}

// Byte by byte as unsigned bytes; a text that ends first is smaller.
int32_t CompareBytes(const char* x, size_t xn, const char* y, size_t yn) {
    const int c = memcmp(x, y, std::min(xn, yn));
    if (c != 0) return c < 0 ? -1 : 1;
    return xn == yn ? 0 : (xn < yn ? -1 : 1);
}

int32_t TruncatedSign(const RValue& value) {
    // A comparator's answer is most often a number already.
    RValue number;
    if (value.Kind() == VALUE_REAL) number = RValue::Real(value.val);
    else F_JS_ToNumber(number, value);
    const double d = number.Kind() == VALUE_REAL ? std::trunc(number.val) : 0;
    if (std::isnan(d) || d < INT32_MIN || d > INT32_MAX) return -1;
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// One element of the default sort: its text worked out once, before the
// sort, so each comparison is a byte comparison; null text for undefined.
// The first eight bytes, read as a big-endian number (zeros past the end),
// order most pairs without reaching the text itself.
struct TextKey {
    const char* text;
    uint64_t prefix;
    uint32_t length;
    int32_t index;
};

uint64_t PrefixOf(const char* text, uint32_t length) {
    uint64_t prefix = 0;
    for (uint32_t i = 0; i < 8; ++i) prefix = prefix << 8 | (i < length ? (unsigned char)text[i] : 0u);
    return prefix;
}

// The default sort of cells: texts first, then their order.
int32_t SortByText(std::vector<RValue>& cells) {
    std::vector<RValue> texts(cells.size());
    std::vector<TextKey> keys(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        keys[i] = {nullptr, 0, 0, (int32_t)i};
        if (cells[i].Kind() == VALUE_UNDEFINED) continue;
        const int32_t status = JS_SortStatusFromConversion(F_JS_ToString(texts[i], cells[i]));
        if (status != 0) return status;
        const RefString* text = texts[i].Kind() == VALUE_STRING ? texts[i].str : nullptr;
        keys[i].text = text && text->text ? text->text : "";
        keys[i].length = (uint32_t)strlen(keys[i].text);
        keys[i].prefix = PrefixOf(keys[i].text, keys[i].length);
    }
    // Undefined last, after every text; the prefixes order most pairs.
    auto compare = [](const TextKey& x, const TextKey& y) -> int32_t {
        if (!x.text) return 1;
        if (!y.text) return -1;
        if (x.prefix != y.prefix) return x.prefix < y.prefix ? -1 : 1;
        return x.length <= 8 && y.length <= 8 ? 0 : CompareBytes(x.text, x.length, y.text, y.length);
    };
    JS_SortCells(keys.data(), (int64_t)keys.size(), compare, JS_SORT_EXCEPTION, JS_SORT_CONVERSION_FAILED);
    std::vector<RValue> ordered(cells.size());
    for (size_t i = 0; i < keys.size(); ++i) ordered[i] = cells[keys[i].index];
    cells.swap(ordered);
    return 0;
}

// The callback of a callback method: its first argument, callable; null,
// with the method's TypeError raised, otherwise.
ZZObjectBase* Callback(int argc, RValue* args, const char* method) {
    if (argc >= 1 && args[0].Kind() == VALUE_OBJECT && JS_IsCallable(args[0])) return args[0].obj;
    JS_ThrowTypeError((std::string("Could not call comparison function from Array.prototype.") + method).c_str());
    return nullptr;
}

// Walks the indexes the store holds at the time, skipping holes; an
// accessor element is visited with what its getter gives. visit answers
// false to stop; a getter that throws stops the walk (false answered).
// Cells added past n are never visited.
template <typename Visit>
bool WalkCells(ZZObjectBase* array, ZZObjectBase* store, int64_t from, int64_t to, int64_t step, Visit visit) {
    for (int64_t k = from; k != to; k += step) {
        if (k >= store->slot_count || store->slots[k].kind == VALUE_UNSET) continue;
        RValue element;
        JS_Array_ReadElement(array, element, store->slots[k]);
        if (JS_ExceptionPending() || !visit(k, element)) return false;
    }
    return true;
}

// The shared walk of every, some, forEach, map and filter: answers whether
// it ran to its end; visit gets each index, the element the callback saw
// and the call's result, and answers false to stop.
template <typename Visit>
bool CallEach(CInstance* self, int argc, RValue* args, const char* method, Visit visit) {
    ZZObjectBase* store = StoreOfSelf(self, method);
    ZZObjectBase* callback = store ? Callback(argc, args, method) : nullptr;
    if (!callback) return false;
    ZZObjectBase* thisObject = ThisOrGlobal(argc >= 2 ? args[1] : RValue());
    const JSCallee callee = JS_ResolveCallee(callback);
    return WalkCells(AsObject(self), store, 0, store->slot_count, 1, [&](int64_t k, const RValue& element) {
        RValue arguments[3] = {element, RValue::Real((double)k), RValue::Object(AsObject(self))};
        RValue answer;
        if (JS_CallResolved(thisObject, answer, callee, 3, arguments) == JS_STATUS_EXCEPTION) return false;
        return visit(k, element, answer);
    });
}

void SetResult(RValue& result, const RValue& value) {
    FreeRValue(result);
    result = value;
}

// reduce and reduceRight: step 1 walks up, -1 down.
void Reduce(RValue& result, CInstance* self, int argc, RValue* args, const char* method, int64_t step) {
    SetResult(result, RValue());
    ZZObjectBase* store = StoreOfSelf(self, method);
    ZZObjectBase* callback = store ? Callback(argc, args, method) : nullptr;
    if (!callback) return;
    const int64_t n = store->slot_count;
    int64_t first = step > 0 ? 0 : n - 1;
    const int64_t end = step > 0 ? n : -1;
    RValue accumulator;
    if (argc >= 2) {
        accumulator = args[1];
    } else if (n == 0) {
        return SetResult(result, RValue::Unset());
    } else {
        // Whatever cell first holds, a hole included; an accessor's getter
        // gives its value.
        const RValue cell = store->slots[first];
        if (cell.kind == VALUE_UNSET) accumulator = cell;
        else JS_Array_ReadElement(AsObject(self), accumulator, cell);
        if (JS_ExceptionPending()) return;
        first += step;
    }
    const JSCallee callee = JS_ResolveCallee(callback);
    const bool completed = WalkCells(AsObject(self), store, first, end, step, [&](int64_t k, const RValue& element) {
        RValue arguments[4] = {accumulator, element, RValue::Real((double)k), RValue::Object(AsObject(self))};
        RValue answer;
        if (JS_CallResolved(g_pGlobalObject, answer, callee, 4, arguments) == JS_STATUS_EXCEPTION) return false;
        accumulator = answer;
        return true;
    });
    if (completed) SetResult(result, accumulator);
}

}  // namespace

int32_t JS_CompareByFunction(void* context, RValue* x, RValue* y) {
    const JSCallee* callee = static_cast<const JSCallee*>(context);
    RValue arguments[2] = {*x, *y};
    RValue answer;
    if (JS_CallResolved(g_pGlobalObject, answer, *callee, 2, arguments) == JS_STATUS_EXCEPTION)
        return JS_SORT_EXCEPTION;
    return TruncatedSign(answer);
}

void JS_Array_Sort(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZZObjectBase* store = StoreOfSelf(self, "sort");
    if (!store) return;
    // Sorting writes every element: a frozen array refuses it whole.
    if (!JS_Array_ElementsWritable(store)) return JS_ThrowTypeError("Cannot sort an array whose elements are frozen");
    if (argc >= 1 && (args[0].Kind() != VALUE_OBJECT || !JS_IsCallable(args[0])))
        return JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
    // A copy is sorted: the comparison may run script code that resizes or
    // refills the array, which must never leave the sort on freed cells.
    std::vector<RValue> cells(store->slots, store->slots + store->slot_count);
    // Accessor elements take part with what their getters give, and the
    // sorted values go back through [[Put]], so setters run (and a getter
    // without a setter refuses its write).
    bool accessors = false;
    for (RValue& cell : cells) {
        if (!JS_IsAccessorPair(cell)) continue;
        accessors = true;
        const RValue pair = cell;
        JS_Array_ReadElement(AsObject(self), cell, pair);
        if (JS_ExceptionPending()) return;
    }
    int32_t status = 0;
    if (argc == 0) {
        status = SortByText(cells);
    } else {
        JSCallee callee = JS_ResolveCallee(args[0].obj);
        status = JS_ArrayQuickSort(cells.data(), 0, (int32_t)cells.size() - 1, &callee, JS_CompareByFunction);
    }
    // Cells already moved before a stop stay moved.
    if (accessors) {
        for (size_t i = 0; i < cells.size() && status == 0; ++i) {
            char name[16];
            snprintf(name, sizeof name, "%u", (uint32_t)i);
            RValue answer;
            if (cells[i].kind == VALUE_UNSET) JS_Delete(AsObject(self), answer, name, true);
            else JS_Put(AsObject(self), cells[i], name, true);
            if (JS_ExceptionPending()) return;
        }
    } else {
        const size_t kept = std::min(cells.size(), (size_t)store->slot_count);
        for (size_t i = 0; i < kept; ++i) store->slots[i] = cells[i];
    }
    if (status == JS_SORT_EXCEPTION) return;
    if (status == JS_SORT_CONVERSION_FAILED)
        return JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
    SetResult(result, RValue::Object(AsObject(self)));
}

void JS_Array_Every(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetResult(result, RValue::Bool(false));
    const bool all = CallEach(self, argc, args, "every", [](int64_t, const RValue&, const RValue& answer) { return JS_ToBoolean(answer); });
    if (all) SetResult(result, RValue::Bool(true));
}

void JS_Array_Some(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetResult(result, RValue::Bool(true));
    const bool none = CallEach(self, argc, args, "some", [](int64_t, const RValue&, const RValue& answer) { return !JS_ToBoolean(answer); });
    if (none) SetResult(result, RValue::Bool(false));
}

void JS_Array_ForEach(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetResult(result, RValue());
    CallEach(self, argc, args, "forEach", [](int64_t, const RValue&, const RValue&) { return true; });
}

void JS_Array_Map(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZZObjectBase* target = JS_ElementStore(JS_CreateArray(result, 0));
    ZZObjectBase* source = JS_ElementStore(AsObject(self));
    // The new array is as long as the source (a new Array(len)): its cells
    // are made once, not grown call by call.
    if (target && source) JS_Array_ReserveElements(target, (uint32_t)source->slot_count);
    int64_t next = 0;
    CallEach(self, argc, args, "map", [&](int64_t k, const RValue&, const RValue& answer) {
        // Holes before k stay holes in the new array.
        for (; next < k; ++next)
            if (source && next < source->slot_count && source->slots[next].kind == VALUE_UNSET)
                JS_Array_StoreElement(target, (uint32_t)next, RValue::Unset());
        next = k + 1;
        return JS_Array_StoreElement(target, (uint32_t)k, answer);
    });
    if (source)
        for (; next < source->slot_count && source->slots[next].kind == VALUE_UNSET; ++next)
            JS_Array_StoreElement(target, (uint32_t)next, RValue::Unset());
}

void JS_Array_Filter(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZZObjectBase* target = JS_ElementStore(JS_CreateArray(result, 0));
    ZZObjectBase* source = JS_ElementStore(AsObject(self));
    CallEach(self, argc, args, "filter", [&](int64_t k, const RValue& element, const RValue& answer) {
        if (!JS_ToBoolean(answer) || k >= source->slot_count) return true;
        // The element as it is after the call; an accessor's, as its getter
        // gave it to the callback.
        const RValue& cell = source->slots[k];
        return JS_Array_StoreElement(target, (uint32_t)target->slot_count, JS_IsAccessorPair(cell) ? element : cell);
    });
}

void JS_Array_Reduce(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Reduce(result, self, argc, args, "reduce", 1);
}

void JS_Array_ReduceRight(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Reduce(result, self, argc, args, "reduceRight", -1);
}
