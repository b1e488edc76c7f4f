#pragma once
// Operand-width helpers shared by the x86 encoder's handler files.

#include "script/x86/x86_emitter.h"

namespace x86emit {

// Width code of an r/m8, r/m16 or r/m32 operand (0, 1, 2), or -1.
inline int32_t RMWidthCode(const SEmitterOperand& rm)
{
    if (rm.IsRM8())
        return 0;
    if (rm.IsRM16())
        return 1;
    if (rm.IsRM32())
        return 2;
    return -1;
}

// Width code of an r8, r16 or r32 operand, or -1.
inline int32_t RegWidthCode(const SEmitterOperand& r)
{
    if (r.IsReg(1))
        return 0;
    if (r.IsReg(2))
        return 1;
    if (r.IsReg(4))
        return 2;
    return -1;
}

// Width code shared by an "r/m, r" pair of one width, or -1.
inline int32_t PairWidthCode(const SEmitterOperand& rm, const SEmitterOperand& r)
{
    const int32_t w = RegWidthCode(r);
    return w >= 0 && RMWidthCode(rm) == w ? w : -1;
}

// Like PairWidthCode, for the forms without an 8-bit variant.
inline int32_t PairWidthCode1632(const SEmitterOperand& rm, const SEmitterOperand& r)
{
    const int32_t w = PairWidthCode(rm, r);
    return w > 0 ? w : -1;
}

// An MMX register, or a memory operand of size 4.
inline bool IsMmOrM32(const SEmitterOperand& op) { return op.IsReg(8) || op.IsMem(4); }

} // namespace x86emit
