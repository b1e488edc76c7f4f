#pragma once
// The member containers of a building that save themselves inside its saved record: the list of
// map positions, the supply requests of a supply center and the {unit, carrier} pairs it serves.
// (The building's counted-reference arrays are CObjectRefArray, saved by the helpers below.)
//
// Stream forms (integers 32-bit little-endian, references through the object stream):
//   position array: count, grow step, then count positions of three 16-bit values x, y, z;
//   reference array: count, grow step, then count references;
//   request list: count, grow step, then per request: unit reference, urgent, priority class,
//     request tick, in range, and the served slots as count, grow step and the values;
//   served pairs: count, grow step, then per pair: unit reference, carrier reference.
// A grow step of -1 read from a stream keeps the container's own step. Reading first empties the
// container. A count or a grow step that the stream cannot hold is refused (kStreamRefused).

#include <cstdint>
#include <memory>

#include "core/containers/dyn_array.h"
#include "objects/game_object.h"
#include "objects/map_position.h"

class CObjectRefArray;
class CStream;

using CPositionArray = CDynArray<SMapPosition>;

int SavePositionArray(CStream& stream, const CPositionArray& positions);
int LoadPositionArray(CStream& stream, CPositionArray& positions);

// Every entry as it is held, dead ones included (the building does not tidy lists when saved).
int SaveRefArray(CStream& stream, const CObjectRefArray& array);
// Reads into the array; `holder` is the object the references belong to (it may not hold
// itself). 1 when the stream is still good.
int LoadRefArray(CStream& stream, CObjectRefArray& array, const CRefPersistent* holder);
// An optional array: a presence byte, then the array when present. Loading a present array makes
// one when the slot is empty; an absent one deletes what the slot held.
int SaveOptionalRefArray(CStream& stream, const std::unique_ptr<CObjectRefArray>& slot);
int LoadOptionalRefArray(CStream& stream, std::unique_ptr<CObjectRefArray>& slot, const CRefPersistent* holder);

// One supply request of a supply center: the unit (counted), whether it asked explicitly, its
// row of the wait-time table, when it asked, whether it stands within the supply range, and the
// mount codes that a partial order already covers (kept sorted).
struct SSupplyRequest {
    CGameObject* unit = nullptr;
    int32_t urgent = 0;
    int32_t priorityClass = 0;
    int32_t requestTick = 0;
    int32_t inRange = 0;
    CIntArray servedSlots;

    SSupplyRequest() = default;
    SSupplyRequest(const SSupplyRequest&) = delete;
    SSupplyRequest& operator=(const SSupplyRequest&) = delete;
    ~SSupplyRequest() { SetUnit(nullptr); }
    void SetUnit(CGameObject* object);
};

class CEntryList : public CDynArray<SSupplyRequest> {
public:
    int Save(CStream& stream) const;
    int Load(CStream& stream, const CRefPersistent* holder);
    // Drops the requests whose unit is `unit`.
    void RemoveUnit(const CGameObject* unit);
};

// A carrier on its way with goods for a unit; both references counted.
struct SServedPair {
    CGameObject* unit = nullptr;
    CGameObject* carrier = nullptr;

    SServedPair() = default;
    SServedPair(const SServedPair&) = delete;
    SServedPair& operator=(const SServedPair&) = delete;
    ~SServedPair() { Set(nullptr, nullptr); }
    void Set(CGameObject* newUnit, CGameObject* newCarrier);
};

class CServedPairList : public CDynArray<SServedPair> {
public:
    int Save(CStream& stream) const;
    int Load(CStream& stream, const CRefPersistent* holder);
    // Appends {unit, carrier}.
    void Append(CGameObject* unit, CGameObject* carrier);
};
