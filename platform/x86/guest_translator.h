#pragma once
// The translated processor: guest code run as 64-bit host code inside a 4 GB window.
//
// The guest's 4 GB address space is one shared-memory object seen twice: once at a 4 GB-aligned
// host address (the window), with each page's guest rights, and once read-write for the host.
// The GS base points at the window, and every guest memory operand is re-encoded with the
// address-size prefix and a GS override, so its 32-bit effective address wraps to 32 bits and
// lands inside the window: guest code reaches no host byte. The 4 GB above the window stay
// reserved and inaccessible, for string instructions that run off the top.
//
// Guest code is decoded and re-encoded block by block into a code cache; no guest byte runs
// untranslated. Guest ESP lives in R12 (the host stack stays the host's, for signals); each block
// first charges its guest instruction count against the budget, without touching guest flags.
// Faults inside translated code come back as signals and are mapped to the guest instruction
// through the table of host code offsets. Only guest_machine.cpp uses this header.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/x86/guest_fault.h"
#include "platform/x86/guest_helper_routines.h"

// Whether this process can run the translated processor, and if not, why.
struct STranslatedGuestSupport {
    bool possible = false;
    std::string reason; // empty when possible
};

// Reserves a window, sets and reads back the GS base, runs one guarded store through it and
// gives everything back. The answer is the same for the whole run; it is computed once.
const STranslatedGuestSupport& CheckTranslatedGuestSupport();

struct SGuestRunState;

// The guest registers as a 32-bit process sees them.
struct SGuestRegisters {
    enum { eEax, eEcx, eEdx, eEbx, eEsp, eEbp, eEsi, eEdi };
    uint32_t r[8] = {};
    uint32_t eflags = 0x202;
    uint32_t eip = 0;
};

// Why a run of translated code came back to the caller.
struct SGuestExit {
    enum EKind : uint8_t {
        eHostAddress, // control reached an address the caller handles (thunks, the return trap)
        eFault,       // the call ends: `error` says why
    };
    EKind kind = eFault;
    SGuestError error;
};

class CGuestTranslator {
public:
    // `hostBegin`..`hostEnd`: guest addresses whose code the caller runs itself (a transfer there
    // comes back as eHostAddress).
    CGuestTranslator(uint32_t hostBegin, uint32_t hostEnd);
    ~CGuestTranslator();
    CGuestTranslator(const CGuestTranslator&) = delete;
    CGuestTranslator& operator=(const CGuestTranslator&) = delete;

    bool IsValid() const;

    // Gives guest pages [address, address + size) their rights (eGuest* bits) and returns the
    // host's view of them, zero-filled when `fresh`. Size is a page multiple.
    uint8_t* Map(uint32_t address, uint32_t size, uint32_t protection);
    // Zeroes the pages, takes every right away and drops translations of code in them.
    void Unmap(uint32_t address, uint32_t size);
    // New rights for mapped pages; translations of code in them are dropped.
    bool Protect(uint32_t address, uint32_t size, uint32_t protection);
    uint8_t* HostView(uint32_t address) const;

    // One nesting level's processor: registers, and the state translated code runs on (with the
    // x87/SSE state image), on a page of its own behind an inaccessible guard page.
    struct SThread {
        SThread();
        ~SThread();
        SThread(const SThread&) = delete;
        SThread& operator=(const SThread&) = delete;
        SGuestRunState* state = nullptr;
        SGuestRegisters regs;
    };
    std::unique_ptr<SThread> NewThread();
    // Registers and floating-point units as a new 32-bit process has them.
    static void Reset(SThread& thread);
    static SGuestRegisters& Registers(SThread& thread);

    // Guest addresses [begin, end) inside the host range whose calls (a "call" with the address
    // in the instruction) the host serves without leaving translated code: `call` gets the
    // registers with EIP at the called address and the budget left, and returns true with EIP
    // where the guest goes on (and the registers and budget as they are then), or false with the
    // error that ends the call. A host call may run guest code of its own (nested calls on other
    // threads of this translator or of another one).
    using HostCall = bool (*)(void* context, SGuestRegisters& regs, int64_t& budget, SGuestError& error);
    void SetHostCall(HostCall call, void* context, uint32_t begin, uint32_t end);

    // Recognised helper routines (guest_helper_routines.h) run as native operations at their
    // entry, and at the direct calls of them, which then go on after the call without a return's
    // look-up: `at` names the helper whose entry is a guest address (asked when code there or a
    // call of it is translated), [stackBegin, stackEnd) is the guest stack, writable. A null `at` turns them off.
    // Every translation made before is dropped.
    using HelperAt = EGuestHelper (*)(void* context, uint32_t address);
    void SetHelpers(HelperAt at, void* context, uint32_t stackBegin, uint32_t stackEnd);

    // Runs from the thread's EIP until control reaches a host address, the call faults or
    // `budget` (guest instructions) runs out; `budget` is left with what remains.
    SGuestExit Run(SThread& thread, int64_t& budget);

    // Guest bytes translated so far, and translations made (for measures).
    uint64_t TranslatedBytes() const;

    struct SImpl;

private:
    std::unique_ptr<SImpl> m_impl;
};
