/*
 * Decodes 32-bit x86 code with Zydis and judges single instructions: whether one may run, what its
 * memory operand must satisfy, and how the budget treats what follows it. ScanGuestBlock applies
 * these judgements along a block, and the emulator later asks GuestCheckedOperand for the address
 * parts of the instructions the scan listed. RefusedAccessAddress works the other way round, after
 * a fault, turning a page into the byte the instruction went for. Nothing is kept between calls,
 * so the same bytes get the same answer on either processor.
 */
#include "platform/x86/guest_instruction_rules.h"

namespace {

// The x86 vector of a general-protection fault. The emulator's interrupt hook reports the same
// number as its detail, so a refusal made here reads like the processor's own.
constexpr uint32_t kGeneralProtection = 13;

SGuestRefusal Privileged(uint32_t detail = kGeneralProtection) { return {EGuestFault::ePrivilegedInstruction, detail}; }
SGuestRefusal Invalid() { return {EGuestFault::eInvalidInstruction, 0}; }

// The type is tested first because the register field means something only for a register operand.
bool IsSegmentRegister(const ZydisDecodedOperand& o)
{
    return o.type == ZYDIS_OPERAND_TYPE_REGISTER && ZydisRegisterGetClass(o.reg.value) == ZYDIS_REGCLASS_SEGMENT;
}

} // namespace

// The first stage that matches decides, from broad to narrow: privilege, encoding and instruction
// set, mnemonic, address width, special forms, then the operands of whatever is left. Moving a
// stage can change both the verdict and the reported fault. `ops` must hold the hidden operands
// too, since the last stage looks at them.
SGuestRefusal RefusedGuestInstruction(const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* ops)
{
    // Comes before the instruction-set test, so that a ring-0 instruction from a set not listed
    // below is still reported as privileged and not as invalid.
    if (insn.attributes & ZYDIS_ATTRIB_IS_PRIVILEGED)
        return Privileged();
    // Only the instruction sets a script may use pass; the rest (protection keys, state saves,
    // direct stores, transactions, random numbers, the processor's identity...) would reach host
    // state or differ between machines.
    if (insn.encoding != ZYDIS_INSTRUCTION_ENCODING_LEGACY || insn.mnemonic == ZYDIS_MNEMONIC_CPUID)
        return Invalid();
    // A list of what is allowed: an extension that a newer decoder adds is refused until it is
    // named here.
    switch (insn.meta.isa_ext) {
    case ZYDIS_ISA_EXT_BASE:
    case ZYDIS_ISA_EXT_X87:
    case ZYDIS_ISA_EXT_MMX:
    case ZYDIS_ISA_EXT_SSE:
    case ZYDIS_ISA_EXT_SSE2:
    case ZYDIS_ISA_EXT_SSE3:
    case ZYDIS_ISA_EXT_SSSE3:
    case ZYDIS_ISA_EXT_SSE4:
    case ZYDIS_ISA_EXT_PAUSE:
    case ZYDIS_ISA_EXT_MOVBE:
    case ZYDIS_ISA_EXT_LZCNT:
        break;
    default:
        return Invalid();
    }
    const ZydisDecodedOperand& op0 = ops[0];
    switch (insn.mnemonic) {
    // The detail is the two-byte opcode, 0F 05 here and 0F 34 for sysenter, the same values the
    // emulator's system-call hooks report.
    case ZYDIS_MNEMONIC_SYSCALL:
        return Privileged(0x0F05);
    case ZYDIS_MNEMONIC_SYSENTER:
        return Privileged(0x0F34);
    // Several of these, such as SGDT and SMSW, can run in ring 3 on many processors, so the
    // privileged attribute alone does not cover the list. LDS to LSS are here because they load a
    // segment register.
    case ZYDIS_MNEMONIC_IN:
    case ZYDIS_MNEMONIC_OUT:
    case ZYDIS_MNEMONIC_INSB:
    case ZYDIS_MNEMONIC_INSW:
    case ZYDIS_MNEMONIC_INSD:
    case ZYDIS_MNEMONIC_OUTSB:
    case ZYDIS_MNEMONIC_OUTSW:
    case ZYDIS_MNEMONIC_OUTSD:
    case ZYDIS_MNEMONIC_CLI:
    case ZYDIS_MNEMONIC_STI:
    case ZYDIS_MNEMONIC_HLT:
    case ZYDIS_MNEMONIC_RDTSC:
    case ZYDIS_MNEMONIC_RDTSCP:
    case ZYDIS_MNEMONIC_RDPMC:
    case ZYDIS_MNEMONIC_IRET:
    case ZYDIS_MNEMONIC_IRETD:
    case ZYDIS_MNEMONIC_LDS:
    case ZYDIS_MNEMONIC_LES:
    case ZYDIS_MNEMONIC_LFS:
    case ZYDIS_MNEMONIC_LGS:
    case ZYDIS_MNEMONIC_LSS:
    case ZYDIS_MNEMONIC_SGDT:
    case ZYDIS_MNEMONIC_SIDT:
    case ZYDIS_MNEMONIC_SLDT:
    case ZYDIS_MNEMONIC_STR:
    case ZYDIS_MNEMONIC_SMSW:
    case ZYDIS_MNEMONIC_LAR:
    case ZYDIS_MNEMONIC_LSL:
    case ZYDIS_MNEMONIC_VERR:
    case ZYDIS_MNEMONIC_VERW:
    case ZYDIS_MNEMONIC_SYSEXIT:
    case ZYDIS_MNEMONIC_SYSRET:
    case ZYDIS_MNEMONIC_LGDT:
    case ZYDIS_MNEMONIC_LIDT:
    case ZYDIS_MNEMONIC_LLDT:
    case ZYDIS_MNEMONIC_LTR:
    case ZYDIS_MNEMONIC_LMSW:
    case ZYDIS_MNEMONIC_INVLPG:
    case ZYDIS_MNEMONIC_CLTS:
    case ZYDIS_MNEMONIC_WBINVD:
    case ZYDIS_MNEMONIC_INVD:
    case ZYDIS_MNEMONIC_RDMSR:
    case ZYDIS_MNEMONIC_WRMSR:
        return Privileged();
    // A bound check ends the call whatever the bounds say (a script has no use for it).
    case ZYDIS_MNEMONIC_BOUND:
        return {EGuestFault::eInterrupt, 5};
    // PUSHA, POPA, PUSHF and POPF are the 16-bit forms; the 32-bit PUSHAD, POPAD, PUSHFD and POPFD
    // pass further down.
    case ZYDIS_MNEMONIC_UD0:
    case ZYDIS_MNEMONIC_UD1:
    case ZYDIS_MNEMONIC_UD2:
    case ZYDIS_MNEMONIC_DAA:
    case ZYDIS_MNEMONIC_DAS:
    case ZYDIS_MNEMONIC_AAA:
    case ZYDIS_MNEMONIC_AAS:
    case ZYDIS_MNEMONIC_AAM:
    case ZYDIS_MNEMONIC_AAD:
    case ZYDIS_MNEMONIC_SALC:
    case ZYDIS_MNEMONIC_ARPL:
    case ZYDIS_MNEMONIC_MASKMOVQ:
    case ZYDIS_MNEMONIC_MASKMOVDQU:
    case ZYDIS_MNEMONIC_PUSHA:
    case ZYDIS_MNEMONIC_POPA:
    case ZYDIS_MNEMONIC_PUSHF:
    case ZYDIS_MNEMONIC_POPF:
        return Invalid();
    // Software interrupts end the call as the processor reports them, after the instruction.
    case ZYDIS_MNEMONIC_INT:
    case ZYDIS_MNEMONIC_INT1:
    case ZYDIS_MNEMONIC_INT3:
    case ZYDIS_MNEMONIC_INTO:
    // JCXZ is JECXZ with a 16-bit address size, so it has to return here: the address-width test
    // below would refuse it.
    case ZYDIS_MNEMONIC_JCXZ:
        return {};
    default:
        break;
    }
    // GuestCheckedOperand relies on this, as it knows only 32-bit registers and would drop the BX
    // of a [bx] operand. A no-op touches no memory, so its address form does not matter.
    if (insn.address_width == 16 && insn.meta.category != ZYDIS_CATEGORY_NOP)
        return Invalid();
    // The forms accepted here must return early: many of them reach the stack or a table through
    // an implicit memory operand, which the loop at the end refuses.
    switch (insn.mnemonic) {
    case ZYDIS_MNEMONIC_PUSH:
        if (IsSegmentRegister(op0))
            return Privileged();
        if (op0.type == ZYDIS_OPERAND_TYPE_IMMEDIATE && insn.operand_width == 16)
            return Invalid();
        return {};
    case ZYDIS_MNEMONIC_POP:
        return IsSegmentRegister(op0) ? Privileged() : SGuestRefusal{};
    case ZYDIS_MNEMONIC_ENTER:
        // Only nesting level 0 passes: "enter 8, 0" runs, while "enter 8, 1", which also stores a
        // frame pointer for the nested level, is refused.
        return ops[1].imm.value.u != 0 ? Invalid() : SGuestRefusal{};
    case ZYDIS_MNEMONIC_CALL:
    case ZYDIS_MNEMONIC_JMP:
    case ZYDIS_MNEMONIC_RET:
        // A far transfer loads CS, and a 16-bit one cuts EIP to its low 16 bits.
        if (insn.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR || insn.operand_width == 16)
            return Privileged();
        if (insn.mnemonic != ZYDIS_MNEMONIC_RET && op0.type == ZYDIS_OPERAND_TYPE_MEMORY && op0.size != 32)
            return Invalid();
        return {};
    case ZYDIS_MNEMONIC_PUSHAD:
    case ZYDIS_MNEMONIC_POPAD:
    case ZYDIS_MNEMONIC_PUSHFD:
    case ZYDIS_MNEMONIC_POPFD:
    case ZYDIS_MNEMONIC_LEAVE:
    case ZYDIS_MNEMONIC_XLAT:
    case ZYDIS_MNEMONIC_LOOP:
    case ZYDIS_MNEMONIC_LOOPE:
    case ZYDIS_MNEMONIC_LOOPNE:
    case ZYDIS_MNEMONIC_JECXZ:
        return {};
    default:
        break;
    }
    // Conditional jumps are relative and string instructions use implicit memory through ESI and
    // EDI, so both must pass before the two tests that follow.
    if (insn.meta.category == ZYDIS_CATEGORY_COND_BR || insn.meta.category == ZYDIS_CATEGORY_STRINGOP ||
        insn.meta.category == ZYDIS_CATEGORY_NOP || insn.mnemonic == ZYDIS_MNEMONIC_NOP)
        return {};
    // The relative branches provided for have returned by now; what is still relative is a form
    // without a rule.
    if (insn.attributes & ZYDIS_ATTRIB_IS_RELATIVE)
        return Invalid();
    // Catches moves to and from segment registers. LEA's operand is an address computation, not a
    // memory access, so it does not count as memory here.
    for (uint8_t i = 0; i < insn.operand_count; ++i) {
        const ZydisDecodedOperand& o = ops[i];
        if (o.visibility == ZYDIS_OPERAND_VISIBILITY_EXPLICIT && IsSegmentRegister(o))
            return Privileged();
        if (o.type == ZYDIS_OPERAND_TYPE_MEMORY && o.visibility != ZYDIS_OPERAND_VISIBILITY_EXPLICIT &&
            o.mem.type == ZYDIS_MEMOP_TYPE_MEM)
            return Invalid(); // an implicit memory operand the translator does not rewrite
    }
    return {};
}

// Exceptions by name come first, then the operand size decides. MOVAPS xmm0, [eax] reads 128 bits
// and needs alignment; MOVSS xmm0, [eax] reads 32 and needs none; MOVUPS leaves before its size is
// looked at.
EGuestOperandCheck GuestOperandCheck(const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* ops)
{
    switch (insn.mnemonic) {
    case ZYDIS_MNEMONIC_LDMXCSR:
        return EGuestOperandCheck::eMxcsr;
    case ZYDIS_MNEMONIC_FXRSTOR:
        return EGuestOperandCheck::eImageMxcsr;
    // The SSE forms that take a 128-bit operand at any address.
    case ZYDIS_MNEMONIC_MOVUPS:
    case ZYDIS_MNEMONIC_MOVUPD:
    case ZYDIS_MNEMONIC_MOVDQU:
    case ZYDIS_MNEMONIC_LDDQU:
    case ZYDIS_MNEMONIC_PCMPESTRI:
    case ZYDIS_MNEMONIC_PCMPESTRM:
    case ZYDIS_MNEMONIC_PCMPISTRI:
    case ZYDIS_MNEMONIC_PCMPISTRM:
        return EGuestOperandCheck::eNone;
    default:
        break;
    }
    switch (insn.meta.isa_ext) {
    case ZYDIS_ISA_EXT_SSE:
    case ZYDIS_ISA_EXT_SSE2:
    case ZYDIS_ISA_EXT_SSE3:
    case ZYDIS_ISA_EXT_SSSE3:
    case ZYDIS_ISA_EXT_SSE4:
        break;
    default:
        return EGuestOperandCheck::eNone;
    }
    if (insn.encoding != ZYDIS_INSTRUCTION_ENCODING_LEGACY)
        return EGuestOperandCheck::eNone;
    for (uint8_t i = 0; i < insn.operand_count; ++i) {
        const ZydisDecodedOperand& o = ops[i];
        // Operand sizes are in bits, so 128 stands for 16 bytes.
        if (o.type == ZYDIS_OPERAND_TYPE_MEMORY && o.mem.type == ZYDIS_MEMOP_TYPE_MEM && o.size == 128)
            return EGuestOperandCheck::eAligned;
    }
    return EGuestOperandCheck::eNone;
}

// `room` is the number of bytes that may be read at `code`. Null code, bytes that do not decode
// and an instruction without a check all give the default result, whose check is eNone.
SGuestCheckedOperand GuestCheckedOperand(const uint8_t* code, uint32_t room)
{
    ZydisDecoder decoder;
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
    ZydisDecodedInstruction insn;
    ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
    if (!code || ZYAN_FAILED(ZydisDecoderDecodeFull(&decoder, code, room, &insn, ops)))
        return {};
    const EGuestOperandCheck check = GuestOperandCheck(insn, ops);
    if (check == EGuestOperandCheck::eNone)
        return {};
    // A 32-bit general register's number, -1 for none (the refusals leave no other address form).
    const auto number = [](ZydisRegister reg) -> int8_t {
        if (reg == ZYDIS_REGISTER_NONE || ZydisRegisterGetClass(reg) != ZYDIS_REGCLASS_GPR32)
            return -1;
        // The ids run from EAX = 0 to EDI = 7, the order of the register table the emulator
        // indexes with them.
        return int8_t(ZydisRegisterGetId(reg));
    };
    for (uint8_t i = 0; i < insn.operand_count; ++i) {
        const ZydisDecodedOperand& o = ops[i];
        if (o.type == ZYDIS_OPERAND_TYPE_MEMORY && o.mem.type == ZYDIS_MEMOP_TYPE_MEM) {
            // MOVAPS xmm0, [eax+ecx*4+16] gives base 0, index 1, scale 4, displacement 16. A
            // displacement of -16 becomes 0xFFFFFFF0, which still yields the right address because
            // the sum wraps at 32 bits.
            return {check, number(o.mem.base), number(o.mem.index), o.mem.scale, uint32_t(o.mem.disp.value)};
        }
    }
    return {};
}

bool GuestFallThroughUnchecked(const ZydisDecodedInstruction& insn)
{
    // JECXZ and the loops belong to the conditional-branch category as well, so they must be ruled
    // out by name before the category is asked.
    switch (insn.mnemonic) {
    case ZYDIS_MNEMONIC_JCXZ:
    case ZYDIS_MNEMONIC_JECXZ:
    case ZYDIS_MNEMONIC_JRCXZ:
    case ZYDIS_MNEMONIC_LOOP:
    case ZYDIS_MNEMONIC_LOOPE:
    case ZYDIS_MNEMONIC_LOOPNE:
        return false;
    default:
        return insn.meta.category == ZYDIS_CATEGORY_COND_BR;
    }
}

// "rep stosd" qualifies, a plain "stosd" does not.
bool GuestRepeatedString(const ZydisDecodedInstruction& insn)
{
    return insn.meta.category == ZYDIS_CATEGORY_STRINGOP &&
           (insn.attributes & (ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE | ZYDIS_ATTRIB_HAS_REPNE)) != 0;
}

SGuestBlockScan ScanGuestBlock(const uint8_t* code, uint32_t size)
{
    ZydisDecoder decoder;
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
    SGuestBlockScan scan;
    for (uint32_t at = 0; at < size; ++scan.count) {
        ZydisDecodedInstruction insn;
        ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
        // Skipping a single byte keeps the loop moving, and the `continue` still passes through
        // the count's increment. The decoder sees only the bytes left in the block, so an
        // instruction cut off by its end fails here too.
        if (ZYAN_FAILED(ZydisDecoderDecodeFull(&decoder, code + at, size - at, &insn, ops))) {
            at += 1;
            continue;
        }
        // Only the first refusal is kept. The count rises at the end of the round, hence the + 1:
        // a refused instruction at offset 0 gives countToRefused 1.
        if (scan.refusedOffset == ~0u) {
            const SGuestRefusal refusal = RefusedGuestInstruction(insn, ops);
            if (refusal.fault != EGuestFault::eNone) {
                scan.refusedOffset = at;
                scan.countToRefused = scan.count + 1;
                scan.refusal = refusal;
            }
        }
        const uint32_t start = at;
        // Runs after the refusal test, so the refused instruction and those behind it get no
        // check; the call ends before they could run.
        if (scan.refusedOffset == ~0u && GuestOperandCheck(insn, ops) != EGuestOperandCheck::eNone)
            scan.checkedOffsets.push_back(start);
        at += insn.length;
        // Both fields are rewritten each round, and only an instruction that reaches the end of
        // the block can set them.
        scan.fallThroughUnchecked = at >= size && GuestFallThroughUnchecked(insn);
        scan.repeatedOffset = at >= size && GuestRepeatedString(insn) ? start : ~0u;
    }
    return scan;
}

// Recomputes the address of each memory operand and takes the first that touches the page. `page`
// must be the page's first address, and `regs` the values the instruction started with, or the
// result points elsewhere.
uint32_t RefusedAccessAddress(const uint8_t* code, uint32_t room, const uint32_t regs[8], uint32_t eip, uint32_t page,
                              bool* readAndWritten)
{
    // Cleared first, so that the returns that fall back to `page` also leave it false.
    if (readAndWritten)
        *readAndWritten = false;
    constexpr uint64_t kPage = 4096;
    ZydisDecoder decoder;
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
    ZydisDecodedInstruction insn;
    ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
    if (!code || ZYAN_FAILED(ZydisDecoderDecodeFull(&decoder, code, room, &insn, ops)))
        return page;
    static constexpr ZydisRegister kRegisters[8] = {ZYDIS_REGISTER_EAX, ZYDIS_REGISTER_ECX, ZYDIS_REGISTER_EDX,
                                                    ZYDIS_REGISTER_EBX, ZYDIS_REGISTER_ESP, ZYDIS_REGISTER_EBP,
                                                    ZYDIS_REGISTER_ESI, ZYDIS_REGISTER_EDI};
    ZydisRegisterContext context{};
    for (int i = 0; i < 8; ++i)
        context.values[kRegisters[i]] = regs[i];
    for (uint8_t i = 0; i < insn.operand_count; ++i) {
        const ZydisDecodedOperand& o = ops[i];
        if (o.type != ZYDIS_OPERAND_TYPE_MEMORY || o.mem.type != ZYDIS_MEMOP_TYPE_MEM)
            continue;
        ZyanU64 at = 0;
        if (ZYAN_FAILED(ZydisCalcAbsoluteAddressEx(&insn, &o, eip, &context, &at)))
            continue;
        // The stack operand of a push lies below ESP as the instruction finds it.
        const bool pushes = insn.mnemonic == ZYDIS_MNEMONIC_PUSH || insn.mnemonic == ZYDIS_MNEMONIC_PUSHFD ||
                            insn.mnemonic == ZYDIS_MNEMONIC_PUSHAD || insn.mnemonic == ZYDIS_MNEMONIC_CALL ||
                            insn.mnemonic == ZYDIS_MNEMONIC_ENTER;
        // With ESP at 0x100000, "push eax" has its hidden operand computed at 0x100000 but stores
        // at 0xFFFFC. An explicit operand, as in "push dword [esp]", is read where it was computed
        // and stays unshifted.
        if (pushes && o.visibility == ZYDIS_OPERAND_VISIBILITY_HIDDEN && o.mem.base == ZYDIS_REGISTER_ESP &&
            o.mem.disp.value == 0)
            at = uint32_t(at - (o.size + 7) / 8);
        // The end is kept in 64 bits: 4 bytes at 0xFFFFFFFE end at 0x100000002 instead of wrapping
        // to a low address.
        const uint64_t first = uint32_t(at), end = first + (o.size + 7) / 8;
        const bool inPage = (first & ~(kPage - 1)) == page;
        // For page 0x5000, a 4-byte access at 0x4FFE ends at 0x5002 and crosses into it, so 0x5000
        // is returned; one at 0x5FFE starts inside and is returned as it is.
        if (!inPage && !(first < page && end > page))
            continue;
        // The masks include conditional accesses, so cmpxchg, whose store depends on the
        // comparison, counts as reading and writing.
        if (readAndWritten)
            *readAndWritten =
                (o.actions & ZYDIS_OPERAND_ACTION_MASK_READ) && (o.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE);
        return inPage ? uint32_t(first) : page; // else the access began in the page before
    }
    return page;
}
