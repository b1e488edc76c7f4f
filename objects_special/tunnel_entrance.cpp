#include "objects_special/tunnel_entrance.h"

#include "core/io/object_stream.h"
#include "core/io/stream.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_services.h"
#include "world/tiles/cell_lists.h"

CTunnelEntrance::~CTunnelEntrance() { DropLinks(); }

void CTunnelEntrance::DropLinks()
{
    if (m_partner != nullptr) {
        CTunnelEntrance* partner = m_partner;
        m_partner = nullptr;
        partner->Release();
    }
    if (m_carried != nullptr) {
        CGameObject* carried = m_carried;
        m_carried = nullptr;
        carried->Release();
    }
}

void CTunnelEntrance::ReleaseLinks(int stage)
{
    DropLinks();
    CPassive::ReleaseLinks(stage);
}

void CTunnelEntrance::DropObjectLinks()
{
    DropLinks();
    CPassive::DropObjectLinks();
}

void CTunnelEntrance::LinkPartner(CTunnelEntrance* partner)
{
    if (partner == m_partner)
        return;
    if (partner != nullptr)
        partner->AddRef();
    if (m_partner != nullptr)
        m_partner->Release();
    m_partner = partner;
}

CTunnelEntrance* FindTunnelEntrance(int tileX, int tileY, int layer, const CGameObject* excluded)
{
    CTunnelEntrance* found = nullptr;
    ForEachLiveInCell(tileX >> 2, tileY >> 2, [&](CGameObject& object) {
        if (found != nullptr || &object == excluded || !IsKind(object.GetClassId(), CTunnelEntrance::kClassId))
            return;
        auto& entrance = static_cast<CTunnelEntrance&>(object);
        const SMapPosition& at = entrance.GetPosition();
        if (entrance.IsEntrance() && entrance.HasFlags(ObjectFlag::Placed) && at.TileX() == tileX &&
            at.TileY() == tileY && at.Layer() == layer)
            found = &entrance;
    });
    return found;
}

int CTunnelEntrance::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    if (FindTunnelEntrance(tileX, tileY, layer, this) != nullptr)
        return 0;
    if (!CPassive::SetCellPosition(tileX, tileY, layer, heading, flags))
        return 0;
    // An end made by its partner comes linked already.
    if (!IsEntrance())
        return 1;
    FindExitTile();
    if (m_partner != nullptr)
        return 1;
    const int other = layer == 0 ? 1 : 0;
    if (CTunnelEntrance* partner = FindTunnelEntrance(tileX, tileY, other, this)) {
        LinkPartner(partner);
        partner->LinkPartner(this);
        return 1;
    }
    const int32_t otherRef = int32_t(uint32_t(GetTemplateRef()) & 0xFFFF0000u) | other;
    if (ObjectServices::GetRecord(otherRef) == nullptr)
        return 1;
    CGameObject* made = ObjectServices::World().CreateObjectFromTemplate(otherRef, nullptr, 1);
    if (made == nullptr)
        return 1;
    if (made->GetClassId() == kClassId) {
        auto* partner = static_cast<CTunnelEntrance*>(made);
        partner->SetSeenMask(GetSeenMask());
        partner->LinkPartner(this);
        if (partner->SetCellPosition(tileX, tileY, other, heading, flags) && partner->HasFlags(ObjectFlag::Placed))
            LinkPartner(partner);
        else
            partner->DropLinks();
    }
    made->Release(); // the world holds it
    return 1;
}

int CTunnelEntrance::Save(CStream* stream)
{
    if (!CPassive::Save(stream))
        return 0;
    stream->Write(&m_tunnelState, 4);
    WriteObjectReference(stream, m_partner);
    stream->Write(&m_reservedPartner, 4);
    WriteObjectReference(stream, m_carried);
    stream->Write(&m_exitOrderPending, 4);
    stream->Write(m_exitTile, 6);
    return stream->IsGood() ? 1 : 0;
}

int CTunnelEntrance::Load(CStream* stream)
{
    if (!CPassive::Load(stream))
        return 0;
    DropLinks();
    stream->Read(&m_tunnelState, 4);
    m_partner = ReadHeldObject<CTunnelEntrance>(stream, this);
    stream->Read(&m_reservedPartner, 4);
    m_carried = ReadHeldObject<CGameObject>(stream, this);
    stream->Read(&m_exitOrderPending, 4);
    stream->Read(m_exitTile, 6);
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CTunnelEntrance> s_tunnelEntranceRegistration;
} // namespace
