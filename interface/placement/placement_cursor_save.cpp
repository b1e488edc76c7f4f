// The placement cursor's saved state: a placement in progress, the overlay switches, the power
// discs and the order-mark groups, field by field in the object stream of the saved game. Tile
// marks are not saved; AfterLoad draws them again. A loaded block is checked before anything is
// drawn from it: a position off the 256 x 256 grid, a layer other than 0 or 1, or a kind or
// state the cursor does not know refuses the stream and leaves the cursor idle with no groups.

#include "interface/placement/placement_cursor.h"

#include "core/containers/array_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "objects/parameters/record_names.h"
#include "players/world/world_player.h"

namespace {

// Arrays longer than this are damaged (a world has 65536 tiles).
constexpr int32_t kMaxStoredElements = 1 << 17;

// Puts the stream into its error state, so that damage found in the values is reported the same
// way as a failed read.
void Refuse(CStream& s) { s.SetError(kStreamRefused); }

// Three 16-bit values in the order x, y, layer. ReadPosition takes them back in that order, so the
// two must change together.
void WritePosition(CStream& s, const STilePosition& p)
{
    WriteValue(s, int16_t(p.x));
    WriteValue(s, int16_t(p.y));
    WriteValue(s, int16_t(p.layer));
}

void ReadPosition(CStream& s, STilePosition& p)
{
    // Starting from zero gives the position defined values even when the stream has already
    // failed.
    int16_t v[3] = {};
    for (int16_t& w : v)
        ReadValue(s, w);
    // The casts turn negative stored values into large ones: -1 becomes 65535. That is why
    // ValidPosition needs to test only the upper bounds.
    p = STilePosition{uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2])};
}

// Loading does not test positions as they are read. IsLoadedStateValid and ValidMark call this
// once the whole block is in.
bool ValidPosition(const STilePosition& p) { return p.x < 256 && p.y < 256 && p.layer <= 1; }

// The count and grow step form the header that ReadHeader expects, followed by three 16-bit values
// for each cell.
void WriteCells(CStream& s, const CPositionArray& cells)
{
    WriteValue(s, cells.GetCount());
    WriteValue(s, cells.GetGrowStep());
    for (const SMapPosition& c : cells) {
        WriteValue(s, int16_t(c.x));
        WriteValue(s, int16_t(c.y));
        WriteValue(s, int16_t(c.z));
    }
}

// Reads the header of an array block: false (the stream refused) for a damaged one.
bool ReadHeader(CStream& s, int32_t* count, int32_t* growStep)
{
    ReadValue(s, *count);
    ReadValue(s, *growStep);
    // The stream is tested first, so values left by a failed read are not judged. A count of
    // 131072 still passes and 131073 is refused.
    if (!s.IsGood() || *count < 0 || *count > kMaxStoredElements || !IsStoredGrowStep(*growStep)) {
        Refuse(s);
        return false;
    }
    return true;
}

// Replaces the contents of the array. When the header is damaged the array stays empty and the
// stream is refused.
void ReadCells(CStream& s, CPositionArray& cells)
{
    cells.SetSize(0, -1, 1);
    int32_t count = 0, growStep = 0;
    if (!ReadHeader(s, &count, &growStep))
        return;
    // The array was already set up with a grow step of -1 above, so only a different stored step
    // needs a second call.
    if (growStep != -1)
        cells.SetSize(0, growStep, 1);
    // The stream test ends the loop early when the data runs out, so a large count over a short
    // stream does not fill the array with made-up cells.
    for (int32_t i = 0; i < count && s.IsGood(); ++i) {
        int16_t v[3] = {};
        for (int16_t& w : v)
            ReadValue(s, w);
        cells.Add(SMapPosition{uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2])});
    }
}

// The third value of a cell is a layer only for some lists. Elsewhere it is a state, such as the 2
// that MarkBridgeCells draws as a candidate, so the caller says whether it must be 0 or 1.
bool ValidCells(const CPositionArray& cells, bool thirdIsLayer)
{
    for (const SMapPosition& c : cells)
        if (c.x >= 256 || c.y >= 256 || (thirdIsLayer && c.z > 1))
            return false;
    return true;
}

template <class T>
void WriteReference(CStream& s, const TRefPtr<T>& ref)
{
    WriteObjectReference(&s, ref.Get());
}

template <class T>
void ReadReference(CStream& s, TRefPtr<T>& ref)
{
    // The old reference is dropped before the stream is tested. After a failure the reference is
    // therefore empty instead of still holding the object from before the load.
    ref = TRefPtr<T>();
    if (!s.IsGood())
        return;
    T* object = ReadHeldObject<T>(&s);
    ref = TRefPtr<T>::Adopt(object);
}

// The order of these writes is the stored format of a mark. ReadMark repeats it step by step, and
// a field added to one must be added at the same place in the other.
void WriteMark(CStream& s, const SOrderMark& m)
{
    WriteValue(s, m.kind);
    WriteValue(s, m.state);
    WriteReference(s, m.command);
    WriteReference(s, m.preview);
    for (int32_t v : {m.x, m.y, m.layer, m.rotation, m.result, m.validMark, m.invalidMark})
        WriteValue(s, v);
    WriteCells(s, m.cells);
    WriteValue(s, m.checkTerrain);
    WriteValue(s, m.terrainFlags);
    WritePosition(s, m.areaA);
    WritePosition(s, m.areaB);
    WritePosition(s, m.progress);
    WriteValue(s, m.shape);
    WritePosition(s, m.point);
    WriteReference(s, m.target);
}

void ReadMark(CStream& s, SOrderMark& m)
{
    ReadValue(s, m.kind);
    ReadValue(s, m.state);
    ReadReference(s, m.command);
    ReadReference(s, m.preview);
    // The list holds addresses, so the values land in the mark itself and not in copies. Its order
    // matches the list in WriteMark.
    for (int32_t* v : {&m.x, &m.y, &m.layer, &m.rotation, &m.result, &m.validMark, &m.invalidMark})
        ReadValue(s, *v);
    ReadCells(s, m.cells);
    ReadValue(s, m.checkTerrain);
    ReadValue(s, m.terrainFlags);
    ReadPosition(s, m.areaA);
    ReadPosition(s, m.areaB);
    ReadPosition(s, m.progress);
    ReadValue(s, m.shape);
    ReadPosition(s, m.point);
    ReadReference(s, m.target);
}

bool ValidMark(const SOrderMark& m)
{
    // The kind is tested as a range, which relies on the mark kinds from eOrderMarkBuilding to
    // eOrderMarkSecondPoint being numbered without gaps.
    if (m.kind < eOrderMarkBuilding || m.kind > eOrderMarkSecondPoint || m.state < 0 || m.state > 2)
        return false;
    // These fields are signed 32-bit values, so unlike the unsigned positions they need a test at
    // both ends.
    if (m.x < 0 || m.x > 255 || m.y < 0 || m.y > 255 || m.layer < 0 || m.layer > 1 || m.rotation < 0 || m.rotation > 3)
        return false;
    // MarkAreaRemainder draws shapes 0 to 7 and ignores the rest, so -1 is accepted here as a mark
    // without a shape.
    if (m.shape < -1 || m.shape > 7)
        return false;
    // All four positions are checked whatever the kind is. A mark that does not use one of them
    // must still store a value on the grid, or the whole load is refused. Only a mine line has its
    // cells' third value checked as a layer.
    return ValidPosition(m.areaA) && ValidPosition(m.areaB) && ValidPosition(m.progress) && ValidPosition(m.point) &&
           ValidCells(m.cells, m.kind == eOrderMarkMineLine);
}

// The order a placement kind runs through: the states it may be saved in.
bool ValidState(uint8_t kind, uint8_t state)
{
    // Idle goes with any kind here, since the caller has already checked the kind against
    // kPlacementKinds.
    if (state == ePlacementIdle)
        return true;
    switch (kind) {
    case ePlacementPoint:
    case ePlacementBuilding:
    case ePlacementUnitBuilding:
        return state == ePlacementFollowing;
    // Kinds set with two points have a state for each point. A line saved in ePlacementFollowing
    // is refused, because that state belongs to the kinds placed with a single point.
    case ePlacementLine:
    case ePlacementDiagonalLine:
    case ePlacementArea:
        return state == ePlacementLineFirst || state == ePlacementLineSecond;
    case ePlacementWideBridge:
        return state == ePlacementWideBridgeFirst || state == ePlacementWideBridgeSecond;
    case ePlacementNarrowBridge:
        return state == ePlacementNarrowBridgeFirst || state == ePlacementNarrowBridgeSecond;
    case ePlacementDiagonalTunnel:
        return state == ePlacementDiagonalTunnelFirst || state == ePlacementDiagonalTunnelSecond;
    case ePlacementTunnel:
        return state == ePlacementTunnelFirst || state == ePlacementTunnelSecond;
    // A kind without a case here can only be saved idle.
    default:
        return false;
    }
}

} // namespace

// Writes the members in the fixed order that Load reads them in. Nothing is tested on the way; the
// result, 1 or 0, comes from the state of the stream at the end.
int CPlacementCursor::Save(CStream& s)
{
    WriteValue(s, m_updateCountdown);
    WriteValue(s, m_kind);
    WriteValue(s, m_layerMode);
    WriteValue(s, m_pointMark);
    WriteValue(s, m_line.checkTerrain);
    WriteValue(s, m_line.terrainFlags);
    WriteValue(s, m_line.validMark);
    WriteValue(s, m_line.invalidMark);
    WriteObjectReference(&s, m_worldPlayer);
    WriteValue(s, m_pendingBuildingsShown);
    WriteValue(s, m_state);
    WriteCells(s, m_cells);
    WritePosition(s, m_pointA);
    WritePosition(s, m_pointB);
    WriteValue(s, m_lastResult);
    WriteRecordRef(&s, m_templateRef);
    WriteValue(s, m_spare);
    WriteReference(s, m_preview);
    WriteValue(s, m_rotation);
    for (int32_t word : m_footprint.words)
        WriteValue(s, word);
    WriteReference(s, m_unit);
    for (int32_t v : {m_viewRect.left, m_viewRect.top, m_viewRect.right, m_viewRect.bottom})
        WriteValue(s, v);
    WriteValue(s, m_powerNetworkShown);
    WriteValue(s, int32_t(m_powerDiscs.size()));
    // The discs are kept in a vector, which has no grow step. The -1 fills that place so that
    // ReadHeader can read this block like a cell array.
    WriteValue(s, int32_t(-1));
    for (const SPowerDisc& d : m_powerDiscs) {
        WriteValue(s, d.x);
        WriteValue(s, d.y);
        WriteValue(s, d.layer);
        WriteValue(s, d.firstRadius);
        WriteValue(s, d.secondRadius);
    }
    WriteValue(s, m_tunnelsShown);
    WriteValue(s, m_orderMarksShown);
    WriteValue(s, m_allOrdersShown);
    WriteValue(s, int32_t(m_orderGroups.size()));
    WriteValue(s, int32_t(-1));
    for (const auto& group : m_orderGroups) {
        WriteValue(s, group->kind);
        WriteValue(s, group->flags);
        WriteReference(s, group->object);
        WriteValue(s, group->queuePosition);
        WriteValue(s, group->queueLength);
        WriteValue(s, group->repeat);
        // Each group carries its own header, again with -1 as the grow step, and its marks follow
        // directly before the next group starts.
        WriteValue(s, int32_t(group->marks.size()));
        WriteValue(s, int32_t(-1));
        for (const SOrderMark& mark : group->marks)
            WriteMark(s, mark);
    }
    WriteValue(s, m_pendingCount);
    return s.IsGood() ? 1 : 0;
}

// Reads straight into the members and judges them only at the end, so the cursor holds unchecked
// values until IsLoadedStateValid has run. Returns 1 on success and 0 after a refusal.
int CPlacementCursor::Load(CStream& s)
{
    ReadValue(s, m_updateCountdown);
    ReadValue(s, m_kind);
    ReadValue(s, m_layerMode);
    ReadValue(s, m_pointMark);
    ReadValue(s, m_line.checkTerrain);
    ReadValue(s, m_line.terrainFlags);
    ReadValue(s, m_line.validMark);
    ReadValue(s, m_line.invalidMark);
    CRefPersistent* worldPlayer = nullptr;
    if (s.IsGood())
        ReadObjectLink(&s, &worldPlayer);
    m_worldPlayer = dynamic_cast<CWorldPlayer*>(worldPlayer);
    // A stored link to no object is accepted. A link to an object that is not a CWorldPlayer is
    // refused, since the cast would otherwise lose it silently.
    if (worldPlayer != nullptr && m_worldPlayer == nullptr)
        Refuse(s);
    ReadValue(s, m_pendingBuildingsShown);
    ReadValue(s, m_state);
    ReadCells(s, m_cells);
    ReadPosition(s, m_pointA);
    ReadPosition(s, m_pointB);
    ReadValue(s, m_lastResult);
    // With a failed stream no record is looked up and the reference becomes -1.
    m_templateRef = s.IsGood() ? ReadRecordRef(&s) : -1;
    ReadValue(s, m_spare);
    ReadReference(s, m_preview);
    ReadValue(s, m_rotation);
    for (int32_t& word : m_footprint.words)
        ReadValue(s, word);
    ReadReference(s, m_unit);
    for (int32_t* v : {&m_viewRect.left, &m_viewRect.top, &m_viewRect.right, &m_viewRect.bottom})
        ReadValue(s, *v);
    ReadValue(s, m_powerNetworkShown);
    m_powerDiscs.clear();
    int32_t count = 0, growStep = 0;
    // A damaged header skips the loop and refuses the stream. The reads below still run, and the
    // test at the end discards the result.
    if (ReadHeader(s, &count, &growStep))
        for (int32_t i = 0; i < count && s.IsGood(); ++i) {
            SPowerDisc d;
            ReadValue(s, d.x);
            ReadValue(s, d.y);
            ReadValue(s, d.layer);
            ReadValue(s, d.firstRadius);
            ReadValue(s, d.secondRadius);
            m_powerDiscs.push_back(d);
        }
    ReadValue(s, m_tunnelsShown);
    ReadValue(s, m_orderMarksShown);
    ReadValue(s, m_allOrdersShown);
    m_orderGroups.clear();
    if (ReadHeader(s, &count, &growStep))
        for (int32_t i = 0; i < count && s.IsGood(); ++i) {
            // The group is filled while this pointer owns it and is then moved into the list, so
            // an incomplete group is freed or cleared with the rest.
            auto group = std::make_unique<SOrderMarkGroup>();
            ReadValue(s, group->kind);
            ReadValue(s, group->flags);
            ReadReference(s, group->object);
            ReadValue(s, group->queuePosition);
            ReadValue(s, group->queueLength);
            ReadValue(s, group->repeat);
            int32_t marks = 0, markGrow = 0;
            if (ReadHeader(s, &marks, &markGrow))
                for (int32_t m = 0; m < marks && s.IsGood(); ++m) {
                    SOrderMark mark;
                    ReadMark(s, mark);
                    group->marks.push_back(std::move(mark));
                }
            m_orderGroups.push_back(std::move(group));
        }
    ReadValue(s, m_pendingCount);

    // The members are checked only when the stream is good, so the checks do not run on a partly
    // read block.
    if (!s.IsGood() || !IsLoadedStateValid()) {
        // Needed for the case where every read succeeded but a value was out of range: the stream
        // itself must then report the failure too.
        Refuse(s);
        // Nothing of a damaged block is drawn: the cursor stays idle without groups.
        m_kind = ePlacementPoint;
        // Together with ePlacementPoint this is a pair that ValidState accepts, so the reset
        // cursor could itself be saved and loaded.
        m_state = ePlacementIdle;
        m_cells.SetSize(0, -1, 1);
        m_pointA = m_pointB = STilePosition{};
        m_preview = nullptr;
        m_unit = nullptr;
        m_powerDiscs.clear();
        m_orderGroups.clear();
        return 0;
    }
    return 1;
}

// Checks only the members and changes nothing; Load does the clean-up. The ranges of kind and
// state come first, then whether the two belong together.
bool CPlacementCursor::IsLoadedStateValid() const
{
    if (m_kind >= kPlacementKinds || m_state >= kPlacementStates || !ValidState(m_kind, m_state))
        return false;
    if (m_layerMode > kLayerModeBoth || m_rotation < 0 || m_rotation > 3)
        return false;
    // The third value of these cells is not tested, as it is not treated as a layer here.
    if (!ValidPosition(m_pointA) || !ValidPosition(m_pointB) || !ValidCells(m_cells, false))
        return false;
    for (const SPowerDisc& d : m_powerDiscs)
        if (d.x < 0 || d.x > 255 || d.y < 0 || d.y > 255 || d.layer < 0 || d.layer > 1)
            return false;
    for (const auto& group : m_orderGroups) {
        if (group->kind < eOrderGroupPending || group->kind > eOrderGroupBuilding)
            return false;
        // One bad mark is enough to refuse the whole block; groups are not dropped singly.
        for (const SOrderMark& mark : group->marks)
            if (!ValidMark(mark))
                return false;
    }
    return true;
}
