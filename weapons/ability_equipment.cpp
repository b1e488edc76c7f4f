/*
 * Runs an aura carried by a map object: the tick turns the equipment and counts down to a pulse. A
 * pulse either applies the bonuses straight to the carrier, or builds a mask of the players
 * concerned and walks a circle of cells around it, handing matching objects to Notify, which picks
 * the effects by ability bit and player relation. The ability bits and the spin are copied from
 * the template and saved, while the radius and the bonus sizes are read from the template at each
 * pulse.
 */
#include "weapons/ability_equipment.h"

#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/active/active_services.h"
#include "objects/map_object.h"
#include "objects/sight/fog_planes.h"
#include "objects/sight/sight_table.h"
#include "objects/system/class_registry.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// Player bits 0-14: bit 15 is nobody's in a pulse.
constexpr uint16_t kPulsePlayers = 0x7FFF;

// CarrierLevel is in none of the three groups, so an aura with that bit alone leaves the pulse
// mask at zero and walks no cells.
constexpr int32_t kFriendBits =
    Ability::LevelBonus | Ability::AddDetection | Ability::BonusB | Ability::BonusC | Ability::MarkB;
constexpr int32_t kOtherBits = Ability::AddVisibility | Ability::MarkC;
constexpr int32_t kEnemyBits = Ability::MarkA;

CMapObject* AsMapObject(CGameObject* object)
{
    if (object == nullptr || !IsKind(object->GetClassId(), ClassId::MapObject))
        return nullptr;
    return static_cast<CMapObject*>(object);
}

// The playable rectangle of the owner's world in cells (right and bottom exclusive); false
// without a world.
bool PlayableCells(CWorldPlayer* owner, SCellRect* out)
{
    // Without an owner, or with an owner in no world, the current world supplies the rectangle.
    CWorld* world = owner != nullptr ? ObjectServices::World().GetPlayerWorld(owner) : nullptr;
    if (world == nullptr)
        world = CurrentWorld();
    if (world == nullptr)
        return false;
    // The exclusive edges round up to whole cells of 4 tiles: right 10 gives 9 / 4 + 1 = 3, so
    // cell 2 is still inside, while right 8 gives 2.
    const STileRect& r = world->rect;
    *out = {r.left / 4, r.top / 4, (r.right - 1) / 4 + 1, (r.bottom - 1) / 4 + 1};
    return true;
}

} // namespace

int CAbilityEquipment::InitFromTemplate(int32_t templateRef)
{
    if (!CEquipment::InitFromTemplate(templateRef))
        return 0;
    m_abilityMask = GetTemplateValue(AbilityValue::Mask);
    m_spin = GetTemplateValue(AbilityValue::Spin);
    return 1;
}

int CAbilityEquipment::Tick(uint32_t tickFlags)
{
    if (!CEquipment::Tick(tickFlags))
        return 0;
    // The cast wraps the heading at 256: heading 250 with spin 10 gives 4, heading 5 with spin -10
    // gives 251.
    SetRelativeHeading(uint8_t(m_direction.heading + m_spin));
    // A countdown of 1 or less (a loaded one may be any number) pulses now.
    if (m_countdown <= 1) {
        Pulse();
        m_countdown = kPulseInterval;
    } else {
        --m_countdown;
    }
    return 1;
}

void CAbilityEquipment::Notify(CMapObject& receiver, int32_t bits, uint16_t playerBit, uint16_t friends,
                               uint16_t others, uint16_t enemies)
{
    // The two tests do not exclude each other: `others` lacks just the owner's own bit, so another
    // player in `friends` passes both.
    const bool isFriend = (friends & playerBit) != 0;
    const bool isOther = (others & playerBit) != 0;
    if ((bits & Ability::LevelBonus) && isFriend)
        receiver.SetAuraExperience(GetTemplateValue(AbilityValue::LevelBonus));
    if ((bits & Ability::AddVisibility) && isOther)
        receiver.MarkSeenOnce(friends);
    if ((bits & Ability::MarkA) && (enemies & playerBit))
        receiver.SetAuraBlockableEffect();
    if ((bits & Ability::AddDetection) && isFriend)
        receiver.MarkHidden(uint16_t(~friends));
    if ((bits & Ability::BonusB) && isFriend)
        receiver.SetAuraRegeneration(GetTemplateValue(AbilityValue::BonusB));
    if ((bits & Ability::BonusC) && isFriend)
        receiver.SetAuraShield(GetTemplateValue(AbilityValue::BonusC));
    if ((bits & Ability::MarkB) && isFriend)
        receiver.SetAuraBlock();
    if ((bits & Ability::MarkC) && isOther)
        receiver.MarkMask(friends);
}

void CAbilityEquipment::Pulse()
{
    CMapObject* carrier = AsMapObject(GetBearer());
    if (carrier == nullptr)
        return;
    CWorldPlayer* owner = GetBearerOwner();
    CActiveWorld& players = ActiveServices::Get();
    // For a carrier without an owner, friends and enemies are 0 and others is 0xFFFF, so just the
    // bits of kOtherBits still find receivers, and the fog test below rejects no cell.
    const uint16_t ownBit = owner != nullptr ? players.GetPlayerBit(owner) : 0;
    const uint16_t friends = owner != nullptr ? players.GetSightMask(owner, 0) : 0;
    const uint16_t others = uint16_t(~ownBit);
    const uint16_t enemies = owner != nullptr ? players.GetEnemyMask(owner) : 0;
    const int32_t bits = m_abilityMask;

    carrier->AddRef(); // a notice may end the carrier's other holds
    // No player mask is consulted for the carrier alone, and AddVisibility, MarkA and MarkC have
    // no effect here. LevelBonus and CarrierLevel together still set the bonus once.
    if (GetTemplateValue(AbilityValue::Radius) == kCarrierOnly) {
        if (bits & (Ability::LevelBonus | Ability::CarrierLevel))
            carrier->SetAuraExperience(GetTemplateValue(AbilityValue::LevelBonus));
        if (bits & Ability::AddDetection)
            carrier->MarkHidden(uint16_t(~friends));
        if (bits & Ability::BonusB)
            carrier->SetAuraRegeneration(GetTemplateValue(AbilityValue::BonusB));
        if (bits & Ability::BonusC)
            carrier->SetAuraShield(GetTemplateValue(AbilityValue::BonusC));
        if (bits & Ability::MarkB)
            carrier->SetAuraBlock();
        carrier->Release();
        return;
    }
    if (bits & Ability::CarrierLevel)
        carrier->SetAuraExperience(GetTemplateValue(AbilityValue::LevelBonus));

    // The union selects the cells and objects to visit; Notify then tests the group of each bit.
    // With friends 0x0003 for LevelBonus and enemies 0x0004 for MarkA the pulse is 0x0007, and an
    // object of player 0x0004 gets MarkA alone.
    uint16_t pulse = 0;
    if (bits & kFriendBits)
        pulse |= friends;
    if (bits & kOtherBits)
        pulse |= others;
    if (bits & kEnemyBits)
        pulse |= enemies;
    pulse &= kPulsePlayers;
    SCellRect cells;
    if (pulse == 0 || !PlayableCells(owner, &cells)) {
        carrier->Release();
        return;
    }
    const SMapPosition& at = carrier->GetPosition();
    const int layer = at.Layer();
    const uint16_t* fog = FogPlane(layer);
    const uint16_t* presence = Planes().playerMask;
    // A cell is 1024 position units wide, hence the shift by 10: x 5000 lies in cell 4.
    const CCellCircle circle(at.x >> 10, at.y >> 10, GetTemplateValue(AbilityValue::Radius), cells);
    for (int cy = circle.Top(); cy <= circle.Bottom(); ++cy) {
        const int right = circle.Right(cy);
        for (int cx = circle.Left(cy); cx <= right; ++cx) {
            const int cell = CellIndex(cx, cy);
            // Cells the owner has not explored, and cells without any of the pulse's players.
            if ((fog[cell] & ownBit) || !(presence[cell] & pulse))
                continue;
            CObjectRefArray* list = CellList(cx, cy);
            if (list == nullptr)
                continue;
            for (int32_t i = 0; CGameObject* entry = list->LiveAt(i); ++i) {
                CMapObject* object = AsMapObject(entry->GetHostObject());
                CWorldPlayer* objectOwner = object != nullptr ? object->GetOwner() : nullptr;
                if (objectOwner == nullptr)
                    continue;
                // The presence word speaks for the whole cell, so the owner and the layer of the
                // single object must still be checked.
                const uint16_t b = players.GetPlayerBit(objectOwner);
                if ((b & pulse) && object->GetPosition().Layer() == layer)
                    Notify(*object, bits, b, friends, others, enemies);
            }
        }
    }
    carrier->Release();
}

int CAbilityEquipment::Save(CStream* stream)
{
    if (!CEquipment::Save(stream))
        return 0;
    for (int32_t word : {m_countdown, m_abilityMask, m_spin})
        WriteValue(*stream, word);
    return stream->IsGood() ? 1 : 0;
}

int CAbilityEquipment::Load(CStream* stream)
{
    if (!CEquipment::Load(stream))
        return 0;
    // Same order as in Save; the stream's state is tested once, after the last word.
    for (int32_t* word : {&m_countdown, &m_abilityMask, &m_spin})
        ReadValue(*stream, *word);
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CAbilityEquipment> s_abilityEquipmentRegistration;
} // namespace
