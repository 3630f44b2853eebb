// The groups start-up enters, each alone, in the order the registry holds
// them: name, argument count and flag of every row.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "code/Code_Function.h"
#include "run/Builtin_Order.h"

namespace {

// The math group's rows in order of entry: name, argument count, flag.
const char* const EXPECTED_ROWS =
    "is_bool 1 0,is_real 1 0,is_string 1 0,is_array 1 0,is_undefined 1 0,is_int32 1 0,is_int64 1 0,"
    "is_ptr 1 0,is_vec3 1 0,is_vec4 1 0,is_matrix 1 0,typeof 1 0,array_length_1d 1 0,array_length_2d 2 0,"
    "array_height_2d 1 0,array_get 2 0,array_set 3 0,array_set_pre 3 0,array_set_post 3 0,array_get_2D 2 0,"
    "array_set_2D 3 0,array_set_2D_pre 3 0,array_set_2D_post 3 0,array_equals 2 0,array_create -1 0,"
    "array_copy 5 0,random 1 0,random_range 2 0,irandom 1 0,irandom_range 2 0,random_use_old_version 1 0,"
    "random_set_seed 1 0,random_get_seed 0 0,randomize 0 0,randomise 0 0,abs 1 0,round 1 0,floor 1 0,"
    "ceil 1 0,sign 1 0,frac 1 0,sqrt 1 0,sqr 1 0,exp 1 0,ln 1 0,log2 1 0,log10 1 0,sin 1 0,cos 1 0,tan 1 0,"
    "arcsin 1 0,arccos 1 0,arctan 1 0,arctan2 2 0,dsin 1 0,dcos 1 0,dtan 1 0,darcsin 1 0,darccos 1 0,"
    "darctan 1 0,darctan2 2 0,degtorad 1 0,radtodeg 1 0,power 2 0,logn 2 0,min -1 0,max -1 0,min3 3 0,"
    "max3 3 0,mean -1 0,median -1 0,choose -1 0,clamp 3 1,lerp 3 1,real 1 0,string 1 0,int64 1 0,ptr 1 0,"
    "string_format 3 0,chr 1 0,ansi_char 1 0,ord 1 0,string_length 1 0,string_pos 2 0,string_copy 3 0,"
    "string_char_at 2 0,string_ord_at 2 0,string_byte_length 1 0,string_byte_at 2 0,string_set_byte_at 3 0,"
    "string_delete 3 0,string_insert 3 0,string_lower 1 0,string_upper 1 0,string_repeat 2 0,"
    "string_letters 1 0,string_digits 1 0,string_lettersdigits 1 0,string_replace 3 0,"
    "string_replace_all 3 0,string_count 2 0,string_hash_to_newline 1 0,point_distance 4 0,"
    "point_direction 4 0,lengthdir_x 2 0,lengthdir_y 2 0,point_distance_3d 6 0,dot_product 4 0,"
    "dot_product_normalised 4 0,dot_product_normalized 4 0,dot_product_3d 6 0,"
    "dot_product_3d_normalised 6 0,dot_product_3d_normalized 6 0,math_set_epsilon 1 0,"
    "math_get_epsilon 0 0,angle_difference 2 0";

class BuiltinGroupOrder : public ::testing::Test {
protected:
    void TearDown() override { Function_Free(); }
    static void Enter(const char* group) {
        Function_Free();
        ASSERT_TRUE(RegisterBuiltinGroup(group)) << group;
    }
};

TEST_F(BuiltinGroupOrder, TheMathGroupRegistersEveryRowInOrderWithCountAndFlag) {
    Enter("Math..");
    std::string actual;
    for (int i = 0; i < g_Functions.count; ++i) {
        if (i) actual += ",";
        std::ostringstream row;
        row << g_Functions.entries[i].name << " " << g_Functions.entries[i].argc << " " << (int)g_Functions.entries[i].flag;
        actual += row.str();
    }
    EXPECT_EQ(actual, EXPECTED_ROWS);
    EXPECT_EQ(g_Functions.count, 116);
}

TEST_F(BuiltinGroupOrder, TheFileGroupRegistersItsSeventyThreeRowsInOrder) {
    Enter("File..");
    const std::vector<std::pair<const char*, int>> rows = {
        {"file_bin_open", 2}, {"file_bin_rewrite", 1}, {"file_bin_close", 1}, {"file_bin_position", 1},
        {"file_bin_size", 1}, {"file_bin_seek", 2}, {"file_bin_read_byte", 1}, {"file_bin_write_byte", 2},
        {"file_text_open_from_string", 1}, {"file_text_open_read", 1}, {"file_text_open_write", 1},
        {"file_text_open_append", 1}, {"file_text_close", 1}, {"file_text_read_string", 1},
        {"file_text_read_real", 1}, {"file_text_readln", 1}, {"file_text_eof", 1}, {"file_text_eoln", 1},
        {"file_text_write_string", 2}, {"file_text_write_real", 2}, {"file_text_writeln", 1},
        {"file_open_read", 1}, {"file_open_write", 1}, {"file_open_append", 1}, {"file_close", 0},
        {"file_read_string", 0}, {"file_read_real", 0}, {"file_readln", 0}, {"file_eof", 0},
        {"file_write_string", 1}, {"file_write_real", 1}, {"file_writeln", 0}, {"file_exists", 1},
        {"file_delete", 1}, {"file_rename", 2}, {"file_copy", 2}, {"directory_exists", 1}, {"directory_create", 1},
        {"directory_destroy", 1}, {"file_find_first", 2}, {"file_find_next", 0}, {"file_find_close", 0},
        {"file_attributes", 2}, {"filename_name", 1}, {"filename_path", 1}, {"filename_dir", 1},
        {"filename_drive", 1}, {"filename_ext", 1}, {"filename_change_ext", 2}, {"execute_program", 3},
        {"execute_shell", 2}, {"parameter_count", 0}, {"parameter_string", 1}, {"environment_get_variable", 1},
        {"ini_open_from_string", 1}, {"ini_open", 1}, {"ini_close", 0}, {"ini_read_string", 3},
        {"ini_read_real", 3}, {"ini_write_string", 3}, {"ini_write_real", 3}, {"ini_key_exists", 2},
        {"ini_section_exists", 1}, {"ini_key_delete", 2}, {"ini_section_delete", 1}, {"http_post_string", 2},
        {"http_get", 1}, {"http_get_file", 2}, {"http_request", 4}, {"json_encode", 1}, {"json_decode", 1},
        {"zip_unzip", 2}, {"load_csv", 1}};
    ASSERT_EQ(rows.size(), 73u);
    ASSERT_EQ(g_Functions.count, 73);
    for (int i = 0; i < 73; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = -2;
        uint8_t flag = 9;
        Function_GetByIndex(i, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, rows[i].first) << i;
        EXPECT_EQ(argc, rows[i].second) << name;
        EXPECT_EQ(flag, i == 72 ? 1 : 0) << name;
        EXPECT_NE(routine, nullptr) << name;
    }
}

TEST_F(BuiltinGroupOrder, AnUnknownGroupEntersNothing) {
    Function_Free();
    EXPECT_FALSE(RegisterBuiltinGroup("Nothing.."));
    EXPECT_EQ(g_Functions.count, 0);
}

}  // namespace
