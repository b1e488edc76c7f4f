/*
 * Holds the builder's job data together: saving and loading it, releasing the objects it refers
 * to, and fitting job and effects into the unit's life cycle. Save and Load run one shared field
 * list, then handle points, marks, cells and bridge values in a fixed order that both must follow.
 * The building, the site and the two work effects are counted references, given up through Drop,
 * which also empties the slot. Overrides that end work call the cancel or release helpers and pass
 * on to the base class, before or after their own part as the case needs.
 */
#include "units/builder/builder_unit.h"

#include "core/containers/array_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/active/active_services.h"
#include "objects/system/class_registry.h"
#include "objects_special/targeted_effect.h"
#include "units/builder/builder_services.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

TClassRegistration<CBuilderUnit> s_builderRegistration;

CBuilderBuildings g_noBuildings;
const TServiceSlot<CBuilderBuildings> g_buildingsSlot{"CBuilderBuildings", &g_noBuildings};

// Empties the caller's slot before calling Release, so code that runs during the release finds
// null there and not an object that may be going away. A null slot is accepted, which makes
// repeated drops harmless.
void Drop(CGameObject*& object)
{
    CGameObject* old = object;
    object = nullptr;
    if (old != nullptr)
        old->Release();
}

// A count read from a stream is believed only when the stream can hold that many records.
bool CountFits(CStream* stream, uint32_t count, int recordBytes)
{
    // The product is formed in 64 bits because a damaged count times the record size could wrap in
    // 32. With 60 bytes left and 6-byte records, 10 passes and 11 (66 bytes) is refused. A
    // negative length gives nothing to compare with, so a fixed ceiling of 1048576 records
    // applies.
    const int left = stream->GetBytesLeft();
    if (left >= 0)
        return uint64_t(count) * uint64_t(recordBytes) <= uint64_t(left);
    return count <= 0x100000;
}

// Has the same two member names as SFieldReader, which lets TransferFields serve both directions.
// A new kind of field needs a member in both structs.
struct SFieldWriter {
    CStream* stream;
    template <class T>
    void Value(T& value)
    {
        WriteValue(*stream, value);
    }
    void Reference(CGameObject*& object) { WriteObjectReference(stream, object); }
};

struct SFieldReader {
    CStream* stream;
    const CRefPersistent* holder;
    template <class T>
    void Value(T& value)
    {
        ReadValue(*stream, value);
    }
    void Reference(CGameObject*& object)
    {
        // The slot may still hold an object from before the load; overwriting it without this
        // would lose that reference unreleased.
        Drop(object);
        object = ReadHeldObject<CGameObject>(stream, holder);
    }
};

} // namespace

CBuilderBuildings& BuilderBuildings::Get() { return g_buildingsSlot.Get(); }

// --- the arrays --------------------------------------------------------------------------------------

int CBuildPointArray::Load(CStream* stream)
{
    uint32_t count = 0;
    int32_t growStep = 0;
    if (!ReadValue(*stream, count) || !ReadValue(*stream, growStep))
        return 0;
    // Six bytes are the three 16-bit values of a point. Both tests come before SetSize, so a
    // refusal here leaves the old points in place.
    if (!CountFits(stream, count, 6) || !AcceptStoredGrowStep(*stream, growStep))
        return 0;
    SetSize(0, growStep, 1);
    for (uint32_t i = 0; i < count; ++i) {
        int16_t values[3] = {};
        if (!ReadShort3(*stream, values))
            return 0;
        Add(SBuildPoint{values[0], values[1], values[2]});
    }
    return 1;
}

int CBuildPointArray::Save(CStream* stream) const
{
    WriteValue(*stream, uint32_t(GetCount()));
    WriteValue(*stream, GetGrowStep());
    for (int32_t i = 0; i < GetCount(); ++i) {
        const SBuildPoint& p = (*this)[i];
        const int16_t values[3] = {p.x, p.y, p.flag};
        WriteShort3(*stream, values);
    }
    // The single writes are not tested; the stream's state at the end answers for them all.
    return stream->IsGood() ? 1 : 0;
}

int CCellWorkArray::Load(CStream* stream)
{
    uint32_t count = 0;
    int32_t growStep = 0;
    if (!ReadValue(*stream, count) || !ReadValue(*stream, growStep))
        return 0;
    // A record is 16 bytes: four one-byte fields and three 32-bit ones, so 160 bytes left admit at
    // most 10 cells. Adding a field to SCellWork's saved form means changing this number, the
    // reads below and Save together.
    if (!CountFits(stream, count, 16) || !AcceptStoredGrowStep(*stream, growStep))
        return 0;
    SetSize(0, growStep, 1);
    for (uint32_t i = 0; i < count; ++i) {
        // Filled as a local and added only when complete, so a record cut off halfway never enters
        // the array.
        SCellWork cell;
        if (!ReadValue(*stream, cell.x) || !ReadValue(*stream, cell.y) || !ReadValue(*stream, cell.role) ||
            !ReadValue(*stream, cell.step) || !ReadValue(*stream, cell.total) || !ReadValue(*stream, cell.done) ||
            !ReadValue(*stream, cell.targetHeight))
            return 0;
        Add(cell);
    }
    return 1;
}

int CCellWorkArray::Save(CStream* stream) const
{
    WriteValue(*stream, uint32_t(GetCount()));
    WriteValue(*stream, GetGrowStep());
    for (int32_t i = 0; i < GetCount(); ++i) {
        const SCellWork& c = (*this)[i];
        WriteValue(*stream, c.x);
        WriteValue(*stream, c.y);
        WriteValue(*stream, c.role);
        WriteValue(*stream, c.step);
        WriteValue(*stream, c.total);
        WriteValue(*stream, c.done);
        WriteValue(*stream, c.targetHeight);
    }
    return stream->IsGood() ? 1 : 0;
}

// --- the class -----------------------------------------------------------------------------------------

CBuilderUnit::CBuilderUnit() = default;

CBuilderUnit::~CBuilderUnit() { CBuilderUnit::DropObjectLinks(); }

// Also run by the destructor, possibly after an earlier call; the emptied slots and arrays make a
// second pass do nothing here. The job kind is left as it is.
void CBuilderUnit::DropObjectLinks()
{
    for (CGameObject*& effect : m_effects)
        Drop(effect);
    m_cells.SetSize(0, -1, 1);
    m_points.SetSize(0, -1, 1);
    Drop(m_site);
    Drop(m_building);
    CUnit::DropObjectLinks();
}

int CBuilderUnit::InitFromTemplate(int32_t templateRef) { return CUnit::InitFromTemplate(templateRef) != 0 ? 1 : 0; }

// Leaves m_jobKind alone; a caller that means to end the job must reset it as well.
void CBuilderUnit::ReleaseJobObjects()
{
    Drop(m_building);
    Drop(m_site);
}

void CBuilderUnit::StopWorkEffects()
{
    for (CGameObject*& effect : m_effects) {
        // The slots are typed as plain game objects, so the class is tested before the cast;
        // another kind of object is just released. SetIdle has to come before Drop, which clears
        // the slot and may give up the last reference.
        if (effect != nullptr && IsKind(effect->GetClassId(), ClassId::TargetedEffect))
            static_cast<CTargetedEffect*>(effect)->SetIdle();
        Drop(effect);
    }
}

void CBuilderUnit::ReleaseLinks(int stage)
{
    ReleaseJobObjects();
    StopWorkEffects();
    CUnit::ReleaseLinks(stage);
}

void CBuilderUnit::OnWorldRemoved(CWorld* world)
{
    CUnit::OnWorldRemoved(world);
    // Walks the addresses of the members, so that Drop clears the fields themselves. Each object
    // is judged by its own owner's world: one without an owner, or owned in another world, stays
    // held even when its partner is dropped.
    for (CGameObject** held : {&m_building, &m_site}) {
        CWorldPlayer* owner = *held != nullptr ? (*held)->GetOwner() : nullptr;
        if (owner != nullptr && ObjectServices::World().GetPlayerWorld(owner) == world) {
            Drop(*held);
            m_jobKind = BuildJob::None;
        }
    }
}

void CBuilderUnit::OnStage(int stage)
{
    RefreshWorkTerrain();
    CUnit::OnStage(stage);
}

// Gives up only the effects. Job kind and points stay, which lets Enable create the effects again.
void CBuilderUnit::Disable()
{
    CUnit::Disable();
    StopWorkEffects();
}

void CBuilderUnit::Enable()
{
    CActive::Enable();
    if (GetState() == BuilderState::Working &&
        (m_jobKind == BuildJob::Trench || m_jobKind == BuildJob::FlatTerrain || m_jobKind == BuildJob::Road))
        CreateWorkEffects();
}

void CBuilderUnit::ChangeOwner(CWorldPlayer* owner)
{
    CWorldPlayer* current = GetOwner();
    CActiveWorld& services = ActiveServices::Get();
    // The null tests come first because the mask lookup needs both players. With an ally mask of
    // 0110, a new owner of bit 0100 keeps the job, while 1000 gives 0 and cancels it. The
    // cancelling runs before the base call, while the old owner is still set.
    if (owner == nullptr || current == nullptr || (services.GetAllyMask(current) & services.GetPlayerBit(owner)) == 0)
        CancelBuildWork(1);
    CUnit::ChangeOwner(owner);
}

void CBuilderUnit::StopRoute()
{
    CUnit::StopRoute();
    CancelBuildWork(1);
}

int CBuilderUnit::IsCommandEnabled(int command)
{
    // Ticks and rates mark a missing ability with 0, template references with -1, so the two kinds
    // of test are not interchangeable. Both bridge commands depend on the same piece reference.
    switch (command) {
    case 29:
        return Value(BuilderValue::TrenchTicks) != 0 ? 1 : 0;
    case 30:
        return Value(BuilderValue::LevellingRate) != 0 ? 1 : 0;
    case 31:
        return Value(BuilderValue::WallPiece) != -1 ? 1 : 0;
    case 32:
        return Value(BuilderValue::RoadTicks) != 0 ? 1 : 0;
    case 33:
    case 34:
        return Value(BuilderValue::BridgePiece) != -1 ? 1 : 0;
    default:
        return CUnit::IsCommandEnabled(command);
    }
}

// Falls back to the current world both when there is no owner and when the owner has no world. The
// result can still be null, so callers must test it.
CWorld* CBuilderUnit::BuilderWorld()
{
    CWorld* world = GetOwner() != nullptr ? ObjectServices::World().GetPlayerWorld(GetOwner()) : nullptr;
    return world != nullptr ? world : CurrentWorld();
}

// Points into the world object itself, so it is valid only while that world exists.
const STileRect* CBuilderUnit::MapRect()
{
    CWorld* world = BuilderWorld();
    return world != nullptr ? &world->rect : nullptr;
}

CBuilderUnit::SBridgeWork CBuilderUnit::GetBridgeWork() const
{
    SBridgeWork w;
    w.bankWorks = m_bankWorks;
    w.endWorks = m_endWorks;
    w.workCells = m_workCells;
    w.endPending = m_endPending;
    for (int i = 0; i < 4; ++i)
        w.workRect[i] = m_workRect[i];
    w.pointIndex = m_pointIndex;
    w.bridgeLevel = m_bridgeLevel;
    w.deckHeight = m_deckHeight;
    w.heading = m_heading;
    w.startCode = m_startCode;
    w.endCode = m_endCode;
    return w;
}

// Overwrites all the bridge fields at once. To change one value, start from GetBridgeWork: a
// default SBridgeWork would also set the point index to -1 and clear the rest.
void CBuilderUnit::SetBridgeWork(const SBridgeWork& w)
{
    m_bankWorks = w.bankWorks;
    m_endWorks = w.endWorks;
    m_workCells = w.workCells;
    m_endPending = w.endPending;
    for (int i = 0; i < 4; ++i)
        m_workRect[i] = w.workRect[i];
    m_pointIndex = w.pointIndex;
    m_bridgeLevel = w.bridgeLevel;
    m_deckHeight = w.deckHeight;
    m_heading = w.heading;
    m_startCode = w.startCode;
    m_endCode = w.endCode;
}

// --- saved form ------------------------------------------------------------------------------------

template <class Stream>
void CBuilderUnit::TransferFields(Stream& s)
{
    // The order of these calls is the saved layout, and each value goes through as its declared
    // type. Moving a line or changing a member's width makes earlier saves read wrongly.
    s.Value(m_jobKind);
    s.Reference(m_building);
    s.Reference(m_site);
    s.Value(m_buildX);
    s.Value(m_buildY);
    s.Value(m_buildLayer);
    s.Value(m_buildDirection);
    s.Value(m_workX);
    s.Value(m_workY);
    s.Value(m_workLayer);
    s.Value(m_heading);
    s.Value(m_framesLeft);
    s.Value(m_frameStep);
    s.Value(m_workTicks);
}

// Only a failure of the base part returns 0. Later failures are marked on the stream while the
// result stays 1, so the stream must be checked too.
int CBuilderUnit::Save(CStream* stream)
{
    if (!CUnit::Save(stream))
        return 0;
    SFieldWriter writer{stream};
    TransferFields(writer);
    if (!m_points.Save(stream))
        stream->SetError(kStreamRefused);
    const int16_t last[3] = {m_lastPoint.x, m_lastPoint.y, m_lastPoint.code};
    const int16_t prev[3] = {m_prevPoint.x, m_prevPoint.y, m_prevPoint.code};
    if (!WriteShort3(*stream, last) || !WriteShort3(*stream, prev))
        stream->SetError(kStreamRefused);
    if (!m_cells.Save(stream))
        stream->SetError(kStreamRefused);
    // The cast gives the braced list a single element type; Load turns the mask back to unsigned.
    // The order matches words[0] to words[6] there.
    for (int32_t value :
         {int32_t(m_levelMask), m_levelHeight, m_levelStep, m_bankWorks, m_endWorks, m_workCells, m_endPending})
        WriteValue(*stream, value);
    if (!WriteInt4(*stream, m_workRect))
        stream->SetError(kStreamRefused);
    for (int32_t value : {m_pointIndex, m_bridgeLevel, m_deckHeight})
        WriteValue(*stream, value);
    WriteValue(*stream, m_startCode);
    WriteValue(*stream, m_endCode);
    for (CGameObject* effect : m_effects)
        WriteObjectReference(stream, effect);
    return 1;
}

int CBuilderUnit::Load(CStream* stream)
{
    if (!CUnit::Load(stream))
        return 0;
    SFieldReader reader{stream, this};
    TransferFields(reader);
    if (!m_points.Load(stream))
        stream->SetError(kStreamRefused);
    // Zeroed so that the marks have defined values when a read fails; a failed first read skips
    // the second.
    int16_t last[3] = {}, prev[3] = {};
    if (!ReadShort3(*stream, last) || !ReadShort3(*stream, prev))
        stream->SetError(kStreamRefused);
    m_lastPoint = {last[0], last[1], last[2]};
    m_prevPoint = {prev[0], prev[1], prev[2]};
    // Has to come before the check of m_workCells, which is measured against this array: with 5
    // cells loaded, a stored 9 or -1 becomes 5.
    if (!m_cells.Load(stream))
        stream->SetError(kStreamRefused);
    int32_t words[7] = {};
    for (int32_t& word : words)
        ReadValue(*stream, word);
    m_levelMask = uint32_t(words[0]);
    m_levelHeight = words[1];
    m_levelStep = words[2];
    m_bankWorks = words[3];
    m_endWorks = words[4];
    m_workCells = words[5];
    m_endPending = words[6];
    if (!ReadInt4(*stream, m_workRect))
        stream->SetError(kStreamRefused);
    ReadValue(*stream, m_pointIndex);
    ReadValue(*stream, m_bridgeLevel);
    ReadValue(*stream, m_deckHeight);
    ReadValue(*stream, m_startCode);
    ReadValue(*stream, m_endCode);
    for (CGameObject*& effect : m_effects)
        reader.Reference(effect);
    // Damaged values must not lead the work outside its arrays.
    if (m_workCells < 0 || m_workCells > m_cells.GetCount())
        m_workCells = m_cells.GetCount();
    // The kind is unsigned, so the upper bound is enough: 7 stays, 8 becomes None.
    if (m_jobKind > BuildJob::Road)
        m_jobKind = BuildJob::None;
    // Catches failures of the plain ReadValue calls above, whose results are not tested one by
    // one.
    if (!stream->IsGood())
        stream->SetError(kStreamRefused);
    return 1;
}
