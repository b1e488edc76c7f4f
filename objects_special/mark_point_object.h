#pragma once
// CMarkPointObject: the visible object of a level's numbered mark point. The level editor makes
// one from its mark-point template when the designer sets a mark point and removes it when the
// mark point goes. It stands on the ground at a tile centre, shows on the world map with mark
// kind 80, takes no part in the world tick and answers 0 to the maximum-value queries.

#include "objects/active/active.h"

class CMarkPointObject : public CActive {
public:
    static constexpr CTypeMask kClassId = 0x80101;
    static constexpr int kMapMark = 80;

    uint32_t GetClassId() const override { return kClassId; }
    // Placed at the tile centre, marked on the world map and set on the ground; always 1.
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    // Takes its mark off the world map first.
    void OnStage(int stage) override;
    int Tick(uint32_t /*tickFlags*/) override { return 0; }
    int GetMaxHitPoints() override { return 0; }
    int GetMaxShieldPoints() override { return 0; }
    int GetMaxExperienceLevel() override { return 0; }
    int GetDisableThreshold() override { return 0; }
    uint16_t CountMaxAmmunition() override { return 0; }
    void PaintOnWorldMap(int add) override;
    // A mark point of template kind 1 keeps its selection flag whatever it is asked.
    void SetHighFlag(int on, int withVoice) override;
};
