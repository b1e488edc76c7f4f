#pragma once
// CTunnelEntrance: the passive object at either end of a passage between the surface and the
// tunnel level. Entrances come in pairs: the surface end on layer 0 and the tunnel end on the same
// tile of layer 1, made from records 0 and 1 of one record type whose templates carry the
// entrance flag (0x40) in the passive flag word. Placing one end links it with the end that
// already stands on the other layer, or makes that end from the other record and links the two.
// The ends hold each other (and the unit passing through) until they leave the world.
//
// Not built yet: the passage of units (the docking operations, the door and lift animation, the
// passage effects, the states past 0), the exit tile search and the digging of the tunnel floor.
// The saved form already carries their fields.

#include "objects_passive/passive.h"

class CTunnelEntrance : public CPassive {
public:
    static constexpr CTypeMask kClassId = 0x80201;
    static constexpr uint32_t kEntranceFlag = 0x40;

    ~CTunnelEntrance() override;
    uint32_t GetClassId() const override { return kClassId; }
    // After the passive part: state (4 bytes), partner (object reference), reserved partner
    // (4), carried unit (object reference), exit order pending (4), exit tile (3 x 2 bytes).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // Refused (0) when an entrance stands on the tile and layer already. Otherwise placed as a
    // passive object; an entrance template is then linked with the end on the other layer, made
    // from the other record of its type when none stands there.
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    // Lets go of the partner and the carried unit, then the passive step.
    void ReleaseLinks(int stage) override;
    void DropObjectLinks() override;

    bool IsEntrance() const { return (PassiveFlags() & kEntranceFlag) != 0; }
    CTunnelEntrance* GetPartner() const { return m_partner; }
    int32_t GetTunnelState() const { return m_tunnelState; }

private:
    void LinkPartner(CTunnelEntrance* partner);
    void DropLinks();

    int32_t m_tunnelState = 0;
    CTunnelEntrance* m_partner = nullptr; // counted
    int32_t m_reservedPartner = 0;
    CGameObject* m_carried = nullptr; // counted
    int32_t m_exitOrderPending = 0;
    int16_t m_exitTile[3] = {-1, -1, -1};
};

// The entrance (class and entrance flag) standing on the tile and layer, other than `excluded`;
// null when there is none. No reference is taken: the cell lists keep it.
CTunnelEntrance* FindTunnelEntrance(int tileX, int tileY, int layer, const CGameObject* excluded);
