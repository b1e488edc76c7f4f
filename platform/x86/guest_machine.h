#pragma once
// CGuestMachine: the sandboxed 32-bit x86 processor that runs compiled script code.
//
// One guest address space (32-bit) holds every block the scripts can touch: module code and
// data blocks, instance variable blocks, the guest stack, the text arena for strings that
// built-ins hand to scripts, and one tiny thunk per built-in index. Guest code can reach
// nothing else: host memory is invisible to it, game objects reach it only as handles
// (guest_handles.h), and a built-in thunk traps to a host handler that reads the argument
// words from the guest stack, sets EAX and removes the words (callee cleans).
//
// Calls nest: a handler may call another entry while the outer call waits. A guest fault (bad
// address, protection, bad instruction, interrupt, a privileged or system instruction) or a call
// that runs past its budget ends only that call: the error callback hears of it, the call returns
// false with a result of 0, and the program goes on. The budget is shared: an outermost call and
// the calls it nests draw from one budget, charged by the code they run, the same on every
// machine. Every call starts from the state a 32-bit process starts with.
//
// Two processors can run the guest: an emulator, and a translator that turns guest code into
// host code confined to a 4 GB window of its own. Both compute the same, bit for bit, except
// the transcendental x87 instructions (fsin, fcos, fptan, fpatan, f2xm1, fyl2x, fyl2xp1,
// fsincos), which may round differently; which one runs is chosen when the machine is made.
// Neither leaks a header. Not thread-safe: one thread at a time drives a machine.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/x86/guest_fault.h"

class CGuestMachine;

// Guest access rights of a block; the host reads and writes every block regardless.
enum EGuestProtection : uint32_t {
    eGuestNone = 0,
    eGuestRead = 1,
    eGuestWrite = 2,
    eGuestExecute = 4,
};

// What a block holds; it decides the block's initial protection.
enum class EGuestBlockKind : uint8_t {
    eCode,      // module code: read-only until linked, then read+execute (Protect)
    eData,      // module data block: read+write
    eVariables, // instance variable blocks: read+write
    eStack,     // guest stack: read+write
    eText,      // texts handed to scripts: read-only
};

// One block of the address space, zero-filled when allocated. `host` stays valid until the
// block is freed, so the host may read and patch guest memory through it directly.
struct SGuestBlock {
    uint32_t address = 0;
    uint32_t size = 0; // the size asked for; the guest may touch up to the page end
    uint8_t* host = nullptr;
    explicit operator bool() const { return host != nullptr; }
};

// The arguments of one built-in call, as the host handler sees them. Word 0 lies at the
// lowest stack address: the receiver of a built-in that has one, else the first parameter.
class CGuestCallFrame {
public:
    CGuestCallFrame(CGuestMachine& machine, uint32_t index, const uint8_t* words, uint32_t count)
        : m_machine(machine), m_index(index), m_words(words), m_count(count)
    {
    }

    uint32_t Index() const { return m_index; }
    uint32_t WordCount() const { return m_count; }
    // Word i of the arguments; 0 for i at or past the handler's word count.
    uint32_t Word(uint32_t i) const
    {
        if (i >= m_count)
            return 0;
        uint32_t w; // the guest's stack need not be aligned
        std::memcpy(&w, m_words + 4 * i, 4);
        return w;
    }
    int32_t Int(uint32_t i) const { return static_cast<int32_t>(Word(i)); }
    CGuestMachine& Machine() const { return m_machine; }
    // Charges the running call with work the handler did beyond a call's fixed cost (a count of
    // what it went through, never measured time); a call over its budget ends when the handler
    // returns.
    void ChargeWork(uint64_t work) const;

private:
    CGuestMachine& m_machine;
    uint32_t m_index;
    const uint8_t* m_words;
    uint32_t m_count;
};

// A built-in handler: returns the word for EAX. It must not throw; if it does, the script
// call ends with a fault.
using GuestBuiltinHandler = uint32_t (*)(CGuestCallFrame& frame, void* context);

enum class EGuestEngine : uint8_t {
    eAutomatic,  // the translator when this host can run it, else the emulator
    eEmulated,   // the emulator
    eTranslated, // the translator; the emulator when this host cannot run it
};

// Whether this host can run the translator, and if not, why (a sentence). Checked once per run.
bool CanTranslateGuestCode(std::string* reason = nullptr);
// The engine a machine made with `asked` runs on this host (never eAutomatic).
EGuestEngine ResolveGuestEngine(EGuestEngine asked);
// "emulated" or "translated".
const char* GuestEngineName(EGuestEngine engine);

struct SGuestMachineConfig {
    uint32_t builtinCount = 2515;  // thunks made for indices 0 .. builtinCount-1
    uint32_t stackSize = 1u << 20; // bytes of guest stack shared by all nesting levels
    // Guest instructions one outermost call, with the calls it nests, may run before it is ended:
    // each block of code run is charged by its instruction count, the same in both processors and
    // on every machine, and the call ends at the first block reached by a jump, call or return
    // once the charges pass the budget (code reached by falling through a conditional jump is
    // charged unchecked); a built-in call counts as its fixed cost below plus what its handler
    // declares. What a runaway loop of one-instruction blocks costs the emulator (some 5 ns a
    // block) bounds it: such a loop ends within about half a second there, within a twentieth of
    // a second in the translated processor, while a bytecode interpreter of 10,000 steps (29
    // million instructions) fits three times over.
    uint64_t workBudget = 100'000'000;
    // Work charged for every built-in call beside what its handler declares: about what a call
    // costs the translated processor in instructions, so a loop around built-ins is stopped about
    // as soon as a loop of plain code. Never measured time: every machine charges the same.
    uint32_t builtinCallWork = 1000;
    // The compiler's helpers for 64-bit division and bit counts (script_helpers.h) run as native
    // operations where a module holds them as the module builder makes them, charged a fixed work
    // each (guest_helper_routines.h); off, their bodies run as any code.
    bool nativeHelpers = true;
    int maxDepth = 16;                   // deepest nesting of calls
    uint32_t textArenaLimit = 16u << 20; // bytes of distinct texts the arena may hold
    EGuestEngine engine = EGuestEngine::eAutomatic;
};

class CGuestMachine {
public:
    explicit CGuestMachine(const SGuestMachineConfig& config = {});
    ~CGuestMachine();
    CGuestMachine(const CGuestMachine&) = delete;
    CGuestMachine& operator=(const CGuestMachine&) = delete;

    // False when the processor could not be made; every other operation then fails.
    bool IsValid() const;
    const SGuestMachineConfig& Config() const;
    // The processor this machine runs guest code on (eEmulated or eTranslated).
    EGuestEngine Engine() const;

    // --- address space ---
    // A zero-filled block of at least `size` bytes (size 0 gets one page), guarded by unmapped
    // pages on both sides; an empty block when the space is exhausted.
    SGuestBlock Allocate(EGuestBlockKind kind, uint32_t size);
    // Frees the block that starts at `address`; false when no block starts there.
    bool Free(uint32_t address);
    // Sets the guest rights of the whole block that starts at `address`.
    bool Protect(uint32_t address, uint32_t protection);
    // Host pointer to [address, address + size) when that range lies inside one block, else null.
    uint8_t* HostPointer(uint32_t address, uint32_t size) const;
    // The NUL-terminated text at `address`, or null when the address is 0, outside every block,
    // or the text runs past the end of its block.
    const char* GuestString(uint32_t address) const;
    bool ReadWord(uint32_t address, uint32_t& value) const;
    bool WriteWord(uint32_t address, uint32_t value);

    // Copies a text into the text arena and returns its guest address; the same text always
    // gets the same address and stays for the life of the machine. 0 when the arena is full.
    uint32_t StoreText(std::string_view text);

    // --- built-ins ---
    // Guest address of the thunk of a built-in index (what a call site is linked against);
    // 0 for an index at or past builtinCount.
    uint32_t BuiltinAddress(uint32_t index) const;
    // Binds a handler to an index; the handler removes `wordCount` argument words. Calling a
    // thunk that has no handler ends the call with eUnboundBuiltin.
    bool SetBuiltin(uint32_t index, GuestBuiltinHandler handler, void* context, uint32_t wordCount);

    // --- calls ---
    // Calls the guest function at `entry` with the stdcall frame: the words are pushed from
    // the last to the first, so words[0] lies lowest (for a script entry, the address of the
    // variable block). Returns true with EAX in `result`, or false with result 0 when the call
    // faulted or ran out of budget (the error callback has been told). At most 16 words.
    bool Call(uint32_t entry, std::span<const uint32_t> words, uint32_t& result);
    // Current nesting: 0 outside any call, 1 inside an outermost call, ...
    int Depth() const;
    // Work charged so far to the outermost call that runs (or ran last).
    uint64_t WorkUsed() const;

    void SetErrorCallback(std::function<void(const SGuestError&)> callback);
    // The last error of any call (fault eNone before the first).
    const SGuestError& LastError() const;

    struct SImpl;

private:
    friend class CGuestCallFrame;
    std::unique_ptr<SImpl> m_impl;
};
