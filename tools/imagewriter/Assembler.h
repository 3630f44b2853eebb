// A small bytecode assembler for tests and tools: one instruction a line,
// written as the listing names it, assembled into CODE words.
//
//   loop:                     a label
//   push.d 2.5                push a constant: .d .f .i (int32) .l (int64) .b .s "text" .e (immediate)
//   push.i @catch             push a label's byte offset in the unit as an int32
//   pushi -3                  push the 16-bit immediate as an int32
//   push.v self x             push a variable: scope id-or-name ['[]' index on the stack]
//   pushloc 100001 / pushglb x / pushbltn 4
//   pop.v.v local 100001      store the top entry (second type = the entry's type)
//   add.i.v                   an operator: first type = right (top), second = left
//   set.v.v lt                comparison: lt le eq ne ge gt (variants 1-6) or a number
//   conv.i.v                  first type = source, second = target
//   dup.v 0 / dup.v swap 1 2  duplicate (immediate) or exchange (A top entries below B)
//   b loop / bt loop / bf end / pushenv end / popenv body / popenv break
//   call.i 12 2               call a function id (or a name) with an argument count
//   ret.v / exit.i / popz.v / break 0xffff / neg.d / not.b / .word 0x...
//
// Scopes: self other all noone global local stack (popped) or a number;
// '@n' names the instance id 100000 + n. A variant other than the set names
// is written 'add.v.v variant=1'. Comments start with ';' or '#'.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ImageWriter;

struct AssembledReference {
    uint32_t offset;  // byte offset of the referring instruction in the code
    std::string name;
};

struct AssembledCode {
    std::vector<uint32_t> words;
    // Operands named by text: the image's VARI and FUNC records patch them.
    std::vector<AssembledReference> variables;
    std::vector<AssembledReference> functions;
    std::string error;  // empty on success: "line N: what"
    bool ok() const { return error.empty(); }
};

// Rewrites assembled words into the opcode numbering of bytecode before
// version 15, which the loader converts back; the instructions only the
// current numbering has (pushloc, pushglb, pushbltn, pushi) are refused.
bool ToLegacyOpcodes(std::vector<uint32_t>& words, std::string* error);

// Strings (push.s) go into the writer's pool; without a writer they are an error.
AssembledCode Assemble(const std::string& text, ImageWriter* writer = nullptr);
