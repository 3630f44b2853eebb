/*
 * Sends a small JSON object through json_decode and json_encode after registering the file group's
 * tables, and checks that both entries come back.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/BuiltinTables.h"
#include "base/DS_Map.h"
#include "base/Support_Data_Structures.h"
#include "io/BuiltinTables.h"
#include "io/Function_File.h"
#include "support/BuiltinCall.h"
#include "io/Function_FileRoutines.h"

// The file group enters the JSON built-ins: a decoded text encodes back.
TEST(JsonBuiltins, RegisteredWithTheFileGroup) {
    Function_Free();
    FileTables_Reset();
        RegisterTables({FileHandlesBuiltinRows, FileOpsBuiltinRows, FileBuiltinRows, HTTPFunctionsBuiltinRows, JsonBuiltinRows});
    RValue map = CallBuiltin("json_decode", {RValue::String(R"({"a": 2, "b": "x"})")});
    ASSERT_EQ(map.Kind(), VALUE_REAL);
    ASSERT_GE(map.val, 0);
    RValue text = CallBuiltin("json_encode", {map});
    const std::string encoded = ValueStringText(text) ? ValueStringText(text) : "";
    // The encoder writes 2 as 2.000000. Each entry is searched for by itself, so their order in
    // the text does not matter.
    EXPECT_NE(encoded.find(R"("a": 2.000000)"), std::string::npos) << encoded;
    EXPECT_NE(encoded.find(R"("b": "x")"), std::string::npos) << encoded;
    DestroyDsMap((int32_t)map.val);
    Function_Free();
}
