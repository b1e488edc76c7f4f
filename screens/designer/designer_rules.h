#pragma once
// The rules of the designer that need no window: which element a strip button shows, when the
// strip's arrows can be used, when an edit is complete, the speed figure of a chassis and the
// texts of the figures blocks.
//
// The element strip has two rows of `visible` columns. When both rows hold every offered element
// nothing scrolls (row 0 the first `visible`, row 1 the next). Otherwise the list is split into
// halves (the first half rounded up): row 0 shows the first half from column `first` on, row 1
// the second half from the same column, each never past its half's end.

#include "core/text/ref_string.h"

#include <cstdint>

class CPairArray;

class CTemplateRecord;
class CUnitDesignEntry;
struct SDesignFigures;

// The first half's size: count / 2 rounded up.
inline int32_t StripHalf(int32_t count) { return (count + 1) / 2; }
// Whether the strip must scroll to show `count` elements.
inline bool StripScrolls(int32_t count, int32_t visible) { return 2 * visible < count; }
// The visible button (row 0 buttons 0..visible-1, row 1 from visible on) that shows element e,
// -1 when it is not visible.
int32_t StripButtonOfElement(int32_t element, int32_t count, int32_t visible, int32_t first);
// The element a visible button shows, -1 for a button that shows none.
int32_t StripElementOfButton(int32_t button, int32_t count, int32_t visible, int32_t first);
// The arrows: back when `first` is at least 1, forward while the first half has more columns
// after the visible ones; neither when nothing scrolls.
bool StripBackUsable(int32_t count, int32_t visible, int32_t first);
bool StripForwardUsable(int32_t count, int32_t visible, int32_t first);
// The largest first column that still shows the first half's last column.
int32_t StripLastFirst(int32_t count, int32_t visible);

// The name caption of a record: "translate" + its name; empty for a reference beyond its table
// or a text the language lacks.
CRefWString RecordNameCaption(int32_t templateRef);
// Whether one of the four open worlds admits chassis of the second movement kind.
bool OpenWorldsAdmitSecondKind();

// A chassis is chosen and every slot the chassis has (hidden ones too) has a weapon.
bool IsDesignEntryComplete(const CUnitDesignEntry& entry);

// Chassis record values the figures read.
namespace ChassisValue {
constexpr int ClassId = 0;
constexpr int HitPoints = 16;
constexpr int Armour = 18;
constexpr int FirstMovement = 36;
constexpr int SecondMovement = 40;
constexpr int SecondMovementAlternative = 41;
constexpr int ThirdMovement = 42;
constexpr int MovementWord = 43;
} // namespace ChassisValue
// The class bits of units that move.
constexpr uint32_t kMovableUnitClass = 0x300101;

// 256 divided by the movement value of the chassis' movement kind (rounded down), 0 for a value
// of 0 or a kind of 6 or 7.
int32_t GetChassisSpeed(const CTemplateRecord& chassis);

// The texts of the four figures blocks (lines joined by line feeds; -1 leaves a line out).
CRefWString FormatBodyFigures(int32_t hitPoints, int32_t shield, int32_t armour, int32_t speed);
// Ground attack, damage (the two parts combined), range; the same for air; ammunition and mines.
CRefWString FormatWeaponFigures(const SDesignFigures& figures);
CRefWString FormatCostFigure(int32_t cost);
CRefWString FormatBuildTime(int32_t ticks, uint32_t gameRate);
// A damage shown from two parts: the one that is set, their sum when both are, -1 when neither.
int32_t CombineDamage(int32_t first, int32_t second);

// A click on a command of the design steps its default option: the pair of the command's number
// (inserted in number order at option 0 when missing) takes the next of its `optionCount`
// options, and leaves the list again when it comes back to option 0, so that an unchanged design
// still equals the one it was loaded from. Answers the new option (0 for a command without
// options, which is never cycled).
int32_t CycleCommandOption(CPairArray& options, int32_t number, int32_t optionCount);
