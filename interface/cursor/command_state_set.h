#pragma once
// CCommandStateSet: what the current selection would do at each of the 55 cursor situations
// (cursor_situations.h: ground tiles and classes of objects under the pointer). One command state
// 0..37 per situation; the state decides, through the cursor kind table (cursor_table.h), the
// pointer's picture and the command a click gives. The controller keeps one and recomputes it
// from the selection: every selected object fills a working set and the sets are merged, the
// state of the higher merge order winning at each position.
//
// A set is saved with the controller (its 55 words in situation order), so a loaded set may hold
// any number: a state outside 0..37 has the lowest merge order and no command.

#include "core/io/saved/serializable.h"

#include <cstdint>

constexpr int kCursorSituations = 55;
constexpr int kCommandStates = 38;

// The command states the interface itself names.
namespace CommandState {
constexpr int32_t Select = 0;  // no own selection: ground and units select
constexpr int32_t Nothing = 1; // a click does nothing
constexpr int32_t Object = 2;  // the object under the pointer would be selected
constexpr int32_t Move = 4;
} // namespace CommandState

// The merge order of a state: 1 lowest, then 0, then 2 and the higher states (with gaps);
// 0 for a state outside 0..37, like state 1.
int32_t CommandStateOrder(int32_t state);

class CCommandStateSet : public CSerializable {
public:
    // The defaults: ground 0 (positions 0-5), objects 2 (6-48), the rest 1 (49-54).
    CCommandStateSet();

    // The 55 states as little-endian 32-bit words in position order; 1.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    // Per position takes the other set's state when its order is higher (this set's on a tie).
    void Merge(const CCommandStateSet& other);
    // Every position gets the state; the state.
    int32_t SetAll(int32_t state);

    // The set an own selection starts from before its objects fill in their states: ground and
    // the last positions 1, objects 2.
    static const CCommandStateSet& OwnSelectionStates();

    int32_t& operator[](int position) { return m_states[position]; }
    int32_t operator[](int position) const { return m_states[position]; }
    int32_t* begin() { return m_states; }
    int32_t* end() { return m_states + kCursorSituations; }
    const int32_t* begin() const { return m_states; }
    const int32_t* end() const { return m_states + kCursorSituations; }
    bool operator==(const CCommandStateSet& other) const;

private:
    int32_t m_states[kCursorSituations];
};
