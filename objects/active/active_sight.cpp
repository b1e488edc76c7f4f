// Sight and visibility of active objects: the mask roll-over of a sight pass, the exploring of
// cells in the fog planes, lines of sight over the ground and through tunnels, and the reports of
// spotted enemies and found resource fields.

#include <algorithm>
#include <cstdlib>

#include "objects/active/active.h"
#include "objects/sight/fog_planes.h"
#include "objects/object_distance.h"
#include "objects/active/active_services.h"
#include "objects/sight/sight_local.h"
#include "objects/sight/sight_table.h"
#include "objects/sight/sight_world.h"

using sight::AsMapObject;
using sight::OwnBitOf;
using sight::SideOf;

namespace {

// Template value 21: bit 2 the object can hide (camouflage), bit 5 it never hides.
constexpr int32_t kTemplateCamouflage = 1 << 2;
constexpr int32_t kTemplateNeverHides = 1 << 5;

// Distance within which a never-lit object is seen (one cell, 1/256 tile).
constexpr int kNeverLitDistance = 1024;

// The time of day runs 0..255 over 64 x 256 ticks; 81..194 is day.
bool IsNight()
{
    const uint32_t timeOfDay = (ObjectServices::World().GetGameTick() >> 6) & 255;
    return timeOfDay < 81 || timeOfDay > 194;
}

// Clears the side's bits of a cell's fog word; returns the bits that were still set.
uint16_t ExploreCell(int layer, int cellX, int cellY, uint16_t side)
{
    uint16_t& word = FogPlane(layer)[cellY * kFogGridSize + cellX];
    const uint16_t unexplored = uint16_t(word & side);
    word = uint16_t(word & ~side);
    return unexplored;
}

// Explores a cell for the side: a cell new to the local player is redrawn, and with the report
// flag resource fields in it are announced.
void ExploreAndReport(CActive& viewer, int layer, int cellX, int cellY, uint16_t side, int report)
{
    const uint16_t unexplored = ExploreCell(layer, cellX, cellY, side);
    if (unexplored == 0)
        return;
    if (unexplored & ActiveServices::Get().GetLocalPlayerBit())
        ActiveServices::Get().RefreshCellVisibility(cellX, cellY, layer);
    if (report)
        viewer.ReportDiscoveredArea(cellX, cellY, layer);
}

} // namespace

void CActive::BeginSightPass(int /*ignored*/)
{
    const uint16_t local = ActiveServices::Get().GetLocalPlayerBit();
    if ((m_prevSeenMask & local) && !(GetVisibility() & local))
        SetLocalVisibility(0);

    const uint16_t side = SideOf(GetOwner());
    m_prevSeenMask = GetVisibility();
    CMapObject::SetSeenMask(side);

    m_prevHiddenMask = m_hiddenMask;
    if (GetLights() == 0 && (GetTemplateValue(TemplateValue::Flags) & kTemplateCamouflage))
        m_hiddenMask = uint16_t(m_hiddenMask | ~side);
    else
        m_hiddenMask = 0;

    m_prevMarkMask = m_markMask;
    m_markMask = 0;

    m_auraFlags = uint16_t((m_auraFlags & 0xFF) << 8);
}

void CActive::MarkSeen(uint16_t mask)
{
    const uint16_t local = ActiveServices::Get().GetLocalPlayerBit();
    const bool appears = (mask & local) && !(m_prevSeenMask & local);
    CMapObject::SetSeenMask(uint16_t(GetVisibility() | mask));
    if (appears)
        SetLocalVisibility(1);
}

void CActive::MarkSeenOnce(uint16_t mask)
{
    const uint16_t local = ActiveServices::Get().GetLocalPlayerBit();
    const bool appears = (mask & local) && !((GetVisibility() | m_prevSeenMask) & local);
    CMapObject::SetSeenMask(uint16_t(GetVisibility() | mask));
    if (appears)
        SetLocalVisibility(1);
}

void CActive::MarkHidden(uint16_t mask)
{
    if (GetLights() != 0 || (GetTemplateValue(TemplateValue::Flags) & kTemplateNeverHides))
        return;
    m_hiddenMask |= mask;
}

int CActive::IsUnseenByOthers(uint16_t mask)
{
    const uint16_t hidden = uint16_t(m_hiddenMask | m_prevHiddenMask);
    if (hidden == 0 || (hidden & mask) != 0)
        return 0;
    const uint16_t side = SideOf(GetOwner());
    return ((GetVisibility() | m_prevSeenMask) & ~side & 0xFFFF) == 0 ? 1 : 0;
}

int CActive::IsNotCamouflaged() { return (GetTemplateValue(TemplateValue::Flags) & kTemplateCamouflage) ? 0 : 1; }

int CActive::GetSightRadius()
{
    // The circle table ends at 31 cells; larger ranges (template, mounts and experience bonus
    // added up) would read past it.
    return ClampSightRadius(GetSightRange());
}

void CActive::UpdateSight()
{
    CWorldPlayer* owner = GetOwner();
    // Without an owner there is no side to see for.
    if (owner != nullptr) {
        const uint16_t side = SideOf(owner);
        const uint16_t enemies = uint16_t(~OwnBitOf(owner));
        if (GetLayer() == 0)
            RevealCells(side, enemies, 1);
        else
            RevealTunnelCells(side, enemies, 1);
    }
    AfterSightUpdate();
}

namespace {

// What one sight pass needs while it walks the objects of a cell.
struct SSightPass {
    CActive* viewer;
    uint16_t side;
    uint16_t enemyOfOwner; // the enemy mask of the viewer's owner player
    int layer;
    int x;
    int y;
    int eyeHeight;
    int radius;
    bool night;
};

// The unit voice of a newly spotted enemy, then the mark.
void SpotAndMark(const SSightPass& pass, CMapObject& target)
{
    if (!target.IsSeenBy(pass.side)) {
        CWorldPlayer* targetOwner = target.GetOwner();
        if (targetOwner != nullptr && (OwnBitOf(targetOwner) & pass.enemyOfOwner) &&
            !IsKind(target.GetClassId(), ClassId::Building))
            pass.viewer->PlayTalkAt(UnitTalk::EnemySpotted, target.GetPosition());
    }
    target.MarkSeen(pass.side);
}

// A never-lit object (flag bit 11) is seen only from within one cell unless the side marked it.
bool NeverLitOutOfReach(const SSightPass& pass, CMapObject& target)
{
    if (!target.IsNeverLit() || target.IsMarkedBy(pass.side))
        return false;
    return Distance2D(target.GetX() - pass.x, target.GetY() - pass.y) > kNeverLitDistance;
}

void LookAt(const SSightPass& pass, CGameObject& entry)
{
    CMapObject* target = AsMapObject(entry.GetHostObject());
    if (target == nullptr || target->IsSeenByAll(pass.side) || target->IsHiddenFrom(pass.side) ||
        target->GetLayer() != pass.layer)
        return;
    if (pass.layer == 0) {
        if (!CActive::HasLineOfSight(pass.x, pass.y, pass.eyeHeight, target->GetX(), target->GetY(),
                                     target->GetTopHeight() & 0x1FFF))
            return;
    } else if (!CActive::HasTunnelLine(pass.x, pass.y, target->GetX(), target->GetY())) {
        return;
    }

    if (!pass.night || pass.layer != 0) {
        if (NeverLitOutOfReach(pass, *target))
            return;
        SpotAndMark(pass, *target);
        return;
    }

    if (IsKind(target->GetClassId(), ClassId::Active)) {
        CActive& active = static_cast<CActive&>(*target);
        if (!active.IsNeverLit()) {
            // Lights kept off: seen from half the sight range unless the side marked it.
            if (active.GetLightsMode() == 0 && !active.IsMarkedBy(pass.side) &&
                Distance2D(active.GetX() - pass.x, active.GetY() - pass.y) > pass.radius * 1024 / 2)
                return;
        } else if (NeverLitOutOfReach(pass, active)) {
            return;
        }
        SpotAndMark(pass, active);
        return;
    }
    if (target->IsNeverLit() && Distance2D(target->GetX() - pass.x, target->GetY() - pass.y) > kNeverLitDistance)
        return;
    target->MarkSeen(pass.side);
}

// Marks what the pass sees in a cell where an enemy of the side has objects.
void LookIntoCell(const SSightPass& pass, const uint16_t* cellMasks, uint16_t enemies, int cellX, int cellY)
{
    if (cellMasks == nullptr || !(cellMasks[cellY * kFogGridSize + cellX] & enemies))
        return;
    auto look = [&pass](CGameObject& entry) { LookAt(pass, entry); };
    SightWorld::Get().ForEachInCell(cellX, cellY, look);
}

} // namespace

void CActive::RevealCells(uint16_t side, uint16_t enemies, int report)
{
    CSightWorld& world = SightWorld::Get();
    SCellRect cells;
    if (!world.GetWorldCells(GetOwner(), &cells))
        return;
    const int cellX = m_position.x >> 10;
    const int cellY = m_position.y >> 10;

    int radius = GetSightRadius();
    const bool night = IsNight();
    if (night && radius > 1)
        --radius;
    if (radius > 1 && world.IsCellWeathered(cellX, cellY))
        --radius;

    const SSightPass pass{this,
                          side,
                          ActiveServices::Get().GetEnemyMask(GetOwner()),
                          0,
                          m_position.x,
                          m_position.y,
                          GetTopHeight() & 0x1FFF,
                          radius,
                          night};
    const uint16_t* cellMasks = world.GetCellPlayerMasks();
    const uint16_t* fog = FogPlane(0);
    const CCellCircle circle(cellX, cellY, radius, cells);
    for (int cy = circle.Top(); cy <= circle.Bottom(); ++cy) {
        const int right = circle.Right(cy);
        for (int cx = circle.Left(cy); cx <= right; ++cx) {
            // Most cells are explored already: look at the word before calling out.
            if (fog[cy * kFogGridSize + cx] & side)
                ExploreAndReport(*this, 0, cx, cy, side, report);
            LookIntoCell(pass, cellMasks, enemies, cx, cy);
        }
    }
}

void CActive::RevealTunnelCells(uint16_t side, uint16_t enemies, int report)
{
    CSightWorld& world = SightWorld::Get();
    SCellRect cells;
    if (!world.GetWorldCells(GetOwner(), &cells))
        return;
    const int cellX = m_position.x >> 10;
    const int cellY = m_position.y >> 10;
    // The own cell first, then the square of radius 1 around it.
    if (cellX >= cells.left && cellX < cells.right && cellY >= cells.top && cellY < cells.bottom)
        ExploreAndReport(*this, 1, cellX, cellY, side, report);
    const CCellCircle square(cellX, cellY, 1, cells);
    for (int cy = square.Top(); cy <= square.Bottom(); ++cy)
        for (int cx = square.Left(cy); cx <= square.Right(cy); ++cx)
            ExploreAndReport(*this, 1, cx, cy, side, report);

    const SSightPass pass{this, side, ActiveServices::Get().GetEnemyMask(GetOwner()), 1, m_position.x, m_position.y, 0,
                          1,    false};
    const uint16_t* cellMasks = world.GetCellPlayerMasks();
    for (int cy = square.Top(); cy <= square.Bottom(); ++cy)
        for (int cx = square.Left(cy); cx <= square.Right(cy); ++cx)
            LookIntoCell(pass, cellMasks, enemies, cx, cy);
}

int CActive::HasLineOfSight(int x0, int y0, int h0, int x1, int y1, int h1)
{
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int dh = h1 - h0;
    const int length = Distance3D(dx, dy, dh);
    if (length == 0)
        return 1;
    const int16_t sx = int16_t(dx * 256 / length);
    const int16_t sy = int16_t(dy * 256 / length);
    const int16_t sh = int16_t(dh * 256 / length);
    uint16_t x = uint16_t(x0);
    uint16_t y = uint16_t(y0);
    int16_t h = int16_t(h0);
    CSightWorld& world = SightWorld::Get();
    for (int samples = length / 256 - 1; samples > 0; --samples) {
        x = uint16_t(x + sx);
        y = uint16_t(y + sy);
        h = int16_t(h + sh);
        if (world.GetGroundHeight(x >> 8, y >> 8) > h)
            return 0;
    }
    return 1;
}

int CActive::HasTunnelLine(int x0, int y0, int x1, int y1)
{
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int length = Distance2D(dx, dy);
    if (length == 0)
        return 1;
    const int16_t sx = int16_t(dx * 192 / length);
    const int16_t sy = int16_t(dy * 192 / length);
    uint16_t x = uint16_t(x0);
    uint16_t y = uint16_t(y0);
    CSightWorld& world = SightWorld::Get();
    for (int samples = length / 192 - 1; samples > 0; --samples) {
        x = uint16_t(x + sx);
        y = uint16_t(y + sy);
        if (!(world.GetTileWord(x >> 8, y >> 8) & kTileWordTunnel))
            return 0;
    }
    return 1;
}

void CActive::ReportDiscoveredArea(int cellX, int cellY, int tunnel)
{
    if (tunnel)
        return;
    CSightWorld& world = SightWorld::Get();
    SCellRect cells;
    if (!world.GetWorldCells(GetOwner(), &cells))
        return;
    const uint16_t ownBit = OwnBitOf(GetOwner());
    // The field was found before when it reaches across an edge into a cell the owner explored.
    auto foundBefore = [&](int tileX, int tileY, int nextCellX, int nextCellY) {
        if (nextCellX < cells.left || nextCellX >= cells.right || nextCellY < cells.top || nextCellY >= cells.bottom)
            return false;
        return world.GetResources(tileX, tileY) != 0 && !(GetFogWord(0, nextCellX, nextCellY) & ownBit);
    };
    const int x0 = cellX * 4;
    const int y0 = cellY * 4;
    int foundX = -1;
    int foundY = -1;
    for (int ty = y0; ty < y0 + 4; ++ty) {
        for (int tx = x0; tx < x0 + 4; ++tx) {
            if (world.GetResources(tx, ty) == 0)
                continue;
            foundX = tx;
            foundY = ty;
            if ((tx == x0 && foundBefore(tx - 1, ty, cellX - 1, cellY)) ||
                (tx == x0 + 3 && foundBefore(tx + 1, ty, cellX + 1, cellY)) ||
                (ty == y0 && foundBefore(tx, ty - 1, cellX, cellY - 1)) ||
                (ty == y0 + 3 && foundBefore(tx, ty + 1, cellX, cellY + 1)))
                return;
        }
    }
    if (foundX >= 0)
        NotifyDiscovery(foundX, foundY);
}

void CActive::NotifyDiscovery(int tileX, int tileY)
{
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return;
    CActiveWorld& players = ActiveServices::Get();
    SMapPosition at;
    at.x = uint16_t(tileX * 256);
    at.y = uint16_t(tileY * 256);
    players.PlayTalkEvent(owner, TalkEvent::ResourcesFound, &at, 0);
    const int world = players.GetWorldIndex(owner);
    if (world < 0 || world > 3)
        return;
    const uint16_t allies = players.GetAllyMask(owner);
    for (int number = 0; number < 16; ++number) {
        if (!(allies & (1u << number)))
            continue;
        CWorldPlayer* ally = players.GetWorldPlayer(number, world);
        // The owner heard it already, even when its own bit is among its allies.
        if (ally != nullptr && ally != owner)
            players.PlayTalkEvent(ally, TalkEvent::ResourcesFound, &at, 0);
    }
}
