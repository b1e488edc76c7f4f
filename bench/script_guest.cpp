// Costs of compiled script code in the guest machine, on each processor (emulated, translated):
// an empty entry, one entry call with three built-in calls, one built-in call, plain guest
// arithmetic against the same C compiled natively, each conformance program of the tests (guest
// time over native time), and the first call of a fresh module against a warm one (the
// translated processor's first call translates the code it runs).
//
// Guest and native runs take turns in batches and both are timed in processor time, so that a
// busy machine (other processes on the core, a slower spell) weighs on both sides of a ratio
// alike. The native code is aligned (its functions on 64 bytes) so that its speed does not move
// with where the linker puts it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/x86/guest_machine.h"
#include "script/modules/script_image.h"
#include "tests/support/conformance_programs.h"
#include "tests/support/guest_module.h"

namespace {

#include "bench/modules/arith_loop.inc"

uint32_t Touch(CGuestCallFrame& frame, void*) { return frame.Word(0) + 1; }
uint32_t Pair(CGuestCallFrame& frame, void*) { return frame.Word(0) ^ frame.Word(1); }

bool LoadModule(CGuestMachine& machine, const std::filesystem::path& path, CScriptImage& image,
                testsupport::SGuestModule& module)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
    if (file.size() < 20)
        return false;
    // The body after a plain header that carries only a key.
    if (!testsupport::ReadImageBytes(file.data() + 20, file.size() - 20, image))
        return false;
    module = testsupport::LoadGuestModule(machine, image);
    return true;
}

struct GuestBench {
    explicit GuestBench(EGuestEngine engine) : machine(SGuestMachineConfig{.engine = engine}) { Load(); }
    CGuestMachine machine;
    CScriptImage image;
    testsupport::SGuestModule module;
    uint32_t vars = 0;
    bool ok = false;

    void Load()
    {
        const auto path = std::filesystem::path(TORVANE_BUILD_DIR) / "bench/modules/guest_bench.qso";
        if (!LoadModule(machine, path, image, module))
            return;
        vars = machine.Allocate(EGuestBlockKind::eVariables, uint32_t(image.m_variableSize)).address;
        machine.SetBuiltin(0, &Touch, nullptr, 1);
        machine.SetBuiltin(1, &Pair, nullptr, 2);
        ok = module.events.size() == 7;
    }
};

GuestBench& Bench(EGuestEngine engine)
{
    static GuestBench emulated(EGuestEngine::eEmulated);
    static GuestBench translated(EGuestEngine::eTranslated);
    return engine == EGuestEngine::eTranslated ? translated : emulated;
}

void BM_EmptyEntry(benchmark::State& state, EGuestEngine engine)
{
    GuestBench& b = Bench(engine);
    if (!b.ok)
        return state.SkipWithError("bench module missing");
    const std::vector<uint32_t> words = {b.vars};
    for (auto _ : state) {
        uint32_t result = 0;
        b.machine.Call(b.module.events[3], words, result);
        benchmark::DoNotOptimize(result);
    }
}

void BM_EntryCallWithThreeBuiltins(benchmark::State& state, EGuestEngine engine)
{
    GuestBench& b = Bench(engine);
    if (!b.ok)
        return state.SkipWithError("bench module missing");
    const std::vector<uint32_t> words = {b.vars};
    for (auto _ : state) {
        uint32_t result = 0;
        b.machine.Call(b.module.events[0], words, result);
        benchmark::DoNotOptimize(result);
    }
}

void BM_BuiltinCall(benchmark::State& state, EGuestEngine engine)
{
    GuestBench& b = Bench(engine);
    if (!b.ok)
        return state.SkipWithError("bench module missing");
    constexpr uint32_t kCalls = 10000;
    const std::vector<uint32_t> words = {b.vars, kCalls};
    for (auto _ : state) {
        uint32_t result = 0;
        b.machine.Call(b.module.events[1], words, result);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
    state.counters["ns_per_builtin"] =
        benchmark::Counter(double(state.iterations()) * kCalls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

__attribute__((noinline, aligned(64))) unsigned NativeLoop(unsigned n) { return arith_loop(n); }

// Runs the native side of a ratio in turns with the guest's iterations: after every kBatch guest
// calls (the benchmark's timing paused) as many native calls, each side timed in processor time.
class CNativeTurns {
public:
    static constexpr int kBatch = 8;

    // Before the benchmark's loop.
    void Start() { m_mark = std::clock(); }

    // After each guest call; `native` runs the native side once.
    template <class F> void AfterGuest(benchmark::State& state, F&& native)
    {
        if (++m_pending < kBatch)
            return;
        state.PauseTiming();
        RunNative(native);
        state.ResumeTiming();
    }

    // After the loop: the native calls still owed, and the counters.
    template <class F> void Finish(benchmark::State& state, F&& native)
    {
        RunNative(native);
        const double calls = double(state.iterations());
        const double guest = double(m_guest) / CLOCKS_PER_SEC, nativeTime = double(m_native) / CLOCKS_PER_SEC;
        state.counters["guest_us"] = 1e6 * guest / calls;
        state.counters["native_us"] = 1e6 * nativeTime / calls;
        state.counters["guest_per_native"] = nativeTime > 0 ? guest / nativeTime : 0.0;
    }

private:
    template <class F> void RunNative(F&& native)
    {
        const std::clock_t turn = std::clock();
        m_guest += turn - m_mark;
        for (; m_pending > 0; --m_pending)
            native();
        m_mark = std::clock();
        m_native += m_mark - turn;
    }

    std::clock_t m_mark = 0;
    std::clock_t m_guest = 0, m_native = 0;
    int m_pending = 0;
};

constexpr unsigned kLoop = 1'000'000;

void BM_NativeLoop(benchmark::State& state)
{
    unsigned n = kLoop;
    for (auto _ : state) {
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(NativeLoop(n));
    }
}
BENCHMARK(BM_NativeLoop);

void BM_GuestLoop(benchmark::State& state, EGuestEngine engine)
{
    GuestBench& b = Bench(engine);
    if (!b.ok)
        return state.SkipWithError("bench module missing");
    const std::vector<uint32_t> words = {b.vars, kLoop};
    uint32_t result = 0;
    unsigned n = kLoop;
    const auto native = [&n] {
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(NativeLoop(n));
    };
    CNativeTurns turns;
    turns.Start();
    for (auto _ : state) {
        b.machine.Call(b.module.events[2], words, result);
        benchmark::DoNotOptimize(result);
        turns.AfterGuest(state, native);
    }
    turns.Finish(state, native);
    if (result != NativeLoop(kLoop))
        state.SkipWithError("guest and native results differ");
}

// One conformance program, guest against native, on one input.
void BM_Conformance(benchmark::State& state, const testsupport::SConformanceProgram& program, EGuestEngine engine)
{
    CGuestMachine machine(SGuestMachineConfig{.engine = engine});
    CScriptImage image;
    testsupport::SGuestModule module;
    const auto path = testsupport::ConformanceModulePath(TORVANE_BUILD_DIR, program.name);
    if (!LoadModule(machine, path, image, module) || module.events.empty()) {
        return state.SkipWithError("conformance module missing");
    }
    const SGuestBlock vars = machine.Allocate(EGuestBlockKind::eVariables, 8 + 4 * testsupport::kConformanceWords);
    const std::vector<uint32_t> words = {vars.address, 12345};
    unsigned out[testsupport::kConformanceWords] = {};
    const auto native = [&] {
        program.native(12345, out);
        benchmark::DoNotOptimize(out);
    };
    CNativeTurns turns;
    turns.Start();
    for (auto _ : state) {
        uint32_t result = 0;
        if (!machine.Call(module.events[0], words, result))
            return state.SkipWithError("the guest call failed");
        benchmark::DoNotOptimize(result);
        turns.AfterGuest(state, native);
    }
    turns.Finish(state, native);
    state.counters["work"] = double(machine.WorkUsed());
}

// A fresh machine's first call of the interpreter program against the same call warm.
void BM_FirstCall(benchmark::State& state, EGuestEngine engine)
{
    const auto path = testsupport::ConformanceModulePath(TORVANE_BUILD_DIR, "interp");
    double first = 0, warm = 0;
    size_t codeBytes = 0;
    for (auto _ : state) {
        CGuestMachine machine(SGuestMachineConfig{.engine = engine});
        CScriptImage image;
        testsupport::SGuestModule module;
        if (!LoadModule(machine, path, image, module) || module.events.empty())
            return state.SkipWithError("conformance module missing");
        codeBytes = size_t(image.m_code.m_count);
        const SGuestBlock vars = machine.Allocate(EGuestBlockKind::eVariables, 8 + 4 * testsupport::kConformanceWords);
        const std::vector<uint32_t> words = {vars.address, 12345};
        uint32_t result = 0;
        auto t0 = std::chrono::steady_clock::now();
        machine.Call(module.events[0], words, result);
        auto t1 = std::chrono::steady_clock::now();
        machine.Call(module.events[0], words, result);
        auto t2 = std::chrono::steady_clock::now();
        first += std::chrono::duration<double>(t1 - t0).count();
        warm += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["first_us"] = 1e6 * first / n;
    state.counters["warm_us"] = 1e6 * warm / n;
    // What the first call costs more, per KB of the module's code (all of it, run or not).
    state.counters["extra_us_per_code_kb"] = 1e6 * (first - warm) / n / (double(codeBytes) / 1024.0);
}

// A runaway entry (a loop of stores, of built-in calls, a jump to itself) until the budget of a
// machine with the default settings stops it: how long a runaway holds the game up.
void BM_Runaway(benchmark::State& state, EGuestEngine engine, int event)
{
    GuestBench b(engine);
    if (!b.ok)
        return state.SkipWithError("bench module missing");
    const std::vector<uint32_t> words = {b.vars};
    uint64_t work = 0;
    for (auto _ : state) {
        uint32_t result = 0;
        if (b.machine.Call(b.module.events[size_t(event)], words, result))
            return state.SkipWithError("the runaway returned");
        work = b.machine.WorkUsed();
    }
    state.counters["budget"] = double(b.machine.Config().workBudget);
    state.counters["work"] = double(work);
}

const bool g_registered = [] {
    for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
        const std::string suffix = std::string("/") + GuestEngineName(engine);
        benchmark::RegisterBenchmark(("BM_EmptyEntry" + suffix).c_str(), BM_EmptyEntry, engine);
        benchmark::RegisterBenchmark(("BM_EntryCallWithThreeBuiltins" + suffix).c_str(), BM_EntryCallWithThreeBuiltins,
                                     engine);
        benchmark::RegisterBenchmark(("BM_BuiltinCall" + suffix).c_str(), BM_BuiltinCall, engine);
        benchmark::RegisterBenchmark(("BM_GuestLoop" + suffix).c_str(), BM_GuestLoop, engine)
            ->Unit(benchmark::kMillisecond);
        for (const auto& program : testsupport::kConformancePrograms) {
            benchmark::RegisterBenchmark((std::string("BM_Conformance/") + program.name + suffix).c_str(),
                                         BM_Conformance, program, engine)
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark(("BM_FirstCall" + suffix).c_str(), BM_FirstCall, engine)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(20);
        const char* const runaways[] = {"stores", "builtins", "jump"};
        for (int i = 0; i < 3; ++i) {
            benchmark::RegisterBenchmark((std::string("BM_Runaway/") + runaways[i] + suffix).c_str(), BM_Runaway,
                                         engine, 4 + i)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    return true;
}();

} // namespace
