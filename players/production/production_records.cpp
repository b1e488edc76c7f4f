// The saved forms of the player's production, delivery and research records.

#include "players/production/delayed_action.h"
#include "players/production/production_order.h"
#include "players/production/ready_unit.h"
#include "players/production/record_list.h"
#include "players/production/research_entry.h"
#include "players/production/world_production_queue.h"

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/parameters/record_names.h"

namespace {

// A production index list in array form: count, grow step, the int32 values.
int SaveIndexList(CStream& stream, const std::vector<int32_t>& list)
{
    // The grow step is written as 0; the loader checks it but does not keep it.
    const int32_t header[2] = {int32_t(list.size()), 0};
    stream.Write(header, sizeof header);
    for (int32_t value : list)
        WriteValue(stream, value);
    return stream.IsGood() ? 1 : 0;
}

// Replaces the list's contents. If a value can't be read, the result is 0 and the list keeps the
// values read up to then, so callers must go by the result.
int LoadIndexList(CStream& stream, std::vector<int32_t>& list)
{
    list.clear();
    uint32_t count = 0;
    int32_t growStep = -1;
    if (!ReadValue(stream, count) || !ReadValue(stream, growStep))
        return 0;
    const int left = stream.GetBytesLeft();
    // The count is checked before any value is stored, so a damaged one can't make the list grow
    // without bound. Ten values need 40 bytes, and with 39 left the list is refused. The product
    // is 64-bit so that it can't wrap, and a negative byte count skips this comparison.
    if (growStep < -1 || growStep > kMaxStoredGrowStep || count > kMaxRecords ||
        (left >= 0 && uint64_t(count) * 4 > uint64_t(left))) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!ReadValue(stream, value))
            return 0;
        list.push_back(value);
    }
    return 1;
}

} // namespace

int SResearchEntry::Save(CStream& stream) const
{
    WriteDataRef(&stream, research);
    WriteValue(stream, state);
    // The order of the values is the saved format: Load reads them in the same sequence, so a
    // change here needs the same change there.
    for (int32_t value : {paid, price, ticksLeft, totalTicks, number})
        WriteValue(stream, value);
    return stream.IsGood() ? 1 : 0;
}

int SResearchEntry::Load(CStream& stream)
{
    research = ReadDataRef(&stream);
    ReadValue(stream, state);
    for (int32_t* value : {&paid, &price, &ticksLeft, &totalTicks, &number})
        ReadValue(stream, *value);
    // Results of the single reads are ignored and the stream's state is asked once at the end. The
    // range test applies to a good stream, so an earlier read error is not replaced by a refusal.
    if (stream.IsGood() && state > kResearching) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    return stream.IsGood() ? 1 : 0;
}

int SQueuedProduction::Save(CStream& stream) const
{
    for (int32_t value : {designId, serial, repeat, limitBlocked, countBlocked})
        WriteValue(stream, value);
    return stream.IsGood() ? 1 : 0;
}

int SQueuedProduction::Load(CStream& stream)
{
    for (int32_t* value : {&designId, &serial, &repeat, &limitBlocked, &countBlocked})
        ReadValue(stream, *value);
    return stream.IsGood() ? 1 : 0;
}

// The world index comes before the requests, so Load can refuse a bad world without reading any of
// them.
int SWorldProductionQueue::Save(CStream& stream) const
{
    WriteValue(stream, worldIndex);
    return SaveRecordList(stream, entries);
}

int SWorldProductionQueue::Load(CStream& stream)
{
    if (!ReadValue(stream, worldIndex))
        return 0;
    // Worlds are numbered 0 to 3, and orders and ready units are held to the same range.
    if (worldIndex < 0 || worldIndex > 3) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    return LoadRecordList(stream, entries, 20);
}

int SProductionOrder::Save(CStream& stream) const
{
    for (int32_t value : {designId, worldIndex, serial, limitKind, reserved, remaining, total, countdown, shortOfMoney,
                          instalment, paid, price})
        WriteValue(stream, value);
    return SaveIndexList(stream, factoryIndices);
}

int SProductionOrder::Load(CStream& stream)
{
    for (int32_t* value : {&designId, &worldIndex, &serial, &limitKind, &reserved, &remaining, &total, &countdown,
                           &shortOfMoney, &instalment, &paid, &price})
        ReadValue(stream, *value);
    // Checked before the range test, since after a failed read the fields may not hold saved
    // values.
    if (!stream.IsGood())
        return 0;
    // PayOrders sends any limit kind other than none and civil to the military group, so an
    // unknown kind must be stopped here.
    if (worldIndex < 0 || worldIndex > 3 || limitKind < kNoLimit || limitKind > kMilitaryLimit) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    return LoadIndexList(stream, factoryIndices);
}

int SReadyUnit::Save(CStream& stream) const
{
    // The cast lets this const method call the design's Save, which can't be called on a const
    // design.
    const_cast<CUnitDesign&>(design).Save(&stream);
    WriteValue(stream, mode);
    for (int32_t value : {kindFlags, size, factoryIndex, worldIndex, delay, gateClaimed})
        WriteValue(stream, value);
    return stream.IsGood() ? 1 : 0;
}

int SReadyUnit::Load(CStream& stream)
{
    // The design comes first and has no fixed place for its end here, so nothing after it can be
    // read once it fails.
    if (!design.Load(&stream))
        return 0;
    ReadValue(stream, mode);
    for (int32_t* value : {&kindFlags, &size, &factoryIndex, &worldIndex, &delay, &gateClaimed})
        ReadValue(stream, *value);
    // A production index is one of the player's, or -1 for none: it indexes the ready counts.
    if (stream.IsGood() && (mode > kGroupTransporter || worldIndex < 0 || worldIndex > 3 || factoryIndex < -1)) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    return stream.IsGood() ? 1 : 0;
}

int SDelayedPlayerAction::Save(CStream& stream) const
{
    for (int32_t value : {kind, flag, worldIndex})
        WriteValue(stream, value);
    // The object reference sits between the world index and the countdown, which is why the
    // integers are not written in one loop; Load follows the same split.
    WriteObjectReference(&stream, object.Get());
    WriteValue(stream, countdown);
    WriteValue(stream, amount);
    return stream.IsGood() ? 1 : 0;
}

int SDelayedPlayerAction::Load(CStream& stream)
{
    for (int32_t* value : {&kind, &flag, &worldIndex})
        ReadValue(stream, *value);
    object = TRefPtr<CGameObject>::Adopt(ReadHeldObject<CGameObject>(&stream));
    ReadValue(stream, countdown);
    ReadValue(stream, amount);
    // Unlike a queue or an order, an action may carry world -1.
    if (stream.IsGood() && (kind < kReleaseUnitSlots || kind > kUnitArrives || worldIndex < -1 || worldIndex > 3)) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    return stream.IsGood() ? 1 : 0;
}
