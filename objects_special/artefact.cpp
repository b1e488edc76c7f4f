/*
 * Puts pickups on map tiles, hands their effect to an active object that comes to them and decides
 * whether they then stay, leave for good or return later. OnOccupant is the centre: it checks the
 * occupant, asks the mission script or GiveEffects, and combines the template's delay with the
 * session's respawn rate. Sight runs beside it: MarkSeen adds players to the visibility mask,
 * while BeginSightPass saves and resets that mask for owned artefacts. The creation functions
 * check the template and tile, then set value, owner and sight before placing the object.
 */
#include "objects_special/artefact.h"

#include "core/app/game_session_parts.h"
#include "core/io/streams/stream.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/system/class_registry.h"
#include "players/player.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_record.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// Compares world pointers slot by slot; -1 when there is no current world or no slot holds it,
// which WorldPlayerOf turns into null.
int CurrentWorldSlot()
{
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (CurrentWorld() != nullptr && GetWorldSlot(slot) == CurrentWorld())
            return slot;
    return -1;
}

// The world player of player `index` in the current world, or null.
CWorldPlayer* WorldPlayerOf(int index)
{
    CPlayer* player = index >= 0 && index < kPlayerSlots ? GetPlayerSlot(index) : nullptr;
    const int slot = CurrentWorldSlot();
    return player && slot >= 0 ? player->GetWorldPlayer(slot) : nullptr;
}

bool PlayerExists(int index) { return index >= 0 && index < kPlayerSlots && GetPlayerSlot(index) != nullptr; }

// Lights and animation of both timed kinds, ahead of the look at the tile.
void AnimateAndLight(CPassive& object, uint32_t tickFlags)
{
    // The qualified call runs the root class's tick alone. A virtual call would land in the
    // override that called this helper and recurse without end.
    object.CGameObject::Tick(tickFlags);
    if (object.PassiveFlags() & PassiveFlag::NightLights)
        object.UpdateNightLights();
}

} // namespace

// Returns a reference into the session's part, so callers set the rate by assigning through it.
int32_t& ArtefactRespawnRate()
{
    struct SRespawnRate {
        int32_t rate = 4;
    };
    return SessionPart<SRespawnRate>().rate;
}

uint16_t ArtefactOwnerSide(int index)
{
    CWorldPlayer* owner = WorldPlayerOf(index);
    if (owner == nullptr)
        return 0;
    CActiveWorld& players = ActiveServices::Get();
    return uint16_t(players.GetSightMask(owner, 0) | players.GetSightMask(owner, 1));
}

// --- animated timed passive ------------------------------------------------------------------------

int CAnimatedTimedPassive::InitFromTemplate(int32_t templateRef)
{
    if (!CPassiveTimed::InitFromTemplate(templateRef))
        return 0;
    SetLights(0);
    return 1;
}

int CAnimatedTimedPassive::Tick(uint32_t tickFlags)
{
    AnimateAndLight(*this, tickFlags);
    return CPassiveTimed::Tick(tickFlags);
}

// --- artefact ----------------------------------------------------------------------------------------

int CArtefact::InitFromTemplate(int32_t templateRef)
{
    if (!CPassiveTimed::InitFromTemplate(templateRef))
        return 0;
    SetLights(0);
    return 1;
}

int CArtefact::Tick(uint32_t tickFlags)
{
    AnimateAndLight(*this, tickFlags);
    // The timed tick comes last and its result goes straight back: the object may have left the
    // world by then, so nothing here touches it afterwards.
    return CPassiveTimed::Tick(tickFlags);
}

void CArtefact::SetOwnerIndex(int32_t index) { m_ownerIndex = PlayerExists(index) ? index : kNoOwner; }

// BeginSightPass never resets an unowned artefact, so its current mask is complete. An owned one
// adds the mask of the period before, so a refresh does not take it from a player at once:
// visibility 0x1 with previous 0x4 gives 0x5.
uint16_t CArtefact::GetSeenMask() { return HasOwner() ? uint16_t(GetVisibility() | m_previousSeen) : GetVisibility(); }

// A refresh sets the countdown to 30, so thirty unforced passes bring it to 0 and the next one
// refreshes again.
void CArtefact::BeginSightPass(int force)
{
    if (!HasOwner())
        return;
    if (!force && m_refreshCountdown > 0) {
        --m_refreshCountdown;
        return;
    }
    // When the owner no longer exists, masks and countdown stay as they are, so a countdown at 0
    // makes each later pass test again.
    if (!PlayerExists(m_ownerIndex))
        return;
    m_refreshCountdown = kRefreshPasses;
    const uint16_t local = ActiveServices::Get().GetLocalPlayerBit();
    // Hides the artefact if the local player saw it in the period before but not in the one now
    // ending. With local bit 0x2, previous 0x2 and visibility 0x1 it is hidden.
    if ((m_previousSeen & local) && !(GetVisibility() & local))
        SetLocalVisibility(0);
    // The ending period's mask must be saved before the next line replaces it with the owner's
    // side.
    m_previousSeen = GetVisibility();
    CMapObject::SetSeenMask(ArtefactOwnerSide(m_ownerIndex));
}

void CArtefact::MarkSeen(uint16_t mask)
{
    CMapObject::SetSeenMask(uint16_t(GetVisibility() | mask));
    CActiveWorld& players = ActiveServices::Get();
    if ((mask & players.GetLocalPlayerBit()) && (!HasOwner() || !(mask & m_previousSeen)))
        SetLocalVisibility(1);
    // Tested after the masks are updated, so a silent artefact still becomes visible and only the
    // talk is left out.
    if (GetTemplateValue(ArtefactValue::Flags) & int32_t(ArtefactFlag::Silent))
        return;
    for (int player = 0; player < kPlayerSlots; ++player)
        if (mask & (1u << player))
            if (CWorldPlayer* seer = WorldPlayerOf(player))
                players.PlayTalkEvent(seer, kTalkSeen, &m_position, 0);
}

// The occupant must already be known to be of the active kind, as the cast is unchecked. Flags
// combine, and each one set is carried out whatever the others did. False means that none reported
// a change, and OnOccupant then leaves the artefact where it is.
bool CArtefact::GiveEffects(CGameObject* occupant)
{
    auto& active = *static_cast<CActive*>(occupant);
    const uint32_t flags = uint32_t(GetTemplateValue(ArtefactValue::Flags));
    // One value serves as shield type, money and sight-clearing argument, so a template that
    // combines these effects uses the same number for each.
    const int32_t amount = GetTemplateValue(ArtefactValue::Amount);
    CActiveWorld& players = ActiveServices::Get();
    bool done = false;
    if (flags & ArtefactFlag::Heal)
        done |= active.RefillToMaximum() != 0;
    if (flags & ArtefactFlag::ClearDisable)
        done |= active.ClearDamage() != 0;
    if (flags & ArtefactFlag::RestoreShield)
        done |= active.RestoreShield() != 0;
    if (flags & ArtefactFlag::Reload)
        done |= active.ReloadWeaponMounts() != 0;
    if (flags & ArtefactFlag::UpgradeAmmunition)
        done |= active.UpgradeWeaponMounts() != 0;
    if (flags & ArtefactFlag::FitShield) {
        // The change is judged by comparing type and presence before and after; if both are the
        // same, the shield does not count as given.
        const int32_t before = active.GetShieldType();
        const bool had = active.HasShield();
        active.SetShieldLimited(amount);
        done |= active.GetShieldType() != before || active.HasShield() != had;
    }
    if (flags & ArtefactFlag::Money) {
        players.AddMoney(active.GetOwner(), amount);
        players.AddIncome(active.GetOwner(), amount);
        done = true;
    }
    if (flags & ArtefactFlag::ClearSight) {
        players.ClearSightInRect(active.GetOwner(), CurrentWorld(), amount);
        done = true;
    }
    return done;
}

void CArtefact::LeaveWorld()
{
    ClearFlagBits(ObjectFlag::Alive);
    OnStage(0);
}

// Returns 1 whenever the artefact stays, which includes having acted with a delay of 0.
int CArtefact::OnOccupant(CGameObject* occupant)
{
    if (occupant == nullptr || !IsKind(occupant->GetClassId(), ClassId::Active))
        return 1;
    auto& active = *static_cast<CActive*>(occupant);
    const uint32_t flags = uint32_t(GetTemplateValue(ArtefactValue::Flags));
    // The occupant must stand on exactly this tile and layer, and a refusal by the script leaves
    // the artefact in place. The ordinary effect flags are not applied on this path, even when
    // they are set.
    if (flags & ArtefactFlag::MissionEvent) {
        const SMapPosition& at = active.GetPosition();
        if (at.TileX() != m_position.TileX() || at.TileY() != m_position.TileY() || at.Layer() != m_position.Layer())
            return 1;
        CWorld* world = CurrentWorld();
        if (world == nullptr || world->missionScript == nullptr ||
            !world->missionScript->ArtefactEvent(m_value, active.GetOwner()))
            return 1;
    } else if (!GiveEffects(occupant)) {
        return 1;
    }
    if (!(flags & ArtefactFlag::Silent))
        active.NotifyOwner(kNoticeTaken, &m_position, 0);
    AddRef(); // leaving the world may drop every other reference
    const int32_t delay = GetTemplateValue(ArtefactValue::RespawnDelay);
    const int32_t rate = ArtefactRespawnRate();
    int result = 0;
    // Both -1 cases are tested first, so a rate of -1 removes even an artefact whose delay is 0,
    // and neither -1 reaches the division.
    if (delay == -1 || rate == -1) {
        LeaveWorld();
    } else if (delay == 0) {
        result = 1; // stays and gives its effect again at the next look
    } else {
        // Tile, value and owner are handed over before the object leaves. A delay of 1200 at rate
        // 4 becomes 300, while a rate of 0 keeps the full 1200. Without a current world nothing is
        // scheduled and the artefact still leaves.
        if (CWorld* world = CurrentWorld())
            world->ScheduleAction(GetTemplateRef(), m_position.TileX(), m_position.TileY(), m_position.Layer(), m_value,
                                  m_ownerIndex, rate > 0 ? delay / rate : delay);
        LeaveWorld();
    }
    Release();
    return result;
}

// Load reads the same fields in the same order and sizes, so a change here needs its match there.
int CArtefact::Save(CStream* stream)
{
    if (!CPassiveTimed::Save(stream))
        return 0;
    stream->Write(&m_value, 4);
    stream->Write(&m_ownerIndex, 4);
    stream->Write(&m_previousSeen, 2);
    stream->Write(&m_refreshCountdown, 1);
    return stream->IsGood() ? 1 : 0;
}

int CArtefact::Load(CStream* stream)
{
    if (!CPassiveTimed::Load(stream))
        return 0;
    stream->Read(&m_value, 4);
    stream->Read(&m_ownerIndex, 4);
    stream->Read(&m_previousSeen, 2);
    stream->Read(&m_refreshCountdown, 1);
    // Only the range is checked here; whether the player exists is left to BeginSightPass.
    if (m_ownerIndex < kNoOwner || m_ownerIndex >= kPlayerSlots) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    return stream->IsGood() ? 1 : 0;
}

// --- creation ----------------------------------------------------------------------------------------

CArtefact* CreateArtefactFromTemplate(int32_t templateRef, int tileX, int tileY, int layer, int32_t value,
                                      int ownerIndex)
{
    // Scripts name the tile: one outside the current world is refused before anything is made.
    const CWorld* world = CurrentWorld();
    if (world == nullptr || !world->rect.Contains(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return nullptr;
    // Checking the record's class first means a wrong template makes no object. The made object is
    // checked again below because the cast relies on it.
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    if (record == nullptr || !IsKind(CTypeMask(record->GetValue(TemplateValue::ClassId)), ClassId::Artefact))
        return nullptr;
    CGameObject* object = ObjectServices::World().CreateObjectFromTemplate(templateRef, nullptr, 1);
    if (object == nullptr)
        return nullptr;
    if (!IsKind(object->GetClassId(), ClassId::Artefact)) {
        object->Release();
        return nullptr;
    }
    auto* artefact = static_cast<CArtefact*>(object);
    artefact->SetValue(value);
    artefact->SetOwnerIndex(ownerIndex);
    uint16_t seen = 0;
    bool found = false;
    // A cell is four tiles wide, so tile 13, 6 lies in cell 3, 1 and the visitor must still
    // compare the exact tile and layer. The first match counts; later visits return at once.
    ForEachLiveInCell(tileX >> 2, tileY >> 2, [&](CGameObject& other) {
        const SMapPosition& at = other.GetPosition();
        if (found || &other == object || !IsKind(other.GetClassId(), ClassId::Artefact) || at.TileX() != tileX ||
            at.TileY() != tileY || at.Layer() != layer)
            return;
        seen = static_cast<CArtefact&>(other).GetSeenMask();
        found = true;
    });
    // Asks the artefact and not the parameter, because SetOwnerIndex may have turned a bad index
    // into no owner.
    if (artefact->GetOwnerIndex() != CArtefact::kNoOwner)
        seen |= ArtefactOwnerSide(artefact->GetOwnerIndex());
    artefact->CMapObject::SetSeenMask(seen);
    artefact->SetCellPosition(tileX, tileY, layer, 0, 1);
    // The returned pointer carries no reference of its own, so a caller that keeps it must add
    // one.
    artefact->Release(); // the world holds it
    return artefact;
}

// A null name and an unknown one both become -1 and give null.
CArtefact* CreateArtefactByName(const char* name, int tileX, int tileY, int layer, int32_t value, int ownerIndex)
{
    const int32_t templateRef = name ? ObjectServices::FindRecordByName(name) : -1;
    return templateRef == -1 ? nullptr
                             : CreateArtefactFromTemplate(templateRef, tileX, tileY, layer, value, ownerIndex);
}

namespace {
TClassRegistration<CAnimatedTimedPassive> s_animatedTimedPassiveRegistration;
TClassRegistration<CArtefact> s_artefactRegistration;
} // namespace
