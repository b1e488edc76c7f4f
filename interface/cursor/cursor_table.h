#pragma once
// The cursor's tables. What lies under the mouse pointer over a world view is sorted into one of
// 55 cursor situations (a kind of ground tile, or a class of object with its relation to the
// local player: cursor_situations.h). The controller's cursor table gives each situation a cursor
// kind (0-37), and the kind decides three things through the fixed table here: the picture the
// pointer shows, the priority that wins when several selected objects disagree, and the command
// that a click on the ground or on an object issues.
//
// A cursor table is saved with the controller (its 55 words in situation order), so a loaded
// table may hold any number: every lookup by kind treats a number outside 0-37 as kind 1 (the
// lowest priority, no command).

#include <cstdint>

constexpr int kCursorSituations = 55;
constexpr int kCursorKinds = 38;

// The cursor kinds the interface itself names.
namespace CursorKind {
constexpr uint32_t Select = 0;  // no selection: ground and units select
constexpr uint32_t Nothing = 1; // a click does nothing
constexpr uint32_t Object = 2;  // the object under the pointer would be selected
constexpr uint32_t Move = 4;
} // namespace CursorKind

// Commands of the kind table: 2 is "none", -1 stands for the pending command.
constexpr int32_t kCursorCommandNone = 2;
constexpr int32_t kCursorCommandPending = -1;

struct SCursorKindInfo {
    uint8_t priority;
    uint8_t picture;       // pointer shape number (byte 0 of the cursor code)
    int16_t groundCommand; // a click on a tile
    int16_t objectCommand; // a click on an object
};

// The row of a kind; an unknown kind answers kind 1's row.
const SCursorKindInfo& CursorKindInfo(uint32_t kind);

class CCursorTable {
public:
    // Starts as the idle row.
    CCursorTable();

    void Fill(uint32_t kind);
    // Per entry keeps the kind of the higher priority (this table's on a tie).
    void Merge(const CCursorTable& other);

    uint32_t& operator[](int situation) { return kinds[situation]; }
    uint32_t operator[](int situation) const { return kinds[situation]; }
    uint32_t* begin() { return kinds; }
    uint32_t* end() { return kinds + kCursorSituations; }
    const uint32_t* begin() const { return kinds; }
    const uint32_t* end() const { return kinds + kCursorSituations; }

    // The row of an own selection before its objects fill in their kinds: ground and
    // aircraft 1, everything else 2.
    static const CCursorTable& IdleRow();
    // The row without an own selection: ground selects (0), objects 2, the rest 1.
    static const CCursorTable& ForeignRow();

    uint32_t kinds[kCursorSituations];
};
