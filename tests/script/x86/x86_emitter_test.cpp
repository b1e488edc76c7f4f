/*
 * Compares what the encoder emits with hand-written machine code, without running any of it.
 * Tables of operands go through a fresh emitter for each case, and both the returned length and
 * the buffer are checked, so a wrong choice between two valid encodings fails as well. Refusals
 * must return 0 and leave the buffer as it was. The remaining tests check that instructions follow
 * one another in a single buffer, that the handler tables are filled for the right groups and
 * operand counts, and that operands are classed by width and range.
 */
#include "script/x86/x86_emitter.h"

#include "tests/script/x86/x86_test_operands.h"

#include <gtest/gtest.h>

#include <set>

using namespace x86test;

namespace {

// One row of an encoding table; a row stands alone because no emitter is shared between rows.
struct SByteCase {
    const char* text;
    int32_t id;
    // The number of operands picks the emitter overload, so the same id can reach different
    // handlers, as IMUL does with two and with three.
    std::vector<SEmitterOperand> ops;
    Bytes bytes; // empty: refused
};

// Runs each row and reports its text on a mismatch. A refused row needs no branch of its own: its
// empty byte list has size 0, which is the return value of a refusal, and its hex text is empty
// like that of an untouched buffer.
void ExpectEncodings(const std::vector<SByteCase>& cases)
{
    for (const SByteCase& c : cases) {
        CX86Emitter e;
        const int32_t n = EmitOperands(e, c.id, c.ops);
        // Length and bytes are checked apart, as a handler could write the right code and still
        // return the wrong count.
        EXPECT_EQ(n, static_cast<int32_t>(c.bytes.size())) << c.text;
        // Compared as hex text so that a failure prints readable opcodes.
        EXPECT_EQ(Hex(CodeBytes(e)), Hex(c.bytes)) << c.text;
    }
}

} // namespace

// Where x86 has several encodings for one instruction, the row fixes which is used. CMP ECX, EAX
// must be 39 C1, with EAX in the reg field and ECX in r/m, although 3B C8 means the same.
// Immediates are signed: -56 fits a byte as C8, while 200, with the same bit pattern, is refused.
// INT follows this too, so 0x80 has to be passed as -128. An operand made with I32 keeps its
// 32-bit field even for a small value: ADD ECX, 5 then grows from 3 to 6 bytes.
TEST(X86Emitter, EncodesExactBytes)
{
    // In the address rows, 8B 4C 8B 08 reads as MOV, then ModRM 01 001 100 (8-bit displacement,
    // ECX, SIB follows), then SIB 10 001 011 (scale 4, index ECX, base EBX), then 8. [EBP] carries
    // a zero displacement because its short form means a bare 32-bit address, and [ESP] needs a
    // SIB byte because its r/m code announces one. Displacements from -128 to 127 take one byte,
    // so +128 takes four. An index without a base always takes four. The address 4660 is 0x1234,
    // stored low byte first as 34 12 00 00.
    ExpectEncodings({
        // Accumulator forms win over the shorter sign-extended form.
        {"ADD EAX, 5", eX86Add, {R(eRegEAX), I(5)}, {0x05, 0x05, 0x00, 0x00, 0x00}},
        {"ADD ECX, 5", eX86Add, {R(eRegECX), I(5)}, {0x83, 0xC1, 0x05}},
        {"ADD CX, 5", eX86Add, {R(eRegCX), I(5)}, {0x66, 0x83, 0xC1, 0x05}},
        {"ADD AX, 5", eX86Add, {R(eRegAX), I(5)}, {0x66, 0x05, 0x05, 0x00}},
        {"ADD CL, -56", eX86Add, {R(eRegCL), I(-56)}, {0x80, 0xC1, 0xC8}},
        {"ADD CL, 200", eX86Add, {R(eRegCL), I(200)}, {}},
        {"ADD ECX, 5 (imm32)", eX86Add, {R(eRegECX), I32(5)}, {0x81, 0xC1, 0x05, 0x00, 0x00, 0x00}},
        {"CMP ECX, EAX", eX86Cmp, {R(eRegECX), R(eRegEAX)}, {0x39, 0xC1}},
        {"SUB ECX, [EBX]", eX86Sub, {R(eRegECX), M(4, eRegEBX)}, {0x2B, 0x0B}},
        // Address forms.
        {"MOV ECX, [EBX]", eX86Mov, {R(eRegECX), M(4, eRegEBX)}, {0x8B, 0x0B}},
        {"MOV ECX, [EBP]", eX86Mov, {R(eRegECX), M(4, eRegEBP)}, {0x8B, 0x4D, 0x00}},
        {"MOV ECX, [ESP]", eX86Mov, {R(eRegECX), M(4, eRegESP)}, {0x8B, 0x0C, 0x24}},
        {"MOV ECX, [ESP+8]", eX86Mov, {R(eRegECX), M(4, eRegESP, 8)}, {0x8B, 0x4C, 0x24, 0x08}},
        {"MOV ECX, [ESP+512]", eX86Mov, {R(eRegECX), M(4, eRegESP, 512)}, {0x8B, 0x8C, 0x24, 0x00, 0x02, 0x00, 0x00}},
        {"MOV ECX, [EBX-128]", eX86Mov, {R(eRegECX), M(4, eRegEBX, -128)}, {0x8B, 0x4B, 0x80}},
        {"MOV ECX, [EBX+128]", eX86Mov, {R(eRegECX), M(4, eRegEBX, 128)}, {0x8B, 0x8B, 0x80, 0x00, 0x00, 0x00}},
        {"MOV ECX, [EBX+ECX*4+8]", eX86Mov, {R(eRegECX), M(4, eRegEBX, 8, eRegECX, 4)}, {0x8B, 0x4C, 0x8B, 0x08}},
        {"MOV ECX, [EBX+ECX*4+512]",
         eX86Mov,
         {R(eRegECX), M(4, eRegEBX, 512, eRegECX, 4)},
         {0x8B, 0x8C, 0x8B, 0x00, 0x02, 0x00, 0x00}},
        {"MOV ECX, [EBX+ECX*2]", eX86Mov, {R(eRegECX), M(4, eRegEBX, 0, eRegECX, 2)}, {0x8B, 0x0C, 0x4B}},
        {"MOV ECX, [EBP+ECX]", eX86Mov, {R(eRegECX), M(4, eRegEBP, 0, eRegECX, 1)}, {0x8B, 0x4C, 0x0D, 0x00}},
        {"MOV ECX, [EBX+ECX*8] disp32",
         eX86Mov,
         {R(eRegECX), MD32(4, eRegEBX, 0, eRegECX, 8)},
         {0x8B, 0x8C, 0xCB, 0x00, 0x00, 0x00, 0x00}},
        {"MOV ECX, [EBX] disp32", eX86Mov, {R(eRegECX), MD32(4, eRegEBX)}, {0x8B, 0x8B, 0x00, 0x00, 0x00, 0x00}},
        {"MOV ECX, [ECX*4+16]",
         eX86Mov,
         {R(eRegECX), M(4, 0, 16, eRegECX, 4)},
         {0x8B, 0x0C, 0x8D, 0x10, 0x00, 0x00, 0x00}},
        {"MOV EAX, [4660]", eX86Mov, {R(eRegEAX), Abs(4, 4660)}, {0xA1, 0x34, 0x12, 0x00, 0x00}},
        {"MOV [4660], AX", eX86Mov, {Abs(2, 4660), R(eRegAX)}, {0x66, 0xA3, 0x34, 0x12, 0x00, 0x00}},
        {"MOV ECX, [4660]", eX86Mov, {R(eRegECX), Abs(4, 4660)}, {0x8B, 0x0D, 0x34, 0x12, 0x00, 0x00}},
        {"MOV AL, dword [4660]", eX86Mov, {R(eRegAL), Abs(4, 4660)}, {}},
        {"MOV EAX, word [EBX]", eX86Mov, {R(eRegEAX), M(2, eRegEBX)}, {}},
        {"MOV CX, -1", eX86Mov, {R(eRegCX), I(-1)}, {0x66, 0xB9, 0xFF, 0xFF}},
        {"MOV byte [EBX], 5", eX86Mov, {M(1, eRegEBX), I(5)}, {0xC6, 0x03, 0x05}},
        // Branches: 8-bit where it fits, otherwise 32 bits.
        {"JMP 5", eX86Jmp, {I(5)}, {0xEB, 0x05}},
        {"JMP 1000", eX86Jmp, {I(1000)}, {0xE9, 0xE8, 0x03, 0x00, 0x00}},
        {"JMP 70000", eX86Jmp, {I(70000)}, {0xE9, 0x70, 0x11, 0x01, 0x00}},
        {"JMP 5 (imm32)", eX86Jmp, {I32(5)}, {0xE9, 0x05, 0x00, 0x00, 0x00}},
        {"JMP ECX", eX86Jmp, {R(eRegECX)}, {0xFF, 0xE1}},
        {"CALL 5", eX86Call, {I(5)}, {0xE8, 0x05, 0x00, 0x00, 0x00}},
        {"CALL -1000", eX86Call, {I(-1000)}, {0xE8, 0x18, 0xFC, 0xFF, 0xFF}},
        {"CALL [EBX]", eX86Call, {M(4, eRegEBX)}, {0xFF, 0x13}},
        {"JE -2", X86Jcc(eCondE), {I(-2)}, {0x74, 0xFE}},
        {"JE 1000", X86Jcc(eCondE), {I(1000)}, {0x0F, 0x84, 0xE8, 0x03, 0x00, 0x00}},
        {"JG 5 (imm32)", X86Jcc(eCondG), {I32(5)}, {0x0F, 0x8F, 0x05, 0x00, 0x00, 0x00}},
        {"JCXZ 5", eX86Jcxz, {I(5)}, {0x67, 0xE3, 0x05}},
        {"JECXZ 5", eX86Jecxz, {I(5)}, {0xE3, 0x05}},
        {"JECXZ 1000", eX86Jecxz, {I(1000)}, {}},
        {"LOOP -4", eX86Loop, {I(-4)}, {0xE2, 0xFC}},
        // Stack.
        {"PUSH 5", eX86Push, {I(5)}, {0x6A, 0x05}},
        {"PUSH 1000", eX86Push, {I(1000)}, {0x68, 0xE8, 0x03, 0x00, 0x00}},
        {"PUSH 70000", eX86Push, {I(70000)}, {0x68, 0x70, 0x11, 0x01, 0x00}},
        {"PUSH [EBX]", eX86Push, {M(4, eRegEBX)}, {}},
        {"PUSH [4660]", eX86Push, {Abs(4, 4660)}, {0xFF, 0x35, 0x34, 0x12, 0x00, 0x00}},
        {"PUSH EBP", eX86Push, {R(eRegEBP)}, {0x55}},
        {"POP SI", eX86Pop, {R(eRegSI)}, {0x66, 0x5E}},
        {"POP word [4660]", eX86Pop, {Abs(2, 4660)}, {0x66, 0x8F, 0x05, 0x34, 0x12, 0x00, 0x00}},
        {"INT 3", eX86Int, {I(3)}, {0xCC}},
        {"INT 4", eX86Int, {I(4)}, {0xCD, 0x04}},
        {"INT 33", eX86Int, {I(33)}, {0xCD, 0x21}},
        {"INT 128", eX86Int, {I(128)}, {}},
        {"INT -128", eX86Int, {I(-128)}, {0xCD, 0x80}},
        {"RET", eX86Ret, {}, {0xC3}},
        {"RETF", eX86Retf, {}, {0xCB}},
        {"RET 0", eX86Ret, {I(0)}, {0xC3}},
        {"RETF 0", eX86Retf, {I(0)}, {0xCB}},
        {"RET 8", eX86Ret, {I(8)}, {0xC2, 0x08, 0x00}},
        {"RETF 8", eX86Retf, {I(8)}, {0xCA, 0x08, 0x00}},
        {"ENTER 16, 2", eX86Enter, {I(16), I(2)}, {0xC8, 0x10, 0x00, 0x02}},
        {"ENTER 16, 2 (member 1)", eX86Enter + 1, {I(16), I(2)}, {0xC8, 0x10, 0x00, 0x02}},
        // One-byte and 0F instructions.
        {"CWDE", eX86Cwde, {}, {0x98}},
        {"CBW", eX86Cbw, {}, {0x66, 0x98}},
        {"LEAVE 16-bit", eX86Leave16, {}, {0x66, 0xC9}},
        {"STD", eX86Std, {}, {0xFD}},
        {"AAD", eX86Aad, {}, {0xD5, 0x0A}},
        {"EMMS", eX86Emms, {}, {0x0F, 0x77}},
        // Shifts, exchange, bit tests, multiply.
        {"SHL EAX, 1", eX86Shl, {R(eRegEAX), I(1)}, {0xD1, 0xE0}},
        {"SHL EAX, CL", eX86Shl, {R(eRegEAX), R(eRegCL)}, {0xD3, 0xE0}},
        {"SHL EAX, 5", eX86Shl, {R(eRegEAX), I(5)}, {0xC1, 0xE0, 0x05}},
        {"SAR EAX, 5", eX86Sar, {R(eRegEAX), I(5)}, {0xC1, 0xF8, 0x05}},
        {"XCHG EAX, ECX", eX86Xchg, {R(eRegEAX), R(eRegECX)}, {0x91}},
        {"XCHG ECX, EAX", eX86Xchg, {R(eRegECX), R(eRegEAX)}, {0x91}},
        {"XCHG ECX, ECX", eX86Xchg, {R(eRegECX), R(eRegECX)}, {0x87, 0xC9}},
        {"XCHG AX, AX", eX86Xchg, {R(eRegAX), R(eRegAX)}, {0x66, 0x90}},
        {"BT ECX, 5", eX86Bt, {R(eRegECX), I(5)}, {0x0F, 0xBA, 0xE1, 0x05}},
        {"BTS ECX, EAX", eX86Bts, {R(eRegECX), R(eRegEAX)}, {0x0F, 0xAB, 0xC1}},
        {"IMUL ECX, 5", eX86Imul, {R(eRegECX), I(5)}, {0x6B, 0xC9, 0x05}},
        {"IMUL ECX, EAX, 1000", eX86Imul, {R(eRegECX), R(eRegEAX), I(1000)}, {0x69, 0xC8, 0xE8, 0x03, 0x00, 0x00}},
        {"IMUL ECX, EAX, 5", eX86Imul, {R(eRegECX), R(eRegEAX), I(5)}, {0x6B, 0xC8, 0x05}},
        {"SHRD ECX, EAX, CL", eX86Shrd, {R(eRegECX), R(eRegEAX), R(eRegCL)}, {0x0F, 0xAD, 0xC1}},
        // MMX.
        {"MOVD MM1, EAX", eX86Movd, {R(eRegMM1), R(eRegEAX)}, {0x0F, 0x6E, 0xC8}},
        {"MOVD EAX, MM1", eX86Movd, {R(eRegEAX), R(eRegMM1)}, {0x0F, 0x7E, 0xC8}},
        {"PSRLW MM0, 5", eX86Psrlw, {R(eRegMM0), I(5)}, {0x0F, 0x71, 0xD0, 0x05}},
        {"PADDD MM0, MM1", eX86Paddd, {R(eRegMM0), R(eRegMM1)}, {0x0F, 0xFE, 0xC1}},
        {"MOVQ MM0, qword [EBX]", eX86Movq, {R(eRegMM0), M(8, eRegEBX)}, {}},
        {"MOVQ MM0, [EBX]", eX86Movq, {R(eRegMM0), M(4, eRegEBX)}, {0x0F, 0x6F, 0x03}},
        // Ports.
        {"OUT 5, EAX", eX86Out, {I(5), R(eRegEAX)}, {0xE7, 0x05}},
        {"OUT DX, EAX", eX86Out, {R(eRegDX), R(eRegEAX)}, {0xEF}},
        {"IN AL, DX", eX86In, {R(eRegAL), R(eRegDX)}, {0xEC}},
        {"IN AX, -1", eX86In, {R(eRegAX), I(-1)}, {0x66, 0xE5, 0xFF}},
        // Exchange-and-add, compare-and-exchange.
        {"XADD ECX, EAX", eX86Xadd, {R(eRegECX), R(eRegEAX)}, {0x0F, 0xC1, 0xC1}},
        {"XADD [EBX], ECX", eX86Xadd, {M(4, eRegEBX), R(eRegECX)}, {0x0F, 0xC1, 0x0B}},
        {"CMPXCHG ECX, EAX", eX86Cmpxchg, {R(eRegECX), R(eRegEAX)}, {0x0F, 0xB1, 0xC1}},
        {"CMPXCHG CL, AL", eX86Cmpxchg, {R(eRegCL), R(eRegAL)}, {0x0F, 0xB0, 0xC1}},
        // Extending moves and SETcc take register or memory operands.
        {"MOVZX ECX, AL", eX86Movzx, {R(eRegECX), R(eRegAL)}, {0x0F, 0xB6, 0xC8}},
        {"MOVSX ECX, word [EBX]", eX86Movsx, {R(eRegECX), M(2, eRegEBX)}, {0x0F, 0xBF, 0x0B}},
        {"MOVZX CX, byte [EBX]", eX86Movzx, {R(eRegCX), M(1, eRegEBX)}, {0x66, 0x0F, 0xB6, 0x0B}},
        {"MOVZX ECX, 5", eX86Movzx, {R(eRegECX), I(5)}, {}},
        {"SETE CL", X86Setcc(eCondE), {R(eRegCL)}, {0x0F, 0x94, 0xC1}},
        {"SETE 5", X86Setcc(eCondE), {I(5)}, {}},
        // UMOV keeps its historical opcodes.
        {"UMOV CL, AL", eX86Umov, {R(eRegCL), R(eRegAL)}, {0x0F, 0x10, 0xC1}},
        {"UMOV [EBX], CX", eX86Umov, {M(2, eRegEBX), R(eRegCX)}, {0x66, 0x0F, 0x11, 0x0B}},
        {"UMOV ECX, [EBX]", eX86Umov, {R(eRegECX), M(4, eRegEBX)}, {0x0F, 0x13, 0x0B}},
        {"ARPL [EBX], CX", eX86Arpl, {M(2, eRegEBX), R(eRegCX)}, {0x66, 0x63, 0x0B}},
        {"LEA ECX, [EAX+4]", eX86Lea, {R(eRegECX), M(4, eRegEAX, 4)}, {0x8D, 0x48, 0x04}},
        {"LEA ECX, EAX", eX86Lea, {R(eRegECX), R(eRegEAX)}, {}},
    });
}

// A refusal has to be complete: return 0 and leave no partial bytes. That matters most where the
// fault lies in a late operand, such as a bad address behind a two-byte opcode, because an opcode
// already written would corrupt the code that follows.
TEST(X86Emitter, RefusesWhatFormsNoInstruction)
{
    const SEmitterOperand eax = R(eRegEAX);
    const SEmitterOperand ecx = R(eRegECX);
    // Names the 32-bit register EAX but claims a size of 2. The number and the size must agree,
    // otherwise it would be unclear whether a 16-bit or a 32-bit operation is meant.
    SEmitterOperand eaxSize2 = eax;
    eaxSize2.size = 2;
    // The byte lists stay empty and are not read by the loop below. Several ids sit just past a
    // list's end: x86 has 16 conditions, numbered 0 to 15, so member 16 is refused for Jcc, SETcc
    // and CMOVcc. The memory rows break limits of the SIB byte: its two scale bits can express
    // only 1, 2, 4 and 8, and the index code of ESP means no index. The immediates that fail are
    // too wide for their field, by value or because I32 demands 32 bits.
    const std::vector<SByteCase> cases = {
        // Ids outside the tables or without a handler for the operand count.
        {"group 0, no operands", X86MnemonicId(0, 0), {}, {}},
        {"group 0, one operand", X86MnemonicId(0, 0), {eax}, {}},
        {"group 0, two operands", X86MnemonicId(0, 0), {eax, ecx}, {}},
        {"group 0, three operands", X86MnemonicId(0, 0), {eax, ecx, I(1)}, {}},
        {"group 39", X86MnemonicId(39, 0), {eax, ecx}, {}},
        {"negative id", -1, {}, {}},
        {"INC with two operands", eX86Inc, {eax, ecx}, {}},
        {"group 5", eX86Reserved5, {eax}, {}},
        // Members outside a group's list.
        {"group 1 member 54", X86MnemonicId(1, 54), {}, {}},
        {"group 2 member 6", X86MnemonicId(2, 6), {}, {}},
        {"RET member 2", X86MnemonicId(27, 2), {}, {}},
        {"RET imm member 2", X86MnemonicId(27, 2), {I(8)}, {}},
        {"ALU member 8", X86MnemonicId(3, 8), {eax, ecx}, {}},
        {"ARPL member 1", X86MnemonicId(4, 1), {R(eRegAX), R(eRegCX)}, {}},
        {"group 6 member 5", X86MnemonicId(6, 5), {ecx, eax}, {}},
        {"bit test member 4", X86MnemonicId(7, 4), {ecx, eax}, {}},
        {"group 8 member 2", X86MnemonicId(8, 2), {ecx, eax}, {}},
        {"INC/DEC member 2", X86MnemonicId(9, 2), {ecx}, {}},
        {"unary member 5", X86MnemonicId(10, 5), {ecx}, {}},
        {"ENTER member 2", X86MnemonicId(11, 2), {I(16), I(2)}, {}},
        {"Jcc member 16", X86MnemonicId(17, 16), {I(5)}, {}},
        {"JCXZ member 2", X86MnemonicId(18, 2), {I(5)}, {}},
        {"LOOP member 3", X86MnemonicId(21, 3), {I(5)}, {}},
        {"extend member 2", X86MnemonicId(23, 2), {ecx, R(eRegAL)}, {}},
        {"shift member 7", X86MnemonicId(26, 7), {ecx, I(1)}, {}},
        {"SETcc member 16", X86MnemonicId(28, 16), {R(eRegCL)}, {}},
        {"shift double member 2", X86MnemonicId(29, 2), {ecx, eax, I(1)}, {}},
        {"CMOVcc member 16", X86MnemonicId(33, 16), {ecx, eax}, {}},
        {"MMX unpack member 12", X86MnemonicId(34, 12), {R(eRegMM0), R(eRegMM1)}, {}},
        {"MMX arith member 33", X86MnemonicId(35, 33), {R(eRegMM0), R(eRegMM1)}, {}},
        {"MMX shift member 8", X86MnemonicId(38, 8), {R(eRegMM0), I(1)}, {}},
        // Memory operands that have no encoding.
        {"index ESP", eX86Mov, {ecx, M(4, eRegEBX, 0, eRegESP, 1)}, {}},
        {"scale 3", eX86Mov, {ecx, M(4, eRegEBX, 0, eRegECX, 3)}, {}},
        {"16-bit base", eX86Mov, {ecx, M(4, eRegBX)}, {}},
        {"8-bit base", eX86Inc, {M(4, eRegCL)}, {}},
        {"16-bit index", eX86Add, {M(4, eRegEBX, 0, eRegSI, 2), I(1)}, {}},
        {"bad address, 2-byte opcode", eX86Bt, {M(4, eRegEBX, 0, eRegESP, 1), I(1)}, {}},
        {"bad address, MMX", eX86Paddd, {R(eRegMM0), M(4, eRegEBX, 0, eRegESP, 1)}, {}},
        {"bad address, SETcc", eX86Setcc, {M(1, eRegEBX, 0, eRegECX, 5)}, {}},
        // Registers outside the model.
        {"register 72", eX86Inc, {R(72)}, {}},
        {"register 200", eX86Not, {R(200)}, {}},
        {"size field differs from width", eX86Not, {eaxSize2}, {}},
        // Operand classes and widths a group does not take.
        {"ADD ECX, AX", eX86Add, {ecx, R(eRegAX)}, {}},
        {"MOV CX, EAX", eX86Mov, {R(eRegCX), eax}, {}},
        {"MOV 5, EAX", eX86Mov, {I(5), eax}, {}},
        {"BSWAP CX", eX86Bswap, {R(eRegCX)}, {}},
        {"BSF CL, AL", eX86Bsf, {R(eRegCL), R(eRegAL)}, {}},
        {"CMOVE CL, AL", X86Cmovcc(eCondE), {R(eRegCL), R(eRegAL)}, {}},
        {"IMUL CL, AL", eX86Imul, {R(eRegCL), R(eRegAL)}, {}},
        {"IMUL CX, 70000", eX86Imul, {R(eRegCX), I(70000)}, {}},
        {"MOVD MM0, MM1", eX86Movd, {R(eRegMM0), R(eRegMM1)}, {}},
        {"PADDD EAX, MM1", eX86Paddd, {eax, R(eRegMM1)}, {}},
        {"POP 5", eX86Pop, {I(5)}, {}},
        {"SHL EAX, DL", eX86Shl, {eax, R(eRegDL)}, {}},
        {"SHL EAX, 200", eX86Shl, {eax, I(200)}, {}},
        {"OUT DX, CL", eX86Out, {R(eRegDX), R(eRegCL)}, {}},
        {"IN ECX, DX", eX86In, {ecx, R(eRegDX)}, {}},
        // Kind 3 where only 8- or 16-bit fields exist.
        {"INT imm32", eX86Int, {I32(3)}, {}},
        {"RET imm32", eX86Ret, {I32(8)}, {}},
        {"ENTER imm32", eX86Enter, {I32(16), I(0)}, {}},
        {"ADD CL, imm32", eX86Add, {R(eRegCL), I32(1)}, {}},
        {"MOV CX, imm32", eX86Mov, {R(eRegCX), I32(1)}, {}},
        {"LOOP imm32", eX86Loop, {I32(1)}, {}},
    };
    for (const SByteCase& c : cases) {
        // A new emitter for each case keeps leftovers of one failure out of the next.
        CX86Emitter e;
        e.EmitByte(0x90); // an earlier instruction stays as it was
        EXPECT_EQ(EmitOperands(e, c.id, c.ops), 0) << c.text;
        // Catches bytes left behind after the 0x90 as well as a rollback that goes too far and
        // removes it.
        EXPECT_EQ(Hex(CodeBytes(e)), "90") << c.text;
    }
}

// Builds a small function in one emitter. Each call must return the length of its own instruction
// and not the running total: 1 + 2 + 3 + 1 + 3 makes the 10 bytes compared at the end.
TEST(X86Emitter, AppendsAfterEarlierCode)
{
    CX86Emitter e;
    EXPECT_EQ(e.Emit(eX86Push, R(eRegEBP)), 1);
    // 89 E5 is the store form again: ESP in the reg field, EBP in r/m.
    EXPECT_EQ(e.Emit(eX86Mov, R(eRegEBP), R(eRegESP)), 2);
    // Three bytes, since EBP as a base with displacement 8 needs no SIB byte and fits the 8-bit
    // form.
    EXPECT_EQ(e.Emit(eX86Mov, R(eRegEAX), M(4, eRegEBP, 8)), 3);
    EXPECT_EQ(e.Emit(eX86Leave), 1);
    EXPECT_EQ(e.Emit(eX86Ret, I(4)), 3);
    EXPECT_EQ(Hex(CodeBytes(e)), "55 89 E5 8B 45 08 C9 C2 04 00");
}

// Checks the dispatch tables directly, as a wrongly filled slot may go unnoticed by encoding rows
// that never use that group with that operand count. A group added to or removed from a table has
// to be changed in the sets here too.
TEST(X86Emitter, HandlerTablesHoldTheirGroups)
{
    // Indexed by operand count: filled[0] lists the groups with a handler for no operands,
    // filled[3] those for three. Group 0 is in none of them, so an id of that group is refused
    // with any count. Group 13 is in three sets because IMUL takes one, two or three operands. A
    // filled slot does not promise that each member is accepted, since the handler can still
    // refuse.
    const std::set<int32_t> filled[4] = {
        {1, 2, 27},
        {5, 9, 10, 12, 13, 16, 17, 18, 19, 20, 21, 24, 25, 27, 28},
        {3, 4, 6, 7, 8, 11, 13, 14, 15, 22, 23, 26, 30, 31, 32, 33, 34, 35, 36, 37, 38},
        {13, 29},
    };
    for (int32_t g = 0; g < kEmitterGroupCount; ++g) {
        // Works in both directions: a listed group must not have the refusing default, and an
        // unlisted one must have it. The group number is printed on failure.
        EXPECT_EQ(g_emitterTables.zero[g] != &CX86Emitter::EmitNone0, filled[0].count(g) == 1) << g;
        EXPECT_EQ(g_emitterTables.one[g] != &CX86Emitter::EmitNone1, filled[1].count(g) == 1) << g;
        EXPECT_EQ(g_emitterTables.two[g] != &CX86Emitter::EmitNone2, filled[2].count(g) == 1) << g;
        EXPECT_EQ(g_emitterTables.three[g] != &CX86Emitter::EmitNone3, filled[3].count(g) == 1) << g;
    }
    // One group means one family across the tables.
    EXPECT_EQ(g_emitterTables.one[13], &CX86Emitter::EmitImul1);
    // The loop above shows only that a slot is filled; these lines fix which handler is in it, so
    // two swapped handlers would be noticed.
    EXPECT_EQ(g_emitterTables.two[13], &CX86Emitter::EmitImul2);
    EXPECT_EQ(g_emitterTables.three[13], &CX86Emitter::EmitImul3);
    // RET without an operand and RET with a byte count share group 27, so one id serves both and
    // the operand count decides.
    EXPECT_EQ(g_emitterTables.zero[27], &CX86Emitter::EmitRet);
    EXPECT_EQ(g_emitterTables.one[27], &CX86Emitter::EmitRetImm);
}

// Checks the predicates that sort operands by width. A register or memory operand fits at most one
// of the three r/m classes, while an immediate can fit several, since a small value can also be
// written in a wider field.
TEST(X86Emitter, OperandClasses)
{
    struct Case {
        const char* text;
        SEmitterOperand op;
        // Expected answers of the six predicates, in the order in which the loop below asks them.
        bool rm8, rm16, rm32, imm8, imm16, imm32;
    };
    // Memory is classed by the size of the access and not by the width of its base, so word [EBX]
    // is 16-bit. MMX registers and qword memory belong to none of the classes. The immediates lie
    // on the edges of the signed ranges: 127 and -128 still fit 8 bits, 128 needs 16, and -32769
    // is one below the 16-bit minimum. The value 1 made with I32 counts as 32-bit only, which is
    // what keeps short encodings from being picked for it.
    const Case cases[] = {
        {"CL", R(eRegCL), true, false, false, false, false, false},
        {"SI", R(eRegSI), false, true, false, false, false, false},
        {"EDI", R(eRegEDI), false, false, true, false, false, false},
        {"MM3", R(eRegMM3), false, false, false, false, false, false},
        {"word [EBX]", M(2, eRegEBX), false, true, false, false, false, false},
        {"dword disp32 [EBX]", MD32(4, eRegEBX), false, false, true, false, false, false},
        {"qword [EBX]", M(8, eRegEBX), false, false, false, false, false, false},
        {"127", I(127), false, false, false, true, true, true},
        {"-128", I(-128), false, false, false, true, true, true},
        {"128", I(128), false, false, false, false, true, true},
        {"-32769", I(-32769), false, false, false, false, false, true},
        {"imm32 1", I32(1), false, false, false, false, false, true},
    };
    // All six are asked for each operand, so one that wrongly falls into a second class fails too.
    for (const Case& c : cases) {
        EXPECT_EQ(c.op.IsRM8(), c.rm8) << c.text;
        EXPECT_EQ(c.op.IsRM16(), c.rm16) << c.text;
        EXPECT_EQ(c.op.IsRM32(), c.rm32) << c.text;
        EXPECT_EQ(c.op.IsImm8(), c.imm8) << c.text;
        EXPECT_EQ(c.op.IsImm16(), c.imm16) << c.text;
        EXPECT_EQ(c.op.IsImm32(), c.imm32) << c.text;
    }
}
