#pragma once
// Which guest instructions the sandbox refuses, and with which fault: the one rule both script
// processors follow, so that a module's call ends at the same instruction with the same report
// whichever processor runs it. Refused are the privileged and system instructions, port access,
// segment registers and far transfers, the processor's identity and time stamps, instruction
// sets a script may not use and the forms the translator does not rewrite. Software interrupts
// (int, int3, into) are not refusals: both processors end the call after them as the processor
// reports them. Only guest_machine.cpp and guest_translator.cpp use this header.

#include <Zydis/Zydis.h>

#include <cstdint>
#include <vector>

#include "platform/x86/guest_fault.h"

struct SGuestRefusal {
    EGuestFault fault = EGuestFault::eNone; // eNone: the instruction may run
    uint32_t detail = 0;
};

// The refusal of a decoded 32-bit instruction, reported at the instruction's own address.
SGuestRefusal RefusedGuestInstruction(const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* ops);

// Whether the code after the instruction, where it falls through, is charged to the budget without
// the check that ends a call over its budget (a conditional jump; not jecxz or the loops). Both
// processors check the budget where code is reached by a jump, call or return, and charge code
// reached by falling through a conditional jump unchecked: a runaway loop jumps, so it is stopped
// all the same, at the same instruction on both, and straight code pays one check for its run.
bool GuestFallThroughUnchecked(const ZydisDecodedInstruction& insn);

// Whether the instruction is a repeated string instruction. The emulator ends a block after one
// and runs each further round of it as a block of its own. Both processors charge those rounds,
// one each, once the instruction is done (a fault in it ends the call with them uncharged) and
// check the budget where the code after it starts, so a loop round a long repeated store pays
// for its rounds and stops as soon as a loop of plain code.
bool GuestRepeatedString(const ZydisDecodedInstruction& insn);

// The general-protection faults that depend on an instruction's memory operand, which the processor
// raises and the emulator's engine does not: the translated processor runs these instructions as
// they are and the processor faults, the emulator checks them before they run.
enum class EGuestOperandCheck : uint8_t {
    eNone,
    eAligned,    // a 128-bit SSE memory operand (but the unaligned forms): 16-byte aligned
    eMxcsr,      // ldmxcsr: the 32-bit value sets no reserved MXCSR bit
    eImageMxcsr, // fxrstor: nor the MXCSR word at offset 24 of its 512-byte image
};
// The MXCSR bits a guest may set (the processors' MXCSR mask, with denormals-are-zero); the
// emulator holds every machine to it, the translated processor gets the host's own.
constexpr uint32_t kGuestMxcsrBits = 0xFFFF;
constexpr uint32_t kGuestImageMxcsrOffset = 24;
EGuestOperandCheck GuestOperandCheck(const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* ops);

// The check of the instruction at `code` and how its memory operand's address is made: base +
// index * scale + displacement, with the registers as numbers 0-7 (EAX to EDI), -1 for none; check
// eNone when it has none. Decoded once, so that the check as the instruction runs is cheap.
struct SGuestCheckedOperand {
    EGuestOperandCheck check = EGuestOperandCheck::eNone;
    int8_t base = -1, index = -1;
    uint8_t scale = 0;
    uint32_t displacement = 0;
};
SGuestCheckedOperand GuestCheckedOperand(const uint8_t* code, uint32_t room);

// A block of guest code as the emulator runs it: its instructions (an undecodable byte counts as
// one), and the first of them that is refused, with the count up to and including it.
struct SGuestBlockScan {
    uint32_t count = 0;
    bool fallThroughUnchecked = false; // its last instruction is a conditional jump (above)
    uint32_t repeatedOffset = ~0u;     // byte offset of its last instruction when that is a repeated string one
    uint32_t refusedOffset = ~0u;      // byte offset of the refused instruction; ~0 when none is
    uint32_t countToRefused = 0;
    SGuestRefusal refusal;
    std::vector<uint32_t> checkedOffsets; // byte offsets of the instructions with an operand check
};
SGuestBlockScan ScanGuestBlock(const uint8_t* code, uint32_t size);

// The byte of a refused data access in the page `page`: the address the instruction at `code`
// (decoded with the 32-bit registers `regs`, EAX to EDI, and its address `eip`) went for in that
// page; `page` itself when none of its operands can be told to. The page-fill of the emulator
// knows only the page. `readAndWritten`, when given, tells whether the instruction writes the operand
// it reads there (add to memory, inc, xchg, cmpxchg...): the processor checks such an access as a
// write, and reports its fault as a write's.
uint32_t RefusedAccessAddress(const uint8_t* code, uint32_t room, const uint32_t regs[8], uint32_t eip, uint32_t page,
                              bool* readAndWritten = nullptr);
