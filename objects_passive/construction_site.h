#pragma once
// CConstructionSite: the passive object a builder puts up where a bridge section, a wall or a
// similar piece is to stand. It holds the finished object, takes its price from the payer's
// money in instalments every 20 ticks while the build time runs, shows the opening, building and
// closing animations of its own mesh (animations 1 and 2), and at the end places the finished
// object in its own place. Short of money it waits, takes what there is at each payment tick and
// tells the payer each time; it never gives up.
//
// States: 0 opening (the opening animation runs forward), 1 building, 2 closing (the opening
// animation runs back, then the site leaves the world).

#include "objects_passive/passive.h"

class CWorldPlayer;

namespace SiteValue {
constexpr int OpeningEffect = TemplateValue::DamageEffect; // animated effect at the opening, -1 none
// Of the finished object's template.
constexpr int Price = 6;
constexpr int BuildTime = 7;
} // namespace SiteValue

class CConstructionSite : public CPassive {
public:
    static constexpr CTypeMask kClassId = 0x10201;
    static constexpr int kPaymentInterval = 20;
    static constexpr uint8_t kBuildingState = 0x20; // state flag while building
    static constexpr uint8_t kFinishedEvent = 0x04;

    enum EState : uint8_t { eOpening = 0, eBuilding = 1, eClosing = 2 };

    CConstructionSite() = default;
    ~CConstructionSite() override;

    uint32_t GetClassId() const override { return kClassId; }
    // After the passive part: payer, finished object, remaining and total time (4 bytes each),
    // state (1), payment countdown, waiting, instalment, paid, price, stored height (4 each),
    // stored state (1).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // The passive set-up with the lights off.
    int InitFromTemplate(int32_t templateRef) override;
    // On the tile at the ground's height (bridge kinds at the stored height); flags bit 0 marks
    // the footprint. 1.
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    void ReleaseLinks(int stage) override;
    // Leaves the world; the footprint's tiles are left alone when they belong to the finished
    // object (placed) or to nobody's further use (no finished object).
    void OnStage(int stage) override;
    int Tick(uint32_t tickFlags) override;
    void StampLayerField(int value, int tileX, int tileY, int layer, int heading) override
    {
        MarkFootprint(value, tileX, tileY, layer, heading);
    }

    // Holds the object to build and starts the site with its build time and price.
    void Start(CGameObject* finished);
    void SetPayer(CWorldPlayer* payer) { m_payer = payer; }
    // The height and piece state the finished bridge piece is placed with.
    void SetBridgePlacement(int height, int state)
    {
        m_storedHeight = height;
        m_storedState = int8_t(state);
    }
    // Writes value into the footprint's tiles (bridge kinds: their height); value 0 takes it off
    // again, and does nothing while closing. -1 for x, y or layer: the own tile and layer; -1
    // heading: the own heading.
    void MarkFootprint(int value, int tileX, int tileY, int layer, int heading);

    CWorldPlayer* GetPayer() const { return m_payer; }
    CGameObject* GetFinishedObject() const { return m_finished; }
    int GetState() const { return m_state; }
    int32_t GetRemainingTime() const { return m_remaining; }
    int32_t GetTotalTime() const { return m_total; }
    int32_t GetInstalment() const { return m_instalment; }
    int32_t GetPaid() const { return m_paid; }
    int32_t GetPrice() const { return m_price; }
    bool IsWaitingForMoney() const { return m_waiting != 0; }

private:
    bool IsBridgeKind() const { return (PassiveFlags() & PassiveFlag::BridgeBits) != 0; }
    void DropFinished();
    void MarkTiles(int value, int tileX, int tileY, int layer, int heading, bool writeTiles);
    // The payment and progress of one building tick; 1 once the finished object is placed.
    int BuildStep();
    // Takes up to `amount` from the payer; false (after taking all there was) when short.
    bool Pay(int32_t amount);
    void PlaceFinished();

    CWorldPlayer* m_payer = nullptr;   // not counted: the world player outlives its sites
    CGameObject* m_finished = nullptr; // counted
    int32_t m_remaining = 0;
    int32_t m_total = 0;
    uint8_t m_state = eOpening;
    int32_t m_paymentCountdown = 0;
    int32_t m_waiting = 0;
    int32_t m_instalment = 0;
    int32_t m_paid = 0;
    int32_t m_price = 0;
    int32_t m_storedHeight = 0;
    int8_t m_storedState = 0;
};
