/*
 * Lets test tables be written almost like assembly and turns the emitter's buffer into byte
 * vectors and hex text that can be compared and printed.
 */
#pragma once
// Short operand makers and a dispatcher by operand count for the x86 encoder's tests.

#include "script/x86/x86_emitter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace x86test {

inline SEmitterOperand R(int32_t number) { return SEmitterOperand::Register(number); }
inline SEmitterOperand I(int32_t value) { return SEmitterOperand::Immediate(value); }
inline SEmitterOperand I32(int32_t value) { return SEmitterOperand::Immediate32(value); }
// A base or index of 0 means there is none: M(4, 0, 16, eRegECX, 4) is dword [ECX*4+16].
inline SEmitterOperand M(int32_t size, int32_t base, int32_t disp = 0, int32_t index = 0, int32_t scale = 1)
{
    return SEmitterOperand::Memory(size, base, disp, index, scale);
}
inline SEmitterOperand MD32(int32_t size, int32_t base, int32_t disp = 0, int32_t index = 0, int32_t scale = 1)
{
    return SEmitterOperand::MemoryDisp32(size, base, disp, index, scale);
}
inline SEmitterOperand Abs(int32_t size, int32_t address) { return SEmitterOperand::Absolute(size, address); }

using Bytes = std::vector<uint8_t>;

inline int32_t EmitOperands(CX86Emitter& e, int32_t id, const std::vector<SEmitterOperand>& ops)
{
    switch (ops.size()) {
    case 0:
        return e.Emit(id);
    case 1:
        return e.Emit(id, ops[0]);
    case 2:
        return e.Emit(id, ops[0], ops[1]);
    // Meant for exactly three operands; a fourth would be ignored.
    default:
        return e.Emit(id, ops[0], ops[1], ops[2]);
    }
}

inline Bytes CodeBytes(const CX86Emitter& e)
{
    const CByteArray& code = e.Code();
    // An empty buffer is handled apart, so its data pointer is not used.
    return code.m_count == 0 ? Bytes{} : Bytes(code.m_data, code.m_data + code.m_count);
}

inline std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        // Puts a space between bytes but none at the ends, so {0x8B, 0x0B} gives "8B 0B" and no
        // bytes give an empty string.
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

} // namespace x86test
