// The guest machine on the Unicorn engine. One engine runs each nesting level: the engine in
// use cannot be entered again from inside one of its own hooks, so a nested call runs on the
// next engine, which maps the same host memory at the same guest addresses.
//
// Guest code runs at the lowest privilege (ring 3) of a flat 32-bit protected-mode machine, so
// the processor itself refuses every privileged instruction (descriptor tables, control
// registers, I/O, interrupt flag, halt, time stamps) with a general-protection fault, which ends
// the call. Each engine enters ring 3 once, through an "iret" in the thunk page, and keeps the
// processor as it stands there as the start state of every call: what a 32-bit process also
// starts with (x87 control word 0x037F, empty tag word, MXCSR 0x1F80, direction flag clear).
//
// The engine does not raise the general-protection faults that depend on an operand (an aligned SSE
// form's 128-bit operand that is not 16-byte aligned, a reserved MXCSR bit loaded): a code hook at
// each instruction that has one checks it before the instruction runs. An engine gets the hooks of
// a block, and a translation of the block made with them, when it first comes to run the block,
// so code without such instructions runs as fast as before.
//
// Memory rights come from the block table through the engine's page-fill hook (virtual TLB), so
// guest pages stay on the engine's fast path: no memory hook watches the whole space. The hook
// also notes the page and kind of an access it refuses, for the fault report.

#include "platform/x86/guest_machine.h"

#include <unicorn/unicorn.h>

#if UC_API_MAJOR < 2 || (UC_API_MAJOR == 2 && UC_API_MINOR < 1)
#error "the script processor needs Unicorn 2.1 or newer (tools/install-deps.sh installs it)"
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/x86/guest_address_map.h"
#include "platform/x86/guest_helper_routines.h"
#include "platform/x86/guest_instruction_rules.h"
#include "platform/x86/guest_translator.h"

namespace {

// Layout of the guest address space. The first 64 KB stay unmapped so that null pointers and
// small offsets from them fault.
constexpr uint32_t kThunkBase = 0x00010000;
constexpr uint32_t kThunkSize = 4; // "ret" and three breakpoint bytes
// The descriptor table of the flat segments, read-only, after the thunks and well below the arena:
// the pages under the first block (the stack) must stay unmapped, so that running off the stack
// faults as a write outside every block. The page also holds the frame that the entry gate's
// "iret" takes.
constexpr uint32_t kSystemPage = 0x000F0000;
constexpr uint32_t kGateFrameOffset = 0x800;
constexpr uint32_t kArenaBegin = 0x00100000;
constexpr uint32_t kArenaEnd = 0xFFF00000;
// The stop address handed to the engine lies inside the entry gate's padding, where no code runs:
// the gate's "iret" goes there, so that an engine stops in ring 3 once it has entered it. Calls
// end at the return trap instead, because a stop address inside module code makes the engine
// translate code again per call. (The engine looks up the stop address's page at each start; in
// the thunk page that look-up stays in its cache.)
constexpr uint32_t kStopOffset = 2;
constexpr uint8_t kRet = 0xC3, kBreak = 0xCC, kHalt = 0xF4, kIret = 0xCF;
constexpr size_t kMaxCallWords = 16;
constexpr uint32_t kTextChunk = 64 * 1024;

// Flat 4 GB segments: ring-0 code and data for the entry gate, ring-3 code and data for scripts.
// The accessed bits are set, so that the processor never writes the (read-only) table.
constexpr uint64_t kDescriptors[] = {
    0,
    0x00CF9B000000FFFFull, // 0x08 ring-0 code
    0x00CF93000000FFFFull, // 0x10 ring-0 data
    0x00CFFB000000FFFFull, // 0x18 ring-3 code
    0x00CFF3000000FFFFull, // 0x20 ring-3 data
};
constexpr uint16_t kKernelData = 0x10, kUserCode = 0x18 | 3, kUserData = 0x20 | 3;
constexpr uint32_t kGeneralProtection = 13;
constexpr uint32_t kDebugTrap = 1;
constexpr uint32_t kTrapFlag = 1u << 8;
// The state a 32-bit process starts with.
constexpr uint16_t kStartControlWord = 0x037F; // all exceptions masked, 64-bit precision, round to nearest
constexpr uint16_t kEmptyTagWord = 0xFFFF;
constexpr uint32_t kStartMxcsr = 0x1F80;
constexpr uint32_t kStartFlags = 0x202;         // interrupts on, direction clear, I/O privilege 0
constexpr uint64_t kTimeStampDisable = 1u << 2; // CR4.TSD: rdtsc faults outside ring 0

uint32_t UnicornRights(uint32_t protection)
{
    uint32_t perms = 0;
    if (protection & eGuestRead)
        perms |= UC_PROT_READ;
    if (protection & eGuestWrite)
        perms |= UC_PROT_WRITE;
    if (protection & eGuestExecute)
        perms |= UC_PROT_EXEC;
    return perms;
}

uint32_t InitialProtection(EGuestBlockKind kind)
{
    switch (kind) {
    case EGuestBlockKind::eCode:
        return eGuestRead;
    case EGuestBlockKind::eText:
        return eGuestRead;
    default:
        return eGuestRead | eGuestWrite;
    }
}

uint32_t RightNeeded(uc_mem_type type)
{
    switch (type) {
    case UC_MEM_WRITE:
        return eGuestWrite;
    case UC_MEM_FETCH:
        return eGuestExecute;
    default:
        return eGuestRead;
    }
}

EGuestFault RefusedAccess(uc_mem_type type, bool mapped)
{
    switch (type) {
    case UC_MEM_WRITE:
        return mapped ? EGuestFault::eWriteProtected : EGuestFault::eWriteUnmapped;
    case UC_MEM_FETCH:
        return mapped ? EGuestFault::eFetchProtected : EGuestFault::eFetchUnmapped;
    default:
        return mapped ? EGuestFault::eReadProtected : EGuestFault::eReadUnmapped;
    }
}

EGuestFault FaultOfError(uc_err err)
{
    switch (err) {
    case UC_ERR_READ_UNMAPPED:
        return EGuestFault::eReadUnmapped;
    case UC_ERR_WRITE_UNMAPPED:
        return EGuestFault::eWriteUnmapped;
    case UC_ERR_FETCH_UNMAPPED:
        return EGuestFault::eFetchUnmapped;
    case UC_ERR_READ_PROT:
        return EGuestFault::eReadProtected;
    case UC_ERR_WRITE_PROT:
        return EGuestFault::eWriteProtected;
    case UC_ERR_FETCH_PROT:
        return EGuestFault::eFetchProtected;
    case UC_ERR_INSN_INVALID:
        return EGuestFault::eInvalidInstruction;
    case UC_ERR_EXCEPTION:
        return EGuestFault::eInterrupt;
    default:
        return EGuestFault::eStopped;
    }
}

struct SBuiltin {
    GuestBuiltinHandler handler = nullptr;
    void* context = nullptr;
    uint32_t wordCount = 0;
};

} // namespace

struct CGuestMachine::SImpl {
    struct SEngine {
        SImpl* owner = nullptr;
        int level = 0; // index in engines: the call depth it serves minus one
        uc_engine* uc = nullptr;
        SGuestError fault; // set by a hook that ended the run
        uint32_t faultAddress = 0;
        // The page-fill hook's last refusal: the run ends with the engine's memory error.
        EGuestFault refused = EGuestFault::eNone;
        bool returned = false; // the guest reached the return trap
        // A block with a refused instruction inside it: the engine stopped before the block, and
        // runs it again up to the refused instruction (the instructions before it do their work,
        // as in the translated processor), charged once.
        struct SRefusal {
            bool pending = false;
            uint32_t block = 0, at = 0;
            SGuestRefusal refusal;
        } refusal;
        bool rerunning = false;
        // A helper served natively at a block's start: the engine stopped before the block, and
        // goes on at the helper's return address.
        bool resume = false;
        uint32_t resumeAt = 0;
        // Where the last block falls through after its conditional jump (0: it does not): a block
        // starting there is charged without the budget's check (GuestFallThroughUnchecked).
        uint32_t fallAt = 0;
        // The repeated string instruction the last block ended with (0: none): the engine runs each
        // further round of it as a block of its own, not checked (GuestRepeatedString).
        uint32_t repeatAt = 0;
        // Further rounds of that instruction run so far, charged when the code after it starts.
        uint64_t repeatRounds = 0;
        // Code hooks of the instructions with an operand check (GuestOperandCheck), by address: each
        // checks its instruction's operand before it runs. The blocks (as keys of blockCounts) whose
        // checks this engine has, in its hooks and in its translations of the blocks.
        struct SCheck {
            SEngine* engine = nullptr;
            SGuestCheckedOperand operand;
            uc_hook hook = 0;
        };
        std::unordered_map<uint32_t, SCheck> checkHooks; // each element is its hook's user data
        std::unordered_set<uint64_t> armed;
        // A block whose checks the engine must get before it runs it: the engine stopped before the
        // block, and goes on at it (resumeAt) once they are in.
        bool arm = false;
        uint32_t armSize = 0;
        // The processor just after the entry gate (ring 3, segments loaded, start state of the
        // units). Every call starts from it again, so that nothing a module changes (the
        // floating-point units' modes, flags, segment registers) reaches the calls that follow.
        uc_context* start = nullptr;

        ~SEngine()
        {
            if (start)
                uc_context_free(start);
            if (uc)
                uc_close(uc);
        }
    };

    CGuestMachine& self;
    SGuestMachineConfig config;
    CGuestAddressMap map{kArenaBegin, kArenaEnd};
    std::vector<std::unique_ptr<SEngine>> engines;
    std::vector<uint32_t> innerEsp; // per level: ESP at the built-in call that nests
    std::vector<SBuiltin> builtins;
    uint8_t* thunks = nullptr;
    uint32_t thunkMapped = 0;
    uint32_t returnTrap = 0; // a halt: ring 3 may not run it, and the fault there ends the call
    uint32_t enterGate = 0;  // the "iret" that enters ring 3 at the entry
    uint8_t* systemPage = nullptr;
    uint64_t workUsed = 0; // budget charged so far by the outermost call and its nested calls
    SGuestBlock stack;
    const CGuestAddressMap::SBlock* stackBlock = nullptr; // its entry in the map, for its rights
    bool valid = false;
    int depth = 0;
    std::vector<uint32_t> pendingFrees; // frees asked for during a call
    std::function<void(const SGuestError&)> onError;
    SGuestError lastError;
    // The translated processor, when it runs this machine (else the engines above do), and its
    // processor per nesting level.
    std::unique_ptr<CGuestTranslator> translator;
    std::vector<std::unique_ptr<CGuestTranslator::SThread>> threads;

    // Instruction counts of the blocks the emulator ran: (size << 32 | address) -> count. The
    // budget asks once per block run, so a small direct-mapped table answers first and the map
    // only when that slot holds another block.
    struct SBlockCount {
        uint64_t key = ~uint64_t(0);
        uint32_t count = 0; // what the block is charged (up to a refused instruction)
        // The block holds a refused instruction or instructions with operand checks (its scan tells).
        bool special = false;
        EGuestHelper helper = EGuestHelper::eNone; // the block is a recognised helper's entry
        bool fallThroughUnchecked = false;         // it ends in a conditional jump
        uint32_t repeatedOffset = ~0u;             // it ends in a repeated string instruction there
    };
    struct SScannedBlock {
        SGuestBlockScan scan;
        EGuestHelper helper = EGuestHelper::eNone;
    };
    static constexpr uint32_t kBlockCountSlots = 4096;
    std::unique_ptr<SBlockCount[]> recentBlockCounts = std::make_unique<SBlockCount[]>(kBlockCountSlots);
    std::unordered_map<uint64_t, SScannedBlock> blockCounts;
    void ForgetBlockCounts()
    {
        blockCounts.clear();
        std::fill_n(recentBlockCounts.get(), kBlockCountSlots, SBlockCount{});
        for (auto& engine : engines) {
            if (engine)
                engine->armed.clear();
        }
    }

    std::unordered_map<std::string, uint32_t> texts;
    uint32_t textBytes = 0;
    SGuestBlock textChunk;
    uint32_t textUsed = 0;

    explicit SImpl(CGuestMachine& machine, const SGuestMachineConfig& cfg) : self(machine), config(cfg) {}

    ~SImpl()
    {
        engines.clear();
        if (!translator) {
            for (auto& [address, block] : map.Blocks())
                std::free(block.host);
        }
        std::free(thunks);
        std::free(systemPage);
    }

    bool MapInto(uc_engine* uc, uint32_t address, uint32_t mapped, uint8_t* host, uint32_t protection)
    {
        return uc_mem_map_ptr(uc, address, mapped, UnicornRights(protection), host) == UC_ERR_OK;
    }

    SEngine* Engine(int level)
    {
        while (static_cast<int>(engines.size()) <= level) {
            engines.emplace_back();
            innerEsp.push_back(0);
        }
        if (!engines[level] && !MakeEngine(level))
            return nullptr;
        return engines[level].get();
    }

    bool MakeEngine(int level)
    {
        auto engine = std::make_unique<SEngine>();
        engine->owner = this;
        engine->level = level;
        if (uc_open(UC_ARCH_X86, UC_MODE_32, &engine->uc) != UC_ERR_OK) {
            engine->uc = nullptr;
            return false;
        }
        uc_engine* uc = engine->uc;
        bool ok = uc_ctl_tlb_mode(uc, UC_TLB_VIRTUAL) == UC_ERR_OK;
        ok = ok && MapInto(uc, kThunkBase, thunkMapped, thunks, eGuestRead | eGuestExecute);
        ok = ok && MapInto(uc, kSystemPage, CGuestAddressMap::kPageSize, systemPage, eGuestRead);
        for (auto& [address, block] : map.Blocks()) {
            ok = ok && MapInto(uc, address, block.mapped, block.host, block.protection);
        }
        void* user = engine.get();
        uc_hook hook;
        const uint64_t thunkEnd = kThunkBase + uint64_t(config.builtinCount) * kThunkSize - 1;
        if (config.builtinCount) {
            ok = ok && uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&OnThunk), user, kThunkBase,
                                   thunkEnd) == UC_ERR_OK;
        }
        ok = ok &&
             uc_hook_add(uc, &hook, UC_HOOK_TLB_FILL, reinterpret_cast<void*>(&OnFillPage), user, 1, 0) == UC_ERR_OK;
        ok = ok && uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnBlock), user, 1, 0) == UC_ERR_OK;
        ok = ok && uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), user, 1, 0) == UC_ERR_OK;
        // The engine runs these as no-ops whatever the privilege; for a script they are faults.
        ok = ok && uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&OnSyscall), user, 1, 0,
                               UC_X86_INS_SYSCALL) == UC_ERR_OK;
        ok = ok && uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&OnSysenter), user, 1, 0,
                               UC_X86_INS_SYSENTER) == UC_ERR_OK;
        // Port access is refused at ring 3, but the engine does not check every form of it.
        ok = ok && uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&OnPortIn), user, 1, 0,
                               UC_X86_INS_IN) == UC_ERR_OK;
        ok = ok && uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&OnPortOut), user, 1, 0,
                               UC_X86_INS_OUT) == UC_ERR_OK;
        ok = ok && SetStartState(uc) && EnterUserMode(*engine);
        ok = ok && uc_context_alloc(uc, &engine->start) == UC_ERR_OK && uc_context_save(uc, engine->start) == UC_ERR_OK;
        if (!ok)
            return false;
        engines[level] = std::move(engine);
        return true;
    }

    // Ring 0 at the entry gate, with the flat segments and the units as a new process has them.
    static bool SetStartState(uc_engine* uc)
    {
        uc_x86_mmr gdt{};
        gdt.base = kSystemPage;
        gdt.limit = sizeof kDescriptors - 1;
        bool ok = uc_reg_write(uc, UC_X86_REG_GDTR, &gdt) == UC_ERR_OK;
        const uint32_t kernelData = kKernelData, userData = kUserData;
        ok = ok && uc_reg_write(uc, UC_X86_REG_SS, &kernelData) == UC_ERR_OK;
        for (int reg : {UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_FS, UC_X86_REG_GS}) {
            ok = ok && uc_reg_write(uc, reg, &userData) == UC_ERR_OK;
        }
        uint64_t cr4 = 0;
        ok = ok && uc_reg_read(uc, UC_X86_REG_CR4, &cr4) == UC_ERR_OK;
        cr4 |= kTimeStampDisable;
        ok = ok && uc_reg_write(uc, UC_X86_REG_CR4, &cr4) == UC_ERR_OK;
        const uint32_t controlWord = kStartControlWord, statusWord = 0, tagWord = kEmptyTagWord, mxcsr = kStartMxcsr;
        ok = ok && uc_reg_write(uc, UC_X86_REG_FPCW, &controlWord) == UC_ERR_OK;
        ok = ok && uc_reg_write(uc, UC_X86_REG_FPSW, &statusWord) == UC_ERR_OK;
        ok = ok && uc_reg_write(uc, UC_X86_REG_FPTAG, &tagWord) == UC_ERR_OK;
        ok = ok && uc_reg_write(uc, UC_X86_REG_MXCSR, &mxcsr) == UC_ERR_OK;
        return ok;
    }

    // Runs the entry gate once: its "iret" takes the frame in the system page into ring 3 at the
    // stop address, where the engine stops. Running it once per engine rather than per call
    // spares each call the descriptor loads of the privilege change, half of an empty call's work.
    bool EnterUserMode(SEngine& engine)
    {
        // The gate's one instruction is no script's work: a nested engine made near the end of
        // a call's budget must still enter.
        const uint64_t work = workUsed;
        workUsed = 0;
        const uint32_t gateStack = kSystemPage + kGateFrameOffset;
        bool ok = uc_reg_write(engine.uc, UC_X86_REG_ESP, &gateStack) == UC_ERR_OK;
        ok = ok && uc_emu_start(engine.uc, enterGate, enterGate + kStopOffset, 0, 0) == UC_ERR_OK;
        workUsed = work;
        uint32_t eip = 0, cs = 0;
        ok = ok && uc_reg_read(engine.uc, UC_X86_REG_EIP, &eip) == UC_ERR_OK &&
             uc_reg_read(engine.uc, UC_X86_REG_CS, &cs) == UC_ERR_OK;
        const uint32_t zero = 0;
        ok = ok && uc_reg_write(engine.uc, UC_X86_REG_ESP, &zero) == UC_ERR_OK;
        engine.fault = {};
        engine.refused = EGuestFault::eNone;
        return ok && eip == enterGate + kStopOffset && cs == kUserCode;
    }

    static void Stop(SEngine* engine, EGuestFault fault, uint32_t eip, uint32_t detail)
    {
        engine->fault.fault = fault;
        engine->fault.eip = eip;
        engine->fault.detail = detail;
        uc_emu_stop(engine->uc);
    }

    // A built-in thunk is about to run its "ret": do the built-in's work on the host, then let
    // the "ret" return past the removed argument words.
    static void OnThunk(uc_engine* uc, uint64_t address, uint32_t, void* user)
    {
        auto* engine = static_cast<SEngine*>(user);
        SImpl& m = *engine->owner;
        const uint32_t offset = static_cast<uint32_t>(address) - kThunkBase;
        if (offset % kThunkSize != 0)
            return; // a breakpoint byte: the interrupt hook ends the call
        const uint32_t index = offset / kThunkSize;
        const SBuiltin& builtin = m.builtins[index];
        if (!builtin.handler)
            return Stop(engine, EGuestFault::eUnboundBuiltin, uint32_t(address), index);

        uint32_t esp = 0;
        uc_reg_read(uc, UC_X86_REG_ESP, &esp);
        const uint32_t bytes = 4 * (builtin.wordCount + 1);
        uint8_t* words = m.StackWords(esp, bytes);
        if (!words)
            return Stop(engine, EGuestFault::eBadStack, uint32_t(address), index);
        if (!m.ChargeBuiltinCall())
            return Stop(engine, EGuestFault::eBudgetExceeded, uint32_t(address), 0);
        CGuestCallFrame frame(m.self, index, words + 4, builtin.wordCount);
        m.innerEsp[engine->level] = esp;
        uint32_t result = 0;
        try {
            result = builtin.handler(frame, builtin.context);
        } catch (...) {
            return Stop(engine, EGuestFault::eHandlerFailed, uint32_t(address), index);
        }
        // Callee cleans: the return address moves up over the argument words.
        std::memmove(words + 4 * builtin.wordCount, words, 4);
        esp += 4 * builtin.wordCount;
        static int regs[2] = {UC_X86_REG_ESP, UC_X86_REG_EAX};
        void* values[2] = {&esp, &result};
        uc_reg_write_batch(uc, regs, values, 2);
        // Work the handler declared may have used up the budget.
        if (m.workUsed > m.config.workBudget)
            Stop(engine, EGuestFault::eBudgetExceeded, uint32_t(address), 0);
    }

    // Charges a built-in call's fixed cost, just before its handler runs (in both processors);
    // false when that leaves the call over its budget.
    bool ChargeBuiltinCall()
    {
        workUsed += config.builtinCallWork;
        return workUsed <= config.workBudget;
    }

    SBlockCount& SlotOf(uint32_t address, uint32_t size)
    {
        return recentBlockCounts[(address ^ (address >> 12) ^ size) & (kBlockCountSlots - 1)];
    }

    // The scan of a block the engine runs, made once; its charge goes into the recent slots.
    const SScannedBlock& ScanOf(uint32_t address, uint32_t size)
    {
        const uint64_t key = uint64_t(size) << 32 | address;
        auto it = blockCounts.find(key);
        if (it == blockCounts.end()) {
            SScannedBlock scanned;
            if (const uint8_t* code = self.HostPointer(address, size))
                scanned.scan = ScanGuestBlock(code, size);
            else
                scanned.scan.count = size;
            scanned.helper = HelperAt(address);
            it = blockCounts.emplace(key, scanned).first;
        }
        const SScannedBlock& scanned = it->second;
        const bool refused = scanned.scan.refusal.fault != EGuestFault::eNone;
        SlotOf(address, size) = {key,
                                 refused ? scanned.scan.countToRefused : scanned.scan.count,
                                 refused || !scanned.scan.checkedOffsets.empty(),
                                 scanned.helper,
                                 scanned.scan.fallThroughUnchecked,
                                 scanned.scan.repeatedOffset};
        return scanned;
    }

    // The recognised helper whose entry is `address` (guest_helper_routines.h): its body must lie
    // in a block the guest may run and not write, so that it stays what was recognised.
    EGuestHelper HelperAt(uint32_t address) const
    {
        if (!config.nativeHelpers)
            return EGuestHelper::eNone;
        uint32_t start = 0;
        const CGuestAddressMap::SBlock* block = map.Containing(address, 1, &start);
        if (!block || !(block->protection & eGuestExecute) || (block->protection & eGuestWrite))
            return EGuestHelper::eNone;
        return RecogniseGuestHelper(block->host, block->mapped, address - start);
    }
    static EGuestHelper TranslatedHelperAt(void* context, uint32_t address)
    {
        return static_cast<const SImpl*>(context)->HelperAt(address);
    }

    // The emulator at a recognised helper's entry: true when the call was served natively (its
    // work charged, the registers set, the engine stopped to go on at the return address: a new
    // EIP written in a block's hook would not keep the engine from running the block).
    __attribute__((noinline)) bool ServeHelper(SEngine& engine, EGuestHelper helper)
    {
        if (workUsed + kGuestHelperWork > config.workBudget || !stackBlock || !(stackBlock->protection & eGuestWrite))
            return false;
        static int regs[3] = {UC_X86_REG_EAX, UC_X86_REG_EDX, UC_X86_REG_ESP};
        SGuestHelperCall call;
        void* values[3] = {&call.eax, &call.edx, &call.esp};
        uc_reg_read_batch(engine.uc, regs, values, 3);
        if (!ServeGuestHelper(helper, stack.host, stack.address, stack.address + stack.size, call))
            return false;
        workUsed += kGuestHelperWork;
        uc_reg_write_batch(engine.uc, regs, values, 3);
        engine.resume = true;
        engine.resumeAt = call.eip;
        engine.fallAt = 0;
        engine.repeatAt = 0;
        engine.repeatRounds = 0;
        uc_emu_stop(engine.uc);
        return true;
    }

    // Host pointer to a built-in's return address and argument words at `esp`, when they lie in
    // writable guest memory; null otherwise. The guest stack is where they nearly always are.
    uint8_t* StackWords(uint32_t esp, uint32_t bytes) const
    {
        if (stackBlock && (stackBlock->protection & eGuestWrite) && esp >= stack.address &&
            uint64_t(esp - stack.address) + bytes <= stack.size) {
            return stack.host + (esp - stack.address);
        }
        uint32_t start = 0;
        const CGuestAddressMap::SBlock* block = map.Containing(esp, bytes, &start);
        if (!block || !(block->protection & eGuestWrite))
            return nullptr;
        return block->host + (esp - start);
    }

    // Charges each block by its count of guest instructions, as the translated processor does:
    // the work it does, the same on every machine.
    // A block with a refused instruction is charged up to that instruction, as the translated
    // processor's block ends there.
    static void OnBlock(uc_engine* uc, uint64_t address, uint32_t size, void* user)
    {
        auto* engine = static_cast<SEngine*>(user);
        SImpl& m = *engine->owner;
        if (engine->rerunning)
            return;
        // The return trap is neither charged nor checked: the translated processor leaves its code
        // there and returns, so a call whose last code ran past the budget unchecked (after a
        // conditional jump) returns on both.
        if (uint32_t(address) == m.returnTrap) {
            engine->fallAt = 0;
            engine->repeatAt = 0;
            engine->repeatRounds = 0;
            return;
        }
        if (uint32_t(address) == engine->repeatAt) {
            ++engine->repeatRounds; // a further round of the repeated string instruction
            return;
        }
        m.workUsed += engine->repeatRounds;
        engine->repeatRounds = 0;
        // Reached by falling through a conditional jump: charged, not checked (nor a helper's entry).
        const bool fell = uint32_t(address) == engine->fallAt;
        // The budget asks once per block run: the recent slots answer first.
        const SBlockCount& slot = m.SlotOf(uint32_t(address), size);
        const bool known = slot.key == (uint64_t(size) << 32 | uint32_t(address));
        if (known && !slot.special) {
            if (slot.helper != EGuestHelper::eNone && !fell && m.ServeHelper(*engine, slot.helper)) [[unlikely]]
                return;
            engine->fallAt = slot.fallThroughUnchecked ? uint32_t(address) + size : 0;
            engine->repeatAt = slot.repeatedOffset != ~0u ? uint32_t(address) + slot.repeatedOffset : 0;
            m.workUsed += slot.count;
            if (m.workUsed > m.config.workBudget && !fell)
                Stop(engine, EGuestFault::eBudgetExceeded, uint32_t(address), 0);
            return;
        }
        const SScannedBlock& scanned = m.ScanOf(uint32_t(address), size);
        if (scanned.helper != EGuestHelper::eNone && !fell && m.ServeHelper(*engine, scanned.helper))
            return;
        const SGuestBlockScan& scan = scanned.scan;
        if (!scan.checkedOffsets.empty() && !engine->armed.contains(uint64_t(size) << 32 | uint32_t(address))) {
            // Not charged yet: it is charged when it runs with its checks.
            engine->arm = true;
            engine->armSize = size;
            engine->resume = true;
            engine->resumeAt = uint32_t(address);
            uc_emu_stop(uc);
            return;
        }
        engine->fallAt = scan.fallThroughUnchecked ? uint32_t(address) + size : 0;
        engine->repeatAt = scan.repeatedOffset != ~0u ? uint32_t(address) + scan.repeatedOffset : 0;
        const bool refused = scan.refusal.fault != EGuestFault::eNone;
        m.workUsed += refused ? scan.countToRefused : scan.count;
        if (m.workUsed > m.config.workBudget && !fell)
            return Stop(engine, EGuestFault::eBudgetExceeded, uint32_t(address), 0);
        if (!refused)
            return;
        if (scan.refusedOffset == 0)
            return Stop(engine, scan.refusal.fault, uint32_t(address), scan.refusal.detail);
        engine->refusal = {true, uint32_t(address), uint32_t(address) + scan.refusedOffset, scan.refusal};
        uc_emu_stop(uc);
    }

    // Gives the engine the checks of the block it stopped before (OnBlock): a hook at each checked
    // instruction, and a translation of the block made with them.
    void ArmChecks(SEngine& engine)
    {
        engine.arm = false;
        const uint32_t address = engine.resumeAt;
        const uint64_t key = uint64_t(engine.armSize) << 32 | address;
        auto it = blockCounts.find(key);
        if (it == blockCounts.end())
            return;
        for (uint32_t offset : it->second.scan.checkedOffsets) {
            const uint32_t at = address + offset;
            uint32_t start = 0;
            const CGuestAddressMap::SBlock* block = map.Containing(at, 1, &start);
            if (!block || engine.checkHooks.contains(at))
                continue;
            const uint32_t room = std::min<uint32_t>(15, block->mapped - (at - start));
            SEngine::SCheck& check = engine.checkHooks[at];
            check = {&engine, GuestCheckedOperand(block->host + (at - start), room), 0};
            if (uc_hook_add(engine.uc, &check.hook, UC_HOOK_CODE, reinterpret_cast<void*>(&OnCheckedInstruction),
                            &check, at, at) != UC_ERR_OK)
                engine.checkHooks.erase(at);
        }
        uc_ctl_remove_cache(engine.uc, address, uint64_t(address) + engine.armSize);
        engine.armed.insert(key);
    }

    // Drops the checks of the instructions in [begin, end) (code freed or protected again).
    static void DropChecks(SEngine& engine, uint32_t begin, uint64_t end)
    {
        for (auto it = engine.checkHooks.begin(); it != engine.checkHooks.end();) {
            if (it->first >= begin && it->first < end) {
                uc_hook_del(engine.uc, it->second.hook);
                it = engine.checkHooks.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Host pointer to [address, address + size) when the guest may read all of it, else null.
    const uint8_t* GuestReadable(uint32_t address, uint32_t size) const
    {
        const uint64_t end = uint64_t(address) + size;
        if (address >= kThunkBase && end <= kThunkBase + uint64_t(thunkMapped))
            return thunks + (address - kThunkBase);
        if (address >= kSystemPage && end <= kSystemPage + uint64_t(CGuestAddressMap::kPageSize))
            return systemPage + (address - kSystemPage);
        uint32_t start = 0;
        const CGuestAddressMap::SBlock* block = map.Containing(address, size, &start);
        return block && (block->protection & eGuestRead) ? block->host + (address - start) : nullptr;
    }

    // An instruction with an operand check is about to run: the general-protection fault the
    // processor raises for its operand ends the call at it, before it does anything.
    static void OnCheckedInstruction(uc_engine* uc, uint64_t address, uint32_t, void* user)
    {
        const auto& check = *static_cast<const SEngine::SCheck*>(user);
        const SImpl& m = *check.engine->owner;
        const SGuestCheckedOperand& operand = check.operand;
        static const int kRegs[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                                     UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};
        uint32_t at = operand.displacement, value = 0;
        if (operand.base >= 0 && uc_reg_read(uc, kRegs[operand.base], &value) == UC_ERR_OK)
            at += value;
        if (operand.index >= 0 && uc_reg_read(uc, kRegs[operand.index], &value) == UC_ERR_OK)
            at += value * operand.scale;
        // A value the guest may not read is left to the instruction, which faults reading it.
        const auto reservedMxcsr = [&](uint32_t from, uint32_t size, uint32_t offset) {
            const uint8_t* p = m.GuestReadable(from, size);
            uint32_t mxcsr = 0;
            if (p)
                std::memcpy(&mxcsr, p + offset, 4);
            return (mxcsr & ~kGuestMxcsrBits) != 0;
        };
        bool fault = false;
        switch (operand.check) {
        case EGuestOperandCheck::eNone:
            break;
        case EGuestOperandCheck::eAligned:
            fault = at % 16 != 0;
            break;
        case EGuestOperandCheck::eMxcsr:
            fault = reservedMxcsr(at, 4, 0);
            break;
        case EGuestOperandCheck::eImageMxcsr:
            // A misaligned image is the engine's own general-protection fault.
            fault = at % 16 == 0 && reservedMxcsr(at, 512, kGuestImageMxcsrOffset);
            break;
        }
        if (fault)
            Stop(check.engine, EGuestFault::ePrivilegedInstruction, uint32_t(address), kGeneralProtection);
    }

    // The rights of a page, from the block table; a refused access ends the run with the
    // engine's memory error, and the page and kind are kept for the report.
    static bool OnFillPage(uc_engine*, uint64_t address, uc_mem_type type, uc_tlb_entry* result, void* user)
    {
        auto* engine = static_cast<SEngine*>(user);
        const SImpl& m = *engine->owner;
        const uint32_t page = static_cast<uint32_t>(address);
        uint32_t rights = eGuestNone, start = 0;
        bool mapped = true;
        if (page >= kThunkBase && page < kThunkBase + m.thunkMapped) {
            rights = eGuestRead | eGuestExecute;
        } else if (page == kSystemPage) {
            rights = eGuestRead;
        } else if (const CGuestAddressMap::SBlock* block = m.map.Containing(page, 1, &start)) {
            rights = block->protection;
        } else {
            mapped = false;
        }
        if (!(rights & RightNeeded(type))) {
            // The first refusal is the script's fault; the engine may touch more pages on its
            // way out (the exception it raises), which must not overwrite it.
            if (engine->refused == EGuestFault::eNone) {
                engine->refused = RefusedAccess(type, mapped);
                engine->faultAddress = page;
            }
            return false;
        }
        result->paddr = address;
        result->perms = static_cast<uc_prot>(UnicornRights(rights));
        return true;
    }

    // The byte a refused data access of the instruction at `eip` went for in `page`.
    uint32_t ExactAddress(SEngine& engine, uint32_t eip, uint32_t page, bool* readAndWritten) const
    {
        static const int kRegs[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                                     UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};
        uint32_t regs[8] = {};
        void* values[8];
        for (int i = 0; i < 8; ++i)
            values[i] = &regs[i];
        uc_reg_read_batch(engine.uc, const_cast<int*>(kRegs), values, 8);
        uint32_t start = 0;
        const CGuestAddressMap::SBlock* block = map.Containing(eip, 1, &start);
        if (!block)
            return page;
        const uint32_t room = std::min<uint32_t>(15, block->mapped - (eip - start));
        return RefusedAccessAddress(block->host + (eip - start), room, regs, eip, page, readAndWritten);
    }

    static void OnInterrupt(uc_engine* uc, uint32_t number, void* user)
    {
        auto* engine = static_cast<SEngine*>(user);
        uint32_t eip = 0;
        uc_reg_read(uc, UC_X86_REG_EIP, &eip);
        if (number == kGeneralProtection && eip == engine->owner->returnTrap) {
            engine->returned = true;
            uc_emu_stop(uc);
            return;
        }
        // Single steps are not the script's to ask for (the translated processor keeps the trap
        // flag off): the flag goes and the guest goes on after the instruction the trap followed.
        uint32_t flags = 0;
        if (number == kDebugTrap && uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags) == UC_ERR_OK && (flags & kTrapFlag)) {
            flags &= ~kTrapFlag;
            uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
            return;
        }
        const EGuestFault fault =
            number == kGeneralProtection ? EGuestFault::ePrivilegedInstruction : EGuestFault::eInterrupt;
        Stop(engine, fault, eip, number);
    }

    static void EndSystemCall(uc_engine* uc, void* user, uint32_t opcode)
    {
        uint32_t eip = 0;
        uc_reg_read(uc, UC_X86_REG_EIP, &eip);
        Stop(static_cast<SEngine*>(user), EGuestFault::ePrivilegedInstruction, eip, opcode);
    }
    static void OnSyscall(uc_engine* uc, void* user) { EndSystemCall(uc, user, 0x0F05); }
    static void OnSysenter(uc_engine* uc, void* user) { EndSystemCall(uc, user, 0x0F34); }
    static uint32_t OnPortIn(uc_engine* uc, uint32_t, int, void* user)
    {
        EndSystemCall(uc, user, kGeneralProtection);
        return 0;
    }
    static void OnPortOut(uc_engine* uc, uint32_t, int, uint32_t, void* user)
    {
        EndSystemCall(uc, user, kGeneralProtection);
    }

    bool Report(EGuestFault fault, uint32_t eip, uint32_t address, uint32_t detail, int level)
    {
        lastError = SGuestError{fault, eip, address, detail, level};
        if (onError)
            onError(lastError);
        return false;
    }

    // A thunk reached by translated code at `regs.eip`: the built-in's work, then the thunk's
    // "ret" (EIP, ESP and EAX as the emulator leaves them). Any other byte of the thunk pages is
    // a breakpoint, reported after it as the emulator reports an "int3". The error names why the
    // call ends (fault eNone when it goes on).
    SGuestError RunThunk(int level, SGuestRegisters& regs)
    {
        const uint32_t eip = regs.eip;
        const auto fail = [&](EGuestFault fault, uint32_t at, uint32_t detail) {
            return SGuestError{fault, at, 0, detail, level + 1};
        };
        // The thunk's first instruction ("ret", or a breakpoint byte) is one instruction of work.
        if (++workUsed > config.workBudget)
            return fail(EGuestFault::eBudgetExceeded, eip, 0);
        const uint32_t offset = eip - kThunkBase;
        const uint32_t index = offset / kThunkSize;
        if (offset % kThunkSize != 0 || index >= config.builtinCount)
            return fail(EGuestFault::eInterrupt, eip + 1, 3);
        const SBuiltin& builtin = builtins[index];
        if (!builtin.handler)
            return fail(EGuestFault::eUnboundBuiltin, eip, index);
        uint32_t sp = regs.r[SGuestRegisters::eEsp];
        uint8_t* argWords = StackWords(sp, 4 * (builtin.wordCount + 1));
        if (!argWords)
            return fail(EGuestFault::eBadStack, eip, index);
        if (!ChargeBuiltinCall())
            return fail(EGuestFault::eBudgetExceeded, eip, 0);
        CGuestCallFrame callFrame(self, index, argWords + 4, builtin.wordCount);
        innerEsp[level] = sp;
        uint32_t value = 0;
        try {
            value = builtin.handler(callFrame, builtin.context);
        } catch (...) {
            return fail(EGuestFault::eHandlerFailed, eip, index);
        }
        // Work the handler declared may have used up the budget.
        if (workUsed > config.workBudget)
            return fail(EGuestFault::eBudgetExceeded, eip, 0);
        // Callee cleans: the return address moves up over the argument words, as in the emulator.
        std::memmove(argWords + 4 * builtin.wordCount, argWords, 4);
        uint32_t back = 0;
        std::memcpy(&back, argWords + 4 * builtin.wordCount, 4);
        sp += 4 * builtin.wordCount + 4;
        regs.r[SGuestRegisters::eEsp] = sp;
        regs.r[SGuestRegisters::eEax] = value;
        regs.eip = back;
        return {};
    }

    // Translated code calls a thunk directly (without leaving the code it runs): the thunk's
    // work on the registers of the innermost call, with its budget handed over and back.
    static bool OnTranslatedThunk(void* context, SGuestRegisters& regs, int64_t& budget, SGuestError& error)
    {
        SImpl& m = *static_cast<SImpl*>(context);
        m.workUsed = uint64_t(int64_t(m.config.workBudget) - budget);
        error = m.RunThunk(m.depth - 1, regs);
        budget = int64_t(m.config.workBudget) - int64_t(m.workUsed);
        return error.fault == EGuestFault::eNone;
    }

    // Call on the translated processor: it runs until control reaches a thunk or the return
    // trap, which are handled here as the emulator's hooks handle them.
    bool CallTranslated(uint32_t entry, std::span<const uint32_t> words, uint32_t& result)
    {
        const int level = depth;
        while (static_cast<int>(threads.size()) <= level) {
            threads.push_back(translator->NewThread());
            innerEsp.push_back(0);
        }
        if (!threads[level])
            return Report(EGuestFault::eBadCall, entry, 0, 0, level + 1);
        CGuestTranslator::SThread& thread = *threads[level];
        uint32_t esp = level == 0 ? stack.address + stack.size : innerEsp[level - 1];
        const uint32_t frameBytes = 4 * static_cast<uint32_t>(words.size() + 1);
        if (esp < stack.address + frameBytes || esp > stack.address + stack.size)
            return Report(EGuestFault::eBadStack, entry, esp, 0, level + 1);
        esp -= frameBytes;
        auto* frame = reinterpret_cast<uint32_t*>(stack.host + (esp - stack.address));
        frame[0] = returnTrap;
        for (size_t i = 0; i < words.size(); ++i)
            frame[i + 1] = words[i];
        CGuestTranslator::Reset(thread);
        SGuestRegisters& regs = CGuestTranslator::Registers(thread);
        regs.r[SGuestRegisters::eEsp] = esp;
        regs.eip = entry;
        if (level == 0)
            workUsed = 0;

        ++depth;
        bool ok = true;
        for (;;) {
            int64_t budget = int64_t(config.workBudget) - int64_t(workUsed);
            const SGuestExit exit = translator->Run(thread, budget);
            workUsed = uint64_t(int64_t(config.workBudget) - budget);
            if (exit.kind == SGuestExit::eFault) {
                const SGuestError& f = exit.error;
                ok = Report(f.fault, f.eip, f.address, f.detail, level + 1);
                break;
            }
            if (regs.eip == returnTrap) {
                result = regs.r[SGuestRegisters::eEax];
                break;
            }
            const SGuestError error = RunThunk(level, regs);
            if (error.fault != EGuestFault::eNone) {
                ok = Report(error.fault, error.eip, error.address, error.detail, level + 1);
                break;
            }
        }
        --depth;
        if (depth == 0 && !pendingFrees.empty()) {
            std::vector<uint32_t> frees;
            frees.swap(pendingFrees);
            for (uint32_t address : frees)
                FreeNow(address);
        }
        return ok;
    }

    void FreeNow(uint32_t address)
    {
        CGuestAddressMap::SBlock* block = map.Find(address);
        if (!block)
            return;
        if (translator) {
            translator->Unmap(address, block->mapped);
            map.Release(address, block->mapped);
            map.Remove(address);
            return;
        }
        const bool flush = (block->protection & eGuestExecute) != 0;
        for (auto& engine : engines) {
            if (!engine)
                continue;
            // Translated code of the block must go while the block is still mapped.
            if (flush) {
                uc_ctl_remove_cache(engine->uc, uint64_t(address), uint64_t(address) + block->mapped);
                DropChecks(*engine, address, uint64_t(address) + block->mapped);
                ForgetBlockCounts();
            }
            uc_mem_unmap(engine->uc, address, block->mapped);
            uc_ctl_flush_tlb(engine->uc);
        }
        std::free(block->host);
        map.Release(address, block->mapped);
        map.Remove(address);
    }
};

CGuestMachine::CGuestMachine(const SGuestMachineConfig& config) : m_impl(std::make_unique<SImpl>(*this, config))
{
    SImpl& m = *m_impl;
    m.builtins.resize(config.builtinCount);
    // The thunks, then the return trap and the entry gate.
    const uint64_t thunkBytes = uint64_t(config.builtinCount) * kThunkSize + 2 * kThunkSize;
    if (thunkBytes > kSystemPage - kThunkBase)
        return;
    m.thunkMapped = CGuestAddressMap::RoundToPages(static_cast<uint32_t>(thunkBytes));
    m.thunks = static_cast<uint8_t*>(std::aligned_alloc(CGuestAddressMap::kPageSize, m.thunkMapped));
    if (!m.thunks)
        return;
    std::memset(m.thunks, kBreak, m.thunkMapped);
    for (uint32_t i = 0; i < config.builtinCount; ++i)
        m.thunks[i * kThunkSize] = kRet;
    m.returnTrap = kThunkBase + config.builtinCount * kThunkSize;
    m.thunks[m.returnTrap - kThunkBase] = kHalt;
    m.enterGate = m.returnTrap + kThunkSize;
    m.thunks[m.enterGate - kThunkBase] = kIret;
    m.systemPage = static_cast<uint8_t*>(std::aligned_alloc(CGuestAddressMap::kPageSize, CGuestAddressMap::kPageSize));
    if (!m.systemPage)
        return;
    std::memset(m.systemPage, 0, CGuestAddressMap::kPageSize);
    std::memcpy(m.systemPage, kDescriptors, sizeof kDescriptors);
    const uint32_t gateFrame[5] = {m.enterGate + kStopOffset, kUserCode, kStartFlags, 0, kUserData};
    std::memcpy(m.systemPage + kGateFrameOffset, gateFrame, sizeof gateFrame);
    if (ResolveGuestEngine(config.engine) == EGuestEngine::eTranslated) {
        // The thunk and system pages are copied into the window; a transfer to a thunk or the
        // return trap comes back to Call.
        auto translator = std::make_unique<CGuestTranslator>(kThunkBase, kThunkBase + m.thunkMapped);
        uint8_t* thunkView = translator->IsValid() ? translator->Map(kThunkBase, m.thunkMapped, eGuestRead) : nullptr;
        uint8_t* systemView =
            thunkView ? translator->Map(kSystemPage, CGuestAddressMap::kPageSize, eGuestRead) : nullptr;
        if (systemView) {
            std::memcpy(thunkView, m.thunks, m.thunkMapped);
            std::memcpy(systemView, m.systemPage, CGuestAddressMap::kPageSize);
            // Calls of the built-ins' thunks run their handlers straight from translated code.
            translator->SetHostCall(&SImpl::OnTranslatedThunk, &m, kThunkBase,
                                    kThunkBase + config.builtinCount * kThunkSize);
            m.translator = std::move(translator);
        }
    }
    if (!m.translator && !m.Engine(0))
        return;
    m.valid = true; // Allocate needs it
    m.stack = Allocate(EGuestBlockKind::eStack, config.stackSize);
    m.stackBlock = m.map.Find(m.stack.address);
    m.valid = bool(m.stack);
    if (m.valid && m.translator && config.nativeHelpers)
        m.translator->SetHelpers(&SImpl::TranslatedHelperAt, &m, m.stack.address, m.stack.address + m.stack.size);
}

CGuestMachine::~CGuestMachine() = default;

bool CGuestMachine::IsValid() const { return m_impl->valid; }

EGuestEngine CGuestMachine::Engine() const
{
    return m_impl->translator ? EGuestEngine::eTranslated : EGuestEngine::eEmulated;
}

bool CanTranslateGuestCode(std::string* reason)
{
    const STranslatedGuestSupport& support = CheckTranslatedGuestSupport();
    if (reason)
        *reason = support.reason;
    return support.possible;
}

EGuestEngine ResolveGuestEngine(EGuestEngine asked)
{
    if (asked == EGuestEngine::eEmulated || !CanTranslateGuestCode())
        return EGuestEngine::eEmulated;
    return EGuestEngine::eTranslated;
}

const char* GuestEngineName(EGuestEngine engine)
{
    switch (engine) {
    case EGuestEngine::eAutomatic:
        return "automatic";
    case EGuestEngine::eEmulated:
        return "emulated";
    case EGuestEngine::eTranslated:
        return "translated";
    }
    return "unknown";
}

const SGuestMachineConfig& CGuestMachine::Config() const { return m_impl->config; }

SGuestBlock CGuestMachine::Allocate(EGuestBlockKind kind, uint32_t size)
{
    SImpl& m = *m_impl;
    if (!m.valid)
        return {};
    const uint32_t mapped = CGuestAddressMap::RoundToPages(size);
    const uint32_t address = m.map.Reserve(mapped);
    if (!address)
        return {};
    auto* host = static_cast<uint8_t*>(std::aligned_alloc(CGuestAddressMap::kPageSize, mapped));
    if (!host) {
        m.map.Release(address, mapped);
        return {};
    }
    const uint32_t protection = InitialProtection(kind);
    if (m.translator) {
        std::free(host);
        host = m.translator->Map(address, mapped, protection);
        if (!host) {
            m.map.Release(address, mapped);
            return {};
        }
        m.map.Add(address, {size, mapped, host, protection, static_cast<uint8_t>(kind)});
        return {address, size, host};
    }
    std::memset(host, 0, mapped);
    for (size_t i = 0; i < m.engines.size(); ++i) {
        if (m.engines[i] && !m.MapInto(m.engines[i]->uc, address, mapped, host, protection)) {
            for (size_t j = 0; j < i; ++j) {
                if (m.engines[j])
                    uc_mem_unmap(m.engines[j]->uc, address, mapped);
            }
            std::free(host);
            m.map.Release(address, mapped);
            return {};
        }
    }
    m.map.Add(address, {size, mapped, host, protection, static_cast<uint8_t>(kind)});
    return {address, size, host};
}

bool CGuestMachine::Free(uint32_t address)
{
    SImpl& m = *m_impl;
    if (!m.map.Find(address) || address == m.stack.address)
        return false;
    // Code may be running on an outer level: unmapping waits until the outermost call ends.
    if (m.depth > 0) {
        m.pendingFrees.push_back(address);
    } else {
        m.FreeNow(address);
    }
    return true;
}

bool CGuestMachine::Protect(uint32_t address, uint32_t protection)
{
    SImpl& m = *m_impl;
    CGuestAddressMap::SBlock* block = m.map.Find(address);
    if (!block)
        return false;
    if (m.translator) {
        if (!m.translator->Protect(address, block->mapped, protection))
            return false;
        // The translated helpers store remainders on the stack unchecked: they need it writable.
        const bool helpersBefore = (block->protection & eGuestWrite) != 0;
        block->protection = protection;
        if (address == m.stack.address && m.config.nativeHelpers && helpersBefore != ((protection & eGuestWrite) != 0)) {
            m.translator->SetHelpers((protection & eGuestWrite) ? &SImpl::TranslatedHelperAt : nullptr, &m,
                                     m.stack.address, m.stack.address + m.stack.size);
        }
        return true;
    }
    for (auto& engine : m.engines) {
        if (!engine)
            continue;
        if (block->protection & eGuestExecute) {
            uc_ctl_remove_cache(engine->uc, uint64_t(address), uint64_t(address) + block->mapped);
            SImpl::DropChecks(*engine, address, uint64_t(address) + block->mapped);
            m.ForgetBlockCounts();
        }
        if (uc_mem_protect(engine->uc, address, block->mapped, UnicornRights(protection)) != UC_ERR_OK) {
            return false;
        }
        uc_ctl_flush_tlb(engine->uc);
    }
    block->protection = protection;
    return true;
}

uint8_t* CGuestMachine::HostPointer(uint32_t address, uint32_t size) const
{
    uint32_t start = 0;
    const CGuestAddressMap::SBlock* block = m_impl->map.Containing(address, size, &start);
    return block ? block->host + (address - start) : nullptr;
}

const char* CGuestMachine::GuestString(uint32_t address) const
{
    uint32_t start = 0;
    const CGuestAddressMap::SBlock* block = m_impl->map.Containing(address, 1, &start);
    if (!block)
        return nullptr;
    const auto* text = reinterpret_cast<const char*>(block->host + (address - start));
    const size_t room = block->mapped - (address - start);
    return std::memchr(text, 0, room) ? text : nullptr;
}

bool CGuestMachine::ReadWord(uint32_t address, uint32_t& value) const
{
    const uint8_t* p = HostPointer(address, 4);
    if (!p)
        return false;
    std::memcpy(&value, p, 4);
    return true;
}

bool CGuestMachine::WriteWord(uint32_t address, uint32_t value)
{
    uint8_t* p = HostPointer(address, 4);
    if (!p)
        return false;
    std::memcpy(p, &value, 4);
    return true;
}

uint32_t CGuestMachine::StoreText(std::string_view text)
{
    SImpl& m = *m_impl;
    std::string key(text);
    if (auto it = m.texts.find(key); it != m.texts.end())
        return it->second;
    const uint64_t need = uint64_t(text.size()) + 1;
    if (m.textBytes + need > m.config.textArenaLimit)
        return 0;
    SGuestBlock target;
    uint32_t offset = 0;
    if (need > kTextChunk / 4) {
        target = Allocate(EGuestBlockKind::eText, static_cast<uint32_t>(need));
    } else {
        if (!m.textChunk || m.textUsed + need > m.textChunk.size) {
            m.textChunk = Allocate(EGuestBlockKind::eText, kTextChunk);
            m.textUsed = 0;
        }
        target = m.textChunk;
        offset = m.textUsed;
        m.textUsed += static_cast<uint32_t>(need);
    }
    if (!target)
        return 0;
    std::memcpy(target.host + offset, text.data(), text.size());
    target.host[offset + text.size()] = 0;
    m.textBytes += static_cast<uint32_t>(need);
    const uint32_t address = target.address + offset;
    m.texts.emplace(std::move(key), address);
    return address;
}

uint32_t CGuestMachine::BuiltinAddress(uint32_t index) const
{
    if (index >= m_impl->config.builtinCount)
        return 0;
    return kThunkBase + index * kThunkSize;
}

bool CGuestMachine::SetBuiltin(uint32_t index, GuestBuiltinHandler handler, void* context, uint32_t wordCount)
{
    if (index >= m_impl->builtins.size() || wordCount > 64)
        return false;
    m_impl->builtins[index] = {handler, context, wordCount};
    return true;
}

bool CGuestMachine::Call(uint32_t entry, std::span<const uint32_t> words, uint32_t& result)
{
    SImpl& m = *m_impl;
    result = 0;
    const int level = m.depth;
    if (!IsValid() || words.size() > kMaxCallWords) {
        return m.Report(EGuestFault::eBadCall, entry, 0, 0, level + 1);
    }
    if (level >= m.config.maxDepth)
        return m.Report(EGuestFault::eTooDeep, entry, 0, 0, level + 1);
    if (m.translator)
        return m.CallTranslated(entry, words, result);
    SImpl::SEngine* engine = m.Engine(level);
    if (!engine)
        return m.Report(EGuestFault::eBadCall, entry, 0, 0, level + 1);

    // The frame: the words from the last to the first, then the return trap's address.
    uint32_t esp = level == 0 ? m.stack.address + m.stack.size : m.innerEsp[level - 1];
    const uint32_t frameBytes = 4 * static_cast<uint32_t>(words.size() + 1);
    if (esp < m.stack.address + frameBytes || esp > m.stack.address + m.stack.size) {
        return m.Report(EGuestFault::eBadStack, entry, esp, 0, level + 1);
    }
    esp -= frameBytes;
    auto* frame = reinterpret_cast<uint32_t*>(m.stack.host + (esp - m.stack.address));
    frame[0] = m.returnTrap;
    for (size_t i = 0; i < words.size(); ++i)
        frame[i + 1] = words[i];

    // The start state holds every other register as a new process has it.
    uc_context_restore(engine->uc, engine->start);
    uc_reg_write(engine->uc, UC_X86_REG_ESP, &esp);

    // One budget for the outermost call and everything it nests.
    if (level == 0)
        m.workUsed = 0;
    engine->fault = {};
    engine->faultAddress = 0;
    engine->refused = EGuestFault::eNone;
    engine->returned = false;
    engine->refusal = {};
    engine->fallAt = 0;
    engine->repeatAt = 0;
    engine->repeatRounds = 0;
    ++m.depth;
    uc_err err = uc_emu_start(engine->uc, entry, m.enterGate + kStopOffset, 0, 0);
    while (engine->resume && err == UC_ERR_OK) {
        engine->resume = false;
        if (engine->arm)
            m.ArmChecks(*engine);
        err = uc_emu_start(engine->uc, engine->resumeAt, m.enterGate + kStopOffset, 0, 0);
    }
    engine->resume = false;
    engine->arm = false;
    if (engine->refusal.pending && engine->fault.fault == EGuestFault::eNone && engine->refused == EGuestFault::eNone) {
        // The instructions before the refused one run; then the call ends at it.
        // The block's translation without the stop in it must go, or the engine runs it whole.
        const SImpl::SEngine::SRefusal refusal = engine->refusal;
        uc_ctl_remove_cache(engine->uc, refusal.block, uint64_t(refusal.at) + 1);
        engine->rerunning = true;
        err = uc_emu_start(engine->uc, refusal.block, refusal.at, 0, 0);
        engine->rerunning = false;
        uc_ctl_remove_cache(engine->uc, refusal.block, uint64_t(refusal.at) + 1);
        uint32_t at = 0;
        uc_reg_read(engine->uc, UC_X86_REG_EIP, &at);
        if (err == UC_ERR_OK && at == refusal.at && engine->fault.fault == EGuestFault::eNone &&
            engine->refused == EGuestFault::eNone)
            engine->fault = SGuestError{refusal.refusal.fault, refusal.at, 0, refusal.refusal.detail, 0};
    }
    --m.depth;

    uint32_t eip = 0, eax = 0;
    static int exitRegs[2] = {UC_X86_REG_EIP, UC_X86_REG_EAX};
    void* exitValues[2] = {&eip, &eax};
    uc_reg_read_batch(engine->uc, exitRegs, exitValues, 2);
    bool ok = true;
    // After the return trap's fault the engine may still report trying the next instruction.
    if (engine->returned && engine->fault.fault == EGuestFault::eNone) {
        result = eax;
    } else if (engine->fault.fault != EGuestFault::eNone) {
        const SGuestError& f = engine->fault;
        ok = m.Report(f.fault, f.eip, engine->faultAddress, f.detail, level + 1);
    } else if (engine->refused != EGuestFault::eNone) {
        // The page-fill hook knows only the page: a fetch went for the instruction's first byte
        // when it lies in that page, a read or write for what its operands address.
        uint32_t address = engine->faultAddress;
        EGuestFault fault = engine->refused;
        bool readAndWritten = false;
        if (fault == EGuestFault::eFetchUnmapped || fault == EGuestFault::eFetchProtected)
            address = (eip & ~(CGuestAddressMap::kPageSize - 1)) == address ? eip : address;
        else
            address = m.ExactAddress(*engine, eip, address, &readAndWritten);
        // The engine reads a read-modify-write operand first; the processor refuses the write.
        if (readAndWritten && fault == EGuestFault::eReadUnmapped)
            fault = EGuestFault::eWriteUnmapped;
        else if (readAndWritten && fault == EGuestFault::eReadProtected)
            fault = EGuestFault::eWriteProtected;
        ok = m.Report(fault, eip, address, 0, level + 1);
    } else if (err == UC_ERR_EXCEPTION) {
        // Every exception but an invalid opcode reaches the interrupt hook first.
        ok = m.Report(EGuestFault::eInvalidInstruction, eip, 0, 0, level + 1);
    } else if (err != UC_ERR_OK) {
        ok = m.Report(FaultOfError(err), eip, 0, 0, level + 1);
    } else {
        ok = m.Report(EGuestFault::eStopped, eip, 0, 0, level + 1);
    }

    if (m.depth == 0 && !m.pendingFrees.empty()) {
        std::vector<uint32_t> frees;
        frees.swap(m.pendingFrees);
        for (uint32_t address : frees)
            m.FreeNow(address);
    }
    return ok;
}

int CGuestMachine::Depth() const { return m_impl->depth; }

uint64_t CGuestMachine::WorkUsed() const { return m_impl->workUsed; }

void CGuestCallFrame::ChargeWork(uint64_t work) const
{
    uint64_t& used = m_machine.m_impl->workUsed;
    used = work > ~used ? ~uint64_t(0) : used + work;
}

void CGuestMachine::SetErrorCallback(std::function<void(const SGuestError&)> callback)
{
    m_impl->onError = std::move(callback);
}

const SGuestError& CGuestMachine::LastError() const { return m_impl->lastError; }
