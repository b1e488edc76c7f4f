// Where a wall building's line ends: the tile just before and the tile just after its footprint
// along its axis (along y for the quarters 1 and 3, along x for 0 and 2), on its layer. A gate's
// passage tiles are no line ends: a wall piece there would block the passage.
#include "buildings/services/wall_line_ends.h"

#include "buildings/building.h"
#include "objects_passive/pieces/wall_line_ends.h"
#include "world/tiles/map_object_shape.h"

namespace {

constexpr int kFirstPassageSlot = 32;
constexpr int kPassageSlots = 4;
constexpr int kAbsentSlot = -32768;

bool IsPassageTile(CBuilding& gate, int tileX, int tileY)
{
    const IObjectMesh* mesh = gate.GetMesh();
    if (mesh == nullptr)
        return false;
    const SMapPosition& at = gate.GetPosition();
    for (int slot = kFirstPassageSlot; slot < kFirstPassageSlot + kPassageSlots; ++slot) {
        SMapOffset offset;
        if (mesh->GetSlotPositionAt(slot, gate.GetDirection().heading, &offset) && offset.x != kAbsentSlot &&
            ((at.x + offset.x) >> 8) == tileX && ((at.y + offset.y) >> 8) == tileY)
            return true;
    }
    return false;
}

class CBuildingLineEnds final : public CWallLineEnds {
public:
    int IsLineEnd(CGameObject* object, int tileX, int tileY, int layer) override
    {
        CBuilding* building = CBuilding::From(object);
        return building != nullptr && IsWallLineEnd(*building, tileX, tileY, layer) ? 1 : 0;
    }
};

} // namespace

bool IsWallLineEnd(CBuilding& building, int tileX, int tileY, int layer)
{
    if (building.GetPosition().Layer() != layer)
        return false;
    const STileRect rect = GetFootprintRect(building);
    const bool alongY = ((building.GetDirection().heading >> 6) & 1) != 0;
    const bool atEnd = alongY ? tileX == rect.left && (tileY == rect.top - 1 || tileY == rect.bottom)
                              : tileY == rect.top && (tileX == rect.left - 1 || tileX == rect.right);
    if (!atEnd)
        return false;
    return building.GetKind() != eBuildingGate || !IsPassageTile(building, tileX, tileY);
}

void BindWallLineEnds(bool bind)
{
    // Stateless: one instance serves every game session of the program.
    static CBuildingLineEnds lineEnds;
    ProgramContext().Bind<CWallLineEnds>(bind ? &lineEnds : nullptr);
}
