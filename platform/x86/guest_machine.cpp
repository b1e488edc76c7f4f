// The guest machine on the Unicorn engine. One engine runs each nesting level: the engine in
// use cannot be entered again from inside one of its own hooks, so a nested call runs on the
// next engine, which maps the same host memory at the same guest addresses.

#include "platform/x86/guest_machine.h"

#include <unicorn/unicorn.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/x86/guest_address_map.h"

namespace {

// Layout of the guest address space. The first 64 KB stay unmapped so that null pointers and
// small offsets from them fault.
constexpr uint32_t kThunkBase = 0x00010000;
constexpr uint32_t kThunkSize = 4;              // "ret" and three breakpoint bytes
constexpr uint32_t kArenaBegin = 0x00100000;
constexpr uint32_t kArenaEnd = 0xFFF00000;
// Never reached: the stop address handed to the engine. Calls end by a halt at the return
// trap instead, because a real stop address makes the engine translate code again per call.
constexpr uint64_t kNeverAddress = 0xFFFFFFF0ull;
constexpr uint8_t kRet = 0xC3, kBreak = 0xCC, kHalt = 0xF4;
constexpr size_t kMaxCallWords = 16;
constexpr uint32_t kTextChunk = 64 * 1024;

uint32_t UnicornRights(uint32_t protection) {
    uint32_t perms = 0;
    if (protection & eGuestRead) perms |= UC_PROT_READ;
    if (protection & eGuestWrite) perms |= UC_PROT_WRITE;
    if (protection & eGuestExecute) perms |= UC_PROT_EXEC;
    return perms;
}

uint32_t InitialProtection(EGuestBlockKind kind) {
    switch (kind) {
    case EGuestBlockKind::eCode: return eGuestRead;
    case EGuestBlockKind::eText: return eGuestRead;
    default: return eGuestRead | eGuestWrite;
    }
}

EGuestFault FaultOfError(uc_err err) {
    switch (err) {
    case UC_ERR_READ_UNMAPPED: return EGuestFault::eReadUnmapped;
    case UC_ERR_WRITE_UNMAPPED: return EGuestFault::eWriteUnmapped;
    case UC_ERR_FETCH_UNMAPPED: return EGuestFault::eFetchUnmapped;
    case UC_ERR_READ_PROT: return EGuestFault::eReadProtected;
    case UC_ERR_WRITE_PROT: return EGuestFault::eWriteProtected;
    case UC_ERR_FETCH_PROT: return EGuestFault::eFetchProtected;
    case UC_ERR_INSN_INVALID: return EGuestFault::eInvalidInstruction;
    case UC_ERR_EXCEPTION: return EGuestFault::eInterrupt;
    default: return EGuestFault::eStopped;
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
        int level = 0;  // index in engines: the call depth it serves minus one
        uc_engine* uc = nullptr;
        uint64_t blocks = 0;
        SGuestError fault;  // set by a hook that ended the run
        uint32_t faultAddress = 0;
        // The processor as the engine was made. The guest runs at the highest privilege, so its
        // code can change system state (segments, descriptor tables, control registers, the
        // floating-point unit); every call starts from this state again, so that one module
        // cannot spoil the processor for the calls that follow.
        uc_context* start = nullptr;

        ~SEngine() {
            if (start) uc_context_free(start);
            if (uc) uc_close(uc);
        }
    };

    CGuestMachine& self;
    SGuestMachineConfig config;
    CGuestAddressMap map{kArenaBegin, kArenaEnd};
    std::vector<std::unique_ptr<SEngine>> engines;
    std::vector<uint32_t> innerEsp;  // per level: ESP at the built-in call that nests
    std::vector<SBuiltin> builtins;
    uint8_t* thunks = nullptr;
    uint32_t thunkMapped = 0;
    uint32_t returnTrap = 0;
    SGuestBlock stack;
    bool valid = false;
    int depth = 0;
    std::vector<uint32_t> pendingFrees;  // frees asked for during a call
    std::function<void(const SGuestError&)> onError;
    SGuestError lastError;

    std::unordered_map<std::string, uint32_t> texts;
    uint32_t textBytes = 0;
    SGuestBlock textChunk;
    uint32_t textUsed = 0;

    explicit SImpl(CGuestMachine& machine, const SGuestMachineConfig& cfg) : self(machine), config(cfg) {}

    ~SImpl() {
        engines.clear();
        for (auto& [address, block] : map.Blocks()) std::free(block.host);
        std::free(thunks);
    }

    bool MapInto(uc_engine* uc, uint32_t address, uint32_t mapped, uint8_t* host, uint32_t protection) {
        return uc_mem_map_ptr(uc, address, mapped, UnicornRights(protection), host) == UC_ERR_OK;
    }

    SEngine* Engine(int level) {
        while (static_cast<int>(engines.size()) <= level) {
            engines.emplace_back();
            innerEsp.push_back(0);
        }
        if (!engines[level] && !MakeEngine(level)) return nullptr;
        return engines[level].get();
    }

    bool MakeEngine(int level) {
        auto engine = std::make_unique<SEngine>();
        engine->owner = this;
        engine->level = level;
        if (uc_open(UC_ARCH_X86, UC_MODE_32, &engine->uc) != UC_ERR_OK) {
            engine->uc = nullptr;
            return false;
        }
        uc_engine* uc = engine->uc;
        bool ok = MapInto(uc, kThunkBase, thunkMapped, thunks, eGuestRead | eGuestExecute);
        for (auto& [address, block] : map.Blocks()) {
            ok = ok && MapInto(uc, address, block.mapped, block.host, block.protection);
        }
        uc_hook hook;
        const uint64_t thunkEnd = kThunkBase + uint64_t(config.builtinCount) * kThunkSize - 1;
        if (config.builtinCount) {
            ok = ok && uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&OnThunk),
                                   engine.get(), kThunkBase, thunkEnd) == UC_ERR_OK;
        }
        ok = ok && uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnBlock),
                               engine.get(), 1, 0) == UC_ERR_OK;
        ok = ok && uc_hook_add(uc, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&OnBadMemory),
                               engine.get(), 1, 0) == UC_ERR_OK;
        ok = ok && uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt),
                               engine.get(), 1, 0) == UC_ERR_OK;
        ok = ok && uc_context_alloc(uc, &engine->start) == UC_ERR_OK &&
             uc_context_save(uc, engine->start) == UC_ERR_OK;
        if (!ok) return false;
        engines[level] = std::move(engine);
        return true;
    }

    static void Stop(SEngine* engine, EGuestFault fault, uint32_t eip, uint32_t detail) {
        engine->fault.fault = fault;
        engine->fault.eip = eip;
        engine->fault.detail = detail;
        uc_emu_stop(engine->uc);
    }

    // A built-in thunk is about to run its "ret": do the built-in's work on the host, then let
    // the "ret" return past the removed argument words.
    static void OnThunk(uc_engine* uc, uint64_t address, uint32_t, void* user) {
        auto* engine = static_cast<SEngine*>(user);
        SImpl& m = *engine->owner;
        const uint32_t offset = static_cast<uint32_t>(address) - kThunkBase;
        if (offset % kThunkSize != 0) return;  // a breakpoint byte: the interrupt hook ends the call
        const uint32_t index = offset / kThunkSize;
        const SBuiltin& builtin = m.builtins[index];
        if (!builtin.handler) return Stop(engine, EGuestFault::eUnboundBuiltin, uint32_t(address), index);

        uint32_t esp = 0;
        uc_reg_read(uc, UC_X86_REG_ESP, &esp);
        const uint32_t bytes = 4 * (builtin.wordCount + 1);
        uint32_t start = 0;
        const CGuestAddressMap::SBlock* block = m.map.Containing(esp, bytes, &start);
        if (!block || !(block->protection & eGuestWrite)) {
            return Stop(engine, EGuestFault::eBadStack, uint32_t(address), index);
        }
        uint8_t* words = block->host + (esp - start);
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
        uc_reg_write(uc, UC_X86_REG_ESP, &esp);
        uc_reg_write(uc, UC_X86_REG_EAX, &result);
    }

    static void OnBlock(uc_engine*, uint64_t address, uint32_t, void* user) {
        auto* engine = static_cast<SEngine*>(user);
        if (++engine->blocks > engine->owner->config.blockBudget) {
            Stop(engine, EGuestFault::eBudgetExceeded, uint32_t(address), 0);
        }
    }

    static bool OnBadMemory(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* user) {
        static_cast<SEngine*>(user)->faultAddress = static_cast<uint32_t>(address);
        return false;  // the run ends with the engine's memory error
    }

    static void OnInterrupt(uc_engine* uc, uint32_t number, void* user) {
        uint32_t eip = 0;
        uc_reg_read(uc, UC_X86_REG_EIP, &eip);
        Stop(static_cast<SEngine*>(user), EGuestFault::eInterrupt, eip, number);
    }

    bool Report(EGuestFault fault, uint32_t eip, uint32_t address, uint32_t detail, int level) {
        lastError = SGuestError{fault, eip, address, detail, level};
        if (onError) onError(lastError);
        return false;
    }

    void FreeNow(uint32_t address) {
        CGuestAddressMap::SBlock* block = map.Find(address);
        if (!block) return;
        const bool flush = (block->protection & eGuestExecute) != 0;
        for (auto& engine : engines) {
            if (!engine) continue;
            // Translated code of the block must go while the block is still mapped.
            if (flush) uc_ctl_remove_cache(engine->uc, uint64_t(address), uint64_t(address) + block->mapped);
            uc_mem_unmap(engine->uc, address, block->mapped);
        }
        std::free(block->host);
        map.Release(address, block->mapped);
        map.Remove(address);
    }
};

CGuestMachine::CGuestMachine(const SGuestMachineConfig& config)
    : m_impl(std::make_unique<SImpl>(*this, config)) {
    SImpl& m = *m_impl;
    m.builtins.resize(config.builtinCount);
    const uint64_t thunkBytes = uint64_t(config.builtinCount) * kThunkSize + kThunkSize;
    if (thunkBytes > kArenaBegin - kThunkBase) return;
    m.thunkMapped = CGuestAddressMap::RoundToPages(static_cast<uint32_t>(thunkBytes));
    m.thunks = static_cast<uint8_t*>(std::aligned_alloc(CGuestAddressMap::kPageSize, m.thunkMapped));
    if (!m.thunks) return;
    std::memset(m.thunks, kBreak, m.thunkMapped);
    for (uint32_t i = 0; i < config.builtinCount; ++i) m.thunks[i * kThunkSize] = kRet;
    m.returnTrap = kThunkBase + config.builtinCount * kThunkSize;
    m.thunks[m.returnTrap - kThunkBase] = kHalt;
    if (!m.Engine(0)) return;
    m.valid = true;  // Allocate needs it
    m.stack = Allocate(EGuestBlockKind::eStack, config.stackSize);
    m.valid = bool(m.stack);
}

CGuestMachine::~CGuestMachine() = default;

bool CGuestMachine::IsValid() const { return m_impl->valid; }

const SGuestMachineConfig& CGuestMachine::Config() const { return m_impl->config; }

SGuestBlock CGuestMachine::Allocate(EGuestBlockKind kind, uint32_t size) {
    SImpl& m = *m_impl;
    if (!m.valid) return {};
    const uint32_t mapped = CGuestAddressMap::RoundToPages(size);
    const uint32_t address = m.map.Reserve(mapped);
    if (!address) return {};
    auto* host = static_cast<uint8_t*>(std::aligned_alloc(CGuestAddressMap::kPageSize, mapped));
    if (!host) {
        m.map.Release(address, mapped);
        return {};
    }
    std::memset(host, 0, mapped);
    const uint32_t protection = InitialProtection(kind);
    for (size_t i = 0; i < m.engines.size(); ++i) {
        if (m.engines[i] && !m.MapInto(m.engines[i]->uc, address, mapped, host, protection)) {
            for (size_t j = 0; j < i; ++j) {
                if (m.engines[j]) uc_mem_unmap(m.engines[j]->uc, address, mapped);
            }
            std::free(host);
            m.map.Release(address, mapped);
            return {};
        }
    }
    m.map.Add(address, {size, mapped, host, protection, static_cast<uint8_t>(kind)});
    return {address, size, host};
}

bool CGuestMachine::Free(uint32_t address) {
    SImpl& m = *m_impl;
    if (!m.map.Find(address) || address == m.stack.address) return false;
    // Code may be running on an outer level: unmapping waits until the outermost call ends.
    if (m.depth > 0) {
        m.pendingFrees.push_back(address);
    } else {
        m.FreeNow(address);
    }
    return true;
}

bool CGuestMachine::Protect(uint32_t address, uint32_t protection) {
    SImpl& m = *m_impl;
    CGuestAddressMap::SBlock* block = m.map.Find(address);
    if (!block) return false;
    for (auto& engine : m.engines) {
        if (!engine) continue;
        if (block->protection & eGuestExecute) {
            uc_ctl_remove_cache(engine->uc, uint64_t(address), uint64_t(address) + block->mapped);
        }
        if (uc_mem_protect(engine->uc, address, block->mapped, UnicornRights(protection)) != UC_ERR_OK) {
            return false;
        }
    }
    block->protection = protection;
    return true;
}

uint8_t* CGuestMachine::HostPointer(uint32_t address, uint32_t size) const {
    uint32_t start = 0;
    const CGuestAddressMap::SBlock* block = m_impl->map.Containing(address, size, &start);
    return block ? block->host + (address - start) : nullptr;
}

const char* CGuestMachine::GuestString(uint32_t address) const {
    uint32_t start = 0;
    const CGuestAddressMap::SBlock* block = m_impl->map.Containing(address, 1, &start);
    if (!block) return nullptr;
    const auto* text = reinterpret_cast<const char*>(block->host + (address - start));
    const size_t room = block->mapped - (address - start);
    return std::memchr(text, 0, room) ? text : nullptr;
}

bool CGuestMachine::ReadWord(uint32_t address, uint32_t& value) const {
    const uint8_t* p = HostPointer(address, 4);
    if (!p) return false;
    std::memcpy(&value, p, 4);
    return true;
}

bool CGuestMachine::WriteWord(uint32_t address, uint32_t value) {
    uint8_t* p = HostPointer(address, 4);
    if (!p) return false;
    std::memcpy(p, &value, 4);
    return true;
}

uint32_t CGuestMachine::StoreText(std::string_view text) {
    SImpl& m = *m_impl;
    std::string key(text);
    if (auto it = m.texts.find(key); it != m.texts.end()) return it->second;
    const uint64_t need = uint64_t(text.size()) + 1;
    if (m.textBytes + need > m.config.textArenaLimit) return 0;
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
    if (!target) return 0;
    std::memcpy(target.host + offset, text.data(), text.size());
    target.host[offset + text.size()] = 0;
    m.textBytes += static_cast<uint32_t>(need);
    const uint32_t address = target.address + offset;
    m.texts.emplace(std::move(key), address);
    return address;
}

uint32_t CGuestMachine::BuiltinAddress(uint32_t index) const {
    if (index >= m_impl->config.builtinCount) return 0;
    return kThunkBase + index * kThunkSize;
}

bool CGuestMachine::SetBuiltin(uint32_t index, GuestBuiltinHandler handler, void* context,
                               uint32_t wordCount) {
    if (index >= m_impl->builtins.size() || wordCount > 64) return false;
    m_impl->builtins[index] = {handler, context, wordCount};
    return true;
}

bool CGuestMachine::Call(uint32_t entry, std::span<const uint32_t> words, uint32_t& result) {
    SImpl& m = *m_impl;
    result = 0;
    const int level = m.depth;
    if (!IsValid() || words.size() > kMaxCallWords) {
        return m.Report(EGuestFault::eBadCall, entry, 0, 0, level + 1);
    }
    if (level >= m.config.maxDepth) return m.Report(EGuestFault::eTooDeep, entry, 0, 0, level + 1);
    SImpl::SEngine* engine = m.Engine(level);
    if (!engine) return m.Report(EGuestFault::eBadCall, entry, 0, 0, level + 1);

    // The frame: the words from the last to the first, then the return trap's address.
    uint32_t esp = level == 0 ? m.stack.address + m.stack.size : m.innerEsp[level - 1];
    const uint32_t frameBytes = 4 * static_cast<uint32_t>(words.size() + 1);
    if (esp < m.stack.address + frameBytes || esp > m.stack.address + m.stack.size) {
        return m.Report(EGuestFault::eBadStack, entry, esp, 0, level + 1);
    }
    esp -= frameBytes;
    auto* frame = reinterpret_cast<uint32_t*>(m.stack.host + (esp - m.stack.address));
    frame[0] = m.returnTrap;
    for (size_t i = 0; i < words.size(); ++i) frame[i + 1] = words[i];

    static constexpr std::array<int, 9> regs = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX,
                                                UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                                                UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_EFLAGS};
    std::array<uint32_t, 9> values = {0, 0, 0, 0, 0, 0, 0, esp, 0x2};
    std::array<void*, 9> pointers;
    for (size_t i = 0; i < values.size(); ++i) pointers[i] = &values[i];
    uc_context_restore(engine->uc, engine->start);
    uc_reg_write_batch(engine->uc, const_cast<int*>(regs.data()), pointers.data(), int(regs.size()));

    engine->blocks = 0;
    engine->fault = {};
    engine->faultAddress = 0;
    ++m.depth;
    const uc_err err = uc_emu_start(engine->uc, entry, kNeverAddress, 0, 0);
    --m.depth;

    uint32_t eip = 0, eax = 0;
    uc_reg_read(engine->uc, UC_X86_REG_EIP, &eip);
    uc_reg_read(engine->uc, UC_X86_REG_EAX, &eax);
    bool ok = true;
    if (engine->fault.fault != EGuestFault::eNone) {
        const SGuestError& f = engine->fault;
        ok = m.Report(f.fault, f.eip, engine->faultAddress, f.detail, level + 1);
    } else if (err != UC_ERR_OK) {
        ok = m.Report(FaultOfError(err), eip, engine->faultAddress, 0, level + 1);
    } else if (eip != m.returnTrap + 1) {
        ok = m.Report(EGuestFault::eStopped, eip, 0, 0, level + 1);
    } else {
        result = eax;
    }

    if (m.depth == 0 && !m.pendingFrees.empty()) {
        std::vector<uint32_t> frees;
        frees.swap(m.pendingFrees);
        for (uint32_t address : frees) m.FreeNow(address);
    }
    return ok;
}

int CGuestMachine::Depth() const { return m_impl->depth; }

void CGuestMachine::SetErrorCallback(std::function<void(const SGuestError&)> callback) {
    m_impl->onError = std::move(callback);
}

const SGuestError& CGuestMachine::LastError() const { return m_impl->lastError; }
