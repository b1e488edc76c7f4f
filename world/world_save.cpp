// A world's record in saved games. The world does not store its whole land: it names its land
// file and stores only the differences against it, then the object lists of its cells and its
// own state (mission object, map signs, values, weather, markers, scheduled creations, spawn
// sequences and track objects).

#include "core/containers/array_stream.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "objects/parameters/record_names.h"
#include "objects/system/class_registry.h"
#include "objects/tick_roster.h"
#include "world/save/level_files.h"
#include "world/world.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

TClassRegistration<CWorld> s_worldClass;

// The planes of a land file over a rectangle, row by row, and the rows of a world's differences
// against them.
struct SLandBase {
    // The five planes that ReadLandFile fills hold one element per tile in the row order of
    // ForEachTile, so the same index k names the same tile in each of them.
    std::vector<uint16_t> ground;
    std::vector<uint8_t> tunnel;
    std::vector<uint8_t> kind;
    std::vector<uint8_t> resources;
    std::vector<uint16_t> water;
    // Buffers for one plane of the record at a time, 16-bit or 8-bit. The planes of a record take
    // turns in them, so each must be written out or applied before the next one goes in.
    std::vector<uint16_t> words;
    std::vector<uint8_t> bytes;
};

// The one work area of saving and loading land differences (game thread only). Kept between
// saves: planes of a large world are large blocks, which the system would map afresh, page by
// page, for every save and load.
SLandBase& LandScratch()
{
    static SLandBase scratch;
    return scratch;
}

template <class T>
void ReadRows(CStream& in, std::vector<T>& plane, size_t count)
{
    plane.resize(count);
    // The scratch vectors keep their old elements through resize. Clearing them means a short read
    // leaves zeros, not heights of the land read before.
    std::fill(plane.begin(), plane.end(), T(0));
    in.Read(plane.data(), static_cast<int>(count * sizeof(T)));
}

// Reads "Levels\<name>.lnd" (LD 4 or 3) of exactly the rectangle's size.
bool ReadLandFile(const char* landName, const STileRect& r, SLandBase& out)
{
    CRefString fileName;
    fileName.Format("Levels\\%s.lnd", landName);
    CFileStream in;
    SFileInfo info;
    // An empty name is turned away before the file system is asked. The info of the found file is
    // needed below, where its value helps to identify the file's version.
    if (landName[0] == 0 || FileSystem().FindFile(fileName.GetText(), &info) == nullptr ||
        !in.Open(fileName.GetText(), kStreamReadCompressed))
        return false;
    const uint32_t version = IdentifyLevelFile(in, info.value, kLandValue, kLandBareValue);
    int32_t width = 0, height = 0, margin = 0;
    ReadValue(in, width);
    ReadValue(in, height);
    ReadValue(in, margin);
    // The size must match exactly: the planes are addressed by row-major index, so a land of
    // another width would shift every row after the first. The margin is read only to get past it.
    if (version == 0 || !in.IsGood() || width != r.right - r.left || height != r.bottom - r.top)
        return false;
    CRefString skipped;
    ReadString(in, skipped);
    // The upper half of the version decides whether a second string or a 16-byte key stands here.
    // Neither is used, but the right one must be consumed or the ground plane would start at the
    // wrong byte.
    if ((version >> 16) == (kLandBareValue >> 16)) {
        ReadString(in, skipped);
    } else {
        uint8_t terrainKey[16];
        in.Read(terrainKey, 16);
    }
    const size_t tiles = static_cast<size_t>(width) * static_cast<size_t>(height);
    ReadRows(in, out.ground, tiles);
    ReadRows(in, out.tunnel, tiles);
    ReadRows(in, out.kind, tiles);
    ReadRows(in, out.resources, tiles);
    // This level stands between the resource and water planes and is read only to reach the
    // latter; the world's own water level travels in SaveState and LoadState.
    int32_t waterLevel = 0;
    ReadValue(in, waterLevel);
    ReadRows(in, out.water, tiles);
    return in.IsGood();
}

// Calls f(plane index, row-major index in the rectangle) for every tile of the rectangle.
template <class F>
void ForEachTile(const STileRect& r, F&& f)
{
    // The right and bottom edges are exclusive, and k counts on across rows. In a rectangle from
    // (4, 8) to (8, 12), tile (5, 9) has k = 4 + 1 = 5, while TileIndex gives its place in the
    // world's shared planes.
    size_t k = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x, ++k)
            f(TileIndex(x, y), k);
}

// The land file's name without folder and extension for the world's land key ("" for none).
std::string LandNameOf(const CLevelInfo& info)
{
    CRefString registered;
    FileSystem().GetNameByKey(&registered, info.landKey);
    std::string name = registered.GetText();
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // The folder is cut first, so a dot in a folder name can't pass for the start of an extension.
    // Only the last dot counts: "Levels\Coast.2.lnd" gives "Coast.2".
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return name;
}

void WriteI32(CStream& s, int32_t v) { WriteValue(s, v); }
int32_t ReadI32(CStream& s)
{
    int32_t v = 0;
    ReadValue(s, v);
    return v;
}

// Writes the count, the grow step, then a record reference and six words per action. The order of
// the six fields is the format and must stay the same in LoadScheduledActions.
void SaveScheduledActions(CStream& s, const CScheduledActionList& list)
{
    WriteI32(s, list.GetCount());
    WriteI32(s, list.GetGrowStep());
    for (const SScheduledAction& a : list) {
        WriteRecordRef(&s, a.templateRef);
        for (int32_t v : {a.x, a.y, a.layer, a.value, a.player, a.delay})
            WriteI32(s, v);
    }
}

// Replaces the list's contents. A grow step out of range returns 0 without marking the stream, so
// the caller has to turn that result into a stream error, as LoadState does.
int LoadScheduledActions(CStream& s, CScheduledActionList& list)
{
    list.RemoveAll();
    const uint32_t count = static_cast<uint32_t>(ReadI32(s));
    const int32_t growStep = ReadI32(s);
    if (!s.IsGood() || growStep < -1 || growStep > kMaxStoredGrowStep)
        return 0;
    // A stored step of -1 skips the call, and the list keeps the grow step it has.
    if (growStep != -1)
        list.SetSize(0, growStep, 1);
    // The stored count reserves nothing and only bounds the loop, which ends at the first failed
    // read. A damaged count therefore can't ask for a huge block up front.
    for (uint32_t i = 0; i < count && s.IsGood(); ++i) {
        SScheduledAction a;
        a.templateRef = ReadRecordRef(&s);
        for (int32_t* v : {&a.x, &a.y, &a.layer, &a.value, &a.player, &a.delay})
            *v = ReadI32(s);
        // An action cut off in the middle is dropped, not added with some fields missing.
        if (s.IsGood())
            list.Add(a);
    }
    return s.IsGood() ? 1 : 0;
}

// Writes the pairs in the order in which Next walks the map, starting and ending at kNone.
// LoadMarkers relies on this order to rebuild the chains.
void SaveMarkers(CStream& s, const CMarkerMap& markers)
{
    WriteI32(s, markers.GetCount());
    uint32_t id = 0, packed = 0;
    for (int32_t n = markers.Next(CMarkerMap::kNone, &id, &packed); n != CMarkerMap::kNone;
         n = markers.Next(n, &id, &packed)) {
        WriteValue(s, id);
        WriteValue(s, packed);
    }
}

int LoadMarkers(CStream& s, CMarkerMap& markers)
{
    markers.Clear();
    const uint32_t count = static_cast<uint32_t>(ReadI32(s));
    // The pairs are gathered first because the insertion below starts with the last one. If the
    // stream fails on the way, the complete pairs still go into the map, but the result is 0.
    std::vector<std::pair<uint32_t, uint32_t>> read;
    for (uint32_t i = 0; i < count && s.IsGood(); ++i) {
        uint32_t id = 0, packed = 0;
        ReadValue(s, id);
        ReadValue(s, packed);
        if (s.IsGood())
            read.emplace_back(id, packed);
    }
    // New ids go to the head of their chain: inserting backwards keeps each chain's order.
    for (auto it = read.rbegin(); it != read.rend(); ++it)
        markers.Set(it->first, it->second);
    return s.IsGood() ? 1 : 0;
}

} // namespace

int SaveObjectList(CStream& s, CObjectRefArray& list)
{
    // This comes before the count is written, so that the count agrees with the references that
    // follow. It is also why saving takes a list it may change.
    list.DropDead();
    WriteI32(s, list.GetCount());
    WriteI32(s, list.GetGrowStep());
    for (int32_t i = 0; i < list.GetCount(); ++i)
        WriteObjectReference(&s, list[i]);
    return s.IsGood() ? 1 : 0;
}

// Replaces the list with the stored objects. Unlike LoadScheduledActions it marks the stream
// itself when the grow step is out of range, so a later test of the stream sees the refusal too.
int LoadObjectList(CStream& s, CObjectRefArray& list)
{
    list.RemoveAll();
    const uint32_t count = static_cast<uint32_t>(ReadI32(s));
    const int32_t growStep = ReadI32(s);
    if (!s.IsGood() || growStep < -1 || growStep > kMaxStoredGrowStep) {
        s.SetError(kStreamRefused);
        return 0;
    }
    if (growStep != -1)
        list.SetSize(0, growStep, 1);
    for (uint32_t i = 0; i < count && s.IsGood(); ++i) {
        CGameObject* object = ReadHeldObject<CGameObject>(&s);
        // A null reference is passed over, so the list can end up shorter than the stored count:
        // three references with a null among them give two entries.
        if (object == nullptr)
            continue;
        list.Add(object);
        object->Release(); // the list took its own reference
    }
    return s.IsGood() ? 1 : 0;
}

// The weather record as a world without a weather object writes it: the persistent base, no
// owner, no effects and the fifteen values with the three that a new weather object sets.
int IWorldWeather::Save(CStream& s)
{
    WriteValue(s, uint32_t(0));
    WriteObjectReference(&s, nullptr);
    // The first zero is the effect count that Load loops on; the second is a word that Load reads
    // and drops.
    WriteI32(s, 0);
    WriteI32(s, 0);
    // The countdowns of snow cover, wind and gusts start at 60, 90 and 20.
    int32_t values[15] = {};
    values[10] = 60;
    values[11] = 90;
    values[14] = 20;
    s.Write(values, sizeof values);
    return s.IsGood() ? 1 : 0;
}

// Reads and drops a weather record; the weather object of a later issue reads its own.
int IWorldWeather::Load(CStream& s)
{
    ReadI32(s);
    CRefPersistent* owner = nullptr;
    ReadObjectLink(&s, &owner);
    const uint32_t effects = static_cast<uint32_t>(ReadI32(s));
    ReadI32(s);
    // Each effect is an object reference with 82 bytes of plain values around it: 1 + 44 before
    // it, 8 + 1 + 28 after it. The pieces must be passed in exactly this order for the next effect
    // to start at the right place.
    for (uint32_t i = 0; i < effects && s.IsGood(); ++i) {
        uint8_t byte = 0;
        int32_t values[11];
        ReadValue(s, byte);
        s.Read(values, sizeof values);
        CRefPersistent* object = nullptr;
        ReadObjectReference(&s, &object);
        // The reference that came with reading belongs to this function, and nothing here keeps
        // the object.
        if (object != nullptr)
            object->Release();
        s.Read(values, 2 * sizeof(int32_t));
        ReadValue(s, byte);
        s.Read(values, 7 * sizeof(int32_t));
    }
    int32_t values[15];
    s.Read(values, sizeof values);
    return s.IsGood() ? 1 : 0;
}

int IMissionScript::Save(CStream& stream)
{
    // The null reference keeps the mission object's place in the record, so the fields after it
    // are found whether or not the world had one.
    WriteObjectReference(&stream, nullptr);
    return stream.IsGood() ? 1 : 0;
}

// Accepts only the null reference that Save above writes. LoadState ignores the result, but the
// error stays on the stream and makes its final test fail.
int IMissionScript::Load(CStream& stream)
{
    CRefPersistent* object = nullptr;
    ReadObjectReference(&stream, &object);
    if (object != nullptr) {
        // Without a mission object class nothing can hold it.
        object->Release();
        stream.SetError(kStreamRefused);
    }
    return stream.IsGood() ? 1 : 0;
}

// The order of the steps is the format, and Load follows it: rectangle, level info, land name,
// land differences, cell lists, state. A world whose land file can't be read at the rectangle's
// size can't be saved, since SaveLandDelta then returns 0.
int CWorld::Save(CStream* stream)
{
    CStream& s = *stream;
    if (!IsValidWorldRect(rect))
        s.SetError(kStreamRefused);
    for (int32_t v : {rect.left, rect.top, rect.right, rect.bottom})
        WriteI32(s, v);
    if (!levelInfo.Save(s))
        return 0;
    const std::string landName = LandNameOf(levelInfo);
    // The name is stored beside the level info because Load looks the file up by name and takes
    // the land key from the file it finds.
    WriteString(s, CRefString(landName.c_str()));
    if (!SaveLandDelta(s, landName.c_str()))
        return 0;
    // Shifting by 2 turns tiles into cells of 4 x 4 tiles: a rectangle from 0 to 64 covers cells 0
    // to 15. Load must walk the cells in the same row order, as no cell number is stored.
    for (int cy = rect.top >> 2; cy < rect.bottom >> 2; ++cy) {
        for (int cx = rect.left >> 2; cx < rect.right >> 2; ++cx) {
            CObjectRefArray* list = CellList(cx, cy);
            // The byte tells a cell without a list from one with an empty list, which still writes
            // its count of 0 and its grow step.
            WriteValue(s, uint8_t(list != nullptr ? 1 : 0));
            if (list != nullptr && !SaveObjectList(s, *list))
                s.SetError(kStreamRefused);
        }
    }
    return SaveState(s);
}

// Reads the record in the order of Save. The rectangle has to be set first, because the land
// planes and the cell loop are both laid out by it. A failure after that point returns 0 with the
// world partly loaded; nothing is rolled back.
int CWorld::Load(CStream* stream)
{
    CStream& s = *stream;
    STileRect r;
    for (int32_t* v : {&r.left, &r.top, &r.right, &r.bottom})
        *v = ReadI32(s);
    // Every later step writes the shared planes over this rectangle: a rectangle that breaks
    // the world rule ends the load before anything is touched.
    if (!s.IsGood() || !SetRect(r)) {
        s.SetError(kStreamRefused);
        return 0;
    }
    if (!levelInfo.Load(s, kMissionValue))
        return 0;
    CRefString landName;
    ReadString(s, landName);
    CRefString landFile;
    landFile.Format("Levels\\%s.lnd", landName.GetText());
    SFileInfo info;
    // The key that came with the level info is dropped and taken afresh from the land file present
    // now, so it can't name a file other than the one the differences are applied to.
    std::memset(levelInfo.landKey, 0, sizeof levelInfo.landKey);
    if (!landName.IsEmpty() && FileSystem().FindFile(landFile.GetText(), &info) != nullptr && info.hasKey)
        std::memcpy(levelInfo.landKey, info.key.bytes, sizeof levelInfo.landKey);
    if (!LoadLandDelta(s, landName.GetText()))
        return 0;
    IProgressServices& progress = *WorldServices().progress;
    for (int cy = rect.top >> 2; cy < rect.bottom >> 2 && s.IsGood(); ++cy) {
        for (int cx = rect.left >> 2; cx < rect.right >> 2 && s.IsGood(); ++cx) {
            uint8_t present = 0;
            ReadValue(s, present);
            // A reference to the slot in the shared planes: the new list assigned below lands
            // there directly, after the list an earlier world may have left is deleted.
            CObjectRefArray*& list = Planes().cellObjects[CellIndex(cx, cy)];
            DeleteCellList(list);
            if (present != 0) {
                list = new CObjectRefArray();
                if (!LoadObjectList(s, *list))
                    s.SetError(kStreamRefused);
                // Runs even after a refused list, so the objects read before the failure are
                // entered too; the loop conditions then stop at the bad stream.
                for (int32_t i = 0; i < list->GetCount(); ++i)
                    if (CGameObject* entry = (*list)[i])
                        TickRoster().Enter(*entry, CellIndex(cx, cy));
            }
            progress.Step(4);
        }
    }
    if (!s.IsGood())
        return 0;
    return LoadState(s);
}

// Copies the land file into the shared planes only once the whole file has been read, so a missing
// or unfit file leaves them as they were.
int CWorld::ReadLandBase(const char* landName)
{
    SLandBase& base = LandScratch();
    if (!ReadLandFile(landName, rect, base))
        return 0;
    SWorldPlanes& p = Planes();
    ForEachTile(rect, [&](int i, size_t k) {
        p.groundHeight[i] = base.ground[k];
        p.tunnelCode[i] = base.tunnel[k];
        p.terrainKind[i] = base.kind[k];
        p.resources[i] = base.resources[k];
        p.waterHeight[i] = base.water[k];
    });
    return 1;
}

// Reads the land file again for each save, because the world's planes hold the changed land and
// not the original. The record's plane order is ground, tunnel, kind, water, resources; in the
// land file, resources come before water.
int CWorld::SaveLandDelta(CStream& s, const char* landName)
{
    SLandBase& base = LandScratch();
    if (!ReadLandFile(landName, rect, base))
        return 0;
    const size_t tiles = base.ground.size();
    std::vector<uint16_t>& words = base.words;
    std::vector<uint8_t>& bytes = base.bytes;
    words.resize(tiles);
    bytes.resize(tiles);
    const SWorldPlanes& p = Planes();
    // Differences wrap around at 16 bits, so lowered land needs no sign. Height 100 over a base of
    // 300 is stored as 65336, and loading adds 300 + 65336 = 65636, which wraps to 100.
    ForEachTile(rect, [&](int i, size_t k) { words[k] = static_cast<uint16_t>(p.groundHeight[i] - base.ground[k]); });
    s.Write(words.data(), static_cast<int>(tiles * 2));
    ForEachTile(rect, [&](int i, size_t k) { bytes[k] = static_cast<uint8_t>(p.tunnelCode[i] - base.tunnel[k]); });
    s.Write(bytes.data(), static_cast<int>(tiles));
    ForEachTile(rect, [&](int i, size_t k) { bytes[k] = static_cast<uint8_t>(p.terrainKind[i] - base.kind[k]); });
    s.Write(bytes.data(), static_cast<int>(tiles));
    ForEachTile(rect, [&](int i, size_t k) { words[k] = static_cast<uint16_t>(p.waterHeight[i] - base.water[k]); });
    s.Write(words.data(), static_cast<int>(tiles * 2));
    // Resources are stored as they are, not as differences, and LoadLandDelta assigns them
    // accordingly. Changing one side alone would corrupt them.
    ForEachTile(rect, [&](int i, size_t k) { bytes[k] = p.resources[i]; });
    s.Write(bytes.data(), static_cast<int>(tiles));
    return s.IsGood() ? 1 : 0;
}

// ReadLandBase puts the file's values into the planes, then each stored plane is added on top in
// place. Loading again starts from the file once more, so differences never pile up.
int CWorld::LoadLandDelta(CStream& s, const char* landName)
{
    if (!ReadLandBase(landName))
        return 0;
    IProgressServices& progress = *WorldServices().progress;
    progress.Step(2);
    const size_t tiles = static_cast<size_t>(rect.right - rect.left) * static_cast<size_t>(rect.bottom - rect.top);
    std::vector<uint16_t>& words = LandScratch().words;
    std::vector<uint8_t>& bytes = LandScratch().bytes;
    // Cleared so that the first reads can't add leftovers of an earlier save from the kept
    // buffers.
    words.assign(tiles, 0);
    bytes.assign(tiles, 0);
    SWorldPlanes& p = Planes();
    s.Read(words.data(), static_cast<int>(tiles * 2));
    ForEachTile(rect, [&](int i, size_t k) {
        p.groundHeight[i] = static_cast<uint16_t>(p.groundHeight[i] + words[k]);
        // Taken after the sum, so the top of layer 0 starts at the loaded ground and not at the
        // land file's.
        p.topHeight[0][i] = p.groundHeight[i];
    });
    s.Read(bytes.data(), static_cast<int>(tiles));
    ForEachTile(rect, [&](int i, size_t k) {
        // The 8-bit planes wrap in the same way: 3 over a base of 250 is stored as 9, and 250 + 9
        // = 259 comes back as 3.
        p.tunnelCode[i] = static_cast<uint8_t>(p.tunnelCode[i] + bytes[k]);
        p.topHeight[1][i] = kNoTunnelTop;
    });
    s.Read(bytes.data(), static_cast<int>(tiles));
    ForEachTile(rect, [&](int i, size_t k) { p.terrainKind[i] = static_cast<uint8_t>(p.terrainKind[i] + bytes[k]); });
    s.Read(words.data(), static_cast<int>(tiles * 2));
    ForEachTile(rect, [&](int i, size_t k) { p.waterHeight[i] = static_cast<uint16_t>(p.waterHeight[i] + words[k]); });
    s.Read(bytes.data(), static_cast<int>(tiles));
    ForEachTile(rect, [&](int i, size_t k) { p.resources[i] = bytes[k]; });
    progress.Step(3);
    return s.IsGood() ? 1 : 0;
}

// Field order and widths here are the format of LoadState. The world must have a mission object,
// as both functions call it without a test.
int CWorld::SaveState(CStream& s)
{
    WriteString(s, CRefString(terrainName.c_str()));
    // The count is in 16-bit units, not bytes: a name of five units writes 5 and then 10 bytes.
    WriteI32(s, static_cast<int32_t>(terrainNameWide.size()));
    s.Write(terrainNameWide.data(), static_cast<int>(terrainNameWide.size() * sizeof(char16_t)));
    missionScript->Save(s);
    s.Write(worldMapValues, sizeof worldMapValues);
    WriteValue(s, flags);
    if (!SaveArray(s, signs))
        s.SetError(kStreamRefused);
    for (int32_t v : {waterLevel, heightScale, margin, editorValues[0], editorValues[1], tickCount, landModified})
        WriteI32(s, v);
    s.Write(wind, sizeof wind);
    IWorldWeather none;
    (weather ? *weather : none).Save(s);
    SaveMarkers(s, markers);
    SaveScheduledActions(s, scheduledActions);
    if (!SaveObjectList(s, spawnSequences) || !SaveObjectList(s, trackObjects))
        s.SetError(kStreamRefused);
    s.Write(tailValues, sizeof tailValues);
    WriteI32(s, hasTunnels);
    return s.IsGood() ? 1 : 0;
}

// Most steps don't return on failure. They leave the error on the stream, and the last line
// reports it, so a result of 0 can come with some fields already replaced.
int CWorld::LoadState(CStream& s)
{
    CRefString narrow;
    ReadString(s, narrow);
    terrainName = narrow.GetText();
    const uint32_t wideCount = static_cast<uint32_t>(ReadI32(s));
    // A count longer than the name a terrain set can have marks a damaged record.
    if (wideCount > 1024) {
        s.SetError(kStreamRefused);
        return 0;
    }
    // The string gets its full length before the read, which writes straight into its buffer.
    terrainNameWide.assign(wideCount, u'\0');
    s.Read(terrainNameWide.data(), static_cast<int>(wideCount * sizeof(char16_t)));
    missionScript->Load(s);
    s.Read(worldMapValues, sizeof worldMapValues);
    ReadValue(s, flags);
    if (!LoadArray(s, signs))
        s.SetError(kStreamRefused);
    for (int32_t* v :
         {&waterLevel, &heightScale, &margin, &editorValues[0], &editorValues[1], &tickCount, &landModified})
        *v = ReadI32(s);
    s.Read(wind, sizeof wind);
    IWorldWeather none;
    (weather ? *weather : none).Load(s);
    // Needed for the scheduled actions, which can refuse their grow step while the stream is still
    // good.
    if (!LoadMarkers(s, markers) || !LoadScheduledActions(s, scheduledActions))
        s.SetError(kStreamRefused);
    if (!LoadObjectList(s, spawnSequences) || !LoadObjectList(s, trackObjects))
        s.SetError(kStreamRefused);
    s.Read(tailValues, sizeof tailValues);
    hasTunnels = ReadI32(s);
    return s.IsGood() ? 1 : 0;
}
