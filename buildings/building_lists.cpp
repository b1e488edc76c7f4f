/*
 * Writes a building's lists to a stream and rebuilds them from it. A list goes out as count, grow
 * step and entries; loading empties the target, checks the first two values in ReadHeader, then
 * reads entries in the saved order until the count is reached or the stream fails. Results come
 * from the stream's state, so a load that returns 0 can leave the entries read so far in the list.
 * References from ReadReference arrive already counted: requests and pairs keep that count, while
 * the reference array takes its own and gives the first back.
 */
#include "buildings/building_lists.h"

#include "core/containers/array_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "world/tiles/cell_lists.h"

namespace {

// More entries than any building list holds: a larger count marks a damaged stream (each entry
// is read one by one, so this only cuts a long read of garbage short).
constexpr uint32_t kMaxEntries = 0x10000;

template <class T>
void Hold(T*& slot, T* object)
{
    // The new object is counted before the old one is released. If the slot already holds this
    // object with its last reference, the count goes 1, 2, 1; the opposite order would reach 0 and
    // leave the slot pointing at a destroyed object.
    if (object != nullptr)
        object->AddRef();
    T* old = slot;
    slot = object;
    if (old != nullptr)
        old->Release();
}

// The count and grow step of a container; false (kStreamRefused for values no container holds)
// when they cannot be used.
bool ReadHeader(CStream& stream, uint32_t* count, int32_t* growStep)
{
    ReadValue(stream, *count);
    ReadValue(stream, *growStep);
    if (!stream.IsGood())
        return false;
    // The count is unsigned, so a stored -1 arrives as 0xFFFFFFFF and is refused by the upper
    // limit, while exactly 0x10000 still passes. A grow step of -1 is the one negative value let
    // through.
    if (*growStep < -1 || *growStep > kMaxStoredGrowStep || *count > kMaxEntries) {
        stream.SetError(kStreamRefused);
        return false;
    }
    return true;
}

CGameObject* ReadReference(CStream& stream, const CRefPersistent* holder)
{
    return ReadHeldObject<CGameObject>(&stream, holder);
}

} // namespace

int SavePositionArray(CStream& stream, const CPositionArray& positions)
{
    WriteValue(stream, positions.GetCount());
    WriteValue(stream, positions.GetGrowStep());
    for (const SMapPosition& p : positions) {
        WriteValue(stream, p.x);
        WriteValue(stream, p.y);
        WriteValue(stream, p.z);
    }
    return stream.IsGood() ? 1 : 0;
}

int LoadPositionArray(CStream& stream, CPositionArray& positions)
{
    positions.RemoveAll();
    uint32_t count = 0;
    int32_t growStep = -1;
    if (!ReadHeader(stream, &count, &growStep))
        return 0;
    if (growStep != -1)
        positions.SetSize(0, growStep, 1);
    for (uint32_t i = 0; i < count && stream.IsGood(); ++i) {
        SMapPosition p;
        ReadValue(stream, p.x);
        ReadValue(stream, p.y);
        ReadValue(stream, p.z);
        // A position cut off partway, say after x and y, is dropped; the whole ones before it
        // stay.
        if (stream.IsGood())
            positions.Add(p);
    }
    return stream.IsGood() ? 1 : 0;
}

int SaveRefArray(CStream& stream, const CObjectRefArray& array)
{
    WriteValue(stream, array.GetCount());
    WriteValue(stream, array.GetGrowStep());
    for (CGameObject* object : array)
        WriteObjectReference(&stream, object);
    return stream.IsGood() ? 1 : 0;
}

int LoadRefArray(CStream& stream, CObjectRefArray& array, const CRefPersistent* holder)
{
    array.RemoveAll();
    uint32_t count = 0;
    int32_t growStep = -1;
    if (!ReadHeader(stream, &count, &growStep))
        return 0;
    if (growStep != -1)
        array.SetSize(0, growStep, 1);
    for (uint32_t i = 0; i < count && stream.IsGood(); ++i) {
        CGameObject* object = ReadReference(stream, holder);
        // Null references are skipped, so the array can end up shorter than the stored count:
        // three entries with a null in the middle load as two, and later indexes move down.
        if (object == nullptr)
            continue;
        array.Add(object);
        object->Release(); // the array holds its own reference
    }
    return stream.IsGood() ? 1 : 0;
}

int SaveOptionalRefArray(CStream& stream, const std::unique_ptr<CObjectRefArray>& slot)
{
    // The cast keeps the presence mark one byte wide, matching the uint8_t that
    // LoadOptionalRefArray reads.
    WriteValue(stream, uint8_t(slot ? 1 : 0));
    return slot ? SaveRefArray(stream, *slot) : (stream.IsGood() ? 1 : 0);
}

int LoadOptionalRefArray(CStream& stream, std::unique_ptr<CObjectRefArray>& slot, const CRefPersistent* holder)
{
    uint8_t present = 0;
    if (!ReadValue(stream, present))
        return 0;
    // Any nonzero byte counts as present. If the byte itself cannot be read, the function has
    // already returned and the slot keeps its old array.
    if (present == 0) {
        slot.reset();
        return 1;
    }
    if (!slot)
        slot = std::make_unique<CObjectRefArray>();
    return LoadRefArray(stream, *slot, holder);
}

// --- supply requests ------------------------------------------------------------------------------

void SSupplyRequest::SetUnit(CGameObject* object) { Hold(unit, object); }

int CEntryList::Save(CStream& stream) const
{
    WriteValue(stream, GetCount());
    WriteValue(stream, GetGrowStep());
    for (const SSupplyRequest& request : *this) {
        WriteObjectReference(&stream, request.unit);
        WriteValue(stream, request.urgent);
        WriteValue(stream, request.priorityClass);
        WriteValue(stream, request.requestTick);
        WriteValue(stream, request.inRange);
        // A failed slot array is recorded on the stream, since the return value looks only there.
        if (!SaveArray(stream, request.servedSlots))
            stream.SetError(kStreamRefused);
    }
    return stream.IsGood() ? 1 : 0;
}

int CEntryList::Load(CStream& stream, const CRefPersistent* holder)
{
    RemoveAll();
    uint32_t count = 0;
    int32_t growStep = -1;
    if (!ReadHeader(stream, &count, &growStep))
        return 0;
    if (growStep != -1)
        SetSize(0, growStep, 1);
    for (uint32_t i = 0; i < count && stream.IsGood(); ++i) {
        SetSize(GetCount() + 1, -1, 0);
        // Requests cannot be copied, so the list grows first and the new last entry is filled in
        // place. The reference is fetched again on each pass because growing may move the storage.
        SSupplyRequest& request = (*this)[GetCount() - 1];
        // Assigned directly, not through SetUnit, which would add a second count that nobody
        // releases. Unlike in LoadRefArray, a null unit still keeps its entry, as the fields after
        // it must be read anyway.
        request.unit = ReadReference(stream, holder);
        ReadValue(stream, request.urgent);
        ReadValue(stream, request.priorityClass);
        ReadValue(stream, request.requestTick);
        ReadValue(stream, request.inRange);
        if (stream.IsGood() && !LoadArray(stream, request.servedSlots))
            stream.SetError(kStreamRefused);
    }
    return stream.IsGood() ? 1 : 0;
}

void CEntryList::RemoveUnit(const CGameObject* unit)
{
    // Runs from the end so that a removal shifts only entries already checked; duplicates of the
    // unit all go. The unit is compared by address and never dereferenced.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if ((*this)[i].unit == unit)
            RemoveAt(i);
}

// --- served pairs ---------------------------------------------------------------------------------

void SServedPair::Set(CGameObject* newUnit, CGameObject* newCarrier)
{
    // Set takes its own count on both objects, so the caller keeps the references it came with.
    Hold(unit, newUnit);
    Hold(carrier, newCarrier);
}

void CServedPairList::Append(CGameObject* unit, CGameObject* carrier)
{
    SetSize(GetCount() + 1, -1, 0);
    (*this)[GetCount() - 1].Set(unit, carrier);
}

int CServedPairList::Save(CStream& stream) const
{
    WriteValue(stream, GetCount());
    WriteValue(stream, GetGrowStep());
    for (const SServedPair& pair : *this) {
        WriteObjectReference(&stream, pair.unit);
        WriteObjectReference(&stream, pair.carrier);
    }
    return stream.IsGood() ? 1 : 0;
}

int CServedPairList::Load(CStream& stream, const CRefPersistent* holder)
{
    RemoveAll();
    uint32_t count = 0;
    int32_t growStep = -1;
    if (!ReadHeader(stream, &count, &growStep))
        return 0;
    if (growStep != -1)
        SetSize(0, growStep, 1);
    for (uint32_t i = 0; i < count && stream.IsGood(); ++i) {
        SetSize(GetCount() + 1, -1, 0);
        SServedPair& pair = (*this)[GetCount() - 1];
        // The unit must be read before the carrier, as saved. Both counts pass to the pair, whose
        // destructor releases them.
        pair.unit = ReadReference(stream, holder);
        pair.carrier = ReadReference(stream, holder);
    }
    return stream.IsGood() ? 1 : 0;
}
