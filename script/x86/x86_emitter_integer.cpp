// The encoder's handlers for integer instructions with two and three operands.

#include "script/x86/x86_emitter.h"
#include "script/x86/x86_emitter_local.h"

#include <iterator>

using namespace x86emit;

namespace {

// Width code of AL, AX or EAX, or -1.
int32_t AccumulatorWidthCode(const SEmitterOperand& op)
{
    // Compares exact registers, not widths: CX is 16 bits wide but still gives -1, because the
    // short accumulator opcodes have no field to name another register.
    if (op.IsRegister(eRegAL))
        return 0;
    if (op.IsRegister(eRegAX))
        return 1;
    if (op.IsRegister(eRegEAX))
        return 2;
    return -1;
}

// Whether an immediate fits the immediate field of the width code's form.
bool FitsWidth(const SEmitterOperand& imm, int32_t widthCode)
{
    switch (widthCode) {
    case 0:
        return imm.IsImm8();
    case 1:
        return imm.IsImm16();
    case 2:
        return imm.IsImm32();
    // Takes in -1, which the width helpers return when an operand has no usable width.
    default:
        return false;
    }
}

// Indexed by width code. A code of -1 must be ruled out before the lookup, as EmitMov does by
// testing w >= 0 first.
constexpr int32_t kBytesOfWidthCode[] = {1, 2, 4};

// LAR, LSL, BSF, BSR (after 0F) and LEA (one byte), group 6.
constexpr int32_t kRegRMOpcodes[] = {0x02, 0x03, 0xBC, 0xBD, 0x8D};
// Index of 0x8D in the table above and also LEA's member number, so reordering the table means
// changing this too.
constexpr int32_t kLeaMember = 4;

// ModRM digits of ROL, ROR, RCL, RCR, SHL, SHR, SAR (group 26).
constexpr int32_t kShiftDigits[] = {0, 1, 2, 3, 4, 5, 7};

// Exclusive upper bound for the condition member: 0x40 + 15 = 0x4F is the last CMOVcc opcode.
constexpr int32_t kConditionCount = 16;

} // namespace

// Relies on the x86 pattern in which the 16- and 32-bit opcode is the 8-bit opcode plus one. For
// MOV, 0x88 stays 0x88 for width code 0 and becomes 0x89 for 1 and 2. The operand passed as r must
// be a register, since its code fills the ModRM reg field.
int32_t CX86Emitter::EmitRegPair(int32_t widthCode, int32_t opcode8, const SEmitterOperand& rm,
                                 const SEmitterOperand& r)
{
    return EmitOpModRM(widthCode, opcode8 + (widthCode != 0), r.RegisterCode(), rm);
}

// Default of the two-operand table: a group without such a form gives 0, the same answer a handler
// gives for operands it can't encode.
int32_t CX86Emitter::EmitNone2(int32_t, const SEmitterOperand&, const SEmitterOperand&) { return 0; }

// The eight operations have opcode blocks 8 apart, and k is both the block number and the ModRM
// digit of the immediate forms. For SUB, k is 5: AL with an immediate gives 0x2C, EAX gives 0x2D,
// and the register pairs start at 0x28 and 0x2A. The tests run in order and the first match
// decides the encoding.
int32_t CX86Emitter::EmitAlu(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t k = X86Member(id);
    if (k > 7)
        return 0;
    // The accumulator forms need no ModRM byte, so they are tried before the general immediate
    // forms that would also accept these registers.
    if (a.IsRegister(eRegAL) && b.IsImm8())
        return EmitOpImm(0, 8 * k + 0x04, b);
    if (a.IsRegister(eRegAX) && b.IsImm16())
        return EmitOpImm(1, 8 * k + 0x05, b);
    if (a.IsRegister(eRegEAX) && b.IsImm32())
        return EmitOpImm(2, 8 * k + 0x05, b);
    if (a.IsRM8() && b.IsImm8())
        return EmitOpModRMImm(0, 0x80, k, a, b);
    // 0x83 stores one immediate byte, which the processor sign-extends to the operand width. It
    // has to be tried before 0x81: ADD ECX, 5 takes three bytes this way and six with a full
    // immediate.
    if (a.IsRM16() && b.IsImm8())
        return EmitOpModRMImm8(1, 0x83, k, a, b);
    if (a.IsRM16() && b.IsImm16())
        return EmitOpModRMImm(1, 0x81, k, a, b);
    if (a.IsRM32() && b.IsImm8())
        return EmitOpModRMImm8(2, 0x83, k, a, b);
    if (a.IsRM32() && b.IsImm32())
        return EmitOpModRMImm(2, 0x81, k, a, b);
    if (const int32_t w = PairWidthCode(a, b); w >= 0)
        return EmitRegPair(w, 8 * k, a, b);
    // Two registers of one width already matched the pair test above, so this direction serves a
    // register destination with a memory source. Adding 2 to the opcode swaps the roles of the
    // ModRM fields.
    if (const int32_t w = PairWidthCode(b, a); w >= 0)
        return EmitRegPair(w, 8 * k + 0x02, b, a);
    return 0;
}

// ARPL exists only for 16-bit operands, hence the exact test for width code 1. The source register
// goes into the reg field and the adjusted operand into r/m.
int32_t CX86Emitter::EmitArpl(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    if (X86Member(id) != 0 || PairWidthCode(a, b) != 1)
        return 0;
    return EmitOpModRM(1, 0x63, b.RegisterCode(), a);
}

// LEA computes an address, so its source must be a memory operand.
int32_t CX86Emitter::EmitRegRM(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t m = X86Member(id);
    if (m >= static_cast<int32_t>(std::size(kRegRMOpcodes)))
        return 0;
    // The arguments are swapped because here the destination a is the register and the source b
    // the r/m operand. Byte operands give -1, as none of these instructions has an 8-bit form.
    const int32_t w = PairWidthCode1632(b, a);
    if (w < 0)
        return 0;
    if (m == kLeaMember) {
        if (b.kind == eOperandRegister)
            return 0;
        return EmitOpModRM(w, kRegRMOpcodes[m], a.RegisterCode(), b);
    }
    return Emit0FOpModRM(w, kRegRMOpcodes[m], a.RegisterCode(), b);
}

// An immediate bit index uses the single opcode 0F BA and picks the operation by digit 4 to 7; a
// register index uses opcodes 8 apart. For BTR, m is 2, which gives digit 6 or opcode 0xB3.
int32_t CX86Emitter::EmitBitTest(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t m = X86Member(id);
    const int32_t w = RMWidthCode(a);
    if (m > 3 || w < 1)
        return 0;
    if (b.IsImm8())
        return Emit0FOpModRMImm8(w, 0xBA, 4 + m, a, b);
    // The index register must be as wide as the tested operand; comparing with w also turns away
    // the -1 of a mismatched pair.
    if (PairWidthCode(a, b) == w)
        return Emit0FOpModRM(w, 0xA3 + 8 * m, b.RegisterCode(), a);
    return 0;
}

// CMPXCHG is 0F B0 / 0F B1, XADD 0F C0 / 0F C1.
int32_t CX86Emitter::EmitXchgAdd(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t m = X86Member(id);
    const int32_t w = PairWidthCode(a, b);
    if (m > 1 || w < 0)
        return 0;
    return Emit0FOpModRM(w, (m == 0 ? 0xB0 : 0xC0) + (w != 0), b.RegisterCode(), a);
}

// ENTER frame size, nesting level. Both members give the 32-bit form: a 16-bit frame would push
// only BP and leave the stack off by two.
int32_t CX86Emitter::EmitEnter(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    if (X86Member(id) > 1 || !a.IsImm16() || !b.IsImm8())
        return 0;
    return EmitByte(0xC8) + EmitWord(a.value) + EmitByte(b.value);
}

// Tries register times r/m first, then register times immediate. IMUL ECX, 10 becomes 6B with
// register code 1 in both ModRM fields, followed by the byte 10.
int32_t CX86Emitter::EmitImul2(int32_t, const SEmitterOperand& a, const SEmitterOperand& b)
{
    if (const int32_t w = PairWidthCode1632(b, a); w >= 0)
        return Emit0FOpModRM(w, 0xAF, a.RegisterCode(), b);
    // The immediate forms name the register twice: as destination and as source.
    const int32_t w = a.IsReg(2) ? 1 : a.IsReg(4) ? 2 : -1;
    if (w < 0)
        return 0;
    if (b.IsImm8())
        return EmitOpModRMImm8(w, 0x6B, a.RegisterCode(), a, b);
    if (FitsWidth(b, w))
        return EmitOpModRMImm(w, 0x69, a.RegisterCode(), a, b);
    return 0;
}

// The port is either an immediate byte or DX, and the data register must be the accumulator. The
// width code is that of the data, so only AX asks for the size prefix.
int32_t CX86Emitter::EmitIn(int32_t, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t w = AccumulatorWidthCode(a);
    if (w < 0)
        return 0;
    if (b.IsImm8())
        return EmitSizePrefix(w == 1) + EmitByte(0xE4 + (w != 0)) + EmitByte(b.value);
    if (b.IsRegister(eRegDX))
        return EmitSizePrefix(w == 1) + EmitByte(0xEC + (w != 0));
    return 0;
}

// Mirror of EmitIn with the operands reversed: the port comes first and the accumulator second,
// and the opcodes are 2 higher.
int32_t CX86Emitter::EmitOut(int32_t, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t w = AccumulatorWidthCode(b);
    if (w < 0)
        return 0;
    if (a.IsImm8())
        return EmitSizePrefix(w == 1) + EmitByte(0xE6 + (w != 0)) + EmitByte(a.value);
    if (a.IsRegister(eRegDX))
        return EmitSizePrefix(w == 1) + EmitByte(0xEE + (w != 0));
    return 0;
}

// Goes from the shortest encodings to the general ones. Unlike EmitAlu it has no sign-extended
// byte immediate, so an immediate is always written at the full operand width.
int32_t CX86Emitter::EmitMov(int32_t, const SEmitterOperand& a, const SEmitterOperand& b)
{
    // A plain address takes no ModRM byte in this form. The address is written as four bytes
    // whatever the data width; loading AL differs from loading EAX only in the opcode, 0xA0
    // against 0xA1.
    if (const int32_t w = AccumulatorWidthCode(a); w >= 0 && b.IsMoffs(kBytesOfWidthCode[w]))
        return EmitSizePrefix(w == 1) + EmitByte(0xA0 + (w != 0)) + EmitDword(b.value);
    if (const int32_t w = AccumulatorWidthCode(b); w >= 0 && a.IsMoffs(kBytesOfWidthCode[w]))
        return EmitSizePrefix(w == 1) + EmitByte(0xA2 + (w != 0)) + EmitDword(a.value);
    // Registers carry their number in the opcode here, B0 or B8 plus the code. They would also
    // pass the r/m test below, so this must come first to save the ModRM byte.
    if (const int32_t w = RegWidthCode(a); w >= 0 && FitsWidth(b, w))
        return EmitOpPlusReg(w, w == 0 ? 0xB0 : 0xB8, a) + EmitImmediate(w, b.value);
    if (const int32_t w = RMWidthCode(a); w >= 0 && FitsWidth(b, w))
        return EmitOpModRMImm(w, 0xC6 + (w != 0), 0, a, b);
    if (const int32_t w = PairWidthCode(a, b); w >= 0)
        return EmitRegPair(w, 0x88, a, b);
    if (const int32_t w = PairWidthCode(b, a); w >= 0)
        return EmitRegPair(w, 0x8A, b, a);
    return 0;
}

// MOVZX (member 0) and MOVSX (member 1) from an 8- or 16-bit register or memory operand.
int32_t CX86Emitter::EmitMovExtend(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t m = X86Member(id);
    if (m > 1)
        return 0;
    if (a.IsReg(2) && b.IsRM8())
        return Emit0FOpModRM(1, 0xB6 + 8 * m, a.RegisterCode(), b);
    if (a.IsReg(4) && b.IsRM8())
        return Emit0FOpModRM(2, 0xB6 + 8 * m, a.RegisterCode(), b);
    // Only a 32-bit destination accepts a 16-bit source, because extending 16 bits to 16 would
    // change nothing. MOVSX gives 0xB7 + 8 = 0xBF.
    if (a.IsReg(4) && b.IsRM16())
        return Emit0FOpModRM(2, 0xB7 + 8 * m, a.RegisterCode(), b);
    return 0;
}

// The member is looked up rather than used as the digit, since the digits skip 6: SAR is member 6
// but digit 7. The count may be one, CL or an immediate byte.
int32_t CX86Emitter::EmitShift(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t m = X86Member(id);
    const int32_t w = RMWidthCode(a);
    if (m >= static_cast<int32_t>(std::size(kShiftDigits)) || w < 0)
        return 0;
    const int32_t d = kShiftDigits[m];
    // The shift-by-one opcode has no immediate byte, so it is tried before the general count: SHL
    // EAX, 1 is D1 with digit 4 and nothing after the ModRM byte.
    if (b.IsOne())
        return EmitOpModRM(w, 0xD0 + (w != 0), d, a);
    if (b.IsRegister(eRegCL))
        return EmitOpModRM(w, 0xD2 + (w != 0), d, a);
    if (b.IsImm8())
        return EmitOpModRMImm8(w, 0xC0 + (w != 0), d, a, b);
    return 0;
}

int32_t CX86Emitter::EmitTest(int32_t, const SEmitterOperand& a, const SEmitterOperand& b)
{
    if (const int32_t w = AccumulatorWidthCode(a); w >= 0 && FitsWidth(b, w))
        return EmitOpImm(w, 0xA8 + (w != 0), b);
    if (const int32_t w = RMWidthCode(a); w >= 0 && FitsWidth(b, w))
        return EmitOpModRMImm(w, 0xF6 + (w != 0), 0, a, b);
    if (const int32_t w = PairWidthCode(a, b); w >= 0)
        return EmitRegPair(w, 0x84, a, b);
    // TEST gives the same flags with its operands exchanged, so both directions share opcode 0x84
    // and only the ModRM roles are swapped.
    if (const int32_t w = PairWidthCode(b, a); w >= 0)
        return EmitRegPair(w, 0x84, b, a);
    return 0;
}

int32_t CX86Emitter::EmitXchg(int32_t, const SEmitterOperand& a, const SEmitterOperand& b)
{
    // Exchanging with AX or EAX fits in the opcode 0x90 plus the other register's number. The four
    // tests cover the accumulator on either side; all other pairs need opcode 0x86 with a ModRM
    // byte.
    if (a.IsRegister(eRegAX) && b.IsReg(2))
        return EmitOpPlusReg(1, 0x90, b);
    if (a.IsRegister(eRegEAX) && b.IsReg(4))
        return EmitOpPlusReg(2, 0x90, b);
    if (a.IsReg(2) && b.IsRegister(eRegAX))
        return EmitOpPlusReg(1, 0x90, a);
    if (a.IsReg(4) && b.IsRegister(eRegEAX))
        return EmitOpPlusReg(2, 0x90, a);
    if (const int32_t w = PairWidthCode(a, b); w >= 0)
        return EmitRegPair(w, 0x86, a, b);
    if (const int32_t w = PairWidthCode(b, a); w >= 0)
        return EmitRegPair(w, 0x86, b, a);
    return 0;
}

// The opcode gives the direction: 0x10 and 0x11 write to the r/m operand, 0x12 and 0x13 to the
// register. Two registers take the first.
int32_t CX86Emitter::EmitUmov(int32_t, const SEmitterOperand& a, const SEmitterOperand& b)
{
    if (const int32_t w = PairWidthCode(a, b); w >= 0)
        return Emit0FOpModRM(w, 0x10 + (w != 0), b.RegisterCode(), a);
    if (const int32_t w = PairWidthCode(b, a); w >= 0)
        return Emit0FOpModRM(w, 0x12 + (w != 0), a.RegisterCode(), b);
    return 0;
}

// The condition is added to the opcode, so eCondNE, which is 5, gives 0F 45. There is no 8-bit
// form.
int32_t CX86Emitter::EmitCmov(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t cc = X86Member(id);
    const int32_t w = PairWidthCode1632(b, a);
    if (cc >= kConditionCount || w < 0)
        return 0;
    return Emit0FOpModRM(w, 0x40 + cc, a.RegisterCode(), b);
}

int32_t CX86Emitter::EmitNone3(int32_t, const SEmitterOperand&, const SEmitterOperand&, const SEmitterOperand&)
{
    return 0;
}

// The destination goes into the reg field and the first source into r/m, which may be memory. The
// byte immediate is tried first because it is shorter.
int32_t CX86Emitter::EmitImul3(int32_t, const SEmitterOperand& a, const SEmitterOperand& b, const SEmitterOperand& c)
{
    const int32_t w = PairWidthCode1632(b, a);
    if (w < 0)
        return 0;
    if (c.IsImm8())
        return EmitOpModRMImm8(w, 0x6B, a.RegisterCode(), b, c);
    if (FitsWidth(c, w))
        return EmitOpModRMImm(w, 0x69, a.RegisterCode(), b, c);
    return 0;
}

// Here a is the r/m destination and b the register that supplies the bits shifted in. SHRD lies 8
// above SHLD: 0xAC with an immediate count, 0xAD with CL.
int32_t CX86Emitter::EmitShiftDouble(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b,
                                     const SEmitterOperand& c)
{
    const int32_t m = X86Member(id);
    const int32_t w = PairWidthCode1632(a, b);
    if (m > 1 || w < 0)
        return 0;
    if (c.IsImm8())
        return Emit0FOpModRMImm8(w, 0xA4 + 8 * m, b.RegisterCode(), a, c);
    if (c.IsRegister(eRegCL))
        return Emit0FOpModRM(w, 0xA5 + 8 * m, b.RegisterCode(), a);
    return 0;
}
