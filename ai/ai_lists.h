#pragma once
// The record lists of the computer player: one growable list class for every kind of element
// the computer player keeps (ints, counted object references, team members, planned sites,
// rebuild records, pending units, points, production requests, orders, targets, type classes and
// template samples). Every list follows one growth rule and one saved form:
//
// - SetSize (n, grow step or -1, free flag): a grow step other than -1 becomes the list's; n = 0
//   with the free flag releases every element and the storage; a list without storage gets
//   exactly n elements; growing past the capacity adds the grow step (or count / 8 clamped to
//   4..1024 when the step is 0), at least up to n; new elements are zero (references null);
//   dropped elements release their counted references.
// - Saved form: count (i32), grow step (i32), then each element through its Walk; loading
//   releases what the list held and appends element by element with the same rule, so that a
//   damaged stream leaves the list with what it read so far.
//
// An element names its counted references in ReleaseRefs, which drops each one and leaves the
// field null. The lists hold their elements in memory order; nothing here is thread-safe.

#include "core/containers/array_stream.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "world/save/save_walk.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class CCommand;
class CGameObject;
class CRefPersistent;

// Drops the reference a slot holds (uninitialise and delete at zero); the slot keeps its value.
void ReleaseRefSlot(CRefPersistent* slot);

template <class T>
void ReleaseHeld(T*& object)
{
    if (object != nullptr) {
        ReleaseRefSlot(object);
        object = nullptr;
    }
}

// Elements. Type references are saved by record name, so that a saved list survives a parameter
// file whose tables moved.
struct SAIObjectEntry {
    CGameObject* object = nullptr; // counted
    template <class W>
    void Walk(W& w) { w.Held(object); }
    void ReleaseRefs() { ReleaseHeld(object); }
};

struct SAIIntEntry {
    int32_t value = 0;
    template <class W>
    void Walk(W& w) { w.Value(value); }
    void ReleaseRefs() {}
};

struct SAIPoint {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    template <class W>
    void Walk(W& w) { w.Value(x); w.Value(y); w.Value(z); }
    void ReleaseRefs() {}
};

// A unit of a team with its offset from the team's point.
struct SAIMember {
    CGameObject* unit = nullptr; // counted
    SAIPoint offset;
    template <class W>
    void Walk(W& w) { w.Held(unit); offset.Walk(w); }
    void ReleaseRefs() { ReleaseHeld(unit); }
};

// A building ordered and not yet standing.
struct SAISite {
    CGameObject* builder = nullptr; // counted; null when no builder carries it out
    SAIPoint tile;
    int32_t direction = 0;
    int32_t slotWord = 0; // building slot << 16
    int32_t type = -1;
    template <class W>
    void Walk(W& w) { w.Held(builder); tile.Walk(w); w.Value(direction); w.Value(slotWord); w.RecordName(type); }
    void ReleaseRefs() { ReleaseHeld(builder); }
};

// A lost building to be built again.
struct SAIRebuild {
    int32_t slot = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t direction = 0;
    template <class W>
    void Walk(W& w) { w.Value(slot); w.Value(x); w.Value(y); w.Value(direction); }
    void ReleaseRefs() {}
};

// A unit ordered from a producer and not yet arrived.
struct SAIPendingUnit {
    CGameObject* source = nullptr; // counted: the factory
    int32_t slot = 0;              // design-chooser slot
    int32_t design = -1;
    int32_t reserved = 0;
    CGameObject* product = nullptr; // counted; null until made
    int32_t value = 0;
    template <class W>
    void Walk(W& w) { w.Held(source); w.Value(slot); w.Value(design); w.Value(reserved); w.Held(product); w.Value(value); }
    void ReleaseRefs() { ReleaseHeld(source); ReleaseHeld(product); }
};

// A production request waiting for a factory.
struct SAIRequest {
    int32_t value = -1;
    int32_t slot = 0;
    // Saved slot first.
    template <class W>
    void Walk(W& w) { w.Value(slot); w.Value(value); }
    void ReleaseRefs() {}
};

struct SAIOrder {
    CGameObject* unit = nullptr; // counted
    CCommand* command = nullptr; // counted
    template <class W>
    void Walk(W& w);
    void ReleaseRefs();
};

struct SAITarget {
    CGameObject* object = nullptr; // counted
    int32_t value = 0;
    template <class W>
    void Walk(W& w) { w.Held(object); w.Value(value); }
    void ReleaseRefs() { ReleaseHeld(object); }
};

// The class 0..4 the computer player's script gives a chassis type.
struct SAITypeClass {
    int32_t type = -1;
    int32_t typeClass = 0;
    template <class W>
    void Walk(W& w) { w.RecordName(type); w.Value(typeClass); }
    void ReleaseRefs() {}
};

// One sample object per building type, for footprint tests; kept sorted by type (unsigned).
struct SAISample {
    int32_t type = -1;
    CGameObject* sample = nullptr; // counted
    template <class W>
    void Walk(W& w) { w.RecordName(type); w.Held(sample); }
    void ReleaseRefs() { ReleaseHeld(sample); }
};

template <class E>
class TAIList {
public:
    static constexpr int32_t kMaxLoadCount = 1 << 20;

    TAIList() = default;
    TAIList(const TAIList&) = delete;
    TAIList& operator=(const TAIList&) = delete;
    ~TAIList() { SetSize(0, -1, 1); }

    int32_t Count() const { return int32_t(m_items.size()); }
    int32_t Capacity() const { return m_capacity; }
    int32_t GrowStep() const { return m_growStep; }
    bool HasStorage() const { return m_hasStorage; }
    E& operator[](int32_t i) { return m_items[size_t(i)]; }
    const E& operator[](int32_t i) const { return m_items[size_t(i)]; }
    E* begin() { return m_items.data(); }
    E* end() { return m_items.data() + m_items.size(); }
    const E* begin() const { return m_items.data(); }
    const E* end() const { return m_items.data() + m_items.size(); }

    int32_t SetSize(int32_t n, int32_t growStep, int freeWhenEmpty)
    {
        if (growStep != -1)
            m_growStep = growStep;
        if (n < 0)
            n = 0;
        if (n == 0 && freeWhenEmpty != 0) {
            for (E& e : m_items)
                e.ReleaseRefs();
            m_items.clear();
            m_items.shrink_to_fit();
            m_capacity = 0;
            m_hasStorage = false;
            return 0;
        }
        if (!m_hasStorage) {
            m_capacity = n;
            m_hasStorage = true;
        } else if (n > m_capacity) {
            int32_t step = m_growStep;
            if (step == 0)
                step = std::clamp(Count() / 8, 4, 1024);
            m_capacity = std::max(m_capacity + step, n);
        }
        m_items.reserve(size_t(m_capacity));
        while (Count() > n) {
            m_items.back().ReleaseRefs();
            m_items.pop_back();
        }
        m_items.resize(size_t(n));
        return m_capacity;
    }

    // The element is taken over as it is (its references are the list's from now on).
    void Append(const E& element)
    {
        SetSize(Count() + 1, -1, 1);
        m_items.back() = element;
    }
    // Releases the element and closes the gap (the order is kept).
    void RemoveAt(int32_t i)
    {
        m_items[size_t(i)].ReleaseRefs();
        m_items.erase(m_items.begin() + i);
    }
    // Moves the last element into place i (the order is not kept); the element's references are
    // given to the caller.
    E TakeSwapLast(int32_t i)
    {
        E taken = m_items[size_t(i)];
        m_items[size_t(i)] = m_items.back();
        m_items.pop_back();
        return taken;
    }
    void Insert(int32_t i, const E& element)
    {
        SetSize(Count() + 1, -1, 1);
        std::move_backward(m_items.begin() + i, m_items.end() - 1, m_items.end());
        m_items[size_t(i)] = element;
    }
    void Clear() { SetSize(0, -1, 1); }

    template <class W>
    void Walk(W& w)
    {
        int32_t count = Count();
        int32_t grow = m_growStep;
        w.Value(count);
        w.Value(grow);
        if constexpr (W::kLoading) {
            SetSize(0, -1, 1);
            if (count < 0 || count > kMaxLoadCount || !IsStoredGrowStep(grow)) {
                w.Fail();
                return;
            }
            if (grow != -1)
                m_growStep = grow;
            for (int32_t i = 0; i < count && w.s.GetError() == kStreamGood; ++i) {
                E element;
                element.Walk(w);
                Append(element);
            }
        } else {
            for (E& e : m_items)
                e.Walk(w);
        }
    }

private:
    std::vector<E> m_items;
    int32_t m_capacity = 0;
    int32_t m_growStep = 0;
    bool m_hasStorage = false;
};

using CAIIntList = TAIList<SAIIntEntry>;
using CAIObjectList = TAIList<SAIObjectEntry>;
using CAIMemberList = TAIList<SAIMember>;
using CAISiteList = TAIList<SAISite>;
using CAIRebuildList = TAIList<SAIRebuild>;
using CAIPendingUnitList = TAIList<SAIPendingUnit>;
using CAIPointList = TAIList<SAIPoint>;
using CAIRequestList = TAIList<SAIRequest>;
using CAIOrderList = TAIList<SAIOrder>;
using CAITargetList = TAIList<SAITarget>;
using CAITypeClassList = TAIList<SAITypeClass>;
using CAISampleList = TAIList<SAISample>;

// Whether the object list holds the object.
int32_t IndexOfObject(const CAIObjectList& list, const CGameObject* object);

// The 256 x 256 tile bit maps: bit (x AND 31) of 32-bit word (x + 256y) >> 5.
constexpr int kTileMapWords = 2048;
inline int TestTileBit(const uint32_t* map, int x, int y)
{
    const uint32_t index = uint32_t(x + 256 * y) >> 5;
    return index < uint32_t(kTileMapWords) ? int(map[index] & (1u << (x & 31))) : 0;
}
inline void SetTileBit(uint32_t* map, int x, int y)
{
    const uint32_t index = uint32_t(x + 256 * y) >> 5;
    if (index < uint32_t(kTileMapWords))
        map[index] |= 1u << (x & 31);
}
