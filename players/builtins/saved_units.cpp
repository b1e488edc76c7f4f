/*
 * Copies units into records stored under a key with their player, and makes new units from those
 * records later. Saving takes a unit's design and state into a record, filters it by kind and
 * place, and replaces the buffer of that key. Restoring runs the other way: create from the
 * design, place on the map, then put the state back. The object services get the first chance to
 * fill or restore a record, and the code here handles the basic values when they decline.
 */
#include "players/builtins/saved_units.h"
#include "players/builtins/nearest_place.h"

#include "objects/active/active.h"
#include "objects/designs/unit_design.h"
#include "objects/system/object_creation.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "players/player_object_services.h"
#include "players/saved_unit_buffer.h"
#include "players/world/world_player.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The places of the state values the players fill themselves when the unit classes do not.
enum ESavedState { kHitPoints = 0, kExperiencePoints = 2, kExperienceLevel = 3 };

SSavedUnitBuffer* FindBuffer(std::vector<SSavedUnitBuffer>& buffers, int32_t key)
{
    for (SSavedUnitBuffer& buffer : buffers)
        if (buffer.key == key)
            return &buffer;
    return nullptr;
}

const SSavedUnitBuffer* FindBuffer(const std::vector<SSavedUnitBuffer>& buffers, int32_t key)
{
    for (const SSavedUnitBuffer& buffer : buffers)
        if (buffer.key == key)
            return &buffer;
    return nullptr;
}

// The reference points into the vector, so it holds only until a buffer is added or erased.
SSavedUnitBuffer& MakeBuffer(std::vector<SSavedUnitBuffer>& buffers, int32_t key)
{
    if (SSavedUnitBuffer* buffer = FindBuffer(buffers, key))
        return *buffer;
    buffers.emplace_back();
    buffers.back().key = key;
    return buffers.back();
}

SSavedUnit RecordOf(CGameObject& unit)
{
    SSavedUnit record;
    if (PlayerObjectServices::Get().FillUnitRecord(&unit, &record.design, record.state))
        return record;
    record.design.Set(&unit);
    // The kind masks are tested against this word, so it must be computed from the design just
    // set.
    record.design.flags = record.design.ComputeFlags();
    record.state[kHitPoints] = unit.GetHitPoints();
    if (auto* active = dynamic_cast<CActive*>(&unit)) {
        record.state[kExperienceLevel] = active->GetStoredExperienceLevel();
        record.state[kExperiencePoints] = active->GetExperiencePoints();
    }
    return record;
}

void RestoreState(CGameObject& unit, const SSavedUnit& record)
{
    if (PlayerObjectServices::Get().RestoreUnitRecord(&unit, record.design, record.state))
        return;
    auto* active = dynamic_cast<CActive*>(&unit);
    if (active == nullptr)
        return;
    // At least 1 hit point is restored, so a record with 0 does not bring the unit back with none.
    const int hitPoints = std::max(1, record.state[kHitPoints]);
    // Hit points are changed by the difference: a record of 40 on a new unit with 100 adds -60.
    active->AddHitPoints(hitPoints - active->GetHitPoints());
    active->SetExperienceLevel(record.state[kExperienceLevel]);
    active->SetExperiencePoints(record.state[kExperiencePoints]);
}

int TileDistance(int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    // Approximates the straight distance without a square root: dx 6 and dy -3 give 6 + 3 / 2 = 7.
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

} // namespace

bool PassesKindMask(uint32_t kindWord, int32_t mask)
{
    for (int shift = 0; shift < 12; shift += 4) {
        const uint32_t group = (uint32_t(mask) >> shift) & 0xF;
        // An empty mask group accepts anything. Mask 0x012 needs bit 1 of the low group and bit 0
        // of the middle one, so kind word 0x013 passes and 0x021 fails.
        if (group != 0 && ((kindWord >> shift) & group) == 0)
            return false;
    }
    return true;
}

int32_t SaveUnits(CWorldPlayer& worldPlayer, int32_t key, int32_t mask, int x, int y, int layer, int range)
{
    CPlayer* player = worldPlayer.GetOwner();
    if (player == nullptr)
        return 0;
    // The old buffer goes first, so it is gone even when no unit passes below.
    ResetSavedUnits(*player, key);
    std::vector<SSavedUnit> records;
    CObjectRefArray** list = worldPlayer.GetUnitList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* unit = (**list)[i];
        if (!unit->HasFlags(ObjectFlag::Alive) || !IsKind(unit->GetClassId(), ClassId::Unit))
            continue;
        // With x at -1 the whole unit list is taken, and y, layer and range are not looked at.
        if (x != -1) {
            if (unit->GetPosition().Layer() != layer || TileDistance(unit->GetTileX() - x, unit->GetTileY() - y) > range)
                continue;
        }
        SSavedUnit record = RecordOf(*unit);
        // As an ordinary mask, kAllUnitKinds would refuse a kind word with an empty group, so the
        // test is skipped for it.
        if (mask != kAllUnitKinds && !PassesKindMask(record.design.flags, mask))
            continue;
        // Once the limit is reached the walk goes on, but further units are left out.
        if (int32_t(records.size()) < kMaxSavedUnits)
            records.push_back(std::move(record));
    }
    if (records.empty())
        return 0;
    SSavedUnitBuffer& buffer = MakeBuffer(player->savedUnits, key);
    buffer.units = std::move(records);
    return int32_t(buffer.units.size()) - 1;
}

int32_t SaveUnit(CPlayer& player, int32_t key, CGameObject* unit)
{
    // Returning before the reset keeps an existing buffer when there is no alive unit to replace
    // it.
    if (unit == nullptr || !unit->HasFlags(ObjectFlag::Alive))
        return 0;
    SSavedUnit record = RecordOf(*unit);
    ResetSavedUnits(player, key);
    MakeBuffer(player.savedUnits, key).units.push_back(std::move(record));
    return 0;
}

int32_t CountSavedUnits(const CPlayer& player, int32_t key, int32_t mask)
{
    const SSavedUnitBuffer* buffer = FindBuffer(player.savedUnits, key);
    if (buffer == nullptr)
        return 0;
    return int32_t(std::count_if(buffer->units.begin(), buffer->units.end(),
                                 [&](const SSavedUnit& record) { return PassesKindMask(record.design.flags, mask); }));
}

int32_t RestoreUnitsAt(CWorldPlayer& worldPlayer, int32_t key, int32_t mask, int x, int y, int layer)
{
    CPlayer* player = worldPlayer.GetOwner();
    CWorld* world = worldPlayer.GetWorld();
    const SSavedUnitBuffer* buffer = player != nullptr ? FindBuffer(player->savedUnits, key) : nullptr;
    if (buffer == nullptr || world == nullptr)
        return 0;
    // The records are copied first: making units may run scripts that change the buffers.
    const std::vector<SSavedUnit> records = buffer->units;
    CCurrentWorldScope scope(world);
    int32_t placed = 0;
    for (const SSavedUnit& record : records) {
        if (!PassesKindMask(record.design.flags, mask))
            continue;
        // The pointer takes over the new object's reference and gives it up at the end of each
        // pass, also when no tile was found.
        TRefPtr<CGameObject> unit = TRefPtr<CGameObject>::Adopt(CreateObjectFromDesign(record.design, &worldPlayer));
        if (!unit || !PlaceOnNearestTile(*unit, *world, x, y, layer))
            continue;
        // State is put back only after placing, so a unit that found no tile is neither restored
        // nor counted.
        RestoreState(*unit, record);
        ++placed;
    }
    return placed;
}

void ResetSavedUnits(CPlayer& player, int32_t key)
{
    std::erase_if(player.savedUnits, [&](const SSavedUnitBuffer& buffer) { return buffer.key == key; });
}

int32_t AppendSavedUnits(CPlayer& player, int32_t key, int32_t source)
{
    const SSavedUnitBuffer* from = FindBuffer(player.savedUnits, source);
    if (from == nullptr) {
        const SSavedUnitBuffer* existing = FindBuffer(player.savedUnits, key);
        return existing != nullptr ? int32_t(existing->units.size()) : 0;
    }
    // Copied because MakeBuffer may move the buffers and leave the source pointer dangling, and
    // because source and key may be the same. A buffer of 3 appended to itself then ends with 6
    // records.
    const std::vector<SSavedUnit> copies = from->units;
    SSavedUnitBuffer& buffer = MakeBuffer(player.savedUnits, key);
    for (const SSavedUnit& record : copies) {
        // Records that no longer fit are dropped, and those already appended stay.
        if (int32_t(buffer.units.size()) >= kMaxSavedUnits)
            break;
        buffer.units.push_back(record);
    }
    return int32_t(buffer.units.size());
}
