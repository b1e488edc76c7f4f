// The encoder's handlers for MMX instructions. Their memory operands are given with size 4.

#include "script/x86/x86_emitter.h"
#include "script/x86/x86_emitter_local.h"

#include <iterator>

using namespace x86emit;

namespace {

// Group 35, by member: the opcode after 0F.
constexpr uint8_t kMmxArithOpcodes[] = {
    0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x74, 0x75, 0x76, 0xD5, 0xD8, 0xD9, 0xDB, 0xDC,
    0xDD, 0xDF, 0xE5, 0xE8, 0xE9, 0xEB, 0xEC, 0xED, 0xEF, 0xF5, 0xF8, 0xF9, 0xFA, 0xFC, 0xFD, 0xFE,
};
static_assert(std::size(kMmxArithOpcodes) == 33);

struct SMmxShift {
    uint8_t registerOpcode;  // shift count in an MMX register or memory
    uint8_t immediateOpcode; // shift count as an 8-bit immediate
    uint8_t digit;           // ModRM digit of the immediate form
};

// Group 38, by member: PSRLW, PSRLD, PSRLQ, PSRAW, PSRAD, PSLLW, PSLLD, PSLLQ.
constexpr SMmxShift kMmxShifts[] = {
    {0xD1, 0x71, 2}, {0xD2, 0x72, 2}, {0xD3, 0x73, 2}, {0xE1, 0x71, 4},
    {0xE2, 0x72, 4}, {0xF1, 0x71, 6}, {0xF2, 0x72, 6}, {0xF3, 0x73, 6},
};

constexpr int32_t kMmxUnpackCount = 12;

} // namespace

int32_t CX86Emitter::EmitMmxUnpack(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t m = X86Member(id);
    if (m >= kMmxUnpackCount || !a.IsReg(8) || !IsMmOrM32(b))
        return 0;
    return Emit0FOpModRM(2, 0x60 + m, a.RegisterCode(), b);
}

int32_t CX86Emitter::EmitMmxArith(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t m = X86Member(id);
    if (m >= static_cast<int32_t>(std::size(kMmxArithOpcodes)) || !a.IsReg(8) || !IsMmOrM32(b))
        return 0;
    return Emit0FOpModRM(2, kMmxArithOpcodes[m], a.RegisterCode(), b);
}

int32_t CX86Emitter::EmitMovq(int32_t, const SEmitterOperand& a, const SEmitterOperand& b)
{
    if (a.IsReg(8) && IsMmOrM32(b))
        return Emit0FOpModRM(2, 0x6F, a.RegisterCode(), b);
    if (IsMmOrM32(a) && b.IsReg(8))
        return Emit0FOpModRM(2, 0x7F, b.RegisterCode(), a);
    return 0;
}

int32_t CX86Emitter::EmitMovd(int32_t, const SEmitterOperand& a, const SEmitterOperand& b)
{
    if (a.IsReg(8) && b.IsRM32())
        return Emit0FOpModRM(2, 0x6E, a.RegisterCode(), b);
    if (a.IsRM32() && b.IsReg(8))
        return Emit0FOpModRM(2, 0x7E, b.RegisterCode(), a);
    return 0;
}

int32_t CX86Emitter::EmitMmxShift(int32_t id, const SEmitterOperand& a, const SEmitterOperand& b)
{
    const int32_t m = X86Member(id);
    if (m >= static_cast<int32_t>(std::size(kMmxShifts)) || !a.IsReg(8))
        return 0;
    if (IsMmOrM32(b))
        return Emit0FOpModRM(2, kMmxShifts[m].registerOpcode, a.RegisterCode(), b);
    if (b.IsImm8())
        return Emit0FOpModRMImm8(2, kMmxShifts[m].immediateOpcode, kMmxShifts[m].digit, a, b);
    return 0;
}
