// The interpreter loop, pushes, pops, branches, listing and line lookup,
// through hand-assembled programs run from a loaded image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/Console.h"
#include "code/BytecodeFixture.h"
#include "code/VMBuffer.h"
#include "code/VM_Arguments.h"
#include "code/Variable_Access.h"

namespace {

// Assembles small programs, runs them and checks the value left on top of the stack or the text of
// the error reported. Tests with a table turn each row into one unit, in order, so unit i belongs
// to cases[i]. Other tests skip the run: they prepare hand-written words and inspect the decoded
// instructions, list a unit as text, or look up source lines in a table. The fixture registers the
// built-in variables after the base set-up and frees them before the base tear-down.
class Interpreter : public BytecodeTest {
protected:
    void SetUp() override {
        BytecodeTest::SetUp();
        Variable_BuiltIn_Init();
    }
    void TearDown() override {
        Variable_Free();
        BytecodeTest::TearDown();
    }
    static std::string Id(const char* builtin) { return std::to_string(Variable_BuiltIn_Find(builtin)); }
};

// pushi carries a 16-bit signed immediate, so 0x8000 becomes 32768 - 65536 = -32768 while 0x7fff
// stays 32767. A push.e value arrives as an int32, and conv.i.v turns the int32 5 into the real
// 5.0.
TEST_F(Interpreter, ConstantsArePushedWithTheirTypes) {
    const struct {
        const char* program;
        uint32_t kind;
        double number;  // for numbers
        int64_t integer;  // for int32, int64 and bool entries
    } cases[] = {
        {"push.d 2.5", VALUE_REAL, 2.5, 0},
        {"push.f 0.25", VALUE_REAL, 0, 0},
        {"pushi 0x8000", VALUE_INT32, 0, -32768},  // the immediate is sign-extended
        {"pushi 0x7fff", VALUE_INT32, 0, 32767},
        {"push.i -7", VALUE_INT32, 0, -7},
        {"push.l 10000000000", VALUE_INT64, 0, 10000000000},
        {"push.b 1", VALUE_BOOL, 0, 1},
        {"push.e -3", VALUE_INT32, 0, -3},
        {"push.i 5\nconv.i.v", VALUE_REAL, 5.0, 0},  // the fast widening
    };
    std::vector<UnitText> units;
    for (const auto& c : cases) units.push_back({c.program});
    ASSERT_TRUE(Build(units));
    for (size_t i = 0; i < units.size(); ++i) {
        RValue r = Run((int32_t)i);
        EXPECT_EQ(r.Kind(), cases[i].kind) << cases[i].program;
        // A row whose number is 0 has only its kind compared, as for push.f.
        if (cases[i].kind == VALUE_REAL && cases[i].number != 0) {
            EXPECT_EQ(r.val, cases[i].number) << cases[i].program;
        } else if (cases[i].kind == VALUE_INT32 || cases[i].kind == VALUE_BOOL) {
            EXPECT_EQ(r.v32, cases[i].integer) << cases[i].program;
        } else if (cases[i].kind == VALUE_INT64) {
            // 10000000000 does not fit in 32 bits, so this kind is read through v64.
            EXPECT_EQ(r.v64, cases[i].integer) << cases[i].program;
        }
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(Interpreter, StringsComeFromTheImageStringTable) {
    ASSERT_TRUE(Build({{"push.s \"hello world\"\nconv.s.v"}, {"push.s \"a\"\npush.s \"b\"\npopz.s"}}));
    RValue r = Run(0);
    ASSERT_EQ(r.Kind(), (uint32_t)VALUE_STRING);
    EXPECT_STREQ(ValueStringText(r), "hello world");
    RValue top = Run(1);  // popz released "b"; "a" is the result
    EXPECT_STREQ(ValueStringText(top), "a");
}

// The local counts up from 0 and the loop leaves when "local < 10" is false, so it ends at 10. The
// counter starts from an integer push, yet the result is a real.
TEST_F(Interpreter, ForwardAndBackwardBranchesRunALoop) {
    ASSERT_TRUE(Build({{R"(
        pushi 0
        pop.v.i local 100000
    loop:
        pushloc 100000
        pushi 10
        set.i.v lt
        bf done
        pushloc 100000
        pushi 1
        add.i.v
        pop.v.v local 100000
        b loop
    done:
        pushloc 100000
    )"}}));
    RValue r = Run(0);
    EXPECT_EQ(r.Kind(), (uint32_t)VALUE_REAL);
    EXPECT_EQ(r.val, 10.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// Counts the passes of a loop over i from 0 whose test is "i <cmp> 5" and
// whose branch leaves on the answer given; the back edge lands on the test.
std::string CountedLoop(const char* comparison, const char* branch) {
    // Local 100000 is i and local 100001 counts the passes. A pass is counted after the test and
    // before i is raised, so a loop that leaves at once gives 0. The cap keeps a wrong branch from
    // running forever: once i reaches 12 the loop leaves with 12 passes, a number no case expects.
    return std::string(R"(
        pushi 0
        pop.v.i local 100000
        pushi 0
        pop.v.i local 100001
    loop:
        pushloc 100000
        pushi 5
        set.i.v )") + comparison + "\n" + branch + R"( done
        pushloc 100001
        pushi 1
        add.i.v
        pop.v.v local 100001
        pushloc 100000
        pushi 1
        add.i.v
        pop.v.v local 100000
        pushloc 100000
        push.i 12
        set.i.v ge
        bt done              ; a cap: no case runs this far
        b loop
    done:
        pushloc 100001
    )";
}

// bf leaves when the comparison is false, bt when it is true. "le" with bf runs for i = 0 to 5,
// which is 6 passes, and so does "gt" with bt, since 6 is the first i above 5. "eq" with bf leaves
// at once, because 0 is not 5.
TEST_F(Interpreter, FusedComparisonsAndBackEdgesBranchAsThePlainForms) {
    const struct {
        const char* comparison;
        const char* branch;
        double passes;
    } cases[] = {
        {"lt", "bf", 5}, {"le", "bf", 6}, {"eq", "bf", 0}, {"ne", "bf", 5}, {"ge", "bf", 0}, {"gt", "bf", 0},
        {"lt", "bt", 0}, {"le", "bt", 0}, {"eq", "bt", 5}, {"ne", "bt", 0}, {"ge", "bt", 5}, {"gt", "bt", 6},
    };
    std::vector<UnitText> units;
    for (const auto& c : cases) units.push_back({CountedLoop(c.comparison, c.branch)});
    ASSERT_TRUE(Build(units));
    for (size_t i = 0; i < units.size(); ++i) {
        RValue r = Run((int32_t)i);
        EXPECT_EQ(r.val, cases[i].passes) << cases[i].comparison << " " << cases[i].branch;
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// The operator takes the lower entry as its left side, so 7 and then 3 give 7 - 3 = 4, and 10 and
// then 4 give 6. For a local with an int, subtraction and multiplication are tried both stored in
// a second local and left on the stack. The int32 local must give the same 21 as the real one.
TEST_F(Interpreter, FusedArithmeticAndItsFallbacksGiveThePlainResults) {
    const struct {
        const char* program;
        double result;
    } cases[] = {
        // local op int, stored: 7 - 3, 7 * 3, 7 + 3
        {"push.d 7\npop.v.d local 100000\npushloc 100000\npushi 3\nsub.i.v\npop.v.v local 100001\npushloc 100001", 4},
        {"push.d 7\npop.v.d local 100000\npushloc 100000\npushi 3\nmul.i.v\npop.v.v local 100001\npushloc 100001", 21},
        {"push.d 7\npop.v.d local 100000\npushloc 100000\npushi 3\nadd.i.v\npop.v.v local 100001\npushloc 100001", 10},
        // local op int, pushed
        {"push.d 7\npop.v.d local 100000\npushloc 100000\npushi 3\nsub.i.v", 4},
        {"push.d 7\npop.v.d local 100000\npushloc 100000\npushi 3\nmul.i.v", 21},
        // two entries, the operator, stored
        {"push.d 10\npush.d 4\nsub.v.v\npop.v.v local 100000\npushloc 100000", 6},
        {"push.d 10\npush.d 4\nmul.v.v\npop.v.v local 100000\npushloc 100000", 40},
        {"push.d 10\npushi 4\nsub.i.v\npop.v.v local 100000\npushloc 100000", 6},
        // an int32 local falls back to the plain forms
        {"pushi 7\npop.v.i local 100000\npushloc 100000\npushi 3\nmul.i.v\npop.v.v local 100001\npushloc 100001", 21},
    };
    std::vector<UnitText> units;
    for (const auto& c : cases) units.push_back({c.program});
    ASSERT_TRUE(Build(units));
    for (size_t i = 0; i < units.size(); ++i) {
        RValue r = Run((int32_t)i);
        EXPECT_EQ(r.val, cases[i].result) << cases[i].program;
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// Numbers are cut towards zero, so -2.7 gives -2 and not -3, and 3.9 gives 3. The string "12" is
// read as the number it spells.
TEST_F(Interpreter, ConversionToInt32TruncatesNumbersAndConvertsOtherKinds) {
    const struct {
        const char* program;
        int32_t result;
    } cases[] = {
        {"push.d -2.7\nconv.d.v\nconv.v.i", -2},
        {"push.d 3.9\nconv.d.v\nconv.v.i", 3},
        {"push.s \"12\"\nconv.s.v\nconv.v.i", 12},
        {"push.b 1\nconv.b.v\nconv.v.i", 1},
    };
    std::vector<UnitText> units;
    for (const auto& c : cases) units.push_back({c.program});
    ASSERT_TRUE(Build(units));
    for (size_t i = 0; i < units.size(); ++i) {
        RValue r = Run((int32_t)i);
        EXPECT_EQ(r.Kind(), (uint32_t)VALUE_INT32) << cases[i].program;
        EXPECT_EQ(r.v32, cases[i].result) << cases[i].program;
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// hp goes from 3 to 3 + 4 = 7, then to the string and then to 9. The string is copied to name
// before hp is overwritten, so name must still read "text" at the end: each variable has to hold
// the string in its own right.
TEST_F(Interpreter, SelfVariablesHoldNumbersAndStringsInTurn) {
    // hp: unset, then a number, a number again, a string, a number.
    ASSERT_TRUE(Build({{R"(
        push.d 3
        conv.d.v
        pop.v.v self hp
        push.v self hp
        push.d 4
        add.d.v
        pop.v.v self hp
        push.s "text"
        conv.s.v
        pop.v.v self hp
        push.v self hp
        popz.v
        push.v self hp
        pop.v.v self name
        push.d 9
        conv.d.v
        pop.v.v self hp
        push.v self hp
    )"}},
                      {{"hp", -1, 0}, {"name", -1, 1}}));
    CInstance* self = NewInstance(100001);
    RValue r = Run(0, self);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    EXPECT_EQ(r.val, 9.0);
    RValue name;
    // Here 100001 is the number of the variable name, not the instance id. The first instance
    // variable listed in Build is 100000, so hp has that number and name the next.
    ASSERT_TRUE(Variable_GetValue(self, 100001, ARRAY_INDEX_WHOLE, name));
    EXPECT_STREQ(ValueStringText(name), "text");
}

// Each instruction here is one word, so word and instruction positions agree. The branch at 1 with
// offset -1 goes to 0, the one at 2 with offset 0 to itself, the one at 3 with offset 5 to 8, past
// the five instructions, and the one at 4 with offset 1 to 5, the end.
TEST_F(Interpreter, BranchTargetsAreRelativeToTheBranchWord) {
    // .word 0xB67FFFFF: b with the offset field all ones (-1 word).
    std::vector<uint32_t> words = {0x84020001u, 0xB67FFFFFu, 0xB6000000u, 0xB6000005u, 0xB6000001u};
    VMBuffer block;
    block.words = words.data();
    // The size is in bytes, four for each word, while count and the branch targets are in
    // instructions.
    block.size = (int32_t)(words.size() * 4);
    block.Prepare();
    ASSERT_EQ(block.count, 5);
    EXPECT_EQ(block.instructions[1].arg, 0);  // the word before the branch
    EXPECT_EQ(block.instructions[2].arg, 2);  // offset 0: the branch itself
    EXPECT_EQ(block.instructions[3].dispatch, VMD_BAD_BRANCH);  // past the end
    EXPECT_EQ(block.instructions[4].arg, 5);  // the end of the block
    // One entry follows the counted five, so a branch to the end of the block lands on an
    // instruction that stops the run.
    EXPECT_EQ(block.instructions[5].dispatch, VMD_END);
}

// The starts are byte offsets and grow by each instruction's length: a push.d at 24 has a 4-byte
// word and an 8-byte operand, so the next begins at 36. Calls 12 and 100003 get direct forms,
// while script_execute and the extension keep the general call. The last call, at 76, fills the
// final word and has no room for its operand.
TEST_F(Interpreter, DecodingPicksTheFastFormsAndIndexesInstructions) {
    std::vector<uint32_t> code = {
        0x45550000u | 0xFFF9u, 0xA0000007u,  // 0: pop.v.v local: the fast local store
        0x45550000u | 0xFFFFu, 0xA0000007u,  // 8: another scope
        0x07520000u,                          // 16: conv.i.v: the widening
        0x07520100u,                          // 20: another variant
        0xC0000000u, 0, 0,                    // 24: push.d, 8-byte operand
        0xD9020001u, 12,                      // 36: built-in
        0xD9020001u, 100003,                  // 44: script
        0xD9020001u, 499999,                  // 52: script_execute
        0xD9020001u, 500001,                  // 60: extension
        0x9F000000u,                          // 68: opcode 31 without the break byte: a discarding pop
        0xFFFFFFFFu,                          // 72: the array index check
        0xD9020000u,                          // 76: a call whose operand is cut off
    };
    const uint8_t expected[] = {VMD_POP_LOCAL, VM_OP_POP, VMD_CONV_INT32_TO_VARIABLE, VM_OP_CONV,
                                VMD_PUSH_CONST, VMD_CALL_BUILTIN, VMD_CALL_SCRIPT, VM_OP_CALL, VM_OP_CALL,
                                VM_OP_POPZ, VM_OP_BREAK, VMD_TRUNCATED};
    const int32_t starts[] = {0, 8, 16, 20, 24, 36, 44, 52, 60, 68, 72, 76};
    VMBuffer block;
    block.words = code.data();
    block.size = (int32_t)(code.size() * 4);
    block.Prepare();
    ASSERT_EQ(block.count, (int32_t)std::size(expected));
    for (size_t n = 0; n < std::size(expected); ++n) {
        EXPECT_EQ(block.instructions[n].dispatch, expected[n]) << n;
        EXPECT_EQ(block.At(starts[n]), &block.instructions[n]) << n;
    }
    EXPECT_EQ(block.At(4), nullptr);  // inside an instruction
    // The first instruction's address is kept to show that the second call does not decode into a
    // new array.
    const VMInstruction* first = block.instructions;
    block.Prepare();  // a second call keeps what the first made
    EXPECT_EQ(block.instructions, first);
}

// Each store goes to a different owner, and the reads add up to 3 + 4 + 5 + 6 = 18. A store that
// reached the wrong owner would overwrite one of the others and change the sum.
TEST_F(Interpreter, VariablesOfEveryScopeAreReadAndWritten) {
    ASSERT_TRUE(Build({{R"(
        push.d 3
        pop.v.d self hp
        push.d 4
        pop.v.d other hp
        push.d 5
        pop.v.d global score
        pushi 6
        pop.v.i @7 hp              ; the instance 100007 by id
        push.v self hp
        push.v other hp
        add.v.v
        pushglb score
        add.v.v
        push.v @7 hp
        add.v.v
    )"}},
                      {{"hp", -1, 0}, {"score", -5, 0}}));
    CInstance* self = NewInstance(100005);
    CInstance* other = NewInstance(100006);
    // The program reaches this instance by its id, so it has to exist although the test does not
    // use the pointer.
    CInstance* target = NewInstance(100007);
    (void)target;
    RValue r = Run(0, self, other);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    EXPECT_EQ(r.val, 18.0);
    RValue hp;
    // self must still hold 3 after the stores to other and to 100007, which use the same variable
    // name.
    ASSERT_TRUE(Variable_GetValue(self, 100000, ARRAY_INDEX_WHOLE, hp));
    EXPECT_EQ(hp.val, 3.0);
}

// A store through an index finds the index on top of the stack, the scope below it and the value
// under both. Writing element 2 of an unset variable makes an array of three elements, which is
// where the 3 in the expected error text comes from.
TEST_F(Interpreter, ArraysAreWrittenAndReadThroughTheirIndex) {
    ASSERT_TRUE(Build({{R"(
        push.d 7
        pushi -1            ; the scope, popped
        pushi 2             ; the index
        pop.v.d stack list []
        pushi -1
        pushi 2
        push.v stack list []
    )"},
                       {R"(
        pushi -1
        pushi 5
        push.v stack list []
    )"}},
                      {{"list", -1, 0}}));
    CInstance* self = NewInstance(100001);
    RValue r = Run(0, self);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    EXPECT_EQ(r.val, 7.0);
    // Element 5 of a three-element array: the index error names row 0 and column 5.
    Run(1, self);
    EXPECT_TRUE(m_trap.Says("Push :: Execution Error - Variable Index [0,5] out of range [1,3] - -1.list(100000,5)"))
        << m_trap.Text();
}

TEST_F(Interpreter, PushAndPopScopeErrorsUseTheirTexts) {
    const struct {
        const char* program;
        const char* text;
    } cases[] = {
        {"push.v self ghost", "Variable <unknown_object>.ghost(100000, -2147483648) not set before reading it."},
        {"pushloc 100003", "local variable "},
        {"pushglb gone", "global variable name 'gone' index (100000) not set before reading it."},
        {"pushbltn 9999", "DoPushBuiltin :: variable index is out of range 9999 max is "},
        {"push.d 1\npop.v.d all ghost", "Pop :: Execution Error - Variable references invalid object (-3).ghost"},
        {"push.d 1\npop.v.d noone ghost", "Pop :: Execution Error - Variable references invalid object (-4).ghost"},
        {"push.d 1\n.word 0x05000000", "Pop :: Execution Error - Instruction malformed"},  // pop.d.d
        {"push.f 1\npop.v.f self ghost", "Pop :: Execution Engine"},
        // The first of its two reports: the second names the missing instance.
        {"push.v 7 ghost", "Variable <undefined>.ghost(100000, -2147483648) not set before reading it."},
        {"pushi -1\nbreak 0xffff", "Array index must be positive"},
        {"pushi 32000\nbreak 0xffff", "Array index must be < 32000"},
        {"push.d 1\npush.d 2\ndup.d swap 1 1", "Argument type 0 currently unhandled by DoDup swap mode"},
    };
    std::vector<UnitText> units;
    for (const auto& c : cases) units.push_back({c.program});
    // ghost and gone are both number 100000 in the expected texts, since instance variables and
    // global variables are counted apart.
    ASSERT_TRUE(Build(units, {{"ghost", -1, 0}, {"gone", -5, 0}}));
    for (size_t i = 0; i < units.size(); ++i) {
        // Every row expects a report of its own, so the one from the row before has to be cleared
        // first.
        m_trap.Reset();
        Run((int32_t)i);
        EXPECT_TRUE(m_trap.Says(cases[i].text)) << cases[i].program << "\n" << m_trap.Text();
    }
}

// 31999 is the highest index the check accepts; 32000 and -1 are reported in
// PushAndPopScopeErrorsUseTheirTexts. The check looks at the index without taking it off, so the
// value is still the result of the run.
TEST_F(Interpreter, ArrayIndexCheckPassesInsideTheRowAndLeavesTheStack) {
    ASSERT_TRUE(Build({{"pushi 31999\nbreak 0xffff"}, {"pushi 4\nbreak 0x1234"}}));
    RValue r = Run(0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    EXPECT_EQ(r.v32, 31999);
    EXPECT_EQ(Run(1).v32, 4);  // other immediates do nothing
}

// In the first unit the copy of the 1 lands on top of 1 and 2, so the subtraction gives 2 - 1 = 1;
// a copy of the top would give 0. In the second unit the pair is copied as a whole, which leaves
// four entries for three additions.
TEST_F(Interpreter, DupCopiesAndExchanges) {
    ASSERT_TRUE(Build({
        {"push.d 1\npush.d 2\ndup.v 0x8001\nsub.v.v"},  // copies the entry below the top: 2 - 1
        {"push.d 1\npush.d 2\ndup.v 1\nadd.v.v\nadd.v.v\nadd.v.v"},  // a group of two: 1+2+1+2
        // x (top), y, z -> exchange A=1, B=2 -> y, z, x: 3 - 2 then - 1 with z=1, y=2, x=3
        {"push.d 1\npush.d 2\npush.d 3\ndup.v swap 1 2\nsub.v.v\nsub.v.v"},
        {"push.s \"ab\"\nconv.s.v\ndup.v 0\nadd.v.v"},  // string copies hold their own reference
    }));
    EXPECT_EQ(Run(0).val, 1.0);
    EXPECT_EQ(Run(1).val, 6.0);
    // After the exchange the stack from the top is 2, 1, 3: (3 - (1 - 2)).
    EXPECT_EQ(Run(2).val, 4.0);
    RValue s = Run(3);
    EXPECT_STREQ(ValueStringText(s), "abab");
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(Interpreter, ValuesLeftOnTheStackAreReleasedAndTheTopIsTheResult) {
    ASSERT_TRUE(Build({{"push.s \"left\"\nconv.s.v\npush.s \"top\"\nconv.s.v"}, {"exit.i"}, {"push.d 1\nexit.i\npush.d 2"}}));
    RValue r = Run(0);  // "left" is released with the stack (the sanitizer checks)
    EXPECT_STREQ(ValueStringText(r), "top");
    // Run hands back a value of its own, so this case calls VM_Execute directly with a result that
    // already holds 9.
    RValue untouched = RValue::Real(9);
    CCode code(1, 0);
    VM_Execute(&code, nullptr, nullptr, &untouched, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(untouched.val, 9.0);  // nothing pushed: the result is left alone
    EXPECT_EQ(Run(2).val, 1.0);  // exit at the top level ends the run
}

// The first unit pops from a stack it never filled. The second is a push.d whose 8-byte operand is
// absent. Both must end with a report instead of touching memory outside the stack or the code.
TEST_F(Interpreter, MalformedCodeStopsTheRunInsteadOfReadingPastTheStack) {
    ASSERT_TRUE(Build({{"popz.v\npopz.v\npopz.v\npopz.v\npopz.v\npopz.v\npopz.v\npopz.v\npopz.v\npopz.v"},
                       {".word 0xC0000000"}}));
    Run(0);
    EXPECT_TRUE(m_trap.Says("pops more than the stack holds")) << m_trap.Text();
    m_trap.Reset();
    Run(1);
    EXPECT_TRUE(m_trap.Says("runs past the end")) << m_trap.Text();
}

// The offsets show each instruction's length: push.d takes 12 bytes, so the next line is at 0c.
// The branch at 14 stores an offset of one word and is listed with its target, 14 + 4 = 18 in
// hexadecimal.
TEST_F(Interpreter, ListingWritesOffsetsBytesMnemonicsAndOperands) {
    ASSERT_TRUE(Build({{"push.d 2.5\npushi 3\nadd.i.d\nb end\nend:\npush.s \"hi\"\npopz.s"}}));
    CCode code(0, 0);
    TErrStreamConsole out;
    VM_ListCode(code.name, code.code, &out);
    const std::string text = out.Text();
    // The bytes in image order, the mnemonic at column 36, operands at 46.
    EXPECT_EQ(text,
              "00000000 : 000000c00000000000000440 push.d    2.500000\n"
              "0000000c : 03000284                 push.i.i  \n"
              "00000010 : 0000020c                 add.i.d   \n"
              "00000014 : 010000b6                 b         0x00000018\n"
              "00000018 : 000006c003000000         push.s    \"hi\"\n"
              "00000020 : 0000069e                 popz.s    \n");
}

// A lookup gives the last entry whose code offset is not above the one asked for. Offset 4 falls
// back to the entry at 0, 8 matches exactly, and 100 gives the last entry. When the first entry is
// already later than the offset, or there is no table, the result is null.
TEST(LineLookup, EntriesAndLinesFollowTheLineTable) {
    const uint32_t lines[] = {0, 0, 8, 7, 16, 14};  // {code offset, source position}
    VMBuffer table;
    table.words = const_cast<uint32_t*>(lines);
    table.size = sizeof lines;
    EXPECT_EQ(DebugInfo_FindLineEntry(&table, 4), &lines[0]);
    EXPECT_EQ(DebugInfo_FindLineEntry(&table, 8), &lines[2]);
    EXPECT_EQ(DebugInfo_FindLineEntry(&table, 100), &lines[4]);
    EXPECT_EQ(DebugInfo_FindLineEntry(nullptr, 0), nullptr);
    const uint32_t late[] = {8, 0};
    table.words = const_cast<uint32_t*>(late);
    table.size = sizeof late;
    EXPECT_EQ(DebugInfo_FindLineEntry(&table, 4), nullptr);

    const char* source = "a = 1;\nb = 2;\nc = 3;\n";
    const uint32_t first[] = {0, 2}, third[] = {0, 16};
    EXPECT_EQ(DebugInfo_GetLineNumber(first, source, nullptr), 1);
    EXPECT_EQ(DebugInfo_GetLineNumber(third, source, nullptr), 3);
    EXPECT_STREQ(DebugInfo_GetSourceLine(third, source), "c = 3;");
    EXPECT_STREQ(DebugInfo_GetSourceLine(nullptr, source), "<unknown source line>");

    const char* marked = "x;\n#line scr_move 40\nfirst;\nsecond;\n";
    const uint32_t second[] = {0, 30};
    char* file = nullptr;
    EXPECT_EQ(DebugInfo_GetLineNumber(second, marked, &file), 41);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file, "scr_move");
    // The name is a new array that belongs to the caller.
    delete[] file;

    // A source line longer than 255 characters is cut: of these 300, the first 255 come back.
    const std::string longLine(300, 'q');
    const uint32_t start[] = {0, 0};
    EXPECT_EQ(strlen(DebugInfo_GetSourceLine(start, longLine.c_str())), 255u);
}

}  // namespace
