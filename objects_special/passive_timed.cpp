/*
 * Lets a passive object react to what stands on its tile without searching on every tick. Tick
 * counts down, tests the tile word's occupant field, and then has FindOccupant search the cell
 * list; what is found goes to the virtual OnOccupant, whose result becomes the result of the tick.
 */
#include "objects_special/passive_timed.h"

#include <algorithm>
#include <cstdlib>

#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"

namespace {
// Three quarters of a tile, octagonal distance.
constexpr int kOccupantReach = 192;
} // namespace

int CPassiveTimed::Tick(uint32_t /*tickFlags*/)
{
    // The test reads the value before the decrement: from 8, eight ticks pass and the ninth looks.
    if (m_countdown-- > 0)
        return 1;
    m_countdown = kLookInterval;
    const int tileX = m_position.TileX();
    const int tileY = m_position.TileY();
    const int layer = m_position.Layer();
    // The layer is checked first, since the tile word has occupant fields for kWorldLayers layers.
    if (layer >= kWorldLayers || TileWord::Occupant(Planes().tileWord[TileIndex(tileX, tileY)], layer) == 0)
        return 1;
    CGameObject* occupant = nullptr;
    if (!FindOccupant(tileX, tileY, layer, &occupant)) {
        m_countdown = kLookInterval / 2;
        return 1;
    }
    const int result = OnOccupant(occupant);
    // FindOccupant took this reference; holding it until now keeps the occupant valid even if the
    // action removes it from the map.
    occupant->Release();
    return result;
}

int CPassiveTimed::OnOccupant(CGameObject* /*occupant*/)
{
    if (HasFlags(ObjectFlag::Placed)) {
        ClearFlagBits(ObjectFlag::Alive);
        OnStage(0);
    }
    return 0;
}

int CPassiveTimed::FindOccupant(int tileX, int tileY, int layer, CGameObject** out)
{
    *out = nullptr;
    // A cell spans 4 by 4 tiles, so tile 13 lies in cell 3. The walk has no early exit; once an
    // occupant is found, the remaining entries return at once.
    ForEachLiveInCell(tileX >> 2, tileY >> 2, [&](CGameObject& entry) {
        if (*out)
            return;
        CMapObject* object = HostMapObject(entry);
        if (object == nullptr || object == this || !object->IsTileObject())
            return;
        if (object->IsAircraft() && !object->IsLanded())
            return;
        if (IsKind(object->GetClassId(), ClassId::Passive) &&
            (object->GetTemplateValue(PassiveValue::Flags) & int32_t(PassiveFlag::BridgeBits)))
            return;
        const SMapPosition& at = object->GetPosition();
        if (at.Layer() != layer)
            return;
        if (object->GetSingleTile()) {
            const int dx = std::abs(int(at.x) - int(m_position.x));
            const int dy = std::abs(int(at.y) - int(m_position.y));
            // With dx 160 and dy 64 the distance is 160 + 32 = 192, just within reach.
            if (std::max(dx, dy) + std::min(dx, dy) / 2 > kOccupantReach)
                return;
        } else if (!object->CoversTile(tileX, tileY, layer)) {
            return;
        }
        object->AddRef();
        *out = object;
    });
    return *out ? 1 : 0;
}

int CPassiveTimed::Save(CStream* stream)
{
    if (!CPassive::Save(stream))
        return 0;
    stream->Write(&m_countdown, 1);
    return stream->IsGood() ? 1 : 0;
}

int CPassiveTimed::Load(CStream* stream)
{
    if (!CPassive::Load(stream))
        return 0;
    stream->Read(&m_countdown, 1);
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CPassiveTimed> s_passiveTimedRegistration;
} // namespace
