#pragma once
// CX86Emitter: encodes one IA-32 instruction for 32-bit code, given as a mnemonic id and zero to
// three operand records, and appends its machine code to a byte array. Integer, string,
// control-transfer, system and MMX instructions; one handler per instruction group, chosen from
// EmitterTables by operand count and group (id / 256). The encoder computes nothing from targets:
// a branch displacement is written exactly as given, there are no labels and no relocations.
//
// Every handler returns the number of bytes it appended, or 0 with nothing appended when the id
// and operands form no instruction of its group. Operands are checked in full before the first
// byte is written, so a refused instruction never leaves a partial encoding behind.

#include "script/byte_array.h"
#include "script/x86/x86_mnemonics.h"

#include <cstdint>

enum EEmitterOperandKind : int32_t {
    eOperandRegister = 1,
    eOperandImmediate = 2,    // written in the narrowest width the instruction form allows
    eOperandImmediate32 = 3,  // always written in 32 bits
    eOperandMemory = 4,       // displacement in its shortest form
    eOperandMemoryDisp32 = 5, // displacement always 32 bits, even when it is 0
};

// Register numbers: 16 x width + the register's 3-bit encoding.
enum EEmitterRegister : int32_t {
    eRegAL = 16,
    eRegCL,
    eRegDL,
    eRegBL,
    eRegAH,
    eRegCH,
    eRegDH,
    eRegBH,
    eRegAX = 32,
    eRegCX,
    eRegDX,
    eRegBX,
    eRegSP,
    eRegBP,
    eRegSI,
    eRegDI,
    eRegEAX = 64,
    eRegECX,
    eRegEDX,
    eRegEBX,
    eRegESP,
    eRegEBP,
    eRegESI,
    eRegEDI,
    eRegMM0 = 128,
    eRegMM1,
    eRegMM2,
    eRegMM3,
    eRegMM4,
    eRegMM5,
    eRegMM6,
    eRegMM7,
};

class CX86Emitter;

// One operand. For registers `reg` is the register number and `size` its width in bytes; for
// memory `reg` is the base (0 for none), `index` the index register (0 for none), `scale` 1, 2, 4
// or 8, `value` the displacement (the address when there is neither base nor index) and `size`
// the access width; for immediates `value` is the value (a branch displacement as written).
struct SEmitterOperand {
    int32_t kind = 0;
    int32_t reg = 0;
    int32_t index = 0;
    int32_t scale = 0;
    int32_t value = 0;
    int32_t size = 0;

    static constexpr SEmitterOperand Register(int32_t number)
    {
        return {eOperandRegister, number, 0, 0, 0, number / 16};
    }
    static constexpr SEmitterOperand Immediate(int32_t value) { return {eOperandImmediate, 0, 0, 0, value, 0}; }
    static constexpr SEmitterOperand Immediate32(int32_t value) { return {eOperandImmediate32, 0, 0, 0, value, 4}; }
    // [base + index * scale + displacement], `size` bytes wide; 0 for no base or no index.
    static constexpr SEmitterOperand Memory(int32_t size, int32_t base, int32_t displacement = 0, int32_t index = 0,
                                            int32_t scale = 1)
    {
        return {eOperandMemory, base, index, scale, displacement, size};
    }
    static constexpr SEmitterOperand MemoryDisp32(int32_t size, int32_t base, int32_t displacement = 0,
                                                  int32_t index = 0, int32_t scale = 1)
    {
        return {eOperandMemoryDisp32, base, index, scale, displacement, size};
    }
    static constexpr SEmitterOperand Absolute(int32_t size, int32_t address)
    {
        return {eOperandMemory, 0, 0, 1, address, size};
    }

    // Operand classes. A register matches only when its number is one of the model's (16-23,
    // 32-39, 64-71, 128-135) and its size field equals its width class; a memory operand only
    // when its base, index and scale make an encodable address.
    bool IsRegister(int32_t number) const; // exactly that register
    bool IsReg(int32_t width) const;       // any register of that width class (1, 2, 4, 8)
    bool IsMem(int32_t size) const;        // a memory operand of that size
    bool IsMoffs(int32_t size) const;      // a memory operand of that size with no base or index
    bool IsRM8() const { return IsReg(1) || IsMem(1); }
    bool IsRM16() const { return IsReg(2) || IsMem(2); }
    bool IsRM32() const { return IsReg(4) || IsMem(4); }
    bool IsImm8() const;
    bool IsImm16() const;
    bool IsImm32() const; // kind 2 with any value, or kind 3
    bool IsOne() const;   // kind 2 with the value 1

    // The register's 3-bit encoding.
    int32_t RegisterCode() const { return reg & 7; }

    // Whether EmitModRM would encode this operand.
    bool CanEmitModRM() const;
    // Appends the ModRM byte, SIB byte and displacement that make this operand the r/m operand of
    // an instruction whose ModRM reg field is `digit`. Returns the bytes appended, 0 (nothing
    // appended) when the operand cannot be an r/m operand.
    int32_t EmitModRM(CX86Emitter& emitter, int32_t digit) const;
    int32_t EmitBaseModRM(CX86Emitter& emitter, int32_t digit) const;
    int32_t EmitSibModRM(CX86Emitter& emitter, int32_t digit) const;

private:
    bool IsWellFormedRegister() const;
    bool IsEncodableAddress() const;
};

static_assert(sizeof(SEmitterOperand) == 24, "the operand record is six 32-bit fields");

using EmitterHandler0 = int32_t (CX86Emitter::*)(int32_t id);
using EmitterHandler1 = int32_t (CX86Emitter::*)(int32_t id, const SEmitterOperand&);
using EmitterHandler2 = int32_t (CX86Emitter::*)(int32_t id, const SEmitterOperand&, const SEmitterOperand&);
using EmitterHandler3 = int32_t (CX86Emitter::*)(int32_t id, const SEmitterOperand&, const SEmitterOperand&,
                                                 const SEmitterOperand&);

constexpr int32_t kEmitterGroupCount = 39;

// The handlers by operand count and group. Slots without a group handler hold the table's
// default handler, which appends nothing and returns 0.
struct EmitterTables {
    EmitterHandler0 zero[kEmitterGroupCount];
    EmitterHandler1 one[kEmitterGroupCount];
    EmitterHandler2 two[kEmitterGroupCount];
    EmitterHandler3 three[kEmitterGroupCount];
};

// Filled once, at compile time.
extern const EmitterTables g_emitterTables;

class CX86Emitter {
public:
    CX86Emitter() = default;
    CX86Emitter(const CX86Emitter&) = delete;
    CX86Emitter& operator=(const CX86Emitter&) = delete;

    // Encodes one instruction through the handler table of its operand count. Returns the bytes
    // appended; 0 for a group outside the tables or operands that form no instruction of it.
    int32_t Emit(int32_t id);
    int32_t Emit(int32_t id, const SEmitterOperand& a);
    int32_t Emit(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t Emit(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b, const SEmitterOperand& c);

    CByteArray& Code() { return m_code; }
    const CByteArray& Code() const { return m_code; }

    // Raw appenders; each returns the bytes appended.
    int32_t EmitSizePrefix(int32_t flag); // 66 when flag is not 0
    int32_t EmitByte(int32_t value);
    int32_t EmitWord(int32_t value);
    int32_t EmitDword(int32_t value);
    // The immediate's value as 8, 16 or 32 bits for width code 0, 1 or 2.
    int32_t EmitImmediate(int32_t widthCode, int32_t value);

    // Composite appenders. Width code 0 is the 8-bit form, 1 the 16-bit form (66 first, 16-bit
    // immediate), 2 the 32-bit form. Those with an r/m operand write nothing and return 0 when it
    // cannot be encoded.
    int32_t EmitOpImm(int32_t widthCode, int32_t opcode, const SEmitterOperand& imm);
    int32_t EmitOpModRM(int32_t widthCode, int32_t opcode, int32_t digit, const SEmitterOperand& rm);
    int32_t EmitOpModRMImm(int32_t widthCode, int32_t opcode, int32_t digit, const SEmitterOperand& rm,
                           const SEmitterOperand& imm);
    int32_t EmitOpModRMImm8(int32_t widthCode, int32_t opcode, int32_t digit, const SEmitterOperand& rm,
                            const SEmitterOperand& imm);
    int32_t Emit0FOpModRM(int32_t widthCode, int32_t opcode, int32_t digit, const SEmitterOperand& rm);
    int32_t Emit0FOpModRMImm8(int32_t widthCode, int32_t opcode, int32_t digit, const SEmitterOperand& rm,
                              const SEmitterOperand& imm);
    int32_t Emit0FOp(int32_t widthCode, int32_t opcode);
    // [66] opcode + the register's encoding.
    int32_t EmitOpPlusReg(int32_t widthCode, int32_t opcode, const SEmitterOperand& reg);

    // Group handlers. Zero operands.
    int32_t EmitNone0(int32_t id);
    int32_t EmitSimple(int32_t id);
    int32_t EmitSimple0F(int32_t id);
    int32_t EmitRet(int32_t id);
    // One operand.
    int32_t EmitNone1(int32_t id, const SEmitterOperand& a);
    int32_t EmitReserved(int32_t id, const SEmitterOperand& a);
    int32_t EmitIncDec(int32_t id, const SEmitterOperand& a);
    int32_t EmitUnary(int32_t id, const SEmitterOperand& a);
    int32_t EmitBswap(int32_t id, const SEmitterOperand& a);
    int32_t EmitImul1(int32_t id, const SEmitterOperand& a);
    int32_t EmitInt(int32_t id, const SEmitterOperand& a);
    int32_t EmitJcc(int32_t id, const SEmitterOperand& a);
    int32_t EmitJcxz(int32_t id, const SEmitterOperand& a);
    int32_t EmitCall(int32_t id, const SEmitterOperand& a);
    int32_t EmitJmp(int32_t id, const SEmitterOperand& a);
    int32_t EmitLoop(int32_t id, const SEmitterOperand& a);
    int32_t EmitPop(int32_t id, const SEmitterOperand& a);
    int32_t EmitPush(int32_t id, const SEmitterOperand& a);
    int32_t EmitRetImm(int32_t id, const SEmitterOperand& a);
    int32_t EmitSetcc(int32_t id, const SEmitterOperand& a);
    // Two operands.
    int32_t EmitNone2(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitAlu(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitArpl(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitRegRM(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitBitTest(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitXchgAdd(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitEnter(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitImul2(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitIn(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitOut(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitMov(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitMovExtend(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitShift(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitTest(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitXchg(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitUmov(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitCmov(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitMmxUnpack(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitMmxArith(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitMovq(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitMovd(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    int32_t EmitMmxShift(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b);
    // Three operands.
    int32_t EmitNone3(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b, const SEmitterOperand& c);
    int32_t EmitImul3(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b, const SEmitterOperand& c);
    int32_t EmitShiftDouble(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b, const SEmitterOperand& c);

private:
    // Grows the buffer by n bytes and returns where they go.
    uint8_t* Append(int32_t n);
    // [66] opcode(+1 unless 8-bit) /r for a register and an r/m operand of one width.
    int32_t EmitRegPair(int32_t widthCode, int32_t opcode8, const SEmitterOperand& rm, const SEmitterOperand& r);

    CByteArray m_code;
};
