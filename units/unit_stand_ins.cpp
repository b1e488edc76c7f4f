// Stand-ins until the placement, step and level operations land (branch only).
#include "units/unit.h"

void CUnit::SetMoveTarget(int tileX, int tileY, int layer, int mode, int options, int giveUp)
{
    SUnitMotion& m = m_motion;
    // A negative tileX means no tile: both coordinates then come from the unit's own position.
    if (tileX < 0) {
        tileX = m_position.TileX();
        tileY = m_position.TileY();
    }
    m.targetTileX = uint8_t(tileX);
    m.targetTileY = uint8_t(tileY);
    // Only the two layer bits survive from the old mode. With mode 0x10, options 1 and giveUp 3
    // the rest becomes 0x3210.
    uint16_t t = uint16_t(m.targetMode & 0x0003);
    t |= uint16_t(mode & 0xF0);
    if (options & 4) t |= 4;
    if (options & 8) t |= 8;
    if (options & 2) t |= 0x100;
    if (options & 1) t |= 0x200;
    if (giveUp < 0) t |= 0x800;
    else t |= uint16_t((giveUp & 15) << 12);
    // Air units replace both layer bits; others change bit 1 only.
    if (IsAirUnit()) t = uint16_t((t & ~3u) | (layer < 0 ? 0 : layer & 3));
    else t = uint16_t((t & ~2u) | (layer != 0 ? 2 : 0));
    m.targetMode = t;
    // A step without any change is cut to one tick.
    if (m.stepDX == 0 && m.stepDY == 0 && m.stepDHeading == 0 && m.stepDPose == 0 && m.stepDZ == 0 && m.stepTicksLeft)
        m.stepTicksLeft = 1;
}
void CUnit::TargetStopTile(int*, int*, int*, int*) { SetMoveTarget(-1, -1, GetLayer(), m_motion.targetMode & 0xF0, 0, -1); }
void CUnit::SetDeployed(int deploy)
{
    if (deploy) SetFlagBits(UnitFlag::Deployed); else ClearFlagBits(UnitFlag::Deployed);
    SetIdle(deploy ? 0 : 1);
}
int CUnit::InterpolateClass5Step() { return 0; }
void CUnit::ReleasePlannedLevels(int, int, int) {}
