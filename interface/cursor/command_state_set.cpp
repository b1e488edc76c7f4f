/*
 * Keeps one command state per cursor situation and combines sets by a ranking of the states. A set
 * starts from the constructor's defaults or from OwnSelectionStates, and Merge then raises single
 * positions to the higher ranked state of another set. Load and Save walk the same array in the
 * same order, so they must change together.
 */
#include "interface/cursor/command_state_set.h"

#include "core/io/streams/stream_values.h"

#include <algorithm>
#include <iterator>

namespace {

// The merge order of each state: state 1 the lowest, 0 next, then 2 to 24 as their numbers; the
// values skip 25, 29 and 33.
constexpr uint8_t kOrder[kCommandStates] = {1,  0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                            19, 20, 21, 22, 23, 24, 26, 27, 28, 30, 31, 32, 34, 35, 36, 37, 38, 39, 40};
static_assert(sizeof kOrder / sizeof kOrder[0] == kCommandStates, "one order per command state");

CCommandStateSet MakeOwnSelectionStates()
{
    CCommandStateSet set;
    // Differs from the constructor only at positions 0 to 5, which get Nothing, the lowest rank,
    // so that Select (rank 1) does not outrank it there.
    for (int i = 0; i < kCursorSituations; ++i)
        set[i] = i <= 5 || i >= 49 ? CommandState::Nothing : CommandState::Object;
    return set;
}

} // namespace

// The range check keeps a loaded number from reading outside kOrder.
int32_t CommandStateOrder(int32_t state) { return state >= 0 && state < kCommandStates ? kOrder[state] : 0; }

CCommandStateSet::CCommandStateSet()
{
    for (int i = 0; i < kCursorSituations; ++i)
        m_states[i] = i <= 5 ? CommandState::Select : i <= 48 ? CommandState::Object : CommandState::Nothing;
}

int CCommandStateSet::Load(CStream* stream)
{
    for (int32_t& state : m_states)
        ReadValue(*stream, state);
    return 1;
}

int CCommandStateSet::Save(CStream* stream)
{
    for (int32_t state : m_states)
        WriteValue(*stream, state);
    return 1;
}

void CCommandStateSet::Merge(const CCommandStateSet& other)
{
    // Move (order 4) replaces Object (order 2), but not the other way round.
    for (int i = 0; i < kCursorSituations; ++i)
        if (CommandStateOrder(other.m_states[i]) > CommandStateOrder(m_states[i]))
            m_states[i] = other.m_states[i];
}

int32_t CCommandStateSet::SetAll(int32_t state)
{
    std::fill(std::begin(m_states), std::end(m_states), state);
    return state;
}

const CCommandStateSet& CCommandStateSet::OwnSelectionStates()
{
    static const CCommandStateSet set = MakeOwnSelectionStates();
    return set;
}

bool CCommandStateSet::operator==(const CCommandStateSet& other) const
{
    return std::equal(std::begin(m_states), std::end(m_states), std::begin(other.m_states));
}
