// The translated processor (see guest_translator.h).
//
// Host registers inside translated code:
//   RAX RCX RDX RBX RBP RSI RDI  the guest's registers of the same names (upper halves zero)
//   R12  guest ESP               R13  budget left (guest instructions, signed)
//   R14  the run state           R15  the window's host address (for string instructions)
//   R9   the look-up table       R10  63 (the shift that turns the budget's sign into a mask)
//   R8   target of an indirect transfer, R11 scratch
// The host stack pointer stays the host's. Guest flags live in the real flags register and no
// inserted instruction changes them (lea, mov, not, setcc, sarx, xchg and jrcxz only).
//
// A direct call of a built-in's thunk does not leave translated code: it calls the gate
// torvane_guest_host_call, which keeps the guest's registers and flags in the run state, hands
// the units to the host and calls the built-in's handler through the host-call hook; the guest
// goes on after the call when the handler returned where the call expects, else the run exits.
//
// A direct call of a recognised helper is served where it stands, as the helper's entry would
// serve it, and the block goes on at the return address as a part charged and checked at its
// start (where the emulator starts a block after the helper's return); the guest's flags are kept
// only when the code there may read them. The service reads the frame from ESP as the code before
// the call wrote it (the return address is stored, ESP does not move), and a remainder pointer the
// block made from ESP (CGuestStackFacts) has its checks folded into the bound on ESP, and a bound
// on ESP that a served call before it in the same straight code checked is not checked again. A
// call the frame rules do not let through pushes and goes on to the helper's entry, which runs the
// body.
// Where the block goes on at the return address, the service checks the budget for the helper's
// work and the part there at once and charges both with one lea; a budget short of that takes a
// copy of the service laid out after the block, which charges and checks the two one after the
// other as the emulator does (stopping the call at the return address, or running the body).
//
// A block starts with its budget charge: lea r13,[r13-n]; sarx r11,r13,r10; mov r11,[r14+r11].
// When the budget goes negative, r11 is -1 and the load touches the guard page below the run
// state: the fault ends the call at the block's first instruction. Code reached by falling
// through a conditional jump (the parts of a block after its conditional jumps, a block's fall
// entry) is charged with the lea alone, as the emulator charges it (GuestFallThroughUnchecked).
// The indirect entry in front of it checks that R8 holds the block's guest address (the look-up
// table is indexed by the low 16 bits and only remembers the last block of each index).

#include "platform/x86/guest_translator.h"

#include <Zydis/Zydis.h>
#include <asm/prctl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/x86/guest_instruction_rules.h"
#include "platform/x86/guest_machine.h"
#include "platform/x86/guest_stack_facts.h"

namespace {

constexpr uint64_t kFourGigabytes = 1ull << 32;
constexpr uint32_t kPage = 4096;
constexpr uint32_t kPageCount = uint32_t(kFourGigabytes / kPage);
constexpr size_t kCacheSize = 64u << 20;
constexpr size_t kCacheReserve = 64u << 10; // room a block may need at most
constexpr uint32_t kMaxBlockInstructions = 200; // a block ends at the first part that starts past this
// The emulator ends a block of straight code after this many instructions, or after the instruction
// that makes it this long; the code after it starts a block, charged and checked.
constexpr uint32_t kEmulatedBlockInstructions = 512;
constexpr uint32_t kEmulatedBlockBytes = kPage - 32;
constexpr uint32_t kMaxBlockParts = 8; // a block and the fall-through parts after its conditional branches
constexpr uint32_t kLookupEntries = 1u << 16;

} // namespace

// The run state the translated code sees through R14; offsets are used by the code and the
// entry and exit routine below.
struct alignas(64) SGuestRunState {
    uint64_t regs[8];     // 0
    uint64_t eflags;      // 64
    int64_t budget;       // 72
    uint64_t hostRsp;     // 80
    uint64_t exitKind;    // 88
    uint64_t exitEip;     // 96
    uint64_t exitSite;    // 104
    uint64_t window;      // 112
    uint64_t table;       // 120
    uint32_t hostMxcsr;   // 128
    uint16_t hostFcw;     // 132
    uint16_t pad0;        // 134
    uint64_t exitDetail;  // 136: fault kind | detail << 8
    uint64_t exitAddress; // 144
    uint64_t pad0b[2];    // 152
    uint64_t hostCall;    // 168: torvane_guest_host_call, the gate translated code calls
    void* impl;           // 176: the translator
    void* thread;         // 184: the thread whose state this is
    uint32_t guestMxcsr;  // 192: the guest's MXCSR during a host call
    uint16_t guestFcw;    // 196: the guest's x87 control word during a host call
    uint8_t fpuSaved;     // 198: a host call keeps the guest's x87 and SSE state in fpu
    uint8_t fpuTouched;   // 199: the call ran an x87, MMX or SSE instruction
    uint8_t fpuImage;     // 200: fpu holds the guest's state (else the guest has the start state)
    uint8_t pad1[3];
    uint32_t startMxcsr; // 204: MXCSR as a new process has it
    uint16_t scratch;    // 208
    uint8_t pad2[46];
    alignas(16) uint8_t fpu[512]; // 256: the guest's x87 and SSE state, in the fxsave layout
    alignas(16) uint8_t xmm[128]; // 768: the guest's XMM0-7 during a host call
};
static_assert(offsetof(SGuestRunState, fpu) == 256);
static_assert(offsetof(SGuestRunState, exitAddress) == 144);
static_assert(offsetof(SGuestRunState, hostCall) == 168);
static_assert(offsetof(SGuestRunState, guestMxcsr) == 192);
static_assert(offsetof(SGuestRunState, fpuSaved) == 198);
static_assert(offsetof(SGuestRunState, fpuTouched) == 199);
static_assert(offsetof(SGuestRunState, fpuImage) == 200);
static_assert(offsetof(SGuestRunState, startMxcsr) == 204);
static_assert(offsetof(SGuestRunState, scratch) == 208);
static_assert(offsetof(SGuestRunState, xmm) == 768);
static_assert(sizeof(SGuestRunState) <= kPage);

namespace {

enum : uint64_t {
    kExitLookup = 1, // an indirect transfer missed the table: target in exitEip
    kExitDirect = 2, // a direct branch to a block not translated yet: exitSite is its rel32 field
    kExitFault = 3,  // an exit instruction or a signal: exitDetail, exitEip, exitAddress
    kExitFall = 4,   // as kExitDirect, a conditional jump's fall-through (to the fall entry)
};

} // namespace

extern "C" void torvane_guest_enter(SGuestRunState* state, const void* code);
extern "C" void torvane_guest_exit();
extern "C" void torvane_guest_host_call();
extern "C" uint32_t torvane_guest_host_call_entry(SGuestRunState* state, uint32_t target, uint32_t expected);

// Entry saves the host's callee-saved registers and floating-point modes, loads the guest's
// state and jumps to the block; exit stores the guest's state and returns to the caller of
// entry. Translated code reaches the exit through a jump in the code cache.
//
// The floating-point units are handed over lazily: saving and loading their state costs more
// than a short call. Until a call runs an x87, MMX or SSE instruction (the block marks
// fpuTouched before it), the guest has the start state: the x87 unit as the exit leaves it for
// the host (initialised, every register zero), MXCSR 0x1F80 and XMM0-7 zero, which entry sets
// (the host uses SSE freely). Only a call that touched the units has its state saved at an exit
// and loaded again at the entry that follows. Host code keeps the x87 unit as it finds it; should
// it not (a control or status word other than the start's), entry initialises it again.
__asm__(R"(
    .text
    .globl torvane_guest_enter
    .type torvane_guest_enter, @function
torvane_guest_enter:
    push %rbx
    push %rbp
    push %r12
    push %r13
    push %r14
    push %r15
    mov %rdi, %r14
    mov %rsp, 80(%r14)
    stmxcsr 128(%r14)
    fnstcw 132(%r14)
    cmpb $0, 200(%r14)
    je 1f
    fxrstor 256(%r14)
    jmp 3f
1:  ldmxcsr 204(%r14)
    xorps %xmm0, %xmm0
    xorps %xmm1, %xmm1
    xorps %xmm2, %xmm2
    xorps %xmm3, %xmm3
    xorps %xmm4, %xmm4
    xorps %xmm5, %xmm5
    xorps %xmm6, %xmm6
    xorps %xmm7, %xmm7
    fnstsw %ax
    test %ax, %ax
    jnz 2f
    cmpw $0x037F, 132(%r14)
    je 3f
2:  call torvane_guest_clean_x87
3:  mov %rsi, %r11
    mov 112(%r14), %r15
    mov 120(%r14), %r9
    mov 72(%r14), %r13
    mov $63, %r10d
    pushq 64(%r14)
    popfq
    mov 0(%r14), %eax
    mov 8(%r14), %ecx
    mov 16(%r14), %edx
    mov 24(%r14), %ebx
    mov 32(%r14), %r12d
    mov 40(%r14), %ebp
    mov 48(%r14), %esi
    mov 56(%r14), %edi
    jmp *%r11
    .size torvane_guest_enter, .-torvane_guest_enter

    .globl torvane_guest_exit
    .type torvane_guest_exit, @function
torvane_guest_exit:
    mov %rax, 0(%r14)
    mov %rcx, 8(%r14)
    mov %rdx, 16(%r14)
    mov %rbx, 24(%r14)
    mov %r12, 32(%r14)
    mov %rbp, 40(%r14)
    mov %rsi, 48(%r14)
    mov %rdi, 56(%r14)
    mov %r13, 72(%r14)
    mov 80(%r14), %rsp
    pushfq
    popq 64(%r14)
    cld
    cmpb $0, 199(%r14)
    je 1f
    fxsave 256(%r14)
    movb $1, 200(%r14)
    call torvane_guest_clean_x87
    fldcw 132(%r14)
1:  ldmxcsr 128(%r14)
    pop %r15
    pop %r14
    pop %r13
    pop %r12
    pop %rbp
    pop %rbx
    ret
    .size torvane_guest_exit, .-torvane_guest_exit

    .type torvane_guest_clean_x87, @function
torvane_guest_clean_x87:
    fninit
    fldz
    fldz
    fldz
    fldz
    fldz
    fldz
    fldz
    fldz
    fninit
    ret
    .size torvane_guest_clean_x87, .-torvane_guest_clean_x87

    .globl torvane_guest_host_call
    .type torvane_guest_host_call, @function
torvane_guest_host_call:
    mov %rax, 0(%r14)
    mov %rcx, 8(%r14)
    mov %rdx, 16(%r14)
    mov %rbx, 24(%r14)
    mov %r12, 32(%r14)
    mov %rbp, 40(%r14)
    mov %rsi, 48(%r14)
    mov %rdi, 56(%r14)
    mov %r13, 72(%r14)
    pushfq
    popq 64(%r14)
    cld
    cmpb $0, 199(%r14)
    jne 6f
    movb $2, 198(%r14)
    jmp 2f
6:  stmxcsr 192(%r14)
    fnstcw 196(%r14)
    fnstsw %ax
    test $0x3800, %ax
    jnz 1f
    movzwl 196(%r14), %ecx
    cmp 132(%r14), %cx
    jne 1f
    movups %xmm0, 768(%r14)
    movups %xmm1, 784(%r14)
    movups %xmm2, 800(%r14)
    movups %xmm3, 816(%r14)
    movups %xmm4, 832(%r14)
    movups %xmm5, 848(%r14)
    movups %xmm6, 864(%r14)
    movups %xmm7, 880(%r14)
    jmp 2f
1:  fxsave 256(%r14)
    fninit
    fldcw 132(%r14)
    movb $1, 198(%r14)
2:  ldmxcsr 128(%r14)
    mov %r14, %rdi
    mov %r11d, %esi
    mov %r8d, %edx
    mov %rsp, %rbx
    and $-16, %rsp
    call torvane_guest_host_call_entry
    mov %rbx, %rsp
    mov %eax, %r11d
    cmpb $0, 198(%r14)
    je 7f
    cmpb $1, 198(%r14)
    je 3f
    movb $0, 198(%r14)
    xorps %xmm0, %xmm0
    xorps %xmm1, %xmm1
    xorps %xmm2, %xmm2
    xorps %xmm3, %xmm3
    xorps %xmm4, %xmm4
    xorps %xmm5, %xmm5
    xorps %xmm6, %xmm6
    xorps %xmm7, %xmm7
    ldmxcsr 204(%r14)
    jmp 4f
7:  movups 768(%r14), %xmm0
    movups 784(%r14), %xmm1
    movups 800(%r14), %xmm2
    movups 816(%r14), %xmm3
    movups 832(%r14), %xmm4
    movups 848(%r14), %xmm5
    movups 864(%r14), %xmm6
    movups 880(%r14), %xmm7
    ldmxcsr 192(%r14)
    jmp 4f
3:  movb $0, 198(%r14)
    fxrstor 256(%r14)
4:  mov 120(%r14), %r9
    mov $63, %r10d
    mov 0(%r14), %eax
    mov 8(%r14), %ecx
    mov 16(%r14), %edx
    mov 24(%r14), %ebx
    mov 32(%r14), %r12d
    mov 40(%r14), %ebp
    mov 48(%r14), %esi
    mov 56(%r14), %edi
    mov 72(%r14), %r13
    mov 96(%r14), %r8d
    test %r11d, %r11d
    jnz 5f
    pushq 64(%r14)
    popfq
    ret
5:  pushq 64(%r14)
    popfq
    jmp torvane_guest_exit
    .size torvane_guest_host_call, .-torvane_guest_host_call
)");

namespace {

bool SetGsBase(uint64_t base) { return syscall(SYS_arch_prctl, ARCH_SET_GS, base) == 0; }

uint64_t GetGsBase()
{
    unsigned long base = 0;
    syscall(SYS_arch_prctl, ARCH_GET_GS, &base);
    return base;
}

// The GS base this thread last set; the kernel keeps it per thread.
thread_local uint64_t t_gsBase = 0;

int PageRights(uint32_t protection)
{
    if (protection & eGuestWrite)
        return PROT_READ | PROT_WRITE;
    if (protection & (eGuestRead | eGuestExecute))
        return PROT_READ;
    return PROT_NONE;
}

// The guest's address space: a window of 4 GB at a 4 GB-aligned host address, with 4 GB of
// inaccessible space above it, and the host's view of the same memory.
struct SWindow {
    uint8_t* reserved = nullptr; // 12 GB: alignment slack, the window, the space above
    uint8_t* guest = nullptr;
    uint8_t* host = nullptr;
    int fd = -1;

    bool Open()
    {
        constexpr size_t kReserve = 3 * kFourGigabytes;
        void* r = mmap(nullptr, kReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (r == MAP_FAILED)
            return false;
        reserved = static_cast<uint8_t*>(r);
        guest = reinterpret_cast<uint8_t*>((uintptr_t(reserved) + kFourGigabytes - 1) & ~(kFourGigabytes - 1));
        fd = int(syscall(SYS_memfd_create, "guest", 0));
        if (fd < 0 || ftruncate(fd, off_t(kFourGigabytes)) != 0)
            return false;
        if (mmap(guest, kFourGigabytes, PROT_NONE, MAP_SHARED | MAP_FIXED | MAP_NORESERVE, fd, 0) == MAP_FAILED)
            return false;
        void* h = mmap(nullptr, kFourGigabytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, fd, 0);
        if (h == MAP_FAILED)
            return false;
        host = static_cast<uint8_t*>(h);
        return true;
    }

    ~SWindow()
    {
        if (host)
            munmap(host, kFourGigabytes);
        if (reserved)
            munmap(reserved, 3 * kFourGigabytes);
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

const STranslatedGuestSupport& CheckTranslatedGuestSupport()
{
    static const STranslatedGuestSupport support = [] {
        STranslatedGuestSupport s;
        if (!__builtin_cpu_supports("bmi2")) {
            s.reason = "the processor lacks the flag-free shifts (BMI2) the budget check uses";
            return s;
        }
        SWindow window;
        if (!window.Open()) {
            s.reason = "the 4 GB guest window could not be reserved";
            return s;
        }
        if (mprotect(window.guest + 0x10000, kPage, PROT_READ | PROT_WRITE) != 0) {
            s.reason = "the guest window's pages could not be opened";
            return s;
        }
        const uint64_t saved = GetGsBase();
        if (!SetGsBase(uint64_t(window.guest)) || GetGsBase() != uint64_t(window.guest)) {
            SetGsBase(saved);
            s.reason = "the GS base cannot be set";
            return s;
        }
        // A store through the window, 32-bit addressing wrapping past 4 GB.
        const uint32_t value = 0x5A17C0DE, high = 0xFFFFFFF0;
        __asm__ volatile("addr32 movl %0, %%gs:0x10020(%1)" ::"r"(value), "r"(high) : "memory");
        SetGsBase(saved);
        t_gsBase = saved;
        uint32_t seen = 0;
        std::memcpy(&seen, window.host + 0x10010, 4);
        if (seen != value) {
            s.reason = "a store through the GS base did not land in the guest window";
            return s;
        }
        s.possible = true;
        return s;
    }();
    return support;
}

// ---------------------------------------------------------------------------------------------

CGuestTranslator::SThread::SThread()
{
    void* p = mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    mprotect(p, kPage, PROT_NONE);
    state = new (static_cast<uint8_t*>(p) + kPage) SGuestRunState{};
    state->startMxcsr = 0x1F80; // all exceptions masked, round to nearest
}

CGuestTranslator::SThread::~SThread()
{
    if (state)
        munmap(reinterpret_cast<uint8_t*>(state) - kPage, 2 * kPage);
}

struct CGuestTranslator::SImpl {
    struct SBlock {
        uint32_t guest = 0;
        uint32_t guestEnd = 0;
        uint8_t* indirect = nullptr; // entry that checks R8
        uint8_t* direct = nullptr;   // entry of chained branches (the budget charge)
        uint8_t* fall = nullptr;     // entry after a conditional jump falls through: charged, unchecked
        uint8_t* end = nullptr;
        uint32_t firstMark = 0; // index in marks
        uint32_t markCount = 0;
    };
    // Host code offset -> guest instruction, per block in cache order.
    struct SMark {
        uint32_t host;
        uint32_t guest;
    };

    SWindow window;
    uint32_t hostBegin, hostEnd;
    std::vector<uint8_t> rights; // per guest page: eGuest* bits; 0 = unmapped
    uint8_t* cache = nullptr;
    size_t cacheUsed = 0;
    uint8_t* exitJump = nullptr; // jmp to torvane_guest_exit
    uint8_t* missStub = nullptr; // indirect look-up miss: target in R8
    uint64_t* table = nullptr;   // kLookupEntries host addresses
    std::vector<SBlock> blocks;  // in cache order
    std::vector<SMark> marks;
    std::unordered_map<uint32_t, uint32_t> blockOf;        // guest address -> index in blocks
    std::vector<std::pair<uint32_t, uint32_t>> codeRanges; // guest code translated, for dropping
    uint64_t generation = 0;
    uint64_t translatedBytes = 0;
    ZydisDecoder decoder{};
    bool valid = false;
    // Calls served by the host from inside translated code (SetHostCall).
    HostCall hostCall = nullptr;
    void* hostCallContext = nullptr;
    uint32_t hostCallBegin = 0, hostCallEnd = 0;
    // Translate's word to TranslateOne: a conditional branch may leave its fall-through to the
    // block (joinFallThrough), and did (fellThrough).
    bool joinFallThrough = false, fellThrough = false;
    // And a jump or call to a fixed address may go on translating at its target (joinJump),
    // and did (jumped, to jumpTarget).
    bool joinJump = false, jumped = false;
    uint32_t jumpTarget = 0;
    // Recognised helpers (SetHelpers).
    HelperAt helperAt = nullptr;
    void* helperContext = nullptr;
    uint32_t stackBegin = 0, stackEnd = 0;
    // Helpers served at the calls of the block being translated: where each goes when the call is
    // not served (the helper's entry, after the kept flags are back and the call's push is done
    // on ESP), laid out after the block.
    struct SHelperFallback {
        std::vector<uint8_t*> fields;
        uint32_t entry = 0;
        bool keptFlags = false;
        bool pushPending = false;
    };
    std::vector<SHelperFallback> helperFallbacks;
    // A helper served at a call whose return address the block goes on at: the service checks
    // the budget for itself and the part at the return address at once (`budgetField`, patched
    // with the helper's work plus the part's count) and charges both with one lea
    // (`chargeField`). When the budget is short of that, `slowJump` goes to a copy laid out after
    // the block that serves and charges as the helper's entry and the part's start would, one
    // after the other (the part's check then stops the call at `next`), and comes back to
    // `resume`.
    struct SServedPart {
        uint8_t* budgetField = nullptr;
        uint8_t* chargeField = nullptr;
        uint8_t* slowJump = nullptr;
        uint8_t* resume = nullptr;
        EGuestHelper helper = EGuestHelper::eNone;
        bool keptFlags = false;
        std::optional<int64_t> remainderAt;
        size_t fallback = 0; // index in helperFallbacks
        uint32_t next = 0;
        uint32_t count = 0; // the part's guest instructions
    };
    std::vector<SServedPart> servedParts;
    // Set by a call served so: the part TranslateOne's caller starts next is servedParts.back().
    bool servedPartStarts = false;
    // Guest code the block's flag scans read (StatusFlagsDeadAt).
    std::vector<std::pair<uint32_t, uint32_t>> flagScans;
    // The stack addresses the block's straight code has made known so far, and where the helper
    // served at the instruction just translated may store its remainder: at ESP + `remainderAt`
    // (ESP after the call) when known, else anywhere when `remainderAnywhere`.
    CGuestStackFacts stackFacts;
    std::optional<int64_t> servedRemainderAt;
    bool servedRemainderAnywhere = false;
    // The bounds on R12D the ESP checks of the last helper served at a call in the block's straight
    // code make known: R12D was within [low, high] there, ESP then `esp` from the stack facts' base
    // `base`. The code after a served call is reached only through checks that passed, so while
    // the facts keep that base, a later call's checks that follow from these are left out.
    struct SCheckedEsp {
        uint64_t base = 0;
        int64_t esp = 0;
        int64_t low = 0, high = 0;
    };
    std::optional<SCheckedEsp> checkedEsp;

    SImpl(uint32_t begin, uint32_t end) : hostBegin(begin), hostEnd(end) {}
    ~SImpl()
    {
        if (cache)
            munmap(cache, kCacheSize);
        delete[] table;
    }

    bool InCache(uintptr_t rip) const { return cache && rip >= uintptr_t(cache) && rip < uintptr_t(cache) + cacheUsed; }

    // ---- code emission ----
    struct CEmitter {
        uint8_t* p;
        uint8_t* limit;
        bool ok = true;

        void Byte(uint8_t b)
        {
            if (p < limit)
                *p++ = b;
            else
                ok = false;
        }
        void Bytes(std::initializer_list<uint8_t> bytes)
        {
            for (uint8_t b : bytes)
                Byte(b);
        }
        void U32(uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                Byte(uint8_t(v >> (8 * i)));
        }
        void Encode(const ZydisEncoderRequest& request)
        {
            ZyanUSize length = size_t(limit - p);
            if (length < ZYDIS_MAX_INSTRUCTION_LENGTH ||
                ZYAN_FAILED(ZydisEncoderEncodeInstruction(&request, p, &length))) {
                ok = false;
                return;
            }
            p += length;
        }
        // A rel32 jump or conditional jump to `target`; returns the address of its rel32 field.
        uint8_t* Jump(const uint8_t* target, int condition = -1)
        {
            if (condition < 0)
                Byte(0xE9);
            else
                Bytes({0x0F, uint8_t(0x80 | condition)});
            uint8_t* field = p;
            U32(target ? uint32_t(target - (p + 4)) : 0);
            return field;
        }
    };

    static ZydisEncoderRequest Request(ZydisMnemonic mnemonic)
    {
        ZydisEncoderRequest r;
        std::memset(&r, 0, sizeof r);
        r.machine_mode = ZYDIS_MACHINE_MODE_LONG_64;
        r.mnemonic = mnemonic;
        return r;
    }
    static void Reg(ZydisEncoderRequest& r, ZydisRegister reg)
    {
        ZydisEncoderOperand& o = r.operands[r.operand_count++];
        o.type = ZYDIS_OPERAND_TYPE_REGISTER;
        o.reg.value = reg;
    }
    static void Imm(ZydisEncoderRequest& r, int64_t value)
    {
        ZydisEncoderOperand& o = r.operands[r.operand_count++];
        o.type = ZYDIS_OPERAND_TYPE_IMMEDIATE;
        o.imm.s = value;
    }
    static void Mem(ZydisEncoderRequest& r, ZydisRegister base, int64_t disp, uint16_t size,
                    ZydisRegister index = ZYDIS_REGISTER_NONE, uint8_t scale = 0)
    {
        ZydisEncoderOperand& o = r.operands[r.operand_count++];
        o.type = ZYDIS_OPERAND_TYPE_MEMORY;
        o.mem.base = base;
        o.mem.index = index;
        o.mem.scale = index == ZYDIS_REGISTER_NONE ? 0 : scale;
        o.mem.displacement = disp;
        o.mem.size = size;
    }
    // A guest memory operand: 32-bit addressing through GS.
    static void Guest(ZydisEncoderRequest& r)
    {
        r.prefixes |= ZYDIS_ATTRIB_HAS_SEGMENT_GS;
        r.address_size_hint = ZYDIS_ADDRESS_SIZE_HINT_32;
    }

    // mov r32, imm / lea r32,[r32+disp] / the stack moves.
    static void MovRegImm(CEmitter& e, ZydisRegister reg, uint32_t value)
    {
        auto r = Request(ZYDIS_MNEMONIC_MOV);
        Reg(r, reg);
        Imm(r, value);
        e.Encode(r);
    }
    static void MovRegReg(CEmitter& e, ZydisRegister to, ZydisRegister from)
    {
        auto r = Request(ZYDIS_MNEMONIC_MOV);
        Reg(r, to);
        Reg(r, from);
        e.Encode(r);
    }
    // ESP += delta, flags untouched.
    static void MoveEsp(CEmitter& e, int32_t delta)
    {
        auto r = Request(ZYDIS_MNEMONIC_LEA);
        Reg(r, ZYDIS_REGISTER_R12D);
        Mem(r, ZYDIS_REGISTER_R12, delta, 8);
        e.Encode(r);
    }
    // mov reg, gs:[r12d + disp] (size 4 or 2)
    static void LoadStack(CEmitter& e, ZydisRegister reg, int32_t disp, uint16_t size = 4)
    {
        auto r = Request(ZYDIS_MNEMONIC_MOV);
        Reg(r, reg);
        Mem(r, ZYDIS_REGISTER_R12D, disp, size);
        Guest(r);
        e.Encode(r);
    }
    static void StoreStack(CEmitter& e, int32_t disp, ZydisRegister reg, uint16_t size = 4)
    {
        auto r = Request(ZYDIS_MNEMONIC_MOV);
        Mem(r, ZYDIS_REGISTER_R12D, disp, size);
        Reg(r, reg);
        Guest(r);
        e.Encode(r);
    }
    static void StoreStackImm(CEmitter& e, int32_t disp, uint32_t value)
    {
        auto r = Request(ZYDIS_MNEMONIC_MOV);
        Mem(r, ZYDIS_REGISTER_R12D, disp, 4);
        Imm(r, int32_t(value));
        Guest(r);
        e.Encode(r);
    }
    // mov qword/dword [r14 + offset], imm32
    static void StoreState(CEmitter& e, int32_t offset, uint32_t value)
    {
        auto r = Request(ZYDIS_MNEMONIC_MOV);
        Mem(r, ZYDIS_REGISTER_R14, offset, 8);
        Imm(r, int32_t(value));
        e.Encode(r);
    }
    // Ends the call with a fault at `eip`.
    void ExitFault(CEmitter& e, uint32_t eip, EGuestFault fault, uint32_t detail, uint32_t address = 0)
    {
        StoreState(e, offsetof(SGuestRunState, exitEip), eip);
        StoreState(e, offsetof(SGuestRunState, exitDetail), uint32_t(fault) | detail << 8);
        StoreState(e, offsetof(SGuestRunState, exitAddress), address);
        StoreState(e, offsetof(SGuestRunState, exitKind), kExitFault);
        e.Jump(exitJump);
    }
    // The look-up of the block at guest address R8.
    static void Lookup(CEmitter& e)
    {
        auto r = Request(ZYDIS_MNEMONIC_MOVZX);
        Reg(r, ZYDIS_REGISTER_R11D);
        Reg(r, ZYDIS_REGISTER_R8W);
        e.Encode(r);
        auto j = Request(ZYDIS_MNEMONIC_JMP);
        Mem(j, ZYDIS_REGISTER_R9, 0, 8, ZYDIS_REGISTER_R11, 8);
        e.Encode(j);
    }

    struct SPendingBranch {
        uint8_t* field; // rel32 field to point at the stub
        uint32_t target;
        bool fall = false; // a conditional jump's fall-through: to the target's fall entry
    };

    bool Setup()
    {
        if (!window.Open())
            return false;
        rights.assign(kPageCount, 0);
        void* c = mmap(nullptr, kCacheSize, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (c == MAP_FAILED)
            return false;
        cache = static_cast<uint8_t*>(c);
        table = new uint64_t[kLookupEntries];
        if (ZYAN_FAILED(ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32)))
            return false;
        Flush();
        return true;
    }

    // Drops every translation; the fixed routines at the cache's start are made again.
    void Flush()
    {
        ++generation;
        blocks.clear();
        marks.clear();
        blockOf.clear();
        codeRanges.clear();
        CEmitter e{cache, cache + kCacheSize};
        exitJump = e.p;
        auto r = Request(ZYDIS_MNEMONIC_MOV);
        Reg(r, ZYDIS_REGISTER_R11);
        Imm(r, int64_t(reinterpret_cast<uintptr_t>(&torvane_guest_exit)));
        e.Encode(r);
        e.Bytes({0x41, 0xFF, 0xE3}); // jmp r11
        missStub = e.p;
        auto s = Request(ZYDIS_MNEMONIC_MOV);
        Mem(s, ZYDIS_REGISTER_R14, offsetof(SGuestRunState, exitEip), 8);
        Reg(s, ZYDIS_REGISTER_R8);
        e.Encode(s);
        StoreState(e, offsetof(SGuestRunState, exitKind), kExitLookup);
        e.Jump(exitJump);
        cacheUsed = size_t(e.p - cache);
        for (uint32_t i = 0; i < kLookupEntries; ++i)
            table[i] = uint64_t(missStub);
    }

    // Drops translations of guest code in [address, address + size).
    void Drop(uint32_t address, uint32_t size)
    {
        const uint64_t end = uint64_t(address) + size;
        for (const auto& [begin, stop] : codeRanges) {
            if (begin < end && stop > address) {
                Flush();
                return;
            }
        }
    }

    // Whether guest code may be fetched at [address, address + length).
    EGuestFault Fetchable(uint32_t address, uint32_t length) const
    {
        for (uint64_t a = address & ~(kPage - 1); a < uint64_t(address) + length; a += kPage) {
            if (a >= kFourGigabytes)
                return EGuestFault::eFetchUnmapped;
            const uint8_t r = rights[a / kPage];
            if (r == 0)
                return EGuestFault::eFetchUnmapped;
            if (!(r & eGuestExecute))
                return EGuestFault::eFetchProtected;
        }
        return EGuestFault::eNone;
    }

    const SBlock* Find(uint32_t guest) const
    {
        auto it = blockOf.find(guest);
        return it == blockOf.end() ? nullptr : &blocks[it->second];
    }

    // Maps a host address in translated code to its guest instruction.
    bool GuestOf(uintptr_t rip, uint32_t& eip) const
    {
        auto it = std::upper_bound(blocks.begin(), blocks.end(), rip,
                                   [](uintptr_t a, const SBlock& b) { return a < uintptr_t(b.indirect); });
        if (it == blocks.begin())
            return false;
        --it;
        if (rip >= uintptr_t(it->end) || it->markCount == 0)
            return false;
        const uint32_t offset = uint32_t(rip - uintptr_t(cache));
        eip = marks[it->firstMark].guest;
        for (uint32_t i = 0; i < it->markCount; ++i) {
            const SMark& m = marks[it->firstMark + i];
            if (m.host > offset)
                break;
            eip = m.guest;
        }
        return true;
    }

    static ZydisRegister MapRegister(ZydisRegister reg)
    {
        switch (reg) {
        case ZYDIS_REGISTER_ESP:
            return ZYDIS_REGISTER_R12D;
        case ZYDIS_REGISTER_SP:
            return ZYDIS_REGISTER_R12W;
        default:
            return reg;
        }
    }

    // Re-encodes an instruction without control transfer for 64-bit mode.
    bool Reencode(CEmitter& e, const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* ops)
    {
        ZydisEncoderRequest r;
        if (ZYAN_FAILED(ZydisEncoderDecodedInstructionToEncoderRequest(&insn, ops, insn.operand_count_visible, &r)))
            return false;
        r.machine_mode = ZYDIS_MACHINE_MODE_LONG_64;
        r.prefixes &= ~ZYDIS_ATTRIB_HAS_SEGMENT;
        bool memory = false;
        for (uint8_t i = 0; i < r.operand_count; ++i) {
            ZydisEncoderOperand& o = r.operands[i];
            if (o.type == ZYDIS_OPERAND_TYPE_REGISTER) {
                o.reg.value = MapRegister(o.reg.value);
            } else if (o.type == ZYDIS_OPERAND_TYPE_MEMORY) {
                if (insn.address_width != 32)
                    return false;
                o.mem.base = MapRegister(o.mem.base);
                o.mem.index = MapRegister(o.mem.index);
                memory = true;
            }
        }
        if (memory) {
            r.address_size_hint = ZYDIS_ADDRESS_SIZE_HINT_32;
            if (insn.mnemonic != ZYDIS_MNEMONIC_LEA)
                r.prefixes |= ZYDIS_ATTRIB_HAS_SEGMENT_GS;
        }
        uint8_t* start = e.p;
        e.Encode(r);
        if (!e.ok) {
            e.p = start;
            e.ok = true;
            return false;
        }
        return true;
    }

    // Loads the value of a branch's operand (register or memory) into R8D.
    bool LoadTarget(CEmitter& e, const ZydisDecodedOperand& op)
    {
        auto r = Request(ZYDIS_MNEMONIC_MOV);
        Reg(r, ZYDIS_REGISTER_R8D);
        if (op.type == ZYDIS_OPERAND_TYPE_REGISTER) {
            Reg(r, MapRegister(op.reg.value));
        } else if (op.type == ZYDIS_OPERAND_TYPE_MEMORY && op.size == 32) {
            Mem(r, MapRegister(op.mem.base), op.mem.disp.value, 4, MapRegister(op.mem.index), op.mem.scale);
            Guest(r);
        } else {
            return false;
        }
        uint8_t* start = e.p;
        e.Encode(r);
        if (!e.ok) {
            e.p = start;
            e.ok = true;
            return false;
        }
        return true;
    }

    void Push(CEmitter& e, ZydisRegister reg, uint16_t size = 4)
    {
        MoveEsp(e, -int32_t(size));
        StoreStack(e, 0, reg, size);
    }

    // Translates the block at `guest`; null with `fault` set when its first instruction cannot
    // be fetched.
    const SBlock* Translate(uint32_t guest, EGuestFault& fault)
    {
        fault = Fetchable(guest, 1);
        if (fault != EGuestFault::eNone)
            return nullptr;
        if (kCacheSize - cacheUsed < kCacheReserve)
            Flush();
        helperFallbacks.clear();
        servedParts.clear();
        servedPartStarts = false;
        flagScans.clear();
        stackFacts.Clear();
        checkedEsp.reset();
        SBlock block;
        block.guest = guest;
        block.firstMark = uint32_t(marks.size());
        CEmitter e{cache + cacheUsed, cache + cacheUsed + kCacheReserve};
        // The indirect entry: RCX = R8 - guest + 1, and "loop" (which leaves the flags alone)
        // branches, to the miss before the entry, unless R8 is the block's address; a match
        // falls through into the block.
        uint8_t* const miss = e.p;
        e.Bytes({0x49, 0x87, 0xCB}); // xchg r11, rcx
        e.Jump(missStub);
        block.indirect = e.p;
        {
            auto l = Request(ZYDIS_MNEMONIC_LEA);
            Reg(l, ZYDIS_REGISTER_R11D);
            Mem(l, ZYDIS_REGISTER_R8, int64_t(int32_t(1u - guest)), 8); // modulo 2^32, as lea r11d
            e.Encode(l);
        }
        e.Bytes({0x49, 0x87, 0xCB});                // xchg r11, rcx
        e.Bytes({0xE2, uint8_t(miss - (e.p + 2))}); // loop miss
        e.Bytes({0x49, 0x87, 0xCB});                // xchg r11, rcx
        block.direct = e.p;
        if (helperAt) {
            if (const EGuestHelper helper = helperAt(helperContext, guest); helper != EGuestHelper::eNone) {
                marks.push_back({uint32_t(e.p - cache), guest});
                NativeHelper(e, helper);
            }
        }
        // The budget's charge of a part, its lea patched with the part's count when it ends.
        const auto charge = [&](bool check) {
            auto l = Request(ZYDIS_MNEMONIC_LEA);
            Reg(l, ZYDIS_REGISTER_R13);
            Mem(l, ZYDIS_REGISTER_R13, -0x1000000, 8); // a 32-bit displacement to patch
            e.Encode(l);
            uint8_t* field = e.p - 4;
            if (check) {
                e.Bytes({0xC4, 0x42, 0xAA, 0xF7, 0xDD}); // sarx r11, r13, r10
                e.Bytes({0x4F, 0x8B, 0x1C, 0x1E});       // mov r11, [r14 + r11]
            }
            return field;
        };
        const auto patchCharge = [](uint8_t* field, uint32_t partCount) {
            const int32_t minus = -int32_t(partCount);
            std::memcpy(field, &minus, 4);
        };
        uint8_t* partCharge = charge(true);
        uint8_t* firstCharge = partCharge;
        uint32_t firstCount = 0;
        // The part being translated when its charge is a served helper's: its index in
        // servedParts, else -1.
        int servedPart = -1;
        const auto patchPart = [&](uint32_t partCount) {
            if (servedPart < 0) {
                patchCharge(partCharge, partCount);
                return;
            }
            SServedPart& s = servedParts[size_t(servedPart)];
            s.count = partCount;
            PatchServedPart(s);
        };
        uint8_t* body = e.p;

        // A block runs on past its conditional jumps: the code that follows each is a part of its
        // own, charged at its start as a block is (where the emulator starts a block) but without
        // the check (GuestFallThroughUnchecked), laid out straight after the jump. It runs on past
        // its first jumps and calls to a fixed address too: the code they reach is a part charged
        // and checked at its start, as the block there would be.
        std::vector<SPendingBranch> pending;
        uint32_t eip = guest;
        uint32_t count = 0, partCount = 0, parts = 1;
        bool ended = false, newPart = false, checkedPart = false;
        bool fpuMarked = false;
        uint32_t pieceBegin = guest; // the guest code translated, in pieces split at the jumps
        uint32_t partBegin = guest;
        std::vector<std::pair<uint32_t, uint32_t>> pieces;
        while (!ended) {
            // A block ends only where a part starts, so that each part is charged as a whole.
            if ((newPart && (count >= kMaxBlockInstructions || parts > kMaxBlockParts)) ||
                Fetchable(eip, 1) != EGuestFault::eNone) {
                pending.push_back({e.Jump(nullptr), eip, newPart && !checkedPart});
                break;
            }
            // Decode at most up to the end of what may be fetched.
            uint32_t room = ZYDIS_MAX_INSTRUCTION_LENGTH;
            while (room > 1 && Fetchable(eip, room) != EGuestFault::eNone)
                --room;
            ZydisDecodedInstruction insn;
            ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
            marks.push_back({uint32_t(e.p - cache), eip});
            if (newPart) {
                if (servedPart < 0 && partCharge == firstCharge)
                    firstCount = partCount;
                patchPart(partCount);
                servedPart = -1;
                if (servedPartStarts && checkedPart) {
                    servedPart = int(servedParts.size()) - 1;
                    servedPartStarts = false;
                } else {
                    partCharge = charge(checkedPart);
                }
                partCount = 0;
                partBegin = eip;
                newPart = false;
                checkedPart = false;
            }
            ++count;
            ++partCount;
            const uint8_t* bytes = window.host + eip;
            if (ZYAN_FAILED(ZydisDecoderDecodeFull(&decoder, bytes, room, &insn, ops))) {
                // An instruction cut by a page the guest may not fetch from faults at that page.
                const bool truncated = room < ZYDIS_MAX_INSTRUCTION_LENGTH;
                if (truncated)
                    ExitFault(e, eip, Fetchable(eip, ZYDIS_MAX_INSTRUCTION_LENGTH), 0, eip + room);
                else
                    ExitFault(e, eip, EGuestFault::eInvalidInstruction, 0);
                break;
            }
            const uint32_t next = eip + insn.length;
            if (!fpuMarked && UsesFloatingPointUnits(insn)) {
                e.Bytes({0x41, 0xC6, 0x86}); // mov byte [r14 + fpuTouched], 1
                e.U32(uint32_t(offsetof(SGuestRunState, fpuTouched)));
                e.Byte(1);
                fpuMarked = true;
            }
            joinFallThrough = parts < kMaxBlockParts;
            joinJump = joinFallThrough && count < kMaxBlockInstructions / 2;
            fellThrough = false;
            jumped = false;
            servedPartStarts = false;
            const size_t servedBefore = helperFallbacks.size();
            servedRemainderAt.reset();
            servedRemainderAnywhere = false;
            ended = TranslateOne(e, insn, ops, eip, next, pending);
            if (helperFallbacks.size() != servedBefore) {
                stackFacts.ServedHelper(servedRemainderAt, servedRemainderAnywhere);
            } else if (ended && !fellThrough) {
                stackFacts.Clear();
            } else {
                stackFacts.Observe(insn, ops);
            }
            if (!e.ok)
                break;
            eip = next;
            if (ended && jumped) {
                pieces.emplace_back(pieceBegin, next);
                pieceBegin = eip = jumpTarget;
                ended = false;
                newPart = true;
                checkedPart = true;
                ++parts;
            } else if (ended && fellThrough) {
                ended = false;
                newPart = true;
                ++parts;
            } else if (!ended && (partCount == kEmulatedBlockInstructions || next - partBegin >= kEmulatedBlockBytes ||
                                  insn.mnemonic == ZYDIS_MNEMONIC_POPFD || insn.mnemonic == ZYDIS_MNEMONIC_POPF ||
                                  insn.mnemonic == ZYDIS_MNEMONIC_PAUSE || GuestRepeatedString(insn))) {
                // Where the emulator ends a block in straight code (after popf, pause and repeated
                // string instructions too): a part charged and checked starts.
                newPart = true;
                checkedPart = true;
                ++parts;
            }
        }
        if (!e.ok) {
            // Only an instruction of unusual size fills the reserve: end the block before it.
            marks.resize(block.firstMark);
            return nullptr;
        }
        if (servedPart < 0 && partCharge == firstCharge)
            firstCount = partCount;
        patchPart(partCount);
        // The served calls' slow paths: the service as the helper's entry makes it (with the flags'
        // image already on the host stack), then the part's own charge and check, at its first
        // instruction.
        for (const SServedPart& s : servedParts) {
            const uint32_t rel = uint32_t(e.p - (s.slowJump + 4));
            std::memcpy(s.slowJump, &rel, 4);
            const std::vector<uint8_t*> fields = ServeHelper(e, s.helper, s.keptFlags, s.remainderAt, 4, nullptr, true);
            std::vector<uint8_t*>& to = helperFallbacks[s.fallback].fields;
            to.insert(to.end(), fields.begin(), fields.end());
            if (s.count > 0) {
                marks.push_back({uint32_t(e.p - cache), s.next});
                patchCharge(charge(true), s.count);
            }
            e.Jump(s.resume);
        }
        // Calls of helpers not served go to the helper's entry, which finds them not served again
        // and runs the body.
        for (const SHelperFallback& f : helperFallbacks) {
            for (uint8_t* field : f.fields) {
                const uint32_t rel = uint32_t(e.p - (field + 4));
                std::memcpy(field, &rel, 4);
            }
            if (f.pushPending)
                MoveEsp(e, -4);
            if (f.keptFlags)
                RestoreHelperFlags(e);
            DirectBranch(e, f.entry, pending);
        }
        // Stubs of the direct branches: exit to translate the target, then chain.
        for (const SPendingBranch& b : pending) {
            uint8_t* stub = e.p;
            StoreState(e, offsetof(SGuestRunState, exitEip), b.target);
            // lea r11, [rip + field - next]: the site to patch
            e.Bytes({0x4C, 0x8D, 0x1D});
            e.U32(uint32_t(b.field - (e.p + 4)));
            auto s = Request(ZYDIS_MNEMONIC_MOV);
            Mem(s, ZYDIS_REGISTER_R14, offsetof(SGuestRunState, exitSite), 8);
            Reg(s, ZYDIS_REGISTER_R11);
            e.Encode(s);
            StoreState(e, offsetof(SGuestRunState, exitKind), b.fall ? kExitFall : kExitDirect);
            e.Jump(exitJump);
            const uint32_t rel = uint32_t(stub - (b.field + 4));
            std::memcpy(b.field, &rel, 4);
        }
        // The fall entry: the first part's charge without its check (nor a helper's service).
        block.fall = e.p;
        patchCharge(charge(false), firstCount);
        e.Jump(body);
        if (!e.ok)
            return nullptr;
        block.end = e.p;
        pieces.emplace_back(pieceBegin, std::max(eip, pieceBegin + 1));
        block.guestEnd = eip;
        block.markCount = uint32_t(marks.size()) - block.firstMark;
        cacheUsed = size_t(e.p - cache);
        for (const auto& [begin, end] : pieces)
            translatedBytes += end - begin;
        blocks.push_back(block);
        blockOf[guest] = uint32_t(blocks.size() - 1);
        table[guest & 0xFFFF] = uint64_t(block.indirect);
        pieces.insert(pieces.end(), flagScans.begin(), flagScans.end());
        for (const auto& [begin, end] : pieces) {
            if (!codeRanges.empty() && codeRanges.back().second == begin)
                codeRanges.back().second = end;
            else
                codeRanges.emplace_back(begin, end);
        }
        return &blocks.back();
    }

    // A recognised helper's entry (guest_helper_routines.h): when its frame allows, the helper's
    // result computed on 64-bit registers, its fixed work charged and its "ret"; else the code
    // falls through to the body's translation with everything as it was.
    void NativeHelper(CEmitter& e, EGuestHelper helper)
    {
        std::vector<uint8_t*> fallback = ServeHelper(e, helper, true);
        LoadStack(e, ZYDIS_REGISTER_R8D, 0);
        MoveEsp(e, 4);
        Lookup(e);
        for (uint8_t* field : fallback) {
            const uint32_t rel = uint32_t(e.p - (field + 4));
            std::memcpy(field, &rel, 4);
        }
        RestoreHelperFlags(e); // the body runs
    }

    // The flags the guest had at a helper's service, back from the image on the host stack
    // (RAX's value kept).
    static void RestoreHelperFlags(CEmitter& e)
    {
        e.Bytes({0x41, 0x5B}); // pop r11
        e.Bytes({0x49, 0x93}); // xchg rax, r11
        e.Bytes({0x04, 0x7F}); // add al, 0x7f: OF from the seto byte
        e.Byte(0x9E);          // sahf
        MovRegReg(e, ZYDIS_REGISTER_RAX, ZYDIS_REGISTER_R11);
    }

    // A helper served at its entry, up to its return: when its frame allows, the result computed
    // on 64-bit registers and the fixed work charged, with the flags as they were when
    // `keepFlags`. The checks run on R8 and R11 with the guest's flags kept on the host stack
    // (lahf and seto: popfq costs more than a division); nothing in here can fault. Words are read
    // as the guest stored them, 32 bits at a time: a wider read of two narrower stores waits for
    // them to reach the cache. Returns the rel32 fields of the jumps taken when the call is not
    // served, with the image of the flags (when kept) still on the host stack.
    // `above`: R12D is ESP at the service plus this (4 at a call, whose push is not done on it).
    // `merged`: the budget's check and charge are the served part's (SServedPart), and a budget
    // short of them goes to its slow path. `flagsSaved`: the image of the flags is on the host
    // stack already (the slow path).
    std::vector<uint8_t*> ServeHelper(CEmitter& e, EGuestHelper helper, bool keepFlags,
                                      std::optional<int64_t> remainderAt = std::nullopt, int32_t above = 0,
                                      SServedPart* merged = nullptr, bool flagsSaved = false)
    {
        const SGuestHelperShape shape = GuestHelperShape(helper);
        // A remainder pointer known to be ESP + k, k past the arguments, is never 0 and passes
        // its checks exactly when ESP + k + 8 stays within the stack (with ESP in the stack, the
        // sum cannot wrap): one bound on ESP. Else the pointer is checked as it is found.
        const bool knownRemainder = shape.remainder && remainderAt && *remainderAt >= 4 + shape.argumentBytes &&
                                    *remainderAt + 8 <= int64_t(stackEnd) - int64_t(stackBegin) &&
                                    int64_t(stackEnd) + *remainderAt < int64_t(kFourGigabytes);
        servedRemainderAnywhere = shape.remainder && !knownRemainder;
        servedRemainderAt = knownRemainder ? remainderAt : std::nullopt;
        const uint32_t espLimit = knownRemainder ? std::min(stackEnd - 4 - shape.argumentBytes,
                                                            uint32_t(stackEnd - 8 - uint32_t(*remainderAt)))
                                                 : stackEnd - 4 - shape.argumentBytes;
        std::vector<uint8_t*> fallback;
        const auto jumpIf = [&](int condition) { fallback.push_back(e.Jump(nullptr, condition)); };
        const auto binary = [&](ZydisMnemonic mnemonic, ZydisRegister to, ZydisRegister from) {
            auto r = Request(mnemonic);
            Reg(r, to);
            Reg(r, from);
            e.Encode(r);
        };
        const auto withImm = [&](ZydisMnemonic mnemonic, ZydisRegister to, int64_t value) {
            auto r = Request(mnemonic);
            Reg(r, to);
            Imm(r, value);
            e.Encode(r);
        };
        const auto load = [&](ZydisMnemonic mnemonic, ZydisRegister to, int32_t disp, uint16_t size) {
            auto r = Request(mnemonic);
            Reg(r, to);
            Mem(r, ZYDIS_REGISTER_R12D, disp - above, size);
            Guest(r);
            e.Encode(r);
        };
        const auto storeRemainder = [&] { // *R8D = RDX unless R8D is 0
            if (knownRemainder) {
                auto r = Request(ZYDIS_MNEMONIC_MOV);
                Mem(r, ZYDIS_REGISTER_R12D, *remainderAt - above, 8);
                Reg(r, ZYDIS_REGISTER_RDX);
                Guest(r);
                e.Encode(r);
                return;
            }
            e.Bytes({0x45, 0x85, 0xC0});  // test r8d, r8d
            e.Byte(0x74);                 // jz over the store
            uint8_t* skip = e.p;
            e.Byte(0);
            auto r = Request(ZYDIS_MNEMONIC_MOV);
            Mem(r, ZYDIS_REGISTER_R8D, 0, 8);
            Reg(r, ZYDIS_REGISTER_RDX);
            Guest(r);
            e.Encode(r);
            *skip = uint8_t(e.p - (skip + 1));
        };
        // A 64-bit word of the frame into `to`, its low half read through `low`.
        const auto load64 = [&](ZydisRegister to, ZydisRegister to32, ZydisRegister low, ZydisRegister low32,
                                int32_t disp) {
            load(ZYDIS_MNEMONIC_MOV, low32, disp, 4);
            load(ZYDIS_MNEMONIC_MOV, to32, disp + 4, 4);
            withImm(ZYDIS_MNEMONIC_SHL, to, 32);
            binary(ZYDIS_MNEMONIC_OR, to, low);
        };
        constexpr int kBelow = 0x2, kZero = 0x4, kAbove = 0x7, kLess = 0xC;
        if (keepFlags && !flagsSaved) {
            binary(ZYDIS_MNEMONIC_MOV, ZYDIS_REGISTER_R11, ZYDIS_REGISTER_RAX);
            e.Byte(0x9F);                // lahf
            e.Bytes({0x0F, 0x90, 0xC0}); // seto al
            e.Bytes({0x49, 0x93});       // xchg rax, r11
            e.Bytes({0x41, 0x53});       // push r11
        }
        if (merged) {
            e.Bytes({0x49, 0x81, 0xFD}); // cmp r13, imm32
            merged->budgetField = e.p;
            e.U32(0);
            merged->slowJump = e.Jump(nullptr, kLess);
        } else {
            withImm(ZYDIS_MNEMONIC_CMP, ZYDIS_REGISTER_R13, kGuestHelperWork);
            jumpIf(kLess);
        }
        // ESP at the service within [stackBegin, espLimit]: R12D within both plus `above` (the
        // limit leaves room for it; R12D below `above` is below the stack). At a call in straight
        // code (not the slow path's copy), a bound an earlier served call's checks make known
        // (checkedEsp), moved by what ESP moved since, needs no check of its own.
        const int64_t low = int64_t(stackBegin) + above, high = int64_t(espLimit) + above;
        int64_t knownLow = 0, knownHigh = int64_t(kFourGigabytes) - 1;
        const bool atCall = above != 0 && !flagsSaved;
        if (atCall && checkedEsp && checkedEsp->base == stackFacts.Base()) {
            const int64_t moved = stackFacts.Esp() - checkedEsp->esp;
            if (checkedEsp->low + moved >= 0 && checkedEsp->high + moved < int64_t(kFourGigabytes)) {
                knownLow = checkedEsp->low + moved;
                knownHigh = checkedEsp->high + moved;
            }
        }
        if (knownLow < low) {
            withImm(ZYDIS_MNEMONIC_CMP, ZYDIS_REGISTER_R12D, int32_t(uint32_t(low)));
            jumpIf(kBelow);
        }
        if (knownHigh > high) {
            withImm(ZYDIS_MNEMONIC_CMP, ZYDIS_REGISTER_R12D, int32_t(uint32_t(high)));
            jumpIf(kAbove);
        }
        if (atCall)
            checkedEsp =
                SCheckedEsp{stackFacts.Base(), stackFacts.Esp(), std::max(low, knownLow), std::min(high, knownHigh)};
        if (shape.divides) {
            load64(ZYDIS_REGISTER_R11, ZYDIS_REGISTER_R11D, ZYDIS_REGISTER_R8, ZYDIS_REGISTER_R8D, 12);
            jumpIf(kZero); // the "or" of the halves tells
        }
        if (shape.remainder && !knownRemainder) {
            load(ZYDIS_MNEMONIC_MOV, ZYDIS_REGISTER_R8D, 20, 4);
            e.Bytes({0x45, 0x85, 0xC0}); // test r8d, r8d
            e.Byte(0x74);                // jz over the checks
            uint8_t* none = e.p;
            e.Byte(0);
            binary(ZYDIS_MNEMONIC_SUB, ZYDIS_REGISTER_R8D, ZYDIS_REGISTER_R12D);
            jumpIf(kBelow); // below ESP (or on the return address when `above`)
            withImm(ZYDIS_MNEMONIC_CMP, ZYDIS_REGISTER_R8D, int32_t(4 + shape.argumentBytes - above));
            jumpIf(kBelow); // on the return address or the arguments
            binary(ZYDIS_MNEMONIC_ADD, ZYDIS_REGISTER_R8D, ZYDIS_REGISTER_R12D);
            withImm(ZYDIS_MNEMONIC_CMP, ZYDIS_REGISTER_R8D, int32_t(stackEnd - 8));
            jumpIf(kAbove);
            *none = uint8_t(e.p - (none + 1));
        }
        const bool isSigned =
            helper == EGuestHelper::eDivdi3 || helper == EGuestHelper::eModdi3 || helper == EGuestHelper::eDivmoddi4;
        if (shape.divides) {
            load64(ZYDIS_REGISTER_RAX, ZYDIS_REGISTER_EAX, ZYDIS_REGISTER_RDX, ZYDIS_REGISTER_EDX, 4);
            if (isSigned) {
                // The least number over -1 overflows idiv; the body's quotient wraps, remainder 0.
                withImm(ZYDIS_MNEMONIC_CMP, ZYDIS_REGISTER_R11, -1);
                e.Byte(0x75); // jne to the division
                uint8_t* divide = e.p;
                e.Byte(0);
                e.Bytes({0x48, 0xF7, 0xD8}); // neg rax
                binary(ZYDIS_MNEMONIC_XOR, ZYDIS_REGISTER_EDX, ZYDIS_REGISTER_EDX);
                e.Byte(0xEB); // jmp over the division
                uint8_t* over = e.p;
                e.Byte(0);
                *divide = uint8_t(e.p - (divide + 1));
                e.Bytes({0x48, 0x99}); // cqo
                auto d = Request(ZYDIS_MNEMONIC_IDIV);
                Reg(d, ZYDIS_REGISTER_R11);
                e.Encode(d);
                *over = uint8_t(e.p - (over + 1));
            } else {
                binary(ZYDIS_MNEMONIC_XOR, ZYDIS_REGISTER_EDX, ZYDIS_REGISTER_EDX);
                auto d = Request(ZYDIS_MNEMONIC_DIV);
                Reg(d, ZYDIS_REGISTER_R11);
                e.Encode(d);
            }
        } else {
            load(ZYDIS_MNEMONIC_POPCNT, ZYDIS_REGISTER_EAX, 4, 4);
            if (shape.argumentBytes == 8) {
                load(ZYDIS_MNEMONIC_POPCNT, ZYDIS_REGISTER_R11D, 8, 4);
                binary(ZYDIS_MNEMONIC_ADD, ZYDIS_REGISTER_EAX, ZYDIS_REGISTER_R11D);
            }
            if (helper == EGuestHelper::eParitysi2 || helper == EGuestHelper::eParitydi2)
                withImm(ZYDIS_MNEMONIC_AND, ZYDIS_REGISTER_EAX, 1);
        }
        if (shape.remainder)
            storeRemainder();
        if (helper == EGuestHelper::eUmoddi3 || helper == EGuestHelper::eModdi3)
            binary(ZYDIS_MNEMONIC_MOV, ZYDIS_REGISTER_RAX, ZYDIS_REGISTER_RDX);
        if (shape.wide) {
            binary(ZYDIS_MNEMONIC_MOV, ZYDIS_REGISTER_RDX, ZYDIS_REGISTER_RAX);
            withImm(ZYDIS_MNEMONIC_SHR, ZYDIS_REGISTER_RDX, 32);
            binary(ZYDIS_MNEMONIC_MOV, ZYDIS_REGISTER_EAX, ZYDIS_REGISTER_EAX);
        }
        if (merged) {
            e.Bytes({0x4D, 0x8D, 0xAD}); // lea r13, [r13 + disp32]
            merged->chargeField = e.p;
            e.U32(0);
            if (e.ok)
                PatchServedPart(*merged);
        } else {
            auto charge = Request(ZYDIS_MNEMONIC_LEA);
            Reg(charge, ZYDIS_REGISTER_R13);
            Mem(charge, ZYDIS_REGISTER_R13, -int64_t(kGuestHelperWork), 8);
            e.Encode(charge);
        }
        if (keepFlags)
            RestoreHelperFlags(e);
        return fallback;
    }

    // A served part's check and charge: the helper's work and the part's guest instructions.
    static void PatchServedPart(const SServedPart& s)
    {
        const int32_t need = int32_t(kGuestHelperWork + s.count);
        const int32_t minus = -need;
        std::memcpy(s.budgetField, &need, 4);
        std::memcpy(s.chargeField, &minus, 4);
    }

    // Whether the straight code at `address` writes every status flag before anything reads one,
    // within a few instructions the guest cannot write: the flags there are then dead, and a
    // helper served on its way there need not keep them. A fault or a budget stop on the way ends
    // the call, which shows no flags. Shifts, rotations and repeated string instructions leave the
    // flags alone by a count of 0, so they count as writing none; a flag an instruction leaves
    // undefined stays live. The code read is kept in `flagScans`, so that a change to it drops the
    // translation.
    bool StatusFlagsDeadAt(uint32_t address)
    {
        constexpr uint32_t kStatus = ZYDIS_CPUFLAG_CF | ZYDIS_CPUFLAG_PF | ZYDIS_CPUFLAG_AF | ZYDIS_CPUFLAG_ZF |
                                     ZYDIS_CPUFLAG_SF | ZYDIS_CPUFLAG_OF;
        uint32_t live = kStatus, eip = address;
        for (int i = 0; i < 16 && live != 0; ++i) {
            if (Fetchable(eip, ZYDIS_MAX_INSTRUCTION_LENGTH) != EGuestFault::eNone)
                return false;
            for (uint64_t a = eip & ~(kPage - 1); a < uint64_t(eip) + ZYDIS_MAX_INSTRUCTION_LENGTH; a += kPage) {
                if (rights[a / kPage] & eGuestWrite)
                    return false;
            }
            ZydisDecodedInstruction insn;
            ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
            if (ZYAN_FAILED(
                    ZydisDecoderDecodeFull(&decoder, window.host + eip, ZYDIS_MAX_INSTRUCTION_LENGTH, &insn, ops)) ||
                !insn.cpu_flags || insn.meta.branch_type != ZYDIS_BRANCH_TYPE_NONE ||
                RefusedGuestInstruction(insn, ops).fault != EGuestFault::eNone)
                return false;
            switch (insn.meta.category) {
            case ZYDIS_CATEGORY_COND_BR:
            case ZYDIS_CATEGORY_UNCOND_BR:
            case ZYDIS_CATEGORY_CALL:
            case ZYDIS_CATEGORY_RET:
            case ZYDIS_CATEGORY_INTERRUPT:
            case ZYDIS_CATEGORY_SYSTEM:
                return false;
            default:
                break;
            }
            if (insn.cpu_flags->tested & live)
                return false;
            // Writes that a count of 0 skips.
            bool counted =
                (insn.attributes & (ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE | ZYDIS_ATTRIB_HAS_REPNE)) != 0;
            switch (insn.mnemonic) {
            case ZYDIS_MNEMONIC_SHL:
            case ZYDIS_MNEMONIC_SHR:
            case ZYDIS_MNEMONIC_SAR:
            case ZYDIS_MNEMONIC_ROL:
            case ZYDIS_MNEMONIC_ROR:
            case ZYDIS_MNEMONIC_RCL:
            case ZYDIS_MNEMONIC_RCR:
            case ZYDIS_MNEMONIC_SHLD:
            case ZYDIS_MNEMONIC_SHRD:
                counted = true;
                break;
            default:
                break;
            }
            if (!counted) {
                live &= ~(insn.cpu_flags->modified | insn.cpu_flags->set_0 | insn.cpu_flags->set_1) |
                        insn.cpu_flags->undefined;
            }
            eip += insn.length;
        }
        flagScans.emplace_back(address, eip);
        return live == 0;
    }

    // Branch to a guest address known at translation time.
    void DirectBranch(CEmitter& e, uint32_t target, std::vector<SPendingBranch>& pending, int condition = -1)
    {
        if (target >= hostBegin && target < hostEnd) {
            // Thunks and the return trap: through the look-up, which gives them to the caller.
            if (condition >= 0) {
                e.Byte(uint8_t(0x70 | (condition ^ 1)));
                uint8_t* skip = e.p;
                e.Byte(0);
                MovRegImm(e, ZYDIS_REGISTER_R8D, target);
                e.Jump(missStub);
                *skip = uint8_t(e.p - (skip + 1));
            } else {
                MovRegImm(e, ZYDIS_REGISTER_R8D, target);
                e.Jump(missStub);
            }
            return;
        }
        if (const SBlock* b = Find(target)) {
            e.Jump(b->direct, condition);
            return;
        }
        pending.push_back({e.Jump(nullptr, condition), target});
    }

    // Whether the instruction reads or writes the state of the x87, MMX or SSE units.
    static bool UsesFloatingPointUnits(const ZydisDecodedInstruction& insn)
    {
        switch (insn.meta.isa_ext) {
        case ZYDIS_ISA_EXT_X87:
        case ZYDIS_ISA_EXT_MMX:
        case ZYDIS_ISA_EXT_SSE:
        case ZYDIS_ISA_EXT_SSE2:
        case ZYDIS_ISA_EXT_SSE3:
        case ZYDIS_ISA_EXT_SSSE3:
        case ZYDIS_ISA_EXT_SSE4:
            return true;
        default:
            return false;
        }
    }

    // Translates one instruction; true when it ends the block.
    bool TranslateOne(CEmitter& e, const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* ops, uint32_t eip,
                      uint32_t next, std::vector<SPendingBranch>& pending)
    {
        const auto privileged = [&](uint32_t detail = 13) {
            ExitFault(e, eip, EGuestFault::ePrivilegedInstruction, detail);
            return true;
        };
        const auto invalid = [&] {
            ExitFault(e, eip, EGuestFault::eInvalidInstruction, 0);
            return true;
        };
        const SGuestRefusal refusal = RefusedGuestInstruction(insn, ops);
        if (refusal.fault != EGuestFault::eNone) {
            ExitFault(e, eip, refusal.fault, refusal.detail);
            return true;
        }
        const ZydisDecodedOperand& op0 = ops[0];
        switch (insn.mnemonic) {
        // Software interrupts are traps: they report the address after the instruction.
        case ZYDIS_MNEMONIC_INT:
            ExitFault(e, next, EGuestFault::eInterrupt, uint32_t(op0.imm.value.u & 0xFF));
            return true;
        case ZYDIS_MNEMONIC_INT3:
            ExitFault(e, next, EGuestFault::eInterrupt, 3);
            return true;
        case ZYDIS_MNEMONIC_INT1:
            ExitFault(e, next, EGuestFault::eInterrupt, 1);
            return true;
        case ZYDIS_MNEMONIC_INTO: {
            // jno over the exit
            e.Byte(0x71);
            uint8_t* skip = e.p;
            e.Byte(0);
            ExitFault(e, next, EGuestFault::eInterrupt, 4);
            *skip = uint8_t(e.p - (skip + 1));
            return false;
        }
        default:
            break;
        }
        if (insn.mnemonic == ZYDIS_MNEMONIC_JCXZ) {
            // CX alone: movzx r11d, cx; xchg r11, rcx; jrcxz taken; xchg r11, rcx; jmp next;
            // taken: xchg r11, rcx; jmp target
            const uint32_t target = next + uint32_t(op0.imm.value.s);
            e.Bytes({0x44, 0x0F, 0xB7, 0xD9});
            e.Bytes({0x49, 0x87, 0xCB});
            e.Bytes({0xE3, 0x08});
            e.Bytes({0x49, 0x87, 0xCB});
            DirectBranchFixed(e, next, pending);
            e.Bytes({0x49, 0x87, 0xCB});
            DirectBranchFixed(e, target, pending);
            return true;
        }
        if (insn.address_width == 16 && insn.meta.category != ZYDIS_CATEGORY_NOP)
            return invalid();

        switch (insn.mnemonic) {
        case ZYDIS_MNEMONIC_PUSH: {
            const uint16_t size = insn.operand_width == 16 ? 2 : 4;
            if (op0.type == ZYDIS_OPERAND_TYPE_REGISTER &&
                ZydisRegisterGetClass(op0.reg.value) == ZYDIS_REGCLASS_SEGMENT)
                return privileged();
            if (op0.type == ZYDIS_OPERAND_TYPE_IMMEDIATE) {
                if (size == 2)
                    return invalid();
                MoveEsp(e, -4);
                StoreStackImm(e, 0, uint32_t(op0.imm.value.u));
                return false;
            }
            if (op0.type == ZYDIS_OPERAND_TYPE_REGISTER) {
                if (op0.reg.value == ZYDIS_REGISTER_ESP || op0.reg.value == ZYDIS_REGISTER_SP) {
                    MovRegReg(e, ZYDIS_REGISTER_R11D, ZYDIS_REGISTER_R12D);
                    Push(e, size == 2 ? ZYDIS_REGISTER_R11W : ZYDIS_REGISTER_R11D, size);
                } else {
                    Push(e, op0.reg.value, size);
                }
                return false;
            }
            // memory: load first, with ESP as it was
            ZydisDecodedOperand m = op0;
            auto r = Request(ZYDIS_MNEMONIC_MOV);
            Reg(r, size == 2 ? ZYDIS_REGISTER_R11W : ZYDIS_REGISTER_R11D);
            Mem(r, MapRegister(m.mem.base), m.mem.disp.value, size, MapRegister(m.mem.index), m.mem.scale);
            Guest(r);
            e.Encode(r);
            Push(e, size == 2 ? ZYDIS_REGISTER_R11W : ZYDIS_REGISTER_R11D, size);
            return false;
        }
        case ZYDIS_MNEMONIC_POP: {
            const uint16_t size = insn.operand_width == 16 ? 2 : 4;
            if (op0.type == ZYDIS_OPERAND_TYPE_REGISTER &&
                ZydisRegisterGetClass(op0.reg.value) == ZYDIS_REGCLASS_SEGMENT)
                return privileged();
            const ZydisRegister scratch = size == 2 ? ZYDIS_REGISTER_R11W : ZYDIS_REGISTER_R11D;
            LoadStack(e, scratch, 0, size);
            MoveEsp(e, size);
            if (op0.type == ZYDIS_OPERAND_TYPE_REGISTER) {
                MovRegReg(e, MapRegister(op0.reg.value), scratch);
            } else {
                auto r = Request(ZYDIS_MNEMONIC_MOV);
                Mem(r, MapRegister(op0.mem.base), op0.mem.disp.value, size, MapRegister(op0.mem.index), op0.mem.scale);
                Reg(r, scratch);
                Guest(r);
                e.Encode(r);
            }
            return false;
        }
        case ZYDIS_MNEMONIC_PUSHAD: {
            MovRegReg(e, ZYDIS_REGISTER_R11D, ZYDIS_REGISTER_R12D);
            MoveEsp(e, -32);
            const ZydisRegister order[8] = {ZYDIS_REGISTER_EDI,  ZYDIS_REGISTER_ESI, ZYDIS_REGISTER_EBP,
                                            ZYDIS_REGISTER_R11D, ZYDIS_REGISTER_EBX, ZYDIS_REGISTER_EDX,
                                            ZYDIS_REGISTER_ECX,  ZYDIS_REGISTER_EAX};
            for (int i = 0; i < 8; ++i)
                StoreStack(e, 4 * i, order[i]);
            return false;
        }
        case ZYDIS_MNEMONIC_POPAD: {
            const ZydisRegister order[8] = {ZYDIS_REGISTER_EDI,  ZYDIS_REGISTER_ESI, ZYDIS_REGISTER_EBP,
                                            ZYDIS_REGISTER_NONE, ZYDIS_REGISTER_EBX, ZYDIS_REGISTER_EDX,
                                            ZYDIS_REGISTER_ECX,  ZYDIS_REGISTER_EAX};
            for (int i = 0; i < 8; ++i) {
                if (order[i] != ZYDIS_REGISTER_NONE)
                    LoadStack(e, order[i], 4 * i);
            }
            MoveEsp(e, 32);
            return false;
        }
        case ZYDIS_MNEMONIC_PUSHFD:
            e.Byte(0x9C);          // pushfq (host stack)
            e.Bytes({0x41, 0x5B}); // pop r11
            Push(e, ZYDIS_REGISTER_R11D);
            return false;
        case ZYDIS_MNEMONIC_POPFD: {
            LoadStack(e, ZYDIS_REGISTER_R11D, 0);
            MoveEsp(e, 4);
            // Trap and alignment-check flags stay off; the rest is the guest's.
            auto a = Request(ZYDIS_MNEMONIC_AND);
            Reg(a, ZYDIS_REGISTER_R11D);
            Imm(a, int32_t(~((1u << 8) | (1u << 18))));
            e.Encode(a);
            e.Bytes({0x41, 0x53}); // push r11
            e.Byte(0x9D);          // popfq
            return false;
        }
        case ZYDIS_MNEMONIC_ENTER: {
            if (ops[1].imm.value.u != 0)
                return invalid();
            Push(e, ZYDIS_REGISTER_EBP);
            MovRegReg(e, ZYDIS_REGISTER_EBP, ZYDIS_REGISTER_R12D);
            MoveEsp(e, -int32_t(op0.imm.value.u & 0xFFFF));
            return false;
        }
        case ZYDIS_MNEMONIC_LEAVE:
            MovRegReg(e, ZYDIS_REGISTER_R12D, ZYDIS_REGISTER_EBP);
            LoadStack(e, ZYDIS_REGISTER_EBP, 0);
            MoveEsp(e, 4);
            return false;
        case ZYDIS_MNEMONIC_XLAT:
            e.Bytes({0x65, 0x67, 0xD7});
            return false;
        case ZYDIS_MNEMONIC_CALL:
        case ZYDIS_MNEMONIC_JMP: {
            const bool call = insn.mnemonic == ZYDIS_MNEMONIC_CALL;
            if (insn.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR || insn.operand_width == 16)
                return privileged();
            if (op0.type == ZYDIS_OPERAND_TYPE_IMMEDIATE) {
                const uint32_t target = next + uint32_t(op0.imm.value.s);
                if (call && hostCall && target >= hostCallBegin && target < hostCallEnd) {
                    // The return address as the guest pushes it, then the host's call: it comes
                    // back here when the guest goes on at `next`.
                    MoveEsp(e, -4);
                    StoreStackImm(e, 0, next);
                    MovRegImm(e, ZYDIS_REGISTER_R11D, target);
                    MovRegImm(e, ZYDIS_REGISTER_R8D, next);
                    e.Bytes({0x41, 0xFF, 0x96}); // call qword [r14 + hostCall]
                    e.U32(uint32_t(offsetof(SGuestRunState, hostCall)));
                    DirectBranch(e, next, pending);
                    return true;
                }
                if (call && helperAt && !(next >= hostBegin && next < hostEnd)) {
                    if (const EGuestHelper helper = helperAt(helperContext, target); helper != EGuestHelper::eNone) {
                        // Served here, its "ret" known to come back to `next`, which is reached
                        // as the return would reach it (a part charged and checked at its start).
                        // The return address is stored below ESP, and the service reads the
                        // frame from ESP as the code before the call wrote it; ESP only moves
                        // on the way to the helper's entry, when the call is not served.
                        StoreStackImm(e, -4, next);
                        const bool keep = !StatusFlagsDeadAt(next);
                        // The remainder pointer at [ESP + 16] before the call, as ESP plus a
                        // constant when the block put it there.
                        std::optional<int64_t> remainderAt;
                        if (GuestHelperShape(helper).remainder) {
                            if (const auto k = stackFacts.WordAtEsp(16))
                                remainderAt = *k + 4;
                        }
                        if (joinJump) {
                            // The part at `next` follows: one check and one charge for both.
                            SServedPart s;
                            s.helper = helper;
                            s.keptFlags = keep;
                            s.remainderAt = remainderAt;
                            s.fallback = helperFallbacks.size();
                            s.next = next;
                            helperFallbacks.push_back({ServeHelper(e, helper, keep, remainderAt, 4, &s), target, keep, true});
                            if (!e.ok)
                                return true;
                            s.resume = e.p;
                            servedParts.push_back(s);
                            servedPartStarts = true;
                            jumped = true;
                            jumpTarget = next;
                        } else {
                            helperFallbacks.push_back({ServeHelper(e, helper, keep, remainderAt, 4), target, keep, true});
                            DirectBranch(e, next, pending);
                        }
                        return true;
                    }
                }
                if (call) {
                    MoveEsp(e, -4);
                    StoreStackImm(e, 0, next);
                }
                if (joinJump && !(target >= hostBegin && target < hostEnd) &&
                    !(helperAt && helperAt(helperContext, target) != EGuestHelper::eNone)) {
                    jumped = true; // Translate goes on at the target
                    jumpTarget = target;
                    return true;
                }
                DirectBranch(e, target, pending);
                return true;
            }
            if (!LoadTarget(e, op0))
                return invalid();
            if (call) {
                MoveEsp(e, -4);
                StoreStackImm(e, 0, next);
            }
            Lookup(e);
            return true;
        }
        case ZYDIS_MNEMONIC_RET: {
            if (insn.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR || insn.operand_width == 16)
                return privileged();
            const uint32_t extra = insn.operand_count_visible > 0 ? uint32_t(op0.imm.value.u & 0xFFFF) : 0;
            LoadStack(e, ZYDIS_REGISTER_R8D, 0);
            MoveEsp(e, int32_t(4 + extra));
            Lookup(e);
            return true;
        }
        case ZYDIS_MNEMONIC_LOOP:
        case ZYDIS_MNEMONIC_LOOPE:
        case ZYDIS_MNEMONIC_LOOPNE:
        case ZYDIS_MNEMONIC_JECXZ: {
            const uint32_t target = next + uint32_t(op0.imm.value.s);
            const uint8_t opcode = insn.mnemonic == ZYDIS_MNEMONIC_LOOP     ? 0xE2
                                   : insn.mnemonic == ZYDIS_MNEMONIC_LOOPE  ? 0xE1
                                   : insn.mnemonic == ZYDIS_MNEMONIC_LOOPNE ? 0xE0
                                                                            : 0xE3;
            // addr32 loop +5; jmp fall-through; jmp target
            e.Bytes({0x67, opcode, 0x05});
            DirectBranchFixed(e, next, pending);
            DirectBranchFixed(e, target, pending);
            return true;
        }
        default:
            break;
        }
        if (insn.meta.category == ZYDIS_CATEGORY_COND_BR) {
            const uint32_t target = next + uint32_t(op0.imm.value.s);
            const int condition = insn.opcode & 0x0F; // 7x and 0F 8x carry the condition in the low nibble
            const bool host = next >= hostBegin && next < hostEnd;
            // A jump to the next instruction goes on there either way, unchecked as it falls.
            if (target != next || host)
                DirectBranch(e, target, pending, condition);
            if (host)
                DirectBranch(e, next, pending);
            else if (joinFallThrough)
                fellThrough = true; // the block goes on at `next` (Translate)
            else if (const SBlock* b = Find(next))
                e.Jump(b->fall);
            else
                pending.push_back({e.Jump(nullptr), next, true});
            return true;
        }
        if (insn.meta.category == ZYDIS_CATEGORY_STRINGOP) {
            // Strings run on 64-bit addresses: window + ESI/EDI, count in RCX.
            const bool rep = insn.attributes & (ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE | ZYDIS_ATTRIB_HAS_REPNE);
            if (rep)
                e.Bytes({0x89, 0xC9});         // mov ecx, ecx
            e.Bytes({0x4A, 0x8D, 0x34, 0x3E}); // lea rsi, [rsi + r15]
            e.Bytes({0x4A, 0x8D, 0x3C, 0x3F}); // lea rdi, [rdi + r15]
            // A repeated instruction is charged a unit for each time it comes back to itself for
            // a further round, as the emulator runs it (the rounds a count ends, but not a round
            // whose compare ends it), once it is done: a loop round a long repeated store costs
            // its rounds. A count of 0 runs no round and skips it all.
            uint8_t* skipRounds = nullptr;
            if (rep) {
                e.Bytes({0xE3, 0x00}); // jrcxz past the rounds' charge
                skipRounds = e.p;
                e.Bytes({0x49, 0x89, 0xCB}); // mov r11, rcx
            }
            const uint8_t* bytes = window.host + eip;
            for (uint32_t i = 0; i < insn.length; ++i) {
                const uint8_t b = bytes[i];
                if (i < insn.raw.prefix_count &&
                    (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65))
                    continue;
                e.Byte(b);
            }
            if (rep) {
                const bool compares = insn.mnemonic == ZYDIS_MNEMONIC_CMPSB || insn.mnemonic == ZYDIS_MNEMONIC_CMPSW ||
                                      insn.mnemonic == ZYDIS_MNEMONIC_CMPSD || insn.mnemonic == ZYDIS_MNEMONIC_SCASB ||
                                      insn.mnemonic == ZYDIS_MNEMONIC_SCASW || insn.mnemonic == ZYDIS_MNEMONIC_SCASD;
                if (compares) {
                    // r8 = 1 when the last round's compare ended the repeat (repe: ZF clear,
                    // repne: ZF set), which the emulator leaves without coming back.
                    e.Bytes({0x41, 0xB8, 0x00, 0x00, 0x00, 0x00}); // mov r8d, 0
                    if (insn.attributes & ZYDIS_ATTRIB_HAS_REPNE)
                        e.Bytes({0x41, 0x0F, 0x94, 0xC0}); // setz r8b
                    else
                        e.Bytes({0x41, 0x0F, 0x95, 0xC0}); // setnz r8b
                }
                e.Bytes({0x49, 0xF7, 0xD3});             // not r11: -count - 1
                e.Bytes({0x4D, 0x8D, 0x5C, 0x0B, 0x01}); // lea r11, [r11 + rcx + 1]: -rounds
                if (compares)
                    e.Bytes({0x4F, 0x8D, 0x1C, 0x03});   // lea r11, [r11 + r8]
                e.Bytes({0x4F, 0x8D, 0x6C, 0x1D, 0x00}); // lea r13, [r13 + r11]
                const ptrdiff_t skip = e.p - skipRounds;
                if (e.ok && skip <= 127)
                    skipRounds[-1] = uint8_t(skip);
                else
                    e.ok = false;
            }
            e.Bytes({0x89, 0xF6}); // mov esi, esi
            e.Bytes({0x89, 0xFF}); // mov edi, edi
            return false;
        }
        if (insn.meta.category == ZYDIS_CATEGORY_NOP || insn.mnemonic == ZYDIS_MNEMONIC_NOP) {
            e.Byte(0x90);
            return false;
        }
        if (insn.attributes & ZYDIS_ATTRIB_IS_RELATIVE)
            return invalid();
        for (uint8_t i = 0; i < insn.operand_count; ++i) {
            const ZydisDecodedOperand& o = ops[i];
            if (o.type == ZYDIS_OPERAND_TYPE_REGISTER && o.visibility == ZYDIS_OPERAND_VISIBILITY_EXPLICIT &&
                ZydisRegisterGetClass(o.reg.value) == ZYDIS_REGCLASS_SEGMENT)
                return privileged();
            if (o.type == ZYDIS_OPERAND_TYPE_MEMORY && o.visibility != ZYDIS_OPERAND_VISIBILITY_EXPLICIT &&
                o.mem.type == ZYDIS_MEMOP_TYPE_MEM)
                return invalid(); // an implicit memory operand this translator does not rewrite
        }
        if (!Reencode(e, insn, ops))
            return invalid();
        return false;
    }

    // A rel32 jump to a guest address, as DirectBranch without a condition but never an inline
    // look-up (the loop forms need a fixed 5-byte jump).
    void DirectBranchFixed(CEmitter& e, uint32_t target, std::vector<SPendingBranch>& pending)
    {
        if (const SBlock* b = Find(target); b && !(target >= hostBegin && target < hostEnd)) {
            e.Jump(b->direct);
            return;
        }
        pending.push_back({e.Jump(nullptr), target});
    }
};

// ---- host calls from translated code ---------------------------------------------------------

namespace {
void EnsureGsBase(uint64_t window)
{
    if (t_gsBase != window) {
        SetGsBase(window);
        t_gsBase = window;
    }
}
} // namespace

// The gate torvane_guest_host_call has stored the guest's registers in the state and set the
// host's floating-point modes; this runs the host's side of the call. 0: the guest goes on at
// `expected`, back in translated code; 1: the run exits (exitKind and the exit fields say why).
extern "C" uint32_t torvane_guest_host_call_entry(SGuestRunState* s, uint32_t target, uint32_t expected)
{
    auto& t = *static_cast<CGuestTranslator::SImpl*>(s->impl);
    SGuestRegisters& regs = static_cast<CGuestTranslator::SThread*>(s->thread)->regs;
    for (int i = 0; i < 8; ++i)
        regs.r[i] = uint32_t(s->regs[i]);
    regs.eflags = uint32_t(s->eflags);
    regs.eip = target;
    int64_t budget = s->budget;
    const uint64_t generation = t.generation;
    SGuestError error;
    const bool ok = t.hostCall(t.hostCallContext, regs, budget, error);
    // A nested call may have run another guest space, which moved the GS base.
    EnsureGsBase(uint64_t(t.window.guest));
    s->budget = budget;
    for (int i = 0; i < 8; ++i)
        s->regs[i] = regs.r[i];
    if (!ok) {
        s->exitKind = kExitFault;
        s->exitEip = error.eip;
        s->exitDetail = uint32_t(error.fault) | uint64_t(error.detail) << 8;
        s->exitAddress = error.address;
        return 1;
    }
    s->exitEip = regs.eip;
    // The code to go back to is gone when a nested call flushed the cache.
    if (regs.eip != expected || t.generation != generation) {
        s->exitKind = kExitLookup;
        return 1;
    }
    return 0;
}

// ---- signals ---------------------------------------------------------------------------------

namespace {

thread_local CGuestTranslator::SImpl* t_running = nullptr;
thread_local SGuestRunState* t_runningState = nullptr;
struct sigaction g_previous[32];
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

void PassOn(int sig, siginfo_t* info, void* context)
{
    const struct sigaction& prev = g_previous[sig];
    if (prev.sa_flags & SA_SIGINFO) {
        if (prev.sa_sigaction)
            prev.sa_sigaction(sig, info, context);
        return;
    }
    if (prev.sa_handler == SIG_IGN)
        return;
    if (prev.sa_handler == SIG_DFL || prev.sa_handler == nullptr) {
        signal(sig, SIG_DFL);
        return; // the fault repeats on return and ends the process as it would have
    }
    prev.sa_handler(sig);
}

void OnGuestSignal(int sig, siginfo_t* info, void* context)
{
    auto* uc = static_cast<ucontext_t*>(context);
    CGuestTranslator::SImpl* t = t_running;
    const uintptr_t rip = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
    if (!t || !t->InCache(rip)) {
        PassOn(sig, info, context);
        return;
    }
    auto* state = reinterpret_cast<SGuestRunState*>(uc->uc_mcontext.gregs[REG_R14]);
    if (state != t_runningState) {
        PassOn(sig, info, context);
        return;
    }
    uint32_t eip = 0;
    t->GuestOf(rip, eip);
    EGuestFault fault = EGuestFault::eInvalidInstruction;
    uint32_t detail = 0, address = 0;
    const uintptr_t at = uintptr_t(info->si_addr);
    if (sig == SIGSEGV && info->si_code == SI_KERNEL) {
        // A general-protection fault, not a page's (a misaligned fxsave): as the emulator reports it.
        fault = EGuestFault::ePrivilegedInstruction;
        detail = 13;
    } else if (sig == SIGSEGV || sig == SIGBUS) {
        if (at >= uintptr_t(state) - kPage && at < uintptr_t(state)) {
            fault = EGuestFault::eBudgetExceeded;
        } else {
            const uintptr_t window = uintptr_t(t->window.guest);
            address = uint32_t(at - window);
            const bool write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
            const bool mapped = at >= window && at - window < kFourGigabytes && t->rights[address / kPage] != 0;
            fault = write ? (mapped ? EGuestFault::eWriteProtected : EGuestFault::eWriteUnmapped)
                          : (mapped ? EGuestFault::eReadProtected : EGuestFault::eReadUnmapped);
        }
    } else if (sig == SIGFPE) {
        fault = EGuestFault::eInterrupt; // divide error; x87 and SSE exceptions are masked
        detail = info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF ? 0 : 16;
    } else if (sig == SIGTRAP) {
        fault = EGuestFault::eInterrupt;
        detail = 1;
    }
    state->exitKind = kExitFault;
    state->exitEip = eip;
    state->exitDetail = uint32_t(fault) | uint64_t(detail) << 8;
    state->exitAddress = address;
    uc->uc_mcontext.gregs[REG_RIP] = greg_t(reinterpret_cast<uintptr_t>(t->exitJump));
}

// Puts the handler in front of whatever handles the signals now (the crash report), unless it
// is there already.
void InstallSignalHandlers()
{
    for (int sig : kSignals) {
        struct sigaction current {};
        sigaction(sig, nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == &OnGuestSignal)
            continue;
        struct sigaction sa {};
        sa.sa_sigaction = &OnGuestSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &g_previous[sig]);
    }
}

} // namespace

// ---- the interface ---------------------------------------------------------------------------

CGuestTranslator::CGuestTranslator(uint32_t hostBegin, uint32_t hostEnd)
    : m_impl(std::make_unique<SImpl>(hostBegin, hostEnd))
{
    if (!CheckTranslatedGuestSupport().possible)
        return;
    m_impl->valid = m_impl->Setup();
    if (m_impl->valid)
        InstallSignalHandlers();
}

CGuestTranslator::~CGuestTranslator() = default;

bool CGuestTranslator::IsValid() const { return m_impl->valid; }

uint8_t* CGuestTranslator::Map(uint32_t address, uint32_t size, uint32_t protection)
{
    SImpl& t = *m_impl;
    if (mprotect(t.window.guest + address, size, PageRights(protection)) != 0)
        return nullptr;
    for (uint32_t p = address / kPage; p < (uint64_t(address) + size) / kPage; ++p)
        t.rights[p] = uint8_t(protection | 0x80); // 0x80: mapped, whatever the rights
    return t.window.host + address;
}

void CGuestTranslator::Unmap(uint32_t address, uint32_t size)
{
    SImpl& t = *m_impl;
    t.Drop(address, size);
    mprotect(t.window.guest + address, size, PROT_NONE);
    fallocate(t.window.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(address), off_t(size));
    for (uint32_t p = address / kPage; p < (uint64_t(address) + size) / kPage; ++p)
        t.rights[p] = 0;
}

bool CGuestTranslator::Protect(uint32_t address, uint32_t size, uint32_t protection)
{
    SImpl& t = *m_impl;
    t.Drop(address, size);
    if (mprotect(t.window.guest + address, size, PageRights(protection)) != 0)
        return false;
    for (uint32_t p = address / kPage; p < (uint64_t(address) + size) / kPage; ++p)
        t.rights[p] = uint8_t(protection | 0x80);
    return true;
}

uint8_t* CGuestTranslator::HostView(uint32_t address) const { return m_impl->window.host + address; }

std::unique_ptr<CGuestTranslator::SThread> CGuestTranslator::NewThread()
{
    auto thread = std::make_unique<SThread>();
    if (!thread->state)
        return nullptr;
    Reset(*thread);
    return thread;
}

void CGuestTranslator::Reset(SThread& thread)
{
    thread.regs = SGuestRegisters{};
    // The units start as a new 32-bit process has them (see the entry routine).
    thread.state->fpuTouched = 0;
    thread.state->fpuImage = 0;
}

SGuestRegisters& CGuestTranslator::Registers(SThread& thread) { return thread.regs; }

uint64_t CGuestTranslator::TranslatedBytes() const { return m_impl->translatedBytes; }

void CGuestTranslator::SetHostCall(HostCall call, void* context, uint32_t begin, uint32_t end)
{
    SImpl& t = *m_impl;
    if (t.valid)
        t.Flush(); // code translated before calls the host range through the exit
    t.hostCall = call;
    t.hostCallContext = context;
    t.hostCallBegin = begin;
    t.hostCallEnd = end;
}

void CGuestTranslator::SetHelpers(HelperAt at, void* context, uint32_t stackBegin, uint32_t stackEnd)
{
    SImpl& t = *m_impl;
    t.helperAt = at;
    t.helperContext = context;
    t.stackBegin = stackBegin;
    t.stackEnd = stackEnd;
    if (t.valid)
        t.Flush();
}

SGuestExit CGuestTranslator::Run(SThread& thread, int64_t& budget)
{
    SImpl& t = *m_impl;
    SGuestExit exit;
    if (!t.valid) {
        exit.error = {EGuestFault::eBadCall, thread.regs.eip, 0, 0, 0};
        return exit;
    }
    EnsureGsBase(uint64_t(t.window.guest));
    SGuestRunState& s = *thread.state;
    for (int i = 0; i < 8; ++i)
        s.regs[i] = thread.regs.r[i];
    // Trap and alignment-check flags stay off; bit 1 is always set.
    s.eflags = (thread.regs.eflags & ~uint32_t((1u << 8) | (1u << 18))) | 2;
    s.budget = budget;
    s.window = uint64_t(t.window.guest);
    s.table = uint64_t(t.table);
    s.hostCall = uint64_t(reinterpret_cast<uintptr_t>(&torvane_guest_host_call));
    s.impl = &t;
    s.thread = &thread;
    s.fpuSaved = 0;
    SImpl* const previous = t_running;
    SGuestRunState* const previousState = t_runningState;
    t_running = &t;
    t_runningState = &s;

    uint32_t eip = thread.regs.eip;
    bool enterFalling = false; // the last exit was a conditional jump's fall-through to `eip`
    for (;;) {
        if (eip >= t.hostBegin && eip < t.hostEnd) {
            exit.kind = SGuestExit::eHostAddress;
            break;
        }
        const SImpl::SBlock* block = t.Find(eip);
        if (!block) {
            EGuestFault fault = EGuestFault::eNone;
            block = t.Translate(eip, fault);
            if (!block) {
                if (fault == EGuestFault::eNone)
                    fault = EGuestFault::eInvalidInstruction;
                exit.error = {fault, eip, eip, 0, 0};
                break;
            }
        } else {
            t.table[eip & 0xFFFF] = uint64_t(block->indirect);
        }
        const uint64_t generation = t.generation;
        s.exitKind = 0;
        torvane_guest_enter(&s, enterFalling ? block->fall : block->direct);
        enterFalling = false;
        if (s.exitKind == kExitLookup) {
            eip = uint32_t(s.exitEip);
        } else if (s.exitKind == kExitDirect || s.exitKind == kExitFall) {
            const bool falling = s.exitKind == kExitFall;
            eip = uint32_t(s.exitEip);
            uint8_t* site = reinterpret_cast<uint8_t*>(s.exitSite);
            EGuestFault fault = EGuestFault::eNone;
            const SImpl::SBlock* target = t.Find(eip);
            if (!target && !(eip >= t.hostBegin && eip < t.hostEnd))
                target = t.Translate(eip, fault);
            // Chain the branch, unless the cache was flushed since the branch was made.
            if (target && t.generation == generation) {
                const uint32_t rel = uint32_t((falling ? target->fall : target->direct) - (site + 4));
                std::memcpy(site, &rel, 4);
            }
            // A falling branch into the thunks goes through the look-up (Translate): never here.
            enterFalling = falling && target;
        } else {
            const auto fault = EGuestFault(s.exitDetail & 0xFF);
            exit.error = {fault, uint32_t(s.exitEip), uint32_t(s.exitAddress), uint32_t(s.exitDetail >> 8), 0};
            if (fault == EGuestFault::eBudgetExceeded)
                exit.error.address = 0;
            break;
        }
    }
    for (int i = 0; i < 8; ++i)
        thread.regs.r[i] = uint32_t(s.regs[i]);
    thread.regs.eflags = uint32_t(s.eflags);
    thread.regs.eip = eip;
    budget = s.budget;
    t_running = previous;
    t_runningState = previousState;
    return exit;
}
