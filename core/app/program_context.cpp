#include "core/app/program_context.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
// The context current while no scope made another one current: the program's until main binds
// its own, and what tests bind without a context of their own.
constinit CProgramContext g_processContext;
} // namespace

constinit CProgramContext* CProgramContext::s_current = &g_processContext;

namespace {
// The next number of a kind of entry (slots, bundles), the same in every context; stops the
// program when the table of that kind is full.
size_t NextNumber(std::atomic<size_t>& next, size_t capacity, const char* kind)
{
    const size_t number = next++;
    if (number >= capacity) {
        std::fprintf(stderr, "More than %zu service %s: raise the size of CProgramContext's table\n", capacity, kind);
        std::abort();
    }
    return number;
}
} // namespace

size_t CProgramContext::NextSlot()
{
    static std::atomic<size_t> next{0};
    return NextNumber(next, kMaxSlots, "slots");
}

size_t CProgramContext::NextBundle()
{
    static std::atomic<size_t> next{0};
    return NextNumber(next, kMaxBundles, "bundles");
}

void CProgramContext::Keep(size_t kind, void* bundle, void (*free)(void*))
{
    m_bundles[kind] = bundle;
    m_freeBundle[kind] = free;
}

void CProgramContext::UnbindAll()
{
    for (void*& bound : m_bound)
        bound = nullptr;
    for (size_t kind = 0; kind < kMaxBundles; ++kind)
        if (void* bundle = m_bundles[kind]) {
            m_bundles[kind] = nullptr;
            m_freeBundle[kind](bundle);
        }
}

CProgramContextScope::CProgramContextScope(CProgramContext& context) : m_previous(CProgramContext::s_current)
{
    CProgramContext::s_current = &context;
}

CProgramContextScope::~CProgramContextScope() { CProgramContext::s_current = m_previous; }
