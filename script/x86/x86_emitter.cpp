/*
 * Turns operand records into IA-32 machine code at the end of the emitter's byte array. Emit picks
 * a handler from g_emitterTables by operand count and group; the appenders here supply the pieces,
 * and the operand's own methods supply ModRM, SIB and displacement. Each appender returns the
 * number of bytes it wrote, so the counts add up to the instruction's length, which Emit asserts
 * against the growth of the array. An r/m operand is checked before its instruction starts, since
 * appended bytes are not taken back.
 */
#include "script/x86/x86_emitter.h"

#include <cassert>

namespace {

bool IsGeneralRegister32(int32_t number) { return number >= eRegEAX && number <= eRegEDI; }

bool FitsSigned8(int32_t value) { return value >= -128 && value <= 127; }

// Gives the scale as the SIB byte's two-bit exponent; -1 marks a scale that has no encoding and
// makes IsEncodableAddress refuse the operand.
int32_t ScaleCode(int32_t scale)
{
    switch (scale) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return -1;
    }
}

// The digit is masked, so a full register number may be passed: mod 3, digit eRegECX (65) and rm 2
// give 0xCA. rm is not masked and must already be 0 to 7.
int32_t ModRMByte(int32_t mod, int32_t digit, int32_t rm) { return mod << 6 | (digit & 7) << 3 | rm; }

} // namespace

// --- Operand classes ------------------------------------------------------------------------

bool SEmitterOperand::IsWellFormedRegister() const
{
    // Rejects the gaps between the register classes: 72 & 15 is 8, just past eRegEDI.
    if (kind != eOperandRegister || (reg & 15) > 7)
        return false;
    // eRegBX (35) gives width 2; 48 gives 3, which is no register class.
    int32_t width = reg / 16;
    return (width == 1 || width == 2 || width == 4 || width == 8) && size == width;
}

bool SEmitterOperand::IsEncodableAddress() const
{
    if (kind != eOperandMemory && kind != eOperandMemoryDisp32)
        return false;
    // 0 can stand for "no base" because register numbers start at 16.
    if (reg != 0 && !IsGeneralRegister32(reg))
        return false;
    // Without an index the scale is never encoded, so it is not checked.
    if (index == 0)
        return true;
    // ESP cannot be an index: its code 100 in the SIB index field means "no index".
    return IsGeneralRegister32(index) && index != eRegESP && ScaleCode(scale) >= 0;
}

bool SEmitterOperand::IsRegister(int32_t number) const { return IsWellFormedRegister() && reg == number; }

bool SEmitterOperand::IsReg(int32_t width) const { return IsWellFormedRegister() && size == width; }

bool SEmitterOperand::IsMem(int32_t bytes) const { return IsEncodableAddress() && size == bytes; }

bool SEmitterOperand::IsMoffs(int32_t bytes) const { return IsMem(bytes) && reg == 0 && index == 0; }

// The Immediate32 kind fails here even for small values, which keeps it out of the short forms.
bool SEmitterOperand::IsImm8() const { return kind == eOperandImmediate && FitsSigned8(value); }

// Signed range only: 65535 does not match, while -1 does and has the same 16 bits.
bool SEmitterOperand::IsImm16() const { return kind == eOperandImmediate && value >= -32768 && value <= 32767; }

bool SEmitterOperand::IsImm32() const { return kind == eOperandImmediate || kind == eOperandImmediate32; }

bool SEmitterOperand::IsOne() const { return kind == eOperandImmediate && value == 1; }

// --- ModRM, SIB and displacement -------------------------------------------------------------

bool SEmitterOperand::CanEmitModRM() const { return IsWellFormedRegister() || IsEncodableAddress(); }

int32_t SEmitterOperand::EmitModRM(CX86Emitter& emitter, int32_t digit) const
{
    // Mod 3 makes the r/m field name a register instead of an address.
    if (IsWellFormedRegister())
        return emitter.EmitByte(ModRMByte(3, digit, RegisterCode()));
    if (!IsEncodableAddress())
        return 0;
    return index != 0 ? EmitSibModRM(emitter, digit) : EmitBaseModRM(emitter, digit);
}

int32_t SEmitterOperand::EmitBaseModRM(CX86Emitter& emitter, int32_t digit) const
{
    if (!IsEncodableAddress() || index != 0)
        return 0;
    if (reg == 0) // absolute address
        return emitter.EmitByte(ModRMByte(0, digit, 5)) + emitter.EmitDword(value);
    // ESP as base needs a SIB byte (no index, base ESP); EBP with mod 00 would mean "no base".
    const bool sib = reg == eRegESP;
    const int32_t rm = sib ? 4 : RegisterCode();
    int32_t n = 0;
    // Picks the shortest displacement. [EBP] cannot go without one, so with digit 0 it becomes 45
    // 00, a zero disp8; [ESP+8] becomes 44 24 08.
    if (kind == eOperandMemory && value == 0 && reg != eRegEBP) {
        n += emitter.EmitByte(ModRMByte(0, digit, rm));
        if (sib)
            n += emitter.EmitByte(0x24);
    } else if (kind == eOperandMemory && FitsSigned8(value)) {
        n += emitter.EmitByte(ModRMByte(1, digit, rm));
        if (sib)
            n += emitter.EmitByte(0x24);
        n += emitter.EmitByte(value);
    } else {
        // MemoryDisp32 operands land here even with displacement 0, so their length does not
        // depend on the value.
        n += emitter.EmitByte(ModRMByte(2, digit, rm));
        if (sib)
            n += emitter.EmitByte(0x24);
        n += emitter.EmitDword(value);
    }
    return n;
}

int32_t SEmitterOperand::EmitSibModRM(CX86Emitter& emitter, int32_t digit) const
{
    if (!IsEncodableAddress() || index == 0)
        return 0;
    // For [EBX + ECX*4] this is 2 << 6 | 1 << 3 = 0x88, and the base code 3 makes it 0x8B below.
    const int32_t sibScaleIndex = ScaleCode(scale) << 6 | (index & 7) << 3;
    if (reg == 0) {
        // Index without base: mod 00 with SIB base 101 means [index * scale + disp32].
        return emitter.EmitByte(ModRMByte(0, digit, 4)) + emitter.EmitByte(sibScaleIndex | 5) +
               emitter.EmitDword(value);
    }
    const int32_t sib = sibScaleIndex | RegisterCode();
    // EBP is excluded because SIB base 101 under mod 00 means "no base"; [EBP + index] therefore
    // carries a zero disp8.
    if (kind == eOperandMemory && value == 0 && reg != eRegEBP)
        return emitter.EmitByte(ModRMByte(0, digit, 4)) + emitter.EmitByte(sib);
    if (kind == eOperandMemory && FitsSigned8(value))
        return emitter.EmitByte(ModRMByte(1, digit, 4)) + emitter.EmitByte(sib) + emitter.EmitByte(value);
    return emitter.EmitByte(ModRMByte(2, digit, 4)) + emitter.EmitByte(sib) + emitter.EmitDword(value);
}

// --- Raw and composite appenders ------------------------------------------------------------

uint8_t* CX86Emitter::Append(int32_t n)
{
    const int32_t old = m_code.m_count;
    m_code.SetSize(old + n, -1, 1);
    // The data pointer is read after SetSize, because growing may move the array.
    return m_code.m_data + old;
}

int32_t CX86Emitter::EmitSizePrefix(int32_t flag)
{
    if (flag == 0)
        return 0;
    // In 32-bit code this prefix selects 16-bit operands, so callers pass widthCode == 1 as the
    // flag.
    return EmitByte(0x66);
}

int32_t CX86Emitter::EmitByte(int32_t value)
{
    *Append(1) = static_cast<uint8_t>(value);
    return 1;
}

int32_t CX86Emitter::EmitWord(int32_t value)
{
    uint8_t* p = Append(2);
    // Low byte first, as IA-32 expects: 0x1234 is stored as 34 12.
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    return 2;
}

int32_t CX86Emitter::EmitDword(int32_t value)
{
    uint8_t* p = Append(4);
    // Shifting as unsigned keeps the sign out of it: -2 is stored as FE FF FF FF.
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    return 4;
}

int32_t CX86Emitter::EmitImmediate(int32_t widthCode, int32_t value)
{
    switch (widthCode) {
    case 0:
        return EmitByte(value);
    case 1:
        return EmitWord(value);
    default:
        return EmitDword(value);
    }
}

int32_t CX86Emitter::EmitOpImm(int32_t widthCode, int32_t opcode, const SEmitterOperand& imm)
{
    return EmitSizePrefix(widthCode == 1) + EmitByte(opcode) + EmitImmediate(widthCode, imm.value);
}

int32_t CX86Emitter::EmitOpModRM(int32_t widthCode, int32_t opcode, int32_t digit, const SEmitterOperand& rm)
{
    // Tested before the opcode is written, so a refused operand leaves the array unchanged.
    if (!rm.CanEmitModRM())
        return 0;
    return EmitSizePrefix(widthCode == 1) + EmitByte(opcode) + rm.EmitModRM(*this, digit);
}

int32_t CX86Emitter::EmitOpModRMImm(int32_t widthCode, int32_t opcode, int32_t digit, const SEmitterOperand& rm,
                                    const SEmitterOperand& imm)
{
    // An encodable operand yields at least two bytes, opcode and ModRM, so 0 can only mean
    // refusal, and then no immediate follows.
    const int32_t n = EmitOpModRM(widthCode, opcode, digit, rm);
    return n == 0 ? 0 : n + EmitImmediate(widthCode, imm.value);
}

int32_t CX86Emitter::EmitOpModRMImm8(int32_t widthCode, int32_t opcode, int32_t digit, const SEmitterOperand& rm,
                                     const SEmitterOperand& imm)
{
    const int32_t n = EmitOpModRM(widthCode, opcode, digit, rm);
    // The immediate stays one byte whatever the width code, which here applies to the r/m operand
    // only.
    return n == 0 ? 0 : n + EmitByte(imm.value);
}

int32_t CX86Emitter::Emit0FOpModRM(int32_t widthCode, int32_t opcode, int32_t digit, const SEmitterOperand& rm)
{
    if (!rm.CanEmitModRM())
        return 0;
    return Emit0FOp(widthCode, opcode) + rm.EmitModRM(*this, digit);
}

int32_t CX86Emitter::Emit0FOpModRMImm8(int32_t widthCode, int32_t opcode, int32_t digit, const SEmitterOperand& rm,
                                       const SEmitterOperand& imm)
{
    const int32_t n = Emit0FOpModRM(widthCode, opcode, digit, rm);
    return n == 0 ? 0 : n + EmitByte(imm.value);
}

int32_t CX86Emitter::Emit0FOp(int32_t widthCode, int32_t opcode)
{
    return EmitSizePrefix(widthCode == 1) + EmitByte(0x0F) + EmitByte(opcode);
}

int32_t CX86Emitter::EmitOpPlusReg(int32_t widthCode, int32_t opcode, const SEmitterOperand& reg)
{
    // Opcode 0x50 with eRegECX gives 0x51. The register is not checked here, so the caller must
    // have matched it first.
    return EmitSizePrefix(widthCode == 1) + EmitByte(opcode + reg.RegisterCode());
}

// --- Dispatch -------------------------------------------------------------------------------

namespace {

// Guards the table index: only groups 0 to 38 pass.
bool InTables(int32_t id) { return id >= 0 && X86Group(id) < kEmitterGroupCount; }

} // namespace

int32_t CX86Emitter::Emit(int32_t id)
{
    if (!InTables(id))
        return 0;
    [[maybe_unused]] const int32_t before = m_code.m_count;
    // Slots without a group handler hold a default that returns 0, so the pointer needs no null
    // test.
    const int32_t n = (this->*g_emitterTables.zero[X86Group(id)])(id);
    assert(m_code.m_count - before == n);
    return n;
}

int32_t CX86Emitter::Emit(int32_t id, const SEmitterOperand& a)
{
    if (!InTables(id))
        return 0;
    [[maybe_unused]] const int32_t before = m_code.m_count;
    // The operand count alone selects the table, so one id can reach different handlers with one,
    // two or three operands.
    const int32_t n = (this->*g_emitterTables.one[X86Group(id)])(id, a);
    assert(m_code.m_count - before == n);
    return n;
}

int32_t CX86Emitter::Emit(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    if (!InTables(id))
        return 0;
    [[maybe_unused]] const int32_t before = m_code.m_count;
    const int32_t n = (this->*g_emitterTables.two[X86Group(id)])(id, a, b);
    assert(m_code.m_count - before == n);
    return n;
}

int32_t CX86Emitter::Emit(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b, const SEmitterOperand& c)
{
    if (!InTables(id))
        return 0;
    [[maybe_unused]] const int32_t before = m_code.m_count;
    const int32_t n = (this->*g_emitterTables.three[X86Group(id)])(id, a, b, c);
    // A handler that appends bytes and still returns 0 fails this check in builds with assertions.
    assert(m_code.m_count - before == n);
    return n;
}
