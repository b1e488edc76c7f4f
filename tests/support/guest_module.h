#pragma once
// Puts a script module image into a guest machine the way linking does, for tests and
// benchmarks of compiled code: code and data blocks, relocations, built-in calls pointing at
// the machine's thunks, entries as guest addresses.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "platform/x86/guest_machine.h"
#include "script/modules/script_image.h"

namespace testsupport {

// Reads a module from exactly these bytes (a module file's body after its header).
inline bool ReadImageBytes(const uint8_t* data, size_t size, CScriptImage& image)
{
    std::vector<uint8_t> copy(data, data + size);
    void* block = copy.data();
    int length = int(copy.size());
    CMemoryStream stream(&block, &length, kStreamRead);
    return image.ReadScriptImage(stream) == 1 && stream.GetPosition() == length;
}

struct SGuestModule {
    uint32_t code = 0, data = 0;
    std::vector<uint32_t> states, events, commands; // guest addresses; 0 = no entry
};

inline SGuestModule LoadGuestModule(CGuestMachine& machine, const CScriptImage& image)
{
    SGuestModule m;
    const SGuestBlock code = machine.Allocate(EGuestBlockKind::eCode, uint32_t(image.m_code.m_count));
    const SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, uint32_t(image.m_data.m_count));
    if (!code || !data)
        return m;
    if (image.m_code.m_count)
        std::memcpy(code.host, image.m_code.m_data, size_t(image.m_code.m_count));
    if (image.m_data.m_count)
        std::memcpy(data.host, image.m_data.m_data, size_t(image.m_data.m_count));
    auto add = [&](uint32_t site, uint32_t value) {
        uint32_t word;
        std::memcpy(&word, code.host + site, 4);
        word += value;
        std::memcpy(code.host + site, &word, 4);
    };
    for (uint32_t site : image.m_relocations)
        add(site, data.address);
    for (const SScriptNativeCall& call : image.m_nativeCalls) {
        const uint32_t target = machine.BuiltinAddress(call.index) - (code.address + call.site) - 4;
        std::memcpy(code.host + call.site, &target, 4);
    }
    machine.Protect(code.address, eGuestRead | eGuestExecute);
    m.code = code.address;
    m.data = data.address;
    for (uint32_t s : image.m_states)
        m.states.push_back(code.address + s);
    for (uint32_t e : image.m_events)
        m.events.push_back(e ? code.address + e : 0);
    for (const SScriptCommandEntry& c : image.m_commands)
        m.commands.push_back(c.code ? code.address + c.code : 0);
    return m;
}

} // namespace testsupport
