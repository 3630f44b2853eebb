// JSON.parse's own reader: builds script values straight from the text,
// with no json-c tree in between. It takes only plain JSON that json-c reads
// the same way; anything else (json-c's extensions, errors, nesting near
// json-c's depth limit, numbers json-c would clamp) it hands back, and the
// caller lets json-c decide, so results and error messages stay json-c's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/RValue.h"

// The deepest nesting the reader takes itself; json-c refuses nesting at its
// default depth of 32, so deeper texts go to json-c for its error.
constexpr int JS_JSON_READER_MAX_DEPTH = 31;

// True with result set when text[0..length) is one plain JSON value, with
// nothing but blanks, tabs and line ends around it. False otherwise, with
// result untouched; objects made before the reader gave up are left to the
// collector.
bool JS_ReadJsonText(const char* text, size_t length, RValue& result);
