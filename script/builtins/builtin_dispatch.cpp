/*
 * Carries each built-in call from the emulated processor to its handler and brings the result
 * back. BindBuiltinsToMachine gives every index the same Dispatch function with its own word
 * count; on a trap, Dispatch copies the argument words, wraps the machine as guest memory and runs
 * the handler it finds in NativeTable. The words, the call record and the memory view live for one
 * call, so a handler must not keep pointers to them.
 */
#include "script/builtins/builtin_dispatch.h"

#include <array>

#include "platform/x86/guest_machine.h"
#include "script/builtins/native_table.h"

namespace {

// Guest memory as the handlers see it, over the machine that made the call.
class CMachineMemory : public IScriptGuestMemory {
public:
    explicit CMachineMemory(CGuestMachine& machine) : m_machine(machine) {}
    bool ReadWord(uint32_t address, uint32_t& value) override { return m_machine.ReadWord(address, value); }
    bool WriteWord(uint32_t address, uint32_t value) override { return m_machine.WriteWord(address, value); }
    bool ReadText(uint32_t address, std::string& text) override
    {
        const char* s = m_machine.GuestString(address);
        if (!s)
            return false;
        text = s;
        return true;
    }
    bool ReadWideText(uint32_t address, char16_t* buffer, size_t capacity, size_t& length) override
    {
        length = 0;
        if (address == 0 || capacity == 0)
            return false;
        // Stops one unit early to leave room for the terminator: capacity 4 takes at most 3 units,
        // capacity 1 gives an empty text.
        for (size_t i = 0; i + 1 < capacity; ++i) {
            const uint8_t* unit = m_machine.HostPointer(address + uint32_t(2 * i), 2);
            if (unit == nullptr)
                return false;
            const char16_t c = char16_t(unit[0] | (unit[1] << 8));
            if (c == 0)
                break;
            buffer[length++] = c;
        }
        buffer[length] = 0;
        return true;
    }
    uint32_t StoreText(std::string_view text) override { return m_machine.StoreText(text); }

private:
    CGuestMachine& m_machine;
};

// Thrown to the machine, which catches it inside its trap (never across guest frames) and
// ends the current script call.
struct SScriptCallEnded {};

uint32_t Dispatch(CGuestCallFrame& frame, void*)
{
    std::array<uint32_t, kMaxBuiltinParams + 1> words{};
    uint32_t count = frame.WordCount();
    for (uint32_t i = 0; i < count && i < words.size(); ++i)
        words[i] = frame.Word(i);

    CMachineMemory memory(frame.Machine());
    SBuiltinCall call;
    call.index = static_cast<int>(frame.Index());
    call.words = std::span<const uint32_t>(words.data(), count);
    call.memory = &memory;
    uint32_t result = NativeTableEntry(call.index)(call);
    // Charged before the throw below, so a call that ends the script still pays for its work.
    if (call.work != 0)
        frame.ChargeWork(call.work);
    if (call.endScriptCall)
        throw SScriptCallEnded{};
    return result;
}

} // namespace

bool BindBuiltinsToMachine(CGuestMachine& machine)
{
    if (machine.Config().builtinCount < static_cast<uint32_t>(kBuiltinCount))
        return false;
    bool ok = true;
    // SetBuiltin stands left of &&, so the remaining indices are still bound after one fails.
    for (const SBuiltinDescriptor& d : BuiltinDescriptors())
        ok = machine.SetBuiltin(d.index, Dispatch, nullptr, d.WordCount()) && ok;
    return ok;
}
