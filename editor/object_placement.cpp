// The objects tool and the scatter tool: buildings and units are made from the same editor
// object line that levels hold ("x, y, direction, player, hit points, experience, damaged,
// creation value Template"), so an object placed here is built exactly as one read from a level;
// passive objects come straight from their template. Also the removal of objects (with what a
// building holds) and "Editor.SetObjectPlayer".

#include "editor/level_editor.h"

#include "buildings/building.h"
#include "editor/editor_terrain.h"
#include "objects/lines/object_lines.h"
#include "objects/map_object.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"
#include "objects_passive/passive.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "render/camera/views.h"
#include "world/game/game_record.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kMarkerClass = 0x80101;
constexpr uint32_t kTunnelPassiveClass = 0x80201;

// Gives -1 both for a negative reference, which is never looked up, and for one without a record.
// PlaceObject takes that as nothing to place.
int32_t ClassOfTemplate(int32_t templateRef)
{
    const CTemplateRecord* record = templateRef >= 0 ? ObjectServices::GetRecord(templateRef) : nullptr;
    return record != nullptr ? record->GetValue(0) : -1;
}

// Looks the reference up without testing its sign, so it is meant for one that ClassOfTemplate has
// already accepted. No record means no flags.
uint32_t PassiveFlagsOfTemplate(int32_t templateRef)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record != nullptr ? static_cast<uint32_t>(record->GetValue(PassiveValue::Flags)) : 0;
}

} // namespace

// Rotation counts steps of 64 direction units, and experience and creation value are fixed at 0
// and -1. Tile 10, 20 with rotation 2, player 1, 100 hit points and damaged 0 gives "10, 20, 128,
// 1, 100, 0, 0, -1 Name".
std::string EditorObjectLine(int x, int y, int rotation, int player, int hitPoints, int damaged, const char* name)
{
    char line[160];
    std::snprintf(line, sizeof line, "%d, %d, %d, %d, %d, %d, %d, %d %s", x, y, rotation * 64, player, hitPoints, 0,
                  damaged, -1, name);
    return line;
}

// Places the selected palette item on one tile. Nothing happens while row, column or item is
// unselected, or when the item has no template record.
void CLevelEditor::PlaceObject(int player, int x, int y, int layer)
{
    if (paletteRow < 0 || paletteColumn < 0 || paletteItem < 0)
        return;
    int32_t ref = m_objectPalette.GetItemTemplate(paletteRow, paletteColumn, paletteItem, -1);
    const int32_t id = ClassOfTemplate(ref);
    if (id == -1)
        return;
    const auto mask = static_cast<CTypeMask>(id);
    const int rotation = m_toolState.Rotation();
    if (IsKind(mask, ClassId::Building) || IsKind(mask, ClassId::Unit)) {
        const bool building = IsKind(mask, ClassId::Building);
        // Buildings go on layer 0 only; units may be placed on other layers too.
        if (building && layer != 0)
            return;
        // The player has to exist before the line is read, because the line names its owner by
        // number.
        EnsurePlayer(player, 1);
        // Not null here: a class other than -1 can only have come from this same record.
        const CTemplateRecord* record = ObjectServices::GetRecord(ref);
        const std::string line = EditorObjectLine(x, y, rotation, player, hitPoints, damaged, record->GetName());
        if (CGameObject* object = ReadEditorObjectLine(line.c_str())) {
            if (building)
                RefreshPlayerLists(object->GetOwner());
            if (CMapObject* placed = HostMapObject(*object))
                placed->SetSeenMask(0xFFFF);
        }
    } else if (IsKind(mask, ClassId::Passive)) {
        const uint32_t flags = PassiveFlagsOfTemplate(ref);
        // For these tunnel pieces the low 16 bits of the reference select the variant by layer:
        // 0x30005 on layer 2 becomes 0x30002. The flags were read from the reference as picked and
        // are not read again.
        if (IsKind(mask, kTunnelPassiveClass) && (flags & 0x40) != 0)
            ref = (ref & ~0xFFFF) | layer;
        CGameObject* object = ObjectServices::World().CreateObjectFromTemplate(ref, nullptr, 1);
        if (object != nullptr) {
            if (CMapObject* map = HostMapObject(*object))
                map->SetSeenMask(0xFFFF);
            // Either of the two bits is enough to have the object placed with the editor's current
            // corner state.
            if ((flags & 0x180000) != 0) {
                if (auto* passive = dynamic_cast<CPassive*>(object))
                    passive->PlaceWithState(x, y, layer, rotation * 64, cornerState);
                else
                    object->SetCellPosition(x, y, layer, rotation * 64, 1);
            } else {
                object->SetCellPosition(x, y, layer, rotation * 64, 1);
                if ((flags & 0x4) != 0)
                    heldObjectA = TRefPtr<CGameObject>(object);
                else if ((flags & 0x80) != 0)
                    heldObjectB = TRefPtr<CGameObject>(object);
            }
            // Gives back the reference that came with creation. It comes last, when heldObjectA or
            // heldObjectB has already taken its own.
            object->Release();
        }
    }
    m_toolState.RequestRefresh();
    m_toolState.FollowCursor(currentTool);
}

// Takes an object off the map in the way its kind needs. A marker that is not a mark point stays
// where it is.
void CLevelEditor::RemoveObject(CGameObject* object)
{
    if (object == nullptr)
        return;
    // The editor's own references go first, so that no tool goes on working with an object that
    // has left the map.
    for (TRefPtr<CGameObject>* held : {&selectedObject, &heldObjectA, &heldObjectB})
        if (held->Get() == object)
            *held = TRefPtr<CGameObject>();
    const CTypeMask id = object->GetClassId();
    if (IsKind(id, ClassId::Building)) {
        RemoveBuilding(object);
    } else if (!IsKind(id, kMarkerClass)) {
        object->OnStage(0);
    } else if (IsMarkPointMarker(object)) {
        object->AddRef();
        RemoveMarkPoint(object);
    }
    m_toolState.RequestRefresh();
}

// The order matters: the attached object, the link to the parent, the held objects, then the
// building itself, and last the owner's lists.
void CLevelEditor::RemoveBuilding(CGameObject* object)
{
    auto* building = dynamic_cast<CBuilding*>(object);
    if (building == nullptr)
        return;
    // Keeps the building alive to the end of the method, even if leaving the map drops the other
    // references to it.
    TRefPtr<CGameObject> hold(object);
    if (CBuilding* attached = building->GetAttachedObject())
        attached->OnStage(0);
    building->LeaveParent();
    // What the building holds goes with it: its extensions, the unit docked in it and an
    // airport's stationed transporter (the building only counts its reference to it, so the
    // building's own leaving would leave it standing). They are copied first, because each one
    // leaving changes the building's own lists.
    std::vector<TRefPtr<CGameObject>> held;
    CObjectRefArray& extensions = building->Extensions();
    for (int32_t i = 0; CGameObject* extension = extensions.LiveAt(i); ++i)
        held.emplace_back(extension);
    for (CGameObject* unit : {building->GetDockedUnit(), building->GetTransporter()})
        if (unit != nullptr)
            held.emplace_back(unit);
    // The links are cleared before the units leave, so the building no longer refers to them when
    // its own turn comes.
    building->SetDockedUnit(nullptr);
    building->SetTransporter(nullptr);
    for (TRefPtr<CGameObject>& entry : held) {
        // Only extensions are buildings and have a parent to leave; for the docked unit and the
        // transporter the cast gives null.
        if (auto* extension = dynamic_cast<CBuilding*>(entry.Get()))
            extension->LeaveParent();
        entry->OnStage(0);
    }
    held.clear();
    // Read before the building leaves the map, since its lists are refreshed only afterwards.
    // RefreshPlayerLists accepts a null owner.
    CWorldPlayer* owner = building->GetOwner();
    building->OnStage(0);
    RefreshPlayerLists(owner);
}

void CLevelEditor::RefreshPlayerLists(CWorldPlayer* worldPlayer)
{
    // The walks drop the entries of buildings that are gone. (No building here waits for a link
    // to be made again: extensions find their parent when they are placed.)
    if (worldPlayer == nullptr)
        return;
    // The loops need no body: NextLiveObject moves the index on from -1 and does the dropping
    // itself, until it returns 0.
    for (CObjectRefArray** list : {worldPlayer->GetBuildingList(), worldPlayer->GetSecondaryBuildingList()})
        for (int32_t i = -1; NextLiveObject(list, &i) != 0;) {
        }
}

// Goes over the tiles of the rectangle, right and bottom edges excluded, and puts the next palette
// entry on those the random draw lets through. Plain passive objects already there are replaced;
// buildings, units and certain passives keep their tile.
void CLevelEditor::ScatterObjects(const STileRect& rect, int layer, int fill)
{
    if (paletteRow < 0 || paletteColumn < 0 || paletteItem < 0)
        return;
    // A tile is skipped when the draw is above this value. Density 4 gives 4 * 32767 / 8 = 16383;
    // a fill with brush 1 uses 32767 whatever the density.
    const int density = scatterBrush == 1 && fill != 0 ? 32767 : scatterDensity * 32767 / 8;
    // At least 1, because the cycle below is taken modulo this number.
    const int entries = std::max(1, m_objectPalette.GetEntryCount(paletteRow, paletteColumn));
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            if (density < EditorRandom())
                continue;
            bool occupied = false;
            // A cell covers 4 by 4 tiles, so tile 13, 6 is looked up in cell 3, 1 and objects of
            // its other tiles have to be filtered out. Entries that only stand for another host
            // object are passed over as well.
            ForEachLiveInCell(x / 4, y / 4, [&](CGameObject& entry) {
                CMapObject* object = HostMapObject(entry);
                if (occupied || object == nullptr || object != &entry || object->GetTileX() != x || object->GetTileY() != y)
                    return;
                const CTypeMask id = object->GetClassId();
                if (IsKind(id, ClassId::Passive)) {
                    const uint32_t flags = static_cast<uint32_t>(object->GetTemplateValue(PassiveValue::Flags));
                    if (IsKind(id, kTunnelPassiveClass) || IsKind(id, ClassId::PassiveTimed) || (flags & 0x1000000) != 0)
                        occupied = true;
                    else
                        object->OnStage(0);
                } else if (IsKind(id, ClassId::Building) || IsKind(id, ClassId::Unit)) {
                    occupied = true;
                }
            });
            if (occupied)
                continue;
            // The cycle moves on only for tiles that are free, and it is kept between calls, so
            // successive strokes continue the sequence: with three entries 0, 1, 2, 0.
            const int32_t ref = m_objectPalette.GetItemTemplate(paletteRow, paletteColumn, paletteItem, scatterCycle);
            scatterCycle = (scatterCycle + 1) % entries;
            if (CGameObject* object = ObjectServices::World().CreateObjectFromTemplate(ref, nullptr, 1)) {
                object->SetCellPosition(x, y, layer, 0, 1);
                object->Release();
            }
        }
}

// Gives the selected object, or failing that the one under the cursor, to a player. Returns 1 when
// the owner was changed and 0 when the editor is not running, the number is outside 0 to 15, the
// slot is empty or the object is not of an active kind.
int SetObjectPlayerCommand(int32_t player)
{
    auto* editor = dynamic_cast<CLevelEditor*>(GameRecord().interface);
    if (editor == nullptr || GameRecord().state != eGameEditor || player < 0 || player > 15)
        return 0;
    CPlayer* owner = GetPlayerSlot(player);
    if (owner == nullptr)
        return 0;
    CGameObject* object = editor->selectedObject.Get();
    if (object == nullptr)
        object = Cameras().objectUnderCursor.Get();
    if (object == nullptr || !IsKind(object->GetClassId(), ClassId::Active))
        return 0;
    // Done before the selection is cleared, because object is a bare pointer and the selection may
    // hold the reference behind it.
    object->SetOwner(owner->GetWorldPlayer(0));
    editor->SelectObject(nullptr);
    editor->selectedObject = TRefPtr<CGameObject>();
    return 1;
}
