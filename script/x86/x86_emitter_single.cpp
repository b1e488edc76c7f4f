// The encoder's handlers for instructions without operands and with one operand.

#include "script/x86/x86_emitter.h"
#include "script/x86/x86_emitter_local.h"

#include <iterator>

using namespace x86emit;

namespace {

// Encodes instructions that take no operand or one. Where a group has several members, the handler
// takes the member from the mnemonic id and checks it against the group's size, then checks the
// operand's kind and emits the matching form. Regular families add the member to a base opcode,
// while irregular ones look it up in tables whose row order must follow the member numbers.
// Whatever has no encoding gives 0, and the checks come before the first emit call so that nothing
// is emitted for it.
struct SSimpleOp {
    uint8_t opcode;
    uint8_t widthCode; // 1 writes the operand-size prefix first
};

// Group 1, by member.
constexpr SSimpleOp kSimpleOps[] = {
    {0x27, 0}, {0x2F, 0}, {0x37, 0}, {0x3F, 0}, {0x60, 1}, {0x60, 2}, {0x61, 1}, {0x61, 2}, {0x6E, 0},
    {0x6F, 1}, {0x6F, 2}, {0x90, 0}, {0x98, 2}, {0x98, 1}, {0x99, 2}, {0x99, 1}, {0x9B, 0}, {0x9C, 1},
    {0x9C, 2}, {0x9D, 1}, {0x9D, 2}, {0x9F, 0}, {0xA4, 0}, {0xA5, 1}, {0xA5, 2}, {0xA6, 0}, {0xA7, 1},
    {0xA7, 2}, {0xAA, 0}, {0xAB, 1}, {0xAB, 2}, {0xAC, 0}, {0xAD, 1}, {0xAD, 2}, {0xAE, 0}, {0xAF, 1},
    {0xAF, 2}, {0xC9, 1}, {0xC9, 2}, {0xCE, 0}, {0xCF, 1}, {0xCF, 2}, {0xD7, 0}, {0xF0, 0}, {0xF2, 0},
    {0xF3, 0}, {0xF4, 0}, {0xF5, 0}, {0xF8, 0}, {0xF9, 0}, {0xFA, 0}, {0xFB, 0}, {0xFC, 0}, {0xFD, 0},
};
// Rows are found by position, and the last member, STD, is number 53. The count catches a lost or
// extra row but not two rows exchanged.
static_assert(std::size(kSimpleOps) == 54);

// Group 2, by member: two bytes each.
constexpr uint8_t kSimple0FOps[][2] = {
    {0xD5, 0x0A}, {0xD4, 0x0A}, {0x0F, 0x06}, {0x0F, 0x08}, {0x0F, 0x09}, {0x0F, 0x77},
};

// ModRM digits of NOT, NEG, MUL, DIV, IDIV (group 10).
constexpr int32_t kUnaryDigits[] = {2, 3, 4, 6, 7};

// Bounds the conditions to 0 to 15. A 16 would leave the family: 0x70 + 16 is 0x80, the opcode of
// another instruction.
constexpr int32_t kConditionCount = 16;

} // namespace

int32_t CX86Emitter::EmitNone0(int32_t) { return 0; }

int32_t CX86Emitter::EmitSimple(int32_t id)
{
    const int32_t m = X86Member(id);
    if (m >= static_cast<int32_t>(std::size(kSimpleOps)))
        return 0;
    // Only width code 1 asks for the prefix; 0 and 2 act alike here. CBW and CWDE share opcode
    // 0x98 and differ in the prefix alone.
    return EmitSizePrefix(kSimpleOps[m].widthCode == 1) + EmitByte(kSimpleOps[m].opcode);
}

int32_t CX86Emitter::EmitSimple0F(int32_t id)
{
    const int32_t m = X86Member(id);
    if (m >= static_cast<int32_t>(std::size(kSimple0FOps)))
        return 0;
    // Both bytes come from the table because AAD and AAM don't begin with 0F, unlike the other
    // rows.
    return EmitByte(kSimple0FOps[m][0]) + EmitByte(kSimple0FOps[m][1]);
}

int32_t CX86Emitter::EmitRet(int32_t id)
{
    const int32_t m = X86Member(id);
    if (m > 1)
        return 0;
    return EmitByte(m == 0 ? 0xC3 : 0xCB);
}

int32_t CX86Emitter::EmitNone1(int32_t, const SEmitterOperand&) { return 0; }

// Group 5 has an id but no encoding, so it gives 0 just like the default handler.
int32_t CX86Emitter::EmitReserved(int32_t, const SEmitterOperand&) { return 0; }

int32_t CX86Emitter::EmitIncDec(int32_t id, const SEmitterOperand& a)
{
    const int32_t m = X86Member(id);
    if (m > 1)
        return 0;
    // Word and dword registers have a one-byte form with the register number in the opcode: DEC
    // EDX is 0x48 + 2 = 0x4A. Byte registers have none and use 0xFE below.
    if (a.IsReg(2) || a.IsReg(4))
        return EmitOpPlusReg(a.IsReg(2) ? 1 : 2, 0x40 + 8 * m, a);
    if (a.IsRM8())
        return EmitOpModRM(0, 0xFE, m, a);
    // Only memory operands remain at these widths, since the registers returned above.
    if (a.IsMem(2) || a.IsMem(4))
        return EmitOpModRM(a.IsMem(2) ? 1 : 2, 0xFF, m, a);
    return 0;
}

int32_t CX86Emitter::EmitUnary(int32_t id, const SEmitterOperand& a)
{
    const int32_t m = X86Member(id);
    const int32_t w = RMWidthCode(a);
    if (m >= static_cast<int32_t>(std::size(kUnaryDigits)) || w < 0)
        return 0;
    return EmitOpModRM(w, w == 0 ? 0xF6 : 0xF7, kUnaryDigits[m], a);
}

// BSWAP reverses four bytes, so only 32-bit registers are accepted. The register number is part of
// the second opcode byte.
int32_t CX86Emitter::EmitBswap(int32_t, const SEmitterOperand& a)
{
    if (!a.IsReg(4))
        return 0;
    return Emit0FOp(2, 0xC8 + a.RegisterCode());
}

// Shares opcodes F6 and F7 with EmitUnary and takes digit 5, the one missing from kUnaryDigits.
// IMUL has its own group because it also exists with two and three operands.
int32_t CX86Emitter::EmitImul1(int32_t, const SEmitterOperand& a)
{
    const int32_t w = RMWidthCode(a);
    if (w < 0)
        return 0;
    return EmitOpModRM(w, w == 0 ? 0xF6 : 0xF7, 5, a);
}

int32_t CX86Emitter::EmitInt(int32_t, const SEmitterOperand& a)
{
    if (!a.IsImm8())
        return 0;
    // Interrupt 3 has its own one-byte opcode, the breakpoint instruction; other numbers need the
    // two-byte form.
    if (a.value == 3)
        return EmitByte(0xCC);
    return EmitByte(0xCD) + EmitByte(a.value);
}

// Branch displacements beyond 8 bits take the 32-bit form: the operand-size-prefixed 16-bit
// form would cut EIP down to 16 bits in 32-bit code.
int32_t CX86Emitter::EmitJcc(int32_t id, const SEmitterOperand& a)
{
    const int32_t cc = X86Member(id);
    if (cc >= kConditionCount)
        return 0;
    if (a.IsImm8())
        return EmitByte(0x70 + cc) + EmitByte(a.value);
    if (a.IsImm32())
        return Emit0FOp(2, 0x80 + cc) + EmitDword(a.value);
    return 0;
}

// JCXZ tests CX through the address-size prefix; JECXZ tests ECX.
int32_t CX86Emitter::EmitJcxz(int32_t id, const SEmitterOperand& a)
{
    const int32_t m = X86Member(id);
    if (m > 1 || !a.IsImm8())
        return 0;
    // The prefix is emitted in a statement of its own so that it precedes the opcode.
    const int32_t prefix = m == 0 ? EmitByte(0x67) : 0;
    return prefix + EmitByte(0xE3) + EmitByte(a.value);
}

int32_t CX86Emitter::EmitCall(int32_t, const SEmitterOperand& a)
{
    // CALL has no form with an 8-bit displacement, so unlike EmitJmp there is no byte case.
    if (a.IsImm32())
        return EmitByte(0xE8) + EmitDword(a.value);
    if (a.IsRM16())
        return EmitOpModRM(1, 0xFF, 2, a);
    if (a.IsRM32())
        return EmitOpModRM(2, 0xFF, 2, a);
    return 0;
}

// The displacement is written as given, and the processor counts it from the end of the
// instruction. The short form is two bytes long and the near form five, so the caller's value has
// to match the form its operand selects.
int32_t CX86Emitter::EmitJmp(int32_t, const SEmitterOperand& a)
{
    if (a.IsImm8())
        return EmitByte(0xEB) + EmitByte(a.value);
    if (a.IsImm32())
        return EmitByte(0xE9) + EmitDword(a.value);
    if (a.IsRM16())
        return EmitOpModRM(1, 0xFF, 4, a);
    if (a.IsRM32())
        return EmitOpModRM(2, 0xFF, 4, a);
    return 0;
}

// The members follow the opcodes: 0xE0 LOOPNE, 0xE1 LOOPE, 0xE2 LOOP. The next opcode, 0xE3,
// belongs to EmitJcxz, hence the limit of 2. Only 8-bit displacements exist.
int32_t CX86Emitter::EmitLoop(int32_t id, const SEmitterOperand& a)
{
    const int32_t m = X86Member(id);
    if (m > 2 || !a.IsImm8())
        return 0;
    return EmitByte(0xE0 + m) + EmitByte(a.value);
}

// PUSH and POP take memory operands only as plain addresses (no base, no index).
int32_t CX86Emitter::EmitPop(int32_t, const SEmitterOperand& a)
{
    if (a.IsMoffs(2) || a.IsMoffs(4))
        return EmitOpModRM(a.IsMoffs(2) ? 1 : 2, 0x8F, 0, a);
    if (a.IsReg(2) || a.IsReg(4))
        return EmitOpPlusReg(a.IsReg(2) ? 1 : 2, 0x58, a);
    return 0;
}

// An immediate beyond 8 bits is pushed as 32 bits: a 16-bit push would leave the stack off by two.
int32_t CX86Emitter::EmitPush(int32_t, const SEmitterOperand& a)
{
    if (a.IsMoffs(2) || a.IsMoffs(4))
        return EmitOpModRM(a.IsMoffs(2) ? 1 : 2, 0xFF, 6, a);
    if (a.IsReg(2) || a.IsReg(4))
        return EmitOpPlusReg(a.IsReg(2) ? 1 : 2, 0x50, a);
    // The processor sign-extends this byte and still pushes a full dword in 32-bit code.
    if (a.IsImm8())
        return EmitByte(0x6A) + EmitByte(a.value);
    if (a.IsImm32())
        return EmitByte(0x68) + EmitDword(a.value);
    return 0;
}

int32_t CX86Emitter::EmitRetImm(int32_t id, const SEmitterOperand& a)
{
    const int32_t m = X86Member(id);
    if (m > 1 || !a.IsImm16())
        return 0;
    // Releasing zero bytes equals a plain return, so this gives the same one-byte opcodes as
    // EmitRet and saves the 16-bit count.
    if (a.value == 0)
        return EmitByte(m == 0 ? 0xC3 : 0xCB);
    return EmitByte(m == 0 ? 0xC2 : 0xCA) + EmitWord(a.value);
}

// SETcc writes its byte to an 8-bit register or memory operand.
int32_t CX86Emitter::EmitSetcc(int32_t id, const SEmitterOperand& a)
{
    const int32_t cc = X86Member(id);
    if (cc >= kConditionCount || !a.IsRM8())
        return 0;
    // The instruction needs no second operand, so the ModRM reg field is simply 0. For eCondE,
    // which is 4, the opcode is 0F 94.
    return Emit0FOpModRM(0, 0x90 + cc, 0, a);
}
