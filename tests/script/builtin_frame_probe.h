#pragma once
// A guest routine that calls one built-in the way compiled modules do and checks the frame the
// handler leaves: probe(thunk, count) sets EBX, ESI, EDI and EBP to known values, pushes the
// words count..1 (so argument word k holds k + 1), calls the thunk, stores EAX at data + 4 and
// returns 1 when ESP is back where it was before the pushes and the four registers hold their
// values, else 0. It keeps its caller's registers (stdcall, ret 8). Data + 0 holds the saved
// stack pointer. Used by the table's own harness and by the program's, over its real handlers.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_table.h"

namespace testsupport {

class CBuiltinFrameProbe {
public:
    static constexpr uint32_t kEbx = 0x11111111, kEsi = 0x22222222, kEdi = 0x33333333, kEbp = 0x44444444;

    explicit CBuiltinFrameProbe(CGuestMachine& machine) : m_machine(machine)
    {
        m_data = machine.Allocate(EGuestBlockKind::eData, 64);
        if (m_data)
            m_code = Load();
    }
    bool IsValid() const { return m_code != 0; }

    // Runs the probe over built-in `index` with its descriptor's word count; false when the call
    // ended early (a fault or a handler that ended the script call).
    bool Probe(int index, uint32_t& balanced, uint32_t& eax)
    {
        const uint32_t words[] = {m_machine.BuiltinAddress(index),
                                  static_cast<uint32_t>(GetBuiltinDescriptor(index).WordCount())};
        const bool ok = m_machine.Call(m_code, words, balanced);
        m_machine.ReadWord(m_data.address + 4, eax);
        return ok;
    }

private:
    uint32_t Load()
    {
        const uint32_t save = m_data.address;
        const uint32_t result = m_data.address + 4;
        std::vector<uint8_t> c;
        auto bytes = [&c](std::initializer_list<uint8_t> b) { c.insert(c.end(), b); };
        auto word = [&c](uint32_t w) {
            for (int i = 0; i < 4; ++i)
                c.push_back(static_cast<uint8_t>(w >> (8 * i)));
        };
        std::vector<size_t> toFail;
        auto jneFail = [&] {
            bytes({0x75, 0x00});
            toFail.push_back(c.size() - 1);
        };
        bytes({0x53, 0x56, 0x57, 0x55}); // push ebx, esi, edi, ebp
        bytes({0x8B, 0x54, 0x24, 0x14}); // mov edx, [esp+20]  thunk
        bytes({0x8B, 0x4C, 0x24, 0x18}); // mov ecx, [esp+24]  count
        bytes({0x89, 0x25});
        word(save); // mov [save], esp
        bytes({0xBB});
        word(kEbx); // mov ebx, ...
        bytes({0xBE});
        word(kEsi);
        bytes({0xBF});
        word(kEdi);
        bytes({0xBD});
        word(kEbp);
        bytes({0x85, 0xC9, 0x74, 0x04, 0x51, 0x49, 0xEB, 0xF8}); // while (ecx) push ecx--
        bytes({0xFF, 0xD2});                                     // call edx
        bytes({0xA3});
        word(result);        // mov [result], eax
        bytes({0x31, 0xC0}); // xor eax, eax
        bytes({0x3B, 0x25});
        word(save);
        jneFail(); // cmp esp, [save]
        bytes({0x81, 0xFB});
        word(kEbx);
        jneFail(); // cmp ebx, ...
        bytes({0x81, 0xFE});
        word(kEsi);
        jneFail();
        bytes({0x81, 0xFF});
        word(kEdi);
        jneFail();
        bytes({0x81, 0xFD});
        word(kEbp);
        jneFail();
        bytes({0x40}); // inc eax
        const size_t fail = c.size();
        bytes({0x8B, 0x25});
        word(save);                                        // fail: mov esp, [save]
        bytes({0x5D, 0x5F, 0x5E, 0x5B, 0xC2, 0x08, 0x00}); // pop ebp, edi, esi, ebx; ret 8
        for (size_t at : toFail)
            c[at] = static_cast<uint8_t>(fail - (at + 1));

        SGuestBlock code = m_machine.Allocate(EGuestBlockKind::eCode, static_cast<uint32_t>(c.size()));
        if (!code)
            return 0;
        std::memcpy(code.host, c.data(), c.size());
        m_machine.Protect(code.address, eGuestRead | eGuestExecute);
        return code.address;
    }

    CGuestMachine& m_machine;
    SGuestBlock m_data;
    uint32_t m_code = 0;
};

} // namespace testsupport
