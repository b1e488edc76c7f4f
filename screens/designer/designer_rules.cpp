/*
 * Does the designer's arithmetic and text building without touching a window. The strip functions
 * map between elements and buttons from the same three numbers, count, visible and first, and
 * share StripHalf and StripScrolls, so that both directions of the mapping agree. The figure texts
 * are built from translated lines joined by AppendLine, with -1 marking a figure that is left out.
 * CycleCommandOption works in place on the caller's list of pairs.
 */
#include "screens/designer/designer_rules.h"

#include "core/text/translate_callback.h"
#include "core/text/translate_format.h"
#include "objects/designs/unit_design.h"
#include "objects/system/object_services.h"
#include "players/tech/player_tech.h"

#include <algorithm>

// Inverse of StripElementOfButton. With count 7, visible 3 and first 1 the half is 4, so element 5
// lies in row 1 and gives button 3 + 5 - 1 - 4 = 3.
int32_t StripButtonOfElement(int32_t element, int32_t count, int32_t visible, int32_t first)
{
    if (element < 0 || element >= count || visible <= 0)
        return -1;
    // Without scrolling, first is ignored and element and button numbers are the same.
    if (!StripScrolls(count, visible))
        return element < 2 * visible ? element : -1;
    const int32_t half = StripHalf(count);
    if (element < half)
        return element >= first && element < first + visible ? element - first : -1;
    if (element >= half + first && element < half + first + visible)
        return visible + element - first - half;
    return -1;
}

int32_t StripElementOfButton(int32_t button, int32_t count, int32_t visible, int32_t first)
{
    if (button < 0 || button >= 2 * visible)
        return -1;
    if (!StripScrolls(count, visible))
        return button < count ? button : -1;
    const int32_t half = StripHalf(count);
    // Both rows move by the same column. With count 7, visible 3 and first 1, button 2 gives
    // element 3, while button 5 gives 7, which is past the end and becomes -1: for an odd count
    // the second half is one shorter.
    const int32_t element = button < visible ? first + button : half + first + (button - visible);
    const int32_t end = button < visible ? half : count;
    return element < end ? element : -1;
}

bool StripBackUsable(int32_t count, int32_t visible, int32_t first)
{
    return StripScrolls(count, visible) && first >= 1;
}

// With count 7 and visible 3, first 0 can go forward (3 < 4) and first 1 cannot (3 < 3), which
// matches StripLastFirst giving 1.
bool StripForwardUsable(int32_t count, int32_t visible, int32_t first)
{
    return StripScrolls(count, visible) && visible < StripHalf(count) - first;
}

int32_t StripLastFirst(int32_t count, int32_t visible)
{
    const int32_t last = StripHalf(count) - visible;
    return StripScrolls(count, visible) && last > 0 ? last : 0;
}

// A place that is not permitted is ignored, so a chassis without permitted places is complete at
// once.
bool IsDesignEntryComplete(const CUnitDesignEntry& entry)
{
    if (entry.templateRef == -1)
        return false;
    for (const SDesignPlace& place : entry.places)
        if ((place.flags & DesignPlace::Permitted) != 0 && (place.flags & DesignPlace::PartChosen) == 0)
            return false;
    return true;
}

int32_t GetChassisSpeed(const CTemplateRecord& chassis)
{
    // Bits 3 to 5 hold the movement kind: a word of 0x18 gives kind 3, which reads ThirdMovement.
    const uint32_t kind = (static_cast<uint32_t>(chassis.GetValue(ChassisValue::MovementWord)) >> 3) & 7;
    uint32_t value = 0;
    switch (kind) {
    case 0:
    case 1:
        value = static_cast<uint32_t>(chassis.GetValue(ChassisValue::FirstMovement));
        break;
    case 2:
        // The alternative value takes precedence; 0 means it is not set and the plain one counts.
        value = static_cast<uint32_t>(chassis.GetValue(ChassisValue::SecondMovementAlternative));
        if (value == 0)
            value = static_cast<uint32_t>(chassis.GetValue(ChassisValue::SecondMovement));
        break;
    case 3:
    case 4:
    case 5:
        value = static_cast<uint32_t>(chassis.GetValue(ChassisValue::ThirdMovement));
        break;
    default:
        return 0;
    }
    // A larger value means a slower chassis: 12 gives 21, and anything above 256 gives 0. The test
    // also avoids dividing by zero.
    return value == 0 ? 0 : static_cast<int32_t>(256u / value);
}

namespace {

// The line feed goes before a line, so skipped figures leave no blank lines and the text never
// ends in an added feed.
void AppendLine(CRefWString& text, const CRefWString& line)
{
    if (!text.IsEmpty())
        text += u'\n';
    text += line;
}

CRefWString Formatted(const char* key, std::initializer_list<SFormatArg> args)
{
    CRefWString out;
    FormatTranslatedText(out, key, args);
    return out;
}

CRefWString Plain(const char* key)
{
    CRefWString out;
    TranslateKey(out, key);
    return out;
}

// One side of the weapons block: its title, then its damage and range lines.
void AppendSide(CRefWString& text, const char* title, int32_t damage, int32_t range)
{
    AppendLine(text, Plain(title));
    if (damage != -1)
        AppendLine(text, Formatted("translateConstructorDamage", {damage}));
    if (range != -1)
        AppendLine(text, Formatted("translateConstructorRange", {range}));
}

} // namespace

CRefWString FormatBodyFigures(int32_t hitPoints, int32_t shield, int32_t armour, int32_t speed)
{
    CRefWString text;
    if (hitPoints != -1)
        AppendLine(text, Formatted("translateConstructorHP", {hitPoints}));
    if (shield != -1)
        AppendLine(text, Formatted("translateConstructorShield", {shield}));
    if (armour != -1)
        AppendLine(text, Formatted("translateConstructorArmour", {armour}));
    if (speed != -1)
        AppendLine(text, Formatted("translateConstructorSpeed", {speed}));
    return text;
}

int32_t CombineDamage(int32_t first, int32_t second)
{
    if (second == -1)
        return first;
    if (first == -1)
        return second;
    return first + second;
}

CRefWString FormatWeaponFigures(const SDesignFigures& f)
{
    CRefWString text;
    if (f.groundFlag >= 1)
        AppendSide(text, "translateConstructorToGround", CombineDamage(f.groundHpDamage, f.groundElDamage),
                   f.groundRange);
    if (f.airFlag > 0)
        AppendSide(text, "translateConstructorToAir", CombineDamage(f.airHpDamage, f.airElDamage), f.airRange);
    // Two set numbers share one line; a single one uses the plain ammunition line, whichever of
    // the two it is.
    if (f.shots != -1 && f.special != -1)
        AppendLine(text, Formatted("translateConstructorAmmoMiner", {f.shots, f.special}));
    else if (f.shots != -1 || f.special != -1)
        AppendLine(text, Formatted("translateConstructorAmmo", {f.shots != -1 ? f.shots : f.special}));
    return text;
}

CRefWString FormatCostFigure(int32_t cost)
{
    return cost == -1 ? CRefWString() : Formatted("translateConstructorCost", {cost});
}

CRefWString FormatBuildTime(int32_t ticks, uint32_t gameRate)
{
    if (ticks == -1)
        return {};
    // A rate of 0 gives 0 seconds instead of a division by zero. At rate 20, 1500 ticks are 75
    // seconds, shown as 1 minute 15, and 1200 ticks show minutes alone.
    const int32_t seconds = gameRate == 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(ticks) / gameRate);
    if (seconds > 59 && seconds % 60 != 0)
        return Formatted("translateConstructorTimeMinSec", {seconds / 60, seconds % 60});
    if (seconds > 59)
        return Formatted("translateConstructorTimeMin", {seconds / 60});
    return Formatted("translateConstructorTimeSec", {seconds});
}

int32_t CycleCommandOption(CPairArray& options, int32_t number, int32_t optionCount)
{
    if (optionCount <= 0)
        return 0;
    // Kept sorted by command number: the first pair not below the number.
    int32_t at = 0;
    while (at < options.GetCount() && options[at].first < number)
        ++at;
    if (at == options.GetCount() || options[at].first != number)
        options.InsertAt(at, SDesignPair{number, 0});
    SDesignPair& pair = options[at];
    // A negative stored option counts as 0. Three options run 0, 1, 2, 0; with a single option the
    // result is 0 at once and the pair just inserted is removed again.
    pair.second = (std::max(pair.second, 0) + 1) % optionCount;
    // Copied first, because pair refers into the list and must not be read after RemoveAt.
    const int32_t option = pair.second;
    if (option == 0)
        options.RemoveAt(at);
    return option;
}
