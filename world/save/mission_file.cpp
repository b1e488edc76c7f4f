// Mission files: the body after the level-info record (land differences, markers, object lines),
// written from a world and read into one.

#include "core/io/streams/file_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "objects/lines/object_lines.h"
#include "objects/system/type_mask.h"
#include "world/tiles/cell_lists.h"
#include "world/save/level_files.h"
#include "world/game/game_record.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/services/line_buildings.h"
#include "world/services/player_objects.h"

#include <cstring>
#include <vector>

namespace {

// An object of this kind marks its owner's slot as having active objects, unless it is of the
// second kind as well.
constexpr uint32_t kActiveMapObject = 0x101;
constexpr uint32_t kUnlistedFamily = 0x80101;

int32_t SumResources(const STileRect& r)
{
    int32_t sum = 0;
    const uint8_t* plane = Planes().resources;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            sum += plane[TileIndex(x, y)];
    return sum;
}

int PlayerIndexOf(CGameObject& object)
{
    CWorldPlayer* owner = object.GetOwner();
    // An object without an owner gives -1, which the caller's range test drops.
    return owner ? PlayerObjects::Get().GetFacts(PlayerObjects::Get().GetOwner(owner)).index : -1;
}

// Slot flags from the players of the game: races, and which players own active objects here.
void UpdateSlotFlags(CWorld& world)
{
    CLevelInfo& info = world.levelInfo;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const CPlayer* player = GetPlayerSlot(slot);
        const uint32_t race = player ? static_cast<uint32_t>(PlayerObjects::Get().GetFacts(player).race & 0xF) : 0;
        // The race and active bits are replaced and the others kept. Flags 0x7 (used, active, race
        // 1) with a player of race 2 become 0x9. The active bit has to be cleared here, because
        // the pass over the objects below can only set it.
        info.slots[slot].slotFlags =
            (info.slots[slot].slotFlags & ~(CLevelInfo::kSlotHasActives | CLevelInfo::kRaceMask)) |
            race << CLevelInfo::kRaceShift;
    }
    ForEachLiveInRect(world.rect, [&info](CGameObject& object) {
        const uint32_t id = object.GetClassId();
        if (IsSuspendedObject(object) || !IsKind(id, kActiveMapObject) || IsKind(id, kUnlistedFamily))
            return;
        const int index = PlayerIndexOf(object);
        if (index >= 0 && index < kPlayerSlots)
            info.slots[index].slotFlags |= CLevelInfo::kSlotHasActives;
    });
}

// The world's planes minus the land file's, for each plane in land-file order; the water is
// written as it is. 0 when the land file cannot be read.
int WriteLandDifferences(CWorld& world, CStream& out)
{
    // The land file is read again in step with the planes, so the differences are taken from what
    // LoadWorld will load later, not from a copy in memory.
    CFileStream land;
    if (!land.OpenByKey(world.levelInfo.landKey, kStreamReadCompressed))
        return 0;
    if (!IdentifyLevelFile(land, ReportedFileValue(world.levelInfo.landKey), kLandValue, kLandBareValue))
        return 0;
    // Tells whether the terrain is stored as a key or as a name. It must be read past correctly,
    // or each plane after it would be shifted.
    const uint32_t version = ReportedFileValue(world.levelInfo.landKey) >> 16 ? 4 : 3;
    int32_t width = 0, height = 0, margin = 0;
    ReadValue(land, width);
    ReadValue(land, height);
    ReadValue(land, margin);
    CRefString skipped;
    ReadString(land, skipped);
    if (version >= 4) {
        uint8_t key[16];
        land.Read(key, sizeof key);
    } else {
        ReadString(land, skipped);
    }
    const STileRect& r = world.rect;
    // A land of another size cannot be compared tile by tile.
    if (!land.IsGood() || width != r.right - r.left || height != r.bottom - r.top)
        return 0;

    const SWorldPlanes& p = Planes();
    std::vector<uint16_t> row16(static_cast<size_t>(width));
    std::vector<uint8_t> row8(static_cast<size_t>(width));
    for (int y = r.top; y < r.bottom; ++y) {
        land.Read(row16.data(), width * 2);
        // The subtraction wraps at 16 bits. Height 10 over a land height of 12 is written as
        // 65534, and adding that to 12 on loading gives 10 again.
        for (int x = 0; x < width; ++x)
            row16[x] = static_cast<uint16_t>(p.groundHeight[TileIndex(r.left + x, y)] - row16[x]);
        out.Write(row16.data(), width * 2);
    }
    // The order is that of the land file, as both streams advance together. These differences wrap
    // at 8 bits.
    for (const uint8_t* plane : {p.tunnelCode, p.terrainKind, p.resources}) {
        for (int y = r.top; y < r.bottom; ++y) {
            land.Read(row8.data(), width);
            for (int x = 0; x < width; ++x)
                row8[x] = static_cast<uint8_t>(plane[TileIndex(r.left + x, y)] - row8[x]);
            out.Write(row8.data(), width);
        }
    }
    // Tested after the rows, so on failure part of the differences is already in the output and
    // the caller has to drop the whole mission file.
    if (!land.IsGood())
        return 0;
    WriteValue(out, world.waterLevel);
    for (int y = r.top; y < r.bottom; ++y)
        out.Write(&p.waterHeight[TileIndex(r.left, y)], width * 2);
    return out.IsGood() ? 1 : 0;
}

// Adds to what the planes hold, so it must run once, directly on the planes LoadWorld filled; a
// second run would add the differences twice.
void ReadLandDifferences(CWorld& world, CStream& in)
{
    SWorldPlanes& p = Planes();
    const STileRect& r = world.rect;
    const int width = r.right - r.left;
    std::vector<uint16_t> row16(static_cast<size_t>(width));
    std::vector<uint8_t> row8(static_cast<size_t>(width));
    for (int y = r.top; y < r.bottom && in.IsGood(); ++y) {
        in.Read(row16.data(), width * 2);
        for (int x = 0; x < width; ++x) {
            const int i = TileIndex(r.left + x, y);
            p.groundHeight[i] = static_cast<uint16_t>(p.groundHeight[i] + row16[x]);
            // The upper layer's top follows the ground, as LoadWorld left it equal to the
            // unmodified land.
            p.topHeight[0][i] = p.groundHeight[i];
        }
    }
    for (uint8_t* plane : {p.tunnelCode, p.terrainKind, p.resources}) {
        for (int y = r.top; y < r.bottom && in.IsGood(); ++y) {
            in.Read(row8.data(), width);
            for (int x = 0; x < width; ++x) {
                const int i = TileIndex(r.left + x, y);
                plane[i] = static_cast<uint8_t>(plane[i] + row8[x]);
                if (plane == p.tunnelCode)
                    p.topHeight[1][i] = kNoTunnelTop;
            }
        }
    }
    ReadValue(in, world.waterLevel);
    for (int y = r.top; y < r.bottom && in.IsGood(); ++y)
        in.Read(&p.waterHeight[TileIndex(r.left, y)], width * 2);
}

void ScaleResources(CWorld& world, int level)
{
    uint8_t* plane = Planes().resources;
    const STileRect& r = world.rect;
    // Scales in fifteenths and rounds down: 200 at level 7 becomes 93, 1 at level 14 becomes 0,
    // and level 0 clears the plane. The total is summed anew, because scaling the old total would
    // miss the rounding of single tiles.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            plane[TileIndex(x, y)] = static_cast<uint8_t>(plane[TileIndex(x, y)] * level / 15);
    world.levelInfo.totalResources = SumResources(r);
}

} // namespace

int CWorld::SaveMission(CStream& out)
{
    if (!IsValidWorldRect(rect))
        return 0;
    // The flags and the resource total are brought up to date first, since the record that holds
    // them opens the file.
    UpdateSlotFlags(*this);
    levelInfo.totalResources = SumResources(rect);
    if (!levelInfo.Save(out))
        return 0;

    // An unmodified land needs just the flag 0. With 1, the land named by levelInfo.landKey must
    // still be readable, or the save fails.
    if (landModified == 0) {
        WriteValue(out, uint16_t{0});
    } else {
        WriteValue(out, uint16_t{1});
        if (!WriteLandDifferences(*this, out))
            return 0;
    }

    WriteValue(out, static_cast<uint16_t>(markers.GetCount()));
    uint32_t id = 0;
    uint32_t packed = 0;
    // Starting from kNone gives the first marker, and kNone comes back after the last. The count
    // written before must match the pairs written here, as the reader relies on it.
    for (int32_t node = markers.Next(CMarkerMap::kNone, &id, &packed); node != CMarkerMap::kNone;
         node = markers.Next(node, &id, &packed)) {
        WriteValue(out, id);
        WriteValue(out, packed);
    }

    // Object positions are written relative to the world's corner, so they do not depend on where
    // the world lies in the planes.
    const int originX = rect.left;
    const int originY = rect.top;
    ForEachLiveInRect(rect, [&out, originX, originY](CGameObject& object) {
        if (IsSuspendedObject(object))
            return;
        std::string line;
        if (WriteMissionObjectLine(&object, originX, originY, &line))
            WriteString(out, CRefString(line.c_str()));
    });
    // The empty string ends the list; the reader has no count to go by.
    WriteString(out, CRefString());
    return out.IsGood() ? 1 : 0;
}

int CWorld::LoadMissionBody(CStream& in, int options)
{
    // LoadWorld must have set the rectangle and filled the planes before this.
    if (!IsValidWorldRect(rect))
        return 0;
    uint16_t differences = 0;
    ReadValue(in, differences);
    if (differences)
        ReadLandDifferences(*this, in);
    if (!in.IsGood())
        return 0;

    IProgressServices& progress = *WorldServices().progress;
    progress.Step(3);
    uint16_t markerCount = 0;
    ReadValue(in, markerCount);
    for (int i = 0; i < markerCount && in.IsGood(); ++i) {
        uint32_t id = 0;
        uint32_t packed = 0;
        ReadValue(in, id);
        // A marker whose value could not be read is not stored.
        if (ReadValue(in, packed))
            markers.Set(id, packed);
    }
    if (!in.IsGood())
        return 0;

    // The low four bits are the resource level, and 15 leaves the plane alone. Scaling comes after
    // the differences, which apply to unscaled amounts.
    const int level = options & 0xF;
    if (level != kResourcesAsStored)
        ScaleResources(*this, level);

    // The whole classification runs once, after the objects were read.
    RebuildGrids(kRebuildFull | kRebuildQuiet | kRebuildStaySuspended, 0);
    progress.Step(7);

    struct SKept {
        CGameObject* object;
        int x, y, layer;
    };
    // Housing waits until the lines have been read, because a building may stand on a later line
    // than its extension. Each entry holds a reference, so the object stays valid until its turn.
    std::vector<SKept> kept;
    CRefString line;
    const CCurrentWorldScope current(this);
    while (ReadString(in, line) && !line.IsEmpty()) {
        // The layer starts at -1, so an object whose line gives no layer fails the test below and
        // takes no part in the housing pass.
        int x = -1, y = -1, layer = -1;
        CGameObject* object =
            ReadMissionObjectLine(line.GetText(), (options & kSkipActiveLines) ? 1 : 0, &x, &y, &layer);
        if (object != nullptr && IsPlaneTile(x, y) && layer >= 0 && layer < kWorldLayers) {
            object->AddRef();
            kept.push_back({object, x, y, layer});
        }
    }
    // Remembered instead of returning at once, so that the loop below still releases the
    // references when the stream has failed.
    const bool good = in.IsGood();

    for (const SKept& k : kept) {
        CMapObject* occupant = nullptr;
        // The object is housed only when it is initialised and the tile's occupant is a building
        // of the same owner.
        if (IsObjectInitialised(*k.object) && GetTileOccupant(k.x, k.y, k.layer, &occupant, k.object) &&
            occupant != nullptr && IsKind(occupant->GetClassId(), ClassId::Building) &&
            occupant->GetOwner() == k.object->GetOwner())
            LineBuildings::Get().HouseExtension(*k.object, *occupant);
        // The occupant is released whether or not it was a suitable building.
        if (occupant != nullptr)
            occupant->Release();
        k.object->Release();
    }
    if (!good)
        return 0;
    progress.Step(4);
    // Runs once, after the objects are read and the extensions housed.
    RebuildAfterMission();
    return 1;
}

// Follows LoadMissionBody's reads step by step without touching a world, so a change to the format
// must be made in both.
int CheckMissionBody(CStream& in, int width, int height)
{
    if (!IsValidWorldRect(STileRect{0, 0, width, height}))
        return 0;
    uint16_t differences = 0;
    if (!ReadValue(in, differences))
        return 0;
    if (differences) {
        // The planes' differences (ground, tunnel codes, kinds, resources), the water level and
        // the water heights.
        const int tiles = width * height;
        // Sized for the 16-bit planes and reused for the 8-bit ones, as in CheckLandBody.
        std::vector<uint8_t> plane(static_cast<size_t>(tiles) * 2);
        in.Read(plane.data(), tiles * 2);
        for (int i = 0; i < 3; ++i)
            in.Read(plane.data(), tiles);
        int32_t waterLevel = 0;
        ReadValue(in, waterLevel);
        in.Read(plane.data(), tiles * 2);
    }
    uint16_t markerCount = 0;
    ReadValue(in, markerCount);
    for (int i = 0; i < markerCount && in.IsGood(); ++i) {
        uint32_t id = 0, packed = 0;
        ReadValue(in, id);
        ReadValue(in, packed);
    }
    CRefString line;
    // The lines are read but not parsed: a line that names an unusable object still passes.
    while (ReadString(in, line) && !line.IsEmpty()) {
    }
    return in.IsGood() ? 1 : 0;
}

int CheckLevelFiles(const uint8_t missionKey[16])
{
    CFileStream mission;
    if (!mission.OpenByKey(missionKey, kStreamReadCompressed))
        return 0;
    const uint32_t version =
        IdentifyLevelFile(mission, ReportedFileValue(missionKey), kMissionValue, kMissionBareValue);
    CLevelInfo info;
    if (version == 0 || !info.Load(mission, version & 0xFFFF0000u))
        return 0;
    // The land is checked against the mission's own size. That size is unsigned, so it cannot be
    // taken for the negative width that switches the comparison off.
    return CheckMissionBody(mission, info.width, info.height) && CheckLandFile(info.landKey, info.width, info.height)
               ? 1
               : 0;
}
