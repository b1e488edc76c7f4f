#include "core/app/program_context.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
// The context current while no scope made another one current: the program's until main binds
// its own, and what tests bind without a context of their own.
constinit CProgramContext g_processContext;
constinit CProgramContext* g_current = &g_processContext;
} // namespace

size_t CProgramContext::NextSlot()
{
    static std::atomic<size_t> next{0};
    const size_t slot = next++;
    if (slot >= kMaxSlots) {
        std::fprintf(stderr, "More than %zu service slots: raise CProgramContext::kMaxSlots\n", kMaxSlots);
        std::abort();
    }
    return slot;
}

void CProgramContext::UnbindAll()
{
    for (void*& bound : m_bound)
        bound = nullptr;
}

CProgramContext& ProgramContext() { return *g_current; }

CProgramContextScope::CProgramContextScope(CProgramContext& context) : m_previous(g_current) { g_current = &context; }

CProgramContextScope::~CProgramContextScope() { g_current = m_previous; }
