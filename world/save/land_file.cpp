// Land files: reading a land body into a world and writing a world's land.

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/io/saved/guid_text.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "world/save/level_files.h"
#include "world/missions/loading_progress.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <cstring>
#include <vector>

namespace {

const char kFallbackTerrainSet[] = "Teren1";

// The strict comparison with half the size leaves at least two columns and two rows between the
// margins: a width of 128 allows up to 63. A width or height of 0 or 1 accepts no margin.
bool IsValidMargin(int margin, int width, int height)
{
    return margin >= 0 && margin < width / 2 && margin < height / 2;
}

// Reads or writes one plane of the world's rectangle row by row.
template <class T>
void ReadPlane(CStream& in, T* plane, const STileRect& r)
{
    // The world's rectangle covers just part of each plane row, so each file row is read to its
    // own place. A failed read ends the loop quietly; callers test the stream afterwards.
    const int bytes = (r.right - r.left) * static_cast<int>(sizeof(T));
    for (int y = r.top; y < r.bottom && in.IsGood(); ++y)
        in.Read(&plane[TileIndex(r.left, y)], bytes);
}

template <class T>
void WritePlane(CStream& out, const T* plane, const STileRect& r)
{
    const int bytes = (r.right - r.left) * static_cast<int>(sizeof(T));
    for (int y = r.top; y < r.bottom && out.IsGood(); ++y)
        out.Write(&plane[TileIndex(r.left, y)], bytes);
}

// The terrain key a land names; an unknown key falls back to the default terrain set.
void ReadTerrainKey(CStream& in, uint32_t version, uint8_t key[16])
{
    // The high word decides what follows in the stream: version 3 stores the terrain set's name,
    // other versions its 16-byte key. Nothing is reported here, so callers check the stream and
    // test for a null key.
    if ((version >> 16) != (kLandBareValue >> 16)) {
        in.Read(key, 16);
        CRefString name;
        FileSystem().GetNameByKey(&name, key);
        // A key is unknown when the file system has no name for it.
        if (name.IsEmpty())
            TerrainSetKeyByName(kFallbackTerrainSet, key);
    } else {
        CRefString name;
        ReadString(in, name);
        TerrainSetKeyByName(name.GetText(), key);
    }
}

} // namespace

uint32_t IdentifyLevelFile(CStream& stream, uint32_t reportedValue, uint32_t headerValue, uint32_t bareValue)
{
    // A reported value with a high word means the header has already identified the file, so
    // nothing is read from the body. Otherwise four bytes are consumed. Either way the stream then
    // stands at the first field of the body, so call this once, before other reads.
    if (reportedValue >> 16)
        return reportedValue == headerValue ? headerValue : 0;
    uint32_t value = 0;
    if (!ReadValue(stream, value) || value != bareValue)
        return 0;
    return bareValue;
}

uint32_t ReportedFileValue(const uint8_t key[16])
{
    CRefString name;
    FileSystem().GetNameByKey(&name, key);
    SFileInfo info;
    // The result 0 sends IdentifyLevelFile down the path that reads the first body word.
    if (name.IsEmpty() || FileSystem().FindFile(name.GetText(), &info) == nullptr)
        return 0;
    return info.value;
}

int LoadWorld(CWorld& world, CStream& in, const uint8_t landKey[16], int width, int height, uint32_t version, int left,
              int top, int /*worldIndex*/)
{
    // The margin is tested before the world is touched. Later failures return 0 with the margin
    // and terrain names already replaced, so a caller that must keep its current level runs
    // CheckLandFile first.
    int32_t margin = 0;
    if (!ReadValue(in, margin) || !IsValidMargin(margin, width, height))
        return 0;
    world.margin = margin;

    CRefString terrainName;
    ReadString(in, terrainName);
    world.terrainName = terrainName.GetText();
    world.terrainNameWide = ToWideString(terrainName.GetText()).GetText();
    SetLoadingText(terrainName.GetText());

    uint8_t terrainKey[16];
    ReadTerrainKey(in, version, terrainKey);
    ComputeMissionLoadWeights(terrainKey);

    CLevelInfo& info = world.levelInfo;
    // A record that already knows its size, such as one read from a mission file, must agree with
    // this land in size and key. Otherwise it takes the size from here.
    if (info.infoFlags & CLevelInfo::kSizeKnown) {
        if (info.width != width || info.height != height ||
            std::memcmp(info.landKey, landKey, sizeof info.landKey) != 0)
            return 0;
    }
    info.width = static_cast<uint16_t>(width);
    info.height = static_cast<uint16_t>(height);
    info.infoFlags |= CLevelInfo::kSizeKnown;

    if (IsNullGuid(terrainKey) || !LoadTerrainSet(terrainKey) || !in.IsGood())
        return 0;
    // The rectangle must be set before the planes are read, since it says where in the shared
    // planes the rows go.
    if (!world.SetRect({left, top, left + width, top + height}))
        return 0;

    SWorldPlanes& p = Planes();
    const STileRect& r = world.rect;
    ReadPlane(in, p.groundHeight, r);
    ReadPlane(in, p.tunnelCode, r);
    world.hasTunnels = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        const int row = TileIndex(r.left, y);
        // The upper layer's top starts as the bare ground. The tunnel layer starts without a top
        // on each tile, and one tunnel code below kNoTunnel is enough to mark the world as having
        // tunnels.
        std::memcpy(&p.topHeight[0][row], &p.groundHeight[row], (r.right - r.left) * sizeof(uint16_t));
        for (int i = row; i < row + (r.right - r.left); ++i) {
            p.topHeight[1][i] = kNoTunnelTop;
            if (p.tunnelCode[i] < kNoTunnel)
                world.hasTunnels = 1;
        }
    }
    ReadPlane(in, p.terrainKind, r);
    ReadPlane(in, p.resources, r);
    ReadValue(in, world.waterLevel);
    ReadPlane(in, p.waterHeight, r);
    WorldServices().progress->Step(2);
    if (!in.IsGood())
        return 0;
    // The planes now equal the land file, so SaveMission can leave out the differences.
    world.landModified = 0;
    return 1;
}

int CheckLandBody(CStream& in, uint32_t version, int width, int height)
{
    int32_t margin = 0;
    // The size is checked before it is multiplied and used for the buffer below.
    if (!IsValidWorldRect(STileRect{0, 0, width, height}) || !ReadValue(in, margin) ||
        !IsValidMargin(margin, width, height))
        return 0;
    CRefString terrainName;
    if (!ReadString(in, terrainName))
        return 0;
    uint8_t terrainKey[16];
    ReadTerrainKey(in, version, terrainKey);
    if (!in.IsGood() || IsNullGuid(terrainKey))
        return 0;
    // The planes in file order: ground heights, tunnel codes, terrain kinds, resources, the water
    // level and the water heights.
    const int tiles = width * height;
    // One buffer, sized for the 16-bit planes, serves each read, since the contents are dropped. A
    // land of 100 by 100 tiles takes a buffer of 20000 bytes and reads 70004 bytes from here on.
    std::vector<uint8_t> plane(static_cast<size_t>(tiles) * 2);
    in.Read(plane.data(), tiles * 2);
    for (int i = 0; i < 3; ++i)
        in.Read(plane.data(), tiles);
    int32_t waterLevel = 0;
    ReadValue(in, waterLevel);
    in.Read(plane.data(), tiles * 2);
    return in.IsGood() ? 1 : 0;
}

int CheckLandFile(const uint8_t landKey[16], int width, int height)
{
    CFileStream land;
    if (!land.OpenByKey(landKey, kStreamReadCompressed))
        return 0;
    const uint32_t version = IdentifyLevelFile(land, ReportedFileValue(landKey), kLandValue, kLandBareValue);
    int32_t w = 0, h = 0;
    ReadValue(land, w);
    ReadValue(land, h);
    // A negative width switches off the comparison of both dimensions.
    if (version == 0 || !land.IsGood() || (width >= 0 && (w != width || h != height)))
        return 0;
    return CheckLandBody(land, version, w, h);
}

int CWorld::SaveLand(const char* name, const uint8_t key[16], uint32_t version)
{
    if (!IsValidWorldRect(rect))
        return 0;
    CRefString fileName;
    fileName.Format("Levels\\%s.lnd", name);
    CFileStream out;
    if (!out.Open(fileName.GetText(), kStreamWriteCompressed))
        return 0;
    // A version with a high word keeps it and gets the land letters in the low word: 0x00050000
    // becomes 0x0005444C. Without one the current land value is used.
    const uint32_t value = (version >> 16) ? ((version & 0xFFFF0000u) | (kLandValue & 0xFFFF)) : kLandValue;
    uint8_t useKey[16];
    std::memcpy(useKey, key, sizeof useKey);
    // A new key goes into the copy, so the caller's array stays unchanged. Failure is put on the
    // stream, where the test before Close turns it into a 0 result.
    if (IsNullGuid(useKey) && !CreateGuid(useKey))
        out.SetError(kStreamFailed);
    out.WriteHeader(useKey, name, value, 1);

    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    WriteValue(out, width);
    WriteValue(out, height);
    WriteValue(out, margin);
    WriteString(out, CRefString(terrainName.c_str()));
    // The key comes from the shared planes, while the terrain name before it comes from the world.
    out.Write(Planes().terrainKey, 16);
    SWorldPlanes& p = Planes();
    WritePlane(out, p.groundHeight, rect);
    WritePlane(out, p.tunnelCode, rect);
    WritePlane(out, p.terrainKind, rect);
    WritePlane(out, p.resources, rect);
    WriteValue(out, waterLevel);
    WritePlane(out, p.waterHeight, rect);
    if (!out.IsGood() || !out.Close())
        return 0;

    SFileInfo info;
    // Takes the key under which the file system now lists the file, because WriteLandDifferences
    // opens the land by it. Without an entry the former key stays.
    if (FileSystem().FindFile(fileName.GetText(), &info) != nullptr && info.hasKey)
        std::memcpy(levelInfo.landKey, info.key.bytes, sizeof levelInfo.landKey);
    landModified = 0;
    return 1;
}

int ReadLevelHeader(const uint8_t missionKey[16], CLevelInfo* info, uint32_t requestedVersion)
{
    CFileStream mission;
    if (!mission.OpenByKey(missionKey, kStreamReadCompressed))
        return 0;
    const uint32_t version =
        IdentifyLevelFile(mission, ReportedFileValue(missionKey), kMissionValue, kMissionBareValue);
    if (version == 0 || ((requestedVersion >> 16) && (requestedVersion >> 16) != (version >> 16)))
        return 0;
    // The high word comes from the file, since it decides how the record is laid out; the low word
    // is the caller's. On failure from here on the record may be partly filled.
    if (!info->Load(mission, (version & 0xFFFF0000u) | (requestedVersion & 0xFFFF)))
        return 0;
    mission.Close();

    CFileStream land;
    if (!land.OpenByKey(info->landKey, kStreamReadCompressed))
        return 0;
    const uint32_t landVersion = IdentifyLevelFile(land, ReportedFileValue(info->landKey), kLandValue, kLandBareValue);
    int32_t width = 0, height = 0, margin = 0;
    ReadValue(land, width);
    ReadValue(land, height);
    ReadValue(land, margin);
    // The land must have exactly the size the mission recorded, as their planes are combined tile
    // by tile.
    if (landVersion == 0 || !land.IsGood() || width != info->width || height != info->height ||
        !IsValidMargin(margin, width, height))
        return 0;
    CRefString terrainName;
    ReadString(land, terrainName);
    info->terrainName = terrainName.GetText();
    uint8_t terrainKey[16];
    ReadTerrainKey(land, landVersion, terrainKey);
    if (!land.IsGood())
        return 0;
    land.Close();

    std::memcpy(info->terrainKey, terrainKey, sizeof info->terrainKey);
    CRefString terrainFile;
    FileSystem().GetNameByKey(&terrainFile, terrainKey);
    SFileInfo terrainInfo;
    // The key must lead to a registered file that carries the terrain set value, not just to a
    // known name.
    if (terrainFile.IsEmpty() || FileSystem().FindFile(terrainFile.GetText(), &terrainInfo) == nullptr ||
        terrainInfo.value != kTerrainSetValue)
        return 0;
    info->terrainFileName = terrainInfo.name.GetText();
    CFileStream set;
    uint8_t type = 0;
    // The terrain type is the first byte of the set, which is opened without decompression.
    if (!set.OpenByKey(terrainKey, kStreamRead) || !ReadValue(set, type))
        return 0;
    info->terrainType = type;
    return 1;
}
