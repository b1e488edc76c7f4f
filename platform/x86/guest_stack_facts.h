#pragma once
// What straight guest code has made known about its stack addresses: which registers and which
// 32-bit stack words hold ESP plus a constant. The translator follows a block's instructions in
// order and asks at a served helper's call whether its remainder pointer is such an address, so
// that the pointer's frame checks fold into the check of ESP. Everything is kept relative to ESP
// as it was when the facts were last dropped (the base); what an instruction may change is
// forgotten. Only guest_translator.cpp uses this header.

#include <Zydis/Zydis.h>

#include <cstdint>
#include <optional>
#include <vector>

class CGuestStackFacts {
public:
    // Forgets everything and takes ESP as it is now as the base.
    void Clear();
    // Follows one instruction that ran to its end.
    void Observe(const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* ops);
    // The 32-bit word at [ESP + disp], as ESP plus a constant, when it is known to be one.
    std::optional<int64_t> WordAtEsp(int32_t disp) const;
    // ESP now, from the base, and which base that is: a new one at every Clear.
    int64_t Esp() const { return m_esp; }
    uint64_t Base() const { return m_base; }

    // A served helper's call, ESP back as it was: the return address stored below ESP, EAX, ECX
    // and EDX changed, and a 64-bit remainder stored at [ESP + `remainderAt`] or, when that is
    // not known and `remainderAnywhere`, at an address not known.
    void ServedHelper(std::optional<int64_t> remainderAt, bool remainderAnywhere);

private:
    struct SWord {
        int64_t at;    // from the base
        int64_t value; // from the base
    };
    void ForgetWrite(int64_t at, uint64_t size); // from the base
    void ForgetWrites() { m_words.clear(); }
    static int RegisterIndex(ZydisRegister reg); // EAX..EDI as 0..7, else -1
    bool EspRelative(const ZydisDecodedOperand& o) const;

    int64_t m_esp = 0; // ESP now, from the base
    uint64_t m_base = 0;
    std::optional<int64_t> m_regs[8];
    std::vector<SWord> m_words;
};
