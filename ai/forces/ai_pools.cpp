// The unit pools: every combat unit of a computer player that is in no team waits in the pool
// of its category (ground pools 0..12, air pools 100..103). Disbanding a team puts its units back.

#include "ai/ai_player.h"

#include "objects/active/active.h"
#include "objects/game_object.h"

namespace {

bool IsConverter(CGameObject* unit)
{
    // All bits of kConverterClass have to be set, so a class id with further bits on top still
    // matches.
    return unit != nullptr && (unit->GetClassId() & CAIPlayer::kConverterClass) == CAIPlayer::kConverterClass;
}

void ClearActiveFlag(CGameObject* unit)
{
    if (unit != nullptr && IsKind(unit->GetClassId(), ClassId::Active))
        static_cast<CActive*>(unit)->SetActiveFlag(0);
}

} // namespace

void CAIPlayer::AppendToPool(CGameObject* unit, int category)
{
    if (unit == nullptr || category < 0)
        return;
    CAIObjectList* pool = nullptr;
    // Category 103 becomes airPools[3] and category 12 becomes groundPools[12]. A number that fits
    // neither range leaves `pool` null and the unit is not added.
    if (category >= 100 && category < 100 + kAirPools)
        pool = &airPools[category - 100];
    else if (category < kGroundPools)
        pool = &groundPools[category];
    if (pool == nullptr)
        return;
    // The pool entry needs a reference of its own, because the team or list the unit came from may
    // drop its own afterwards.
    unit->AddRef();
    pool->Append(SAIObjectEntry{unit});
}

namespace {

template <class List, class UnitOf>
int32_t AddEachToPools(CAIPlayer& ai, List& units, int32_t mode, UnitOf unitOf)
{
    for (auto& entry : units) {
        CGameObject* unit = unitOf(entry);
        if (unit == nullptr)
            continue;
        if (IsConverter(unit)) {
            ai.AppendToPool(unit, mode == 1 ? 103 : 12);
            continue;
        }
        const int c = ai.UnitCategory(unit);
        if (c == -1)
            continue;
        // Only the last two digits of the category count, the mode picks the side: category 2 goes
        // to pool 102 in mode 1 and to pool 2 otherwise.
        ai.AppendToPool(unit, mode == 1 ? 100 + c % 100 : c % 100);
    }
    // This is the length of the source list, so entries that were skipped are counted too.
    return units.Count();
}

} // namespace

int32_t CAIPlayer::AddToUnitPools(CAIObjectList& units, int32_t mode)
{
    return AddEachToPools(*this, units, mode, [](SAIObjectEntry& e) { return e.object; });
}

int32_t CAIPlayer::AddToUnitPools(CAIMemberList& members, int32_t mode)
{
    return AddEachToPools(*this, members, mode, [](SAIMember& m) { return m.unit; });
}

int32_t CAIPlayer::DisbandTeam(CAITeam* team)
{
    if (team == nullptr)
        return -1;
    // The flags are cleared before the team is looked up, so this happens even when the call then
    // returns -1.
    for (SAIMember& member : team->members)
        ClearActiveFlag(member.unit);
    const int32_t kind = team->taskKind;
    // Lists 0..2 hold the task kinds, lists 3..5 the same kinds for mode 1: kind 2 in mode 1 is
    // list 5.
    const int list = kind < 0 || kind > 2 ? -1 : (team->mode == 1 ? kind + 3 : kind);
    if (list < 0)
        return -1;
    CAITeamList& teams = teamLists[list];
    int32_t at = -1;
    for (int32_t i = 0; i < teams.Count(); ++i)
        if (teams[i].team == team) {
            at = i;
            break;
        }
    if (at < 0)
        return -1;
    team->AddRef(); // the list's reference may be the last
    // The pools must take their references while the team still holds its members, hence before
    // the team's entry is released.
    AddToUnitPools(team->members, team->mode);
    SAITeamEntry taken = teams.TakeSwapLast(at);
    taken.ReleaseRefs();
    team->Release();
    return at;
}
