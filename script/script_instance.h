#pragma once
// CScriptInstance: one running script, a module together with one variable block, the object
// that the script serves (its owner) and a wait counter. The game steps an instance once per
// tick of its owner, raises numbered events and calls numbered commands; all three enter the
// module's linked code in the script machine with the stdcall frame {variable block address,
// the call's own arguments} and take the entry's 32-bit result.
//
// The variable block lies in guest memory behind 12 header bytes (owner, wait, module words).
// The owner word holds the guest handle of the object the script serves once the object
// publishes it (SetOwnerHandle; 0 until then), so that a unit script can name its own unit to
// the built-ins; the other two stay 0: game objects reach scripts only as handles. Word 0
// of the block is the current state, which the script's own code changes; word 1 is 200 at
// creation. Command 0 is the script's clean-up (Destroy), command 1 saves or loads its
// variables through the serialise built-ins. A numbered call to an empty entry, or to a number
// outside the module's table, calls nothing and yields 0.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "platform/x86/guest_machine.h"
#include "script/script_services.h"

class CScriptModule;

class CScriptInstance {
public:
    // A blank instance of `variableSize` bytes in the machine: no module, wait 0, variable
    // word 1 = 200, the rest 0. Valid() is false when the machine has no room.
    CScriptInstance(CGuestMachine& machine, int32_t variableSize, void* owner);
    // Frees the variable block and drops the module reference if Destroy has not run (without
    // calling the clean-up command).
    ~CScriptInstance();
    CScriptInstance(const CScriptInstance&) = delete;
    CScriptInstance& operator=(const CScriptInstance&) = delete;

    bool Valid() const { return static_cast<bool>(m_block); }
    // Calls command 0 (the script's clean-up), then drops the module reference.
    void Destroy();

    void SetVariableWord1(uint32_t value) { SetVariableWord(1, value); }
    uint32_t GetVariableWord(int index) const;
    void SetVariableWord(int index, uint32_t value);
    // Writes the owner word in front of the variable block (a guest handle, 0 for none).
    void SetOwnerHandle(uint32_t handle);
    uint32_t GetOwnerHandle() const;
    // Guest address of the variable block (the first argument of every entry).
    uint32_t GetVariableAddress() const { return m_block.address + 12; }
    int32_t GetVariableSize() const { return m_variableSize; }

    CScriptModule* GetModule() const { return m_module; }
    // Takes over one reference of the module (already counted by the caller).
    // Takes over the caller's reference to the module; a module with a guest space of its own
    // keeps that space alive for the instance's variable block.
    void AdoptModule(CScriptModule* module);
    void* GetOwner() const { return m_owner; }
    void SetOwner(void* owner) { m_owner = owner; }
    int32_t GetWaitCounter() const { return m_wait; }
    void SetWaitCounter(int32_t wait) { m_wait = wait; }

    // Calls the entry at a guest address with the variable block and the words; 0 for entry 0
    // or a call that faulted (the machine has reported it).
    uint32_t CallEntry(uint32_t entry, std::initializer_list<uint32_t> arguments);

private:
    CGuestMachine& m_machine;
    SGuestBlock m_block;
    int32_t m_variableSize;
    void* m_owner;
    int32_t m_wait = 0;
    CScriptModule* m_module = nullptr;
    std::shared_ptr<CGuestMachine> m_space; // the module's own guest space, when it has one
};

// Makes an instance of the module (never null) for the owner and takes a reference to the
// module. Calls no entry. The caller owns the instance; null only when the machine is full.
CScriptInstance* CreateScriptInstance(CScriptModule* module, void* owner);
// Destroy, then frees the instance; null does nothing.
void DestroyScriptInstance(CScriptInstance* instance);

// One tick: while the wait counter is above 0 it counts down; otherwise the state numbered by
// variable word 0 runs and its result becomes the wait counter.
void StepScriptInstance(CScriptInstance* instance);

uint32_t CallScriptCommand(CScriptInstance* instance, int32_t number);
uint32_t CallScriptCommand1(CScriptInstance* instance, int32_t number, uint32_t a);
uint32_t CallScriptCommand3(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b, uint32_t c);
uint32_t CallScriptCommand5(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                            uint32_t e);
uint32_t CallScriptCommand6(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                            uint32_t e, uint32_t f);

uint32_t CallScriptEvent(CScriptInstance* instance, int32_t number);
uint32_t CallScriptEvent1(CScriptInstance* instance, int32_t number, uint32_t a);
uint32_t CallScriptEvent2(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b);
uint32_t CallScriptEvent3(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b, uint32_t c);
uint32_t CallScriptEvent4(CScriptInstance* instance, int32_t number, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// What saving and loading instances needs of a saved game's stream: words, the serialise
// built-ins' operations, and module references (a module is written in full the first time).
class IScriptInstanceStream : public IScriptSerializeStream {
public:
    virtual void WriteModuleReference(CScriptModule* module) = 0;
    // The module read back with a reference that the caller now owns, whatever count the
    // stream holds for it; null when it cannot be read.
    virtual CScriptModule* ReadModuleReference() = 0;
};

// Writes a presence word (0 for null), the variable size, the module reference and the wait
// counter, then lets command 1 write the variables; the serialise built-ins reach `stream` only
// while that command runs. Returns 1.
int WriteScriptInstance(IScriptInstanceStream& stream, CScriptInstance* instance);
// Reads what WriteScriptInstance wrote into *slot (null for an absent instance) with the given
// owner; command 1 reads the variables back. 0, with *slot null, when the record cannot be read,
// its module cannot be read, or the stored variable size is not the module's.
int ReadScriptInstance(IScriptInstanceStream& stream, CScriptInstance** slot, void* owner);
