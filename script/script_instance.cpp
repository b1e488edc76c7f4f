/*
 * Runs script instances by entering their module's code with the variable block's address as first
 * argument. Steps, numbered commands and numbered events each look up an entry address in the
 * module and meet in CallEntry, which makes the machine call. An instance holds one counted
 * reference to its module from AdoptModule until Destroy or the destructor gives it back. Saving
 * and loading store the frame of an instance here and leave the variables to the script's own
 * command 1.
 */
#include "script/script_instance.h"

#include <array>

#include "script/script_machine.h"
#include "script/modules/script_module.h"

namespace {

// Distance from the start of the block to variable word 0. GetVariableAddress in the header adds
// the same 12 as a literal, so the two must change together.
constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kInitialWord1 = 200;

// Command 1 saves or loads the variables through the serialise built-ins, which reach `stream`
// only while it runs: a module calling them at any other time finds no stream.
void CallSaveLoadCommand(CScriptInstance* instance, IScriptSerializeStream& stream)
{
    // The stream that was set before is put back afterwards, so a save or load nested in another
    // hands the outer one its stream again.
    IScriptSerializeStream* previous = SetScriptSerializeStream(&stream);
    CallScriptCommand(instance, 1);
    SetScriptSerializeStream(previous);
}

} // namespace

CScriptInstance::CScriptInstance(CGuestMachine& machine, int32_t variableSize, void* owner)
    : m_machine(machine), m_variableSize(variableSize), m_owner(owner)
{
    // Fewer than 8 bytes have no room for words 0 and 1, so no block is made and Valid stays
    // false. Negative sizes fail the same test before the cast could turn them into huge ones.
    if (variableSize >= 8 && uint32_t(variableSize) <= UINT32_MAX - kHeaderBytes)
        m_block = machine.Allocate(EGuestBlockKind::eVariables, kHeaderBytes + uint32_t(variableSize));
    if (m_block)
        SetVariableWord1(kInitialWord1);
}

// m_space is a member and is let go only after this body. A machine that belongs to the module
// therefore outlives Release and is still there to take the block back.
CScriptInstance::~CScriptInstance()
{
    if (m_module)
        m_module->Release();
    if (m_block)
        m_machine.Free(m_block.address);
}

// The whole word must lie inside the block, otherwise the result is 0. With a size of 10, index 1
// ends at byte 8 and is read, while index 2 would end at 12 and is not. The sum is taken in 64
// bits so that a large index cannot wrap.
uint32_t CScriptInstance::GetVariableWord(int index) const
{
    uint32_t value = 0;
    if (m_block && index >= 0 && 4 * int64_t(index) + 4 <= m_variableSize)
        m_machine.ReadWord(GetVariableAddress() + 4 * uint32_t(index), value);
    return value;
}

// Keeps the same bounds as GetVariableWord; a write outside them is dropped without a report.
void CScriptInstance::SetVariableWord(int index, uint32_t value)
{
    if (m_block && index >= 0 && 4 * int64_t(index) + 4 <= m_variableSize)
        m_machine.WriteWord(GetVariableAddress() + 4 * uint32_t(index), value);
}

void CScriptInstance::SetOwnerHandle(uint32_t handle)
{
    if (m_block)
        m_machine.WriteWord(m_block.address, handle);
}

uint32_t CScriptInstance::GetOwnerHandle() const
{
    uint32_t handle = 0;
    if (m_block)
        m_machine.ReadWord(m_block.address, handle);
    return handle;
}

uint32_t CScriptInstance::CallEntry(uint32_t entry, std::initializer_list<uint32_t> arguments)
{
    if (entry == 0 || !m_block)
        return 0;
    // Slot 0 is the variable block, which leaves room for seven arguments; further ones are
    // dropped. CallScriptCommand6 passes six and so fills seven of the eight slots. Only the
    // filled part goes to the machine.
    std::array<uint32_t, 8> words{};
    words[0] = GetVariableAddress();
    size_t count = 1;
    for (uint32_t a : arguments) {
        if (count < words.size())
            words[count++] = a;
    }
    uint32_t result = 0;
    m_machine.Call(entry, std::span<const uint32_t>(words.data(), count), result);
    return result;
}

// The clean-up command needs the module still attached, so it runs first. The member is cleared
// before Release, so that a second Destroy or the destructor cannot give the same reference back
// twice.
void CScriptInstance::Destroy()
{
    if (!m_module)
        return;
    CallEntry(m_module->GetCommandEntry(0), {});
    CScriptModule* module = m_module;
    m_module = nullptr;
    module->Release();
}

// Overwrites m_module without releasing it, so the instance must not hold a module yet.
void CScriptInstance::AdoptModule(CScriptModule* module)
{
    m_module = module;
    if (module != nullptr && module->GetGuestSpace() != nullptr)
        m_space = module->GetGuestSpace();
}

CScriptInstance* CreateScriptInstance(CScriptModule* module, void* owner)
{
    if (!module || !module->GetMachine())
        return nullptr;
    auto* instance = new CScriptInstance(*module->GetMachine(), module->GetVariableSize(), owner);
    if (!instance->Valid()) {
        delete instance;
        return nullptr;
    }
    // Counted only once the instance is valid, so the failure path above has no reference to
    // return. AdoptModule itself does not count.
    module->AddRef();
    instance->AdoptModule(module);
    return instance;
}

void DestroyScriptInstance(CScriptInstance* instance)
{
    if (!instance)
        return;
    instance->Destroy();
    delete instance;
}

// A state that returns 3 is followed by three ticks that only count down (3 to 2, 2 to 1, 1 to 0),
// and the fourth runs a state again. A result of 0 or less lets the next tick run one at once. The
// state number is read afresh each time, so a change the script makes to word 0 takes effect at
// the next run. The instance must not be null and must outlive the call, as the result is stored
// in it.
void StepScriptInstance(CScriptInstance* instance)
{
    if (instance->GetWaitCounter() > 0) {
        instance->SetWaitCounter(instance->GetWaitCounter() - 1);
        return;
    }
    const CScriptModule* module = instance->GetModule();
    if (!module)
        return;
    const uint32_t entry = module->GetStateEntry(int32_t(instance->GetVariableWord(0)));
    if (entry != 0)
        instance->SetWaitCounter(int32_t(instance->CallEntry(entry, {})));
}

namespace {

// An instance without a module, such as one after Destroy, yields 0 here and in Event instead of
// reaching for a table.
uint32_t Command(CScriptInstance* instance, int32_t number, std::initializer_list<uint32_t> arguments)
{
    const CScriptModule* module = instance->GetModule();
    return module ? instance->CallEntry(module->GetCommandEntry(number), arguments) : 0;
}

uint32_t Event(CScriptInstance* instance, int32_t number, std::initializer_list<uint32_t> arguments)
{
    const CScriptModule* module = instance->GetModule();
    return module ? instance->CallEntry(module->GetEventEntry(number), arguments) : 0;
}

} // namespace

uint32_t CallScriptCommand(CScriptInstance* instance, int32_t number) { return Command(instance, number, {}); }

uint32_t CallScriptCommand1(CScriptInstance* instance, int32_t number, uint32_t a)
{
    return Command(instance, number, {a});
}

uint32_t CallScriptCommand3(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b, uint32_t c)
{
    return Command(instance, number, {a, b, c});
}

uint32_t CallScriptCommand5(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                            uint32_t e)
{
    return Command(instance, number, {a, b, c, d, e});
}

uint32_t CallScriptCommand6(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                            uint32_t e, uint32_t f)
{
    return Command(instance, number, {a, b, c, d, e, f});
}

uint32_t CallScriptEvent(CScriptInstance* instance, int32_t number) { return Event(instance, number, {}); }

uint32_t CallScriptEvent1(CScriptInstance* instance, int32_t number, uint32_t a)
{
    return Event(instance, number, {a});
}

uint32_t CallScriptEvent2(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b)
{
    return Event(instance, number, {a, b});
}

uint32_t CallScriptEvent3(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b, uint32_t c)
{
    return Event(instance, number, {a, b, c});
}

uint32_t CallScriptEvent4(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return Event(instance, number, {a, b, c, d});
}

// The order of the words must match ReadScriptInstance, and command 1 comes last because the
// reader can run it only on a finished instance.
int WriteScriptInstance(IScriptInstanceStream& stream, CScriptInstance* instance)
{
    if (!instance) {
        stream.WriteWord(0);
        return 1;
    }
    CScriptModule* module = instance->GetModule();
    stream.WriteWord(1);
    stream.WriteWord(uint32_t(module ? module->GetVariableSize() : instance->GetVariableSize()));
    stream.WriteModuleReference(module);
    stream.WriteWord(uint32_t(instance->GetWaitCounter()));
    CallSaveLoadCommand(instance, stream);
    return 1;
}

int ReadScriptInstance(IScriptInstanceStream& stream, CScriptInstance** slot, void* owner)
{
    *slot = nullptr;
    uint32_t present = 0, variableSize = 0, wait = 0;
    if (!stream.ReadWord(present))
        return 0;
    if (present == 0)
        return 1;
    if (!stream.ReadWord(variableSize))
        return 0;
    // The module comes before the variables are made, so that a record whose size is not its
    // module's is refused before any block of that size exists.
    // The stream gives this instance its reference to the module: a refused record gives it
    // back.
    CScriptModule* module = stream.ReadModuleReference();
    if (!module)
        return 0;
    // The variable layout belongs to the module, so a record of another size would load into the
    // wrong places. From here until AdoptModule, each way out has to release the module by hand.
    if (!module->GetMachine() || module->GetVariableSize() != int32_t(variableSize) || !stream.ReadWord(wait)) {
        module->Release();
        return 0;
    }
    auto* instance = new CScriptInstance(*module->GetMachine(), int32_t(variableSize), owner);
    // Adopted before the validity test, so that deleting a failed instance also releases the
    // module through the destructor.
    instance->AdoptModule(module);
    if (!instance->Valid()) {
        delete instance;
        return 0;
    }
    instance->SetWaitCounter(int32_t(wait));
    CallSaveLoadCommand(instance, stream);
    *slot = instance;
    return 1;
}
