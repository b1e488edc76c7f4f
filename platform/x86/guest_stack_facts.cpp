/*
 * Follows guest code one decoded instruction at a time and keeps which registers and stack words
 * hold an address at a known distance from ESP. Observe applies each instruction to this state.
 * Positions and values are kept as offsets from a base, the value ESP had at the last Clear, while
 * WordAtEsp takes and returns distances from the current ESP. What cannot be followed drops the
 * facts it may touch or starts a new base. Jumps change nothing here, so the facts hold only along
 * the path whose instructions were fed in, in order.
 */
#include "platform/x86/guest_stack_facts.h"

#include <algorithm>

namespace {

// Offsets further from the base are not followed: two of them can then never name one word
// modulo 2^32.
constexpr int64_t kReach = int64_t(1) << 24;

// The mask also covers conditional writes, so a CMOVcc destination counts as written.
bool Writes(const ZydisDecodedOperand& o) { return (o.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE) != 0; }

} // namespace

// The current ESP becomes offset 0 of a new base. Registers and words must go too, since their
// offsets were measured from the old one.
void CGuestStackFacts::Clear()
{
    ++m_base;
    m_esp = 0;
    for (auto& r : m_regs)
        r.reset();
    m_words.clear();
}

// AH, AX and EAX all give 0, so a write to part of a register drops the fact about the whole.
int CGuestStackFacts::RegisterIndex(ZydisRegister reg)
{
    switch (ZydisRegisterGetClass(reg)) {
    case ZYDIS_REGCLASS_GPR8:
    case ZYDIS_REGCLASS_GPR16:
    case ZYDIS_REGCLASS_GPR32:
        break;
    default:
        return -1;
    }
    const ZydisRegister full = ZydisRegisterGetLargestEnclosing(ZYDIS_MACHINE_MODE_LEGACY_32, reg);
    if (full < ZYDIS_REGISTER_EAX || full > ZYDIS_REGISTER_EDI)
        return -1;
    return int(full - ZYDIS_REGISTER_EAX);
}

bool CGuestStackFacts::EspRelative(const ZydisDecodedOperand& o) const
{
    return o.type == ZYDIS_OPERAND_TYPE_MEMORY && o.mem.base == ZYDIS_REGISTER_ESP &&
           o.mem.index == ZYDIS_REGISTER_NONE && o.mem.disp.value > -kReach && o.mem.disp.value < kReach;
}

// After PUSH ESP at offset 0, the word at -4 holds 0 and m_esp is -4, so WordAtEsp(0) returns 0 -
// (-4) = 4. Only an exact position matches.
std::optional<int64_t> CGuestStackFacts::WordAtEsp(int32_t disp) const
{
    const int64_t at = m_esp + disp;
    for (const SWord& w : m_words) {
        if (w.at == at)
            return w.value - m_esp;
    }
    return std::nullopt;
}

// Drops each 4-byte word the write overlaps, even partly: 2 bytes at -6 drop the word at -8 but
// keep the one at -4. A size of 0 or beyond kReach drops all words.
void CGuestStackFacts::ForgetWrite(int64_t at, uint64_t size)
{
    if (size == 0 || size > uint64_t(kReach)) {
        ForgetWrites();
        return;
    }
    const int64_t end = at + int64_t(size);
    m_words.erase(std::remove_if(m_words.begin(), m_words.end(),
                                 [&](const SWord& w) { return w.at < end && w.at + 4 > at; }),
                  m_words.end());
}

// Forgets what a helper call may overwrite: the return address slot below ESP, the 8-byte
// remainder (its position is relative to ESP), and EAX, ECX and EDX. m_esp stays as it is.
void CGuestStackFacts::ServedHelper(std::optional<int64_t> remainderAt, bool remainderAnywhere)
{
    ForgetWrite(m_esp - 4, 4);
    if (remainderAt)
        ForgetWrite(m_esp + *remainderAt, 8);
    else if (remainderAnywhere)
        ForgetWrites();
    m_regs[0].reset();
    m_regs[1].reset();
    m_regs[2].reset();
}

void CGuestStackFacts::Observe(const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* ops)
{
    const ZydisDecodedOperand& op0 = ops[0];
    constexpr int kEsp = 4;
    switch (insn.mnemonic) {
    case ZYDIS_MNEMONIC_PUSH: {
        const int64_t size = insn.operand_width == 16 ? 2 : 4;
        std::optional<int64_t> value;
        // Read before m_esp moves, because PUSH ESP stores the old ESP.
        if (op0.type == ZYDIS_OPERAND_TYPE_REGISTER && size == 4) {
            const int i = RegisterIndex(op0.reg.value);
            if (i == kEsp)
                value = m_esp;
            else if (i >= 0)
                value = m_regs[i];
        }
        m_esp -= size;
        // Forgetting the old word first keeps one entry per position.
        ForgetWrite(m_esp, uint64_t(size));
        if (value)
            m_words.push_back({m_esp, *value});
        break;
    }
    case ZYDIS_MNEMONIC_POP: {
        const int i = op0.type == ZYDIS_OPERAND_TYPE_REGISTER ? RegisterIndex(op0.reg.value) : -1;
        if (i < 0 || i == kEsp) {
            Clear();
            return;
        }
        // The popped value is not carried over, even when the word is known.
        m_regs[i].reset();
        m_esp += insn.operand_width == 16 ? 2 : 4;
        break;
    }
    case ZYDIS_MNEMONIC_CALL:
    case ZYDIS_MNEMONIC_RET:
    case ZYDIS_MNEMONIC_ENTER:
    case ZYDIS_MNEMONIC_LEAVE:
    case ZYDIS_MNEMONIC_PUSHA:
    case ZYDIS_MNEMONIC_PUSHAD:
    case ZYDIS_MNEMONIC_POPA:
    case ZYDIS_MNEMONIC_POPAD:
    case ZYDIS_MNEMONIC_PUSHF:
    case ZYDIS_MNEMONIC_PUSHFD:
    case ZYDIS_MNEMONIC_POPF:
    case ZYDIS_MNEMONIC_POPFD:
        Clear();
        return;
    case ZYDIS_MNEMONIC_ADD:
    case ZYDIS_MNEMONIC_SUB:
        // Words are keyed from the base, so they survive this: SUB ESP, 16 only takes m_esp from
        // -4 to -20.
        if (op0.type == ZYDIS_OPERAND_TYPE_REGISTER && op0.reg.value == ZYDIS_REGISTER_ESP &&
            ops[1].type == ZYDIS_OPERAND_TYPE_IMMEDIATE) {
            const int64_t delta = ops[1].imm.value.s;
            m_esp += insn.mnemonic == ZYDIS_MNEMONIC_ADD ? delta : -delta;
            break;
        }
        [[fallthrough]];
    default: {
        // A bit offset in a register reaches past the operand.
        const bool bitTest = insn.mnemonic == ZYDIS_MNEMONIC_BTS || insn.mnemonic == ZYDIS_MNEMONIC_BTR ||
                             insn.mnemonic == ZYDIS_MNEMONIC_BTC;
        // With bit offset 100, a 32-bit BTS changes the dword 12 bytes further on.
        if (bitTest && op0.type == ZYDIS_OPERAND_TYPE_MEMORY)
            ForgetWrites();
        // What the instruction makes known, worked out before it writes.
        std::optional<int64_t> loaded, stored;
        int loadedInto = -1;
        bool loads = false, storesWord = false;
        if (insn.mnemonic == ZYDIS_MNEMONIC_LEA && op0.type == ZYDIS_OPERAND_TYPE_REGISTER &&
            ZydisRegisterGetClass(op0.reg.value) == ZYDIS_REGCLASS_GPR32 && EspRelative(ops[1])) {
            if (op0.reg.value == ZYDIS_REGISTER_ESP) {
                m_esp += ops[1].mem.disp.value;
                break;
            }
            loads = true;
            loadedInto = RegisterIndex(op0.reg.value);
            loaded = m_esp + ops[1].mem.disp.value;
        } else if (insn.mnemonic == ZYDIS_MNEMONIC_MOV && insn.operand_width == 32) {
            if (op0.type == ZYDIS_OPERAND_TYPE_REGISTER && EspRelative(ops[1])) {
                loads = true;
                loadedInto = RegisterIndex(op0.reg.value);
                // WordAtEsp answers relative to ESP; adding m_esp turns that back into an offset
                // from the base. An unknown word leaves the register unknown.
                if (const auto k = WordAtEsp(int32_t(ops[1].mem.disp.value)))
                    loaded = m_esp + *k;
            } else if (EspRelative(op0) && ops[1].type == ZYDIS_OPERAND_TYPE_REGISTER) {
                storesWord = true;
                const int i = RegisterIndex(ops[1].reg.value);
                if (i == kEsp)
                    stored = m_esp;
                else if (i >= 0)
                    stored = m_regs[i];
            }
        }
        // Implicit operands listed here count too, such as the EDX that MUL writes.
        for (uint8_t n = 0; n < insn.operand_count; ++n) {
            const ZydisDecodedOperand& o = ops[n];
            if (!Writes(o))
                continue;
            if (o.type == ZYDIS_OPERAND_TYPE_REGISTER) {
                const int i = RegisterIndex(o.reg.value);
                if (i == kEsp) {
                    Clear(); // ESP moved by what is not followed
                    return;
                }
                if (i >= 0)
                    m_regs[i].reset();
            } else if (o.type == ZYDIS_OPERAND_TYPE_MEMORY && o.mem.type == ZYDIS_MEMOP_TYPE_MEM) {
                if (EspRelative(o))
                    ForgetWrite(m_esp + o.mem.disp.value, o.size / 8);
                else
                    ForgetWrites(); // anywhere, the stack included
            }
        }
        // Must follow the loop, which has just forgotten this same destination. With m_esp -8 and
        // EAX 4, MOV [ESP+4], EAX records value 4 at -4.
        if (loads && loadedInto >= 0 && loaded)
            m_regs[loadedInto] = loaded;
        if (storesWord && stored)
            m_words.push_back({m_esp + op0.mem.disp.value, *stored});
        break;
    }
    }
    // Keeps m_esp within kReach before the next instruction adds its displacement.
    if (m_esp <= -kReach || m_esp >= kReach)
        Clear();
}
