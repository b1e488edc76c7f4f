/*
 * Ties a marker to its holder, places it at the centre of a tile, and saves and restores its
 * position and holder link. SetHolder runs the base initialisation before it sets the link;
 * Uninitialise goes the other way and cuts the link before the base step.
 */
#include "objects/cell_marker.h"

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/map_object.h"
#include "objects/system/class_registry.h"

TORVANE_DEFINE_POOL(CCellMarker, true)

void CCellMarker::Uninitialise()
{
    // This extra reference keeps the marker alive through the holder's drop and the base step,
    // whichever references they give up; the Release at the end may then be the last.
    AddRef();
    if (CGameObject* holder = GetCarrier()) {
        if (IsKind(holder->GetClassId(), ClassId::MapObject))
            static_cast<CMapObject*>(holder)->DropCellMarker(this, -1);
        SetCarrier(nullptr);
    }
    CGameObject::Uninitialise();
    Release();
}

int CCellMarker::SetCellPosition(int tileX, int tileY, int layer, int /*heading*/, int flags)
{
    // Tile 3 gives 3 * 256 + 128 = 896, the middle of its span 768..1023.
    m_position.x = uint16_t(tileX * 256 + 128);
    m_position.y = uint16_t(tileY * 256 + 128);
    m_position.z = uint16_t(layer << kLayerShift);
    m_direction = {};
    if (flags & 1)
        ObjectServices::World().AddToCell(this);
    return 0;
}

int CCellMarker::SetHolder(CGameObject* master)
{
    CGameObject::InitFromTemplate(-1);
    SetCarrier(master);
    return 1;
}

int CCellMarker::Save(CStream* stream)
{
    CRefPersistent::Save(stream);
    const uint16_t position[3] = {m_position.x, m_position.y, m_position.z};
    stream->Write(position, 6);
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    WriteObjectReference(stream, GetCarrier());
    return stream->IsGood() ? 1 : 0;
}

int CCellMarker::Load(CStream* stream)
{
    CRefPersistent::Load(stream);
    uint16_t position[3] = {};
    stream->Read(position, 6);
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    m_position = {position[0], position[1], position[2]};
    // The holder link is not counted.
    SetCarrier(ReadLinkedHolder<CGameObject>(stream, this));
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CCellMarker> s_cellMarkerRegistration;
} // namespace
