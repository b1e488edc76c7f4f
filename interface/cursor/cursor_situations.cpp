/*
 * Turns the facts about a tile or object under the pointer into a situation number, the position
 * used in a command state set. Objects are sorted by class first, then by relation, condition and
 * kind; tiles go by their kind alone and may give -1 for no situation. The numbers are laid out in
 * runs, so much of the code adds small offsets to a base, and moving a run means changing the
 * state tables too.
 */
#include "interface/cursor/cursor_situations.h"

#include <algorithm>
#include <cstdlib>

namespace {

// 0 undamaged, 1 damaged, 2 disabled, 3 disabled and damaged.
int BuildingState(const SCursorObjectFacts& f) { return (f.disabled ? 2 : 0) + (f.damaged ? 1 : 0); }

// Neutral counts as hostile here, but the attack situations also require an attackable Enemy.
bool Hostile(const SCursorObjectFacts& f)
{
    return f.relation == ECursorRelation::Enemy || f.relation == ECursorRelation::Neutral;
}

int BuildingSituation(const SCursorObjectFacts& f)
{
    if (f.relation == ECursorRelation::Enemy && f.attackable)
        return f.disabled ? 37 : 36;
    if (Hostile(f))
        return f.disabled ? 35 : 34;
    // Hostile buildings have already returned, so kind 14 covers every other relation, while kind
    // 3 below must be Own. An own kind 3 that is disabled and damaged gives 42 + 3 = 45.
    if (f.buildingKind == 14)
        return 38 + BuildingState(f);
    if (f.relation == ECursorRelation::Own && f.buildingKind == 3)
        return 42 + BuildingState(f);
    return 30 + BuildingState(f);
}

int AirborneSituation(const SCursorObjectFacts& f)
{
    // Situations come in pairs; a set movement flag picks the first.
    const int second = f.movementFlag ? 0 : 1;
    if (!Hostile(f))
        return 6 + second;
    if (f.relation == ECursorRelation::Enemy && f.attackable)
        return 24 + second;
    return 20 + second;
}

int UnitSituation(const SCursorObjectFacts& f)
{
    const int second = f.movementFlag ? 0 : 1;
    if (!Hostile(f)) {
        if (!f.damaged && !f.disabled)
            return 6 + second;
        const int state = !f.disabled ? 0 : !f.damaged ? 1 : 2; // damaged, disabled, both
        // Each run holds three conditions with the flag, then three without: movementKind2,
        // damaged and disabled, no flag gives 14 + 2 + 3 = 19.
        return (f.movementKind2 ? 14 : 8) + state + 3 * second;
    }
    if (f.relation == ECursorRelation::Enemy && f.attackable) {
        if (!f.disabled)
            return 24 + second;
        return (f.movementKind2 ? 28 : 26) + second;
    }
    return (f.disabled ? 22 : 20) + second;
}

int PassiveSituation(const SCursorObjectFacts& f)
{
    // Bridge bits are tested first, so they win over a marked piece.
    if ((f.recordFlags & CursorRecordFlag::BridgeBits) != 0)
        return 54;
    if (IsKind(f.classId, 0x80201) && (f.recordFlags & CursorRecordFlag::MarkedPiece) != 0)
        return 53;
    return 52;
}

int TransporterSituation(const SCursorObjectFacts& f)
{
    if (f.relation == ECursorRelation::Enemy)
        return f.attackable ? 51 : 50;
    if (f.relation != ECursorRelation::Own)
        return 50;
    if (f.transporterKind != 10 && f.transporterKind != 12)
        return 48;
    if (f.hasFreeSpace)
        return 46;
    // A full transporter of kind 10 or 12 gets its own situation only while selected.
    return f.selected ? 47 : 48;
}

} // namespace

int TileCursorSituation(uint32_t tileKind, bool marked)
{
    // Only the low four bits choose the case; the mark matters just for the first group.
    switch (tileKind & 15) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
        return marked ? 5 : 0;
    case 6:
        return 2;
    case 8:
    case 10:
        return 3;
    case 9:
        return 4;
    case 13:
        // Callers must test for -1 before using the result as an index.
        return -1;
    default: // 5, 11, 12, 14, 15
        return 1;
    }
}

int ObjectCursorSituation(const SCursorObjectFacts& f)
{
    if (IsKind(f.classId, ClassId::Building))
        return BuildingSituation(f);
    if (IsKind(f.classId, ClassId::Unit))
        return f.airborne ? AirborneSituation(f) : UnitSituation(f);
    if (IsKind(f.classId, ClassId::Passive))
        return PassiveSituation(f);
    if (IsKind(f.classId, ClassId::Transporter))
        return TransporterSituation(f);
    if (IsKind(f.classId, ClassId::Aircraft)) {
        if (f.relation == ECursorRelation::Enemy)
            return f.attackable ? 51 : 50;
        return f.relation == ECursorRelation::Neutral ? 50 : 49;
    }
    return 52;
}

int CursorRangeDistance(int dx, int dy)
{
    const int ax = std::abs(dx), ay = std::abs(dy);
    // Estimates the straight distance without a root: dx 3, dy -4 gives 4 + 3 / 2 = 5, the half
    // rounded down.
    return std::max(ax, ay) + std::min(ax, ay) / 2;
}
