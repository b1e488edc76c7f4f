// Group move orders: one move order for a group of units becomes one move order per unit. The
// group keeps its shape (mode 1), forms a square block (2) or a line (3) at the target, or turns
// its shape a quarter turn about its reference unit (the rotate orders). Formation targets are
// clamped into the world's inner rectangle, away from the border margin.

#include "players/world/world_player.h"

#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "players/player.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Template word whose bits 3 to 5 give a unit's movement class (the class word).
constexpr int kClassWordValue = 43;
constexpr uint32_t kMovingFlag = 0x1000;

// The scratch lists of the formation operations: kept for the whole run and only reused, so
// that a group order allocates nothing once the lists have grown.
struct SGroupScratch {
    std::vector<SGroupPosition> positions;
    std::vector<CGameObject*> units;
    std::vector<int32_t> distances;
    std::vector<int32_t> order;
    std::vector<int32_t> keys;
};

SGroupScratch& Scratch()
{
    static SGroupScratch scratch;
    return scratch;
}

// The octagonal distance estimate: the larger difference plus half the smaller.
int32_t Distance(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}

double Distance(double dx, double dy)
{
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}

bool IsGroupMember(CGameObject* object)
{
    return object != nullptr && object->HasFlags(ObjectFlag::Alive | ObjectFlag::Placed) &&
           IsKind(object->GetClassId(), ClassId::Active);
}

// A unit on its way with a move order counts at its target tile, any other at its own tile.
SGroupPosition PositionOf(CGameObject* unit)
{
    if (IsKind(unit->GetClassId(), ClassId::Unit) && unit->HasFlags(kMovingFlag)) {
        const CCommand* current = static_cast<CActive*>(unit)->GetCurrentCommand();
        if (current != nullptr && current->GetNumber() == CommandNumber::Move)
            return {current->m_bytes[0], current->m_bytes[1], current->m_bytes[2]};
    }
    return {int16_t(unit->GetTileX()), int16_t(unit->GetTileY()), int16_t(unit->GetLayer())};
}

// The entries 0..count-1 in the order of `less`, earlier entries first among equals.
template <class Less>
void SortEntries(std::vector<int32_t>& order, size_t count, Less less)
{
    order.resize(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = int32_t(i);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return less(a, b) || (!less(b, a) && a < b); });
}

// Width of a square block: 2 for 4 units, 3 for 9, else the square root of twice the count,
// rounded half up.
int32_t SquareWidth(int32_t count)
{
    if (count == 4)
        return 2;
    if (count == 9)
        return 3;
    return int32_t(std::floor(std::sqrt(2.0 * count) + 0.5));
}

} // namespace

void SGroupBox::Add(int32_t x, int32_t y)
{
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

void CWorldPlayer::SendToOwnObject(CGameObject* object, CCommand& command)
{
    auto* active = static_cast<CActive*>(object);
    RunGuardedObjectCall(object, [&] {
        // An object handed to another player since the order was given is not the player's to
        // command any more.
        CWorldPlayer* objectOwner = active->GetOwner();
        if (owner == nullptr || objectOwner == nullptr || objectOwner->owner == nullptr ||
            objectOwner->owner->playerBit != owner->playerBit)
            return;
        active->ReceiveCommand(&command);
    });
}

void CWorldPlayer::SendMoveOrder(CGameObject* unit, int32_t x, int32_t y, int32_t layer, int32_t mode, bool clamp)
{
    if (clamp) {
        // The inner rectangle; without a world only the tile bytes bound the target.
        int32_t left = 0, top = 0, right = 255, bottom = 255;
        if (world != nullptr) {
            const int32_t m = world->margin;
            left = world->rect.left + m + 1;
            top = world->rect.top + m + 1;
            right = world->rect.right - m - 2;
            bottom = world->rect.bottom - m - 2;
        }
        x = std::min(std::max(x, left), right);
        y = std::min(std::max(y, top), bottom);
    }
    auto* order = new CCommand(CommandNumber::Move);
    if (order == nullptr)
        return; // the command pool is exhausted: this unit keeps its current order
    order->m_bytes[0] = uint8_t(std::clamp(x, 0, 255));
    order->m_bytes[1] = uint8_t(std::clamp(y, 0, 255));
    order->m_bytes[2] = uint8_t(layer);
    order->m_parameter = mode;
    SendToOwnObject(unit, *order);
    order->Release();
}

int CWorldPlayer::GatherGroupPositions(CObjectRefArray& objects, int overListPositions,
                                       std::vector<SGroupPosition>* positions, std::vector<CGameObject*>* units,
                                       int32_t sums[2], SGroupBox* box)
{
    positions->clear();
    units->clear();
    sums[0] = sums[1] = 0;
    *box = SGroupBox{};
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        CGameObject* unit = objects[i];
        if (!IsGroupMember(unit))
            continue;
        const SGroupPosition at = PositionOf(unit);
        positions->push_back(at);
        units->push_back(unit);
        sums[0] += at.x;
        sums[1] += at.y;
        if (overListPositions != 0)
            box->Add(at.x, at.y);
        else
            box->Add(unit->GetTileX(), unit->GetTileY());
    }
    return positions->empty() ? 0 : 1;
}

int CWorldPlayer::FindGroupReference(CObjectRefArray& objects, int overListPositions,
                                     std::vector<SGroupPosition>* positions, std::vector<CGameObject*>* units,
                                     int32_t sums[2], SGroupBox* box, int32_t* reference)
{
    *reference = -1;
    if (GatherGroupPositions(objects, overListPositions, positions, units, sums, box) == 0)
        return 0;
    const double n = double(positions->size());
    const double meanX = sums[0] / n;
    const double meanY = sums[1] / n;
    double best = 0;
    for (int32_t i = 0; i < int32_t(positions->size()); ++i) {
        const SGroupPosition& p = (*positions)[size_t(i)];
        const double d = Distance(p.x - meanX, p.y - meanY);
        if (*reference < 0 || d < best) {
            best = d;
            *reference = i;
        }
    }
    return 1;
}

void CWorldPlayer::CorrectOutliers(const std::vector<CGameObject*>& units, std::vector<SGroupPosition>& positions,
                                   int32_t reference, SGroupBox* box)
{
    if (reference < 0 || size_t(reference) >= positions.size())
        return;
    const SGroupPosition ref = positions[size_t(reference)];
    std::vector<int32_t>& distances = Scratch().distances;
    distances.assign(positions.size(), 0);
    int64_t sum = 0;
    int32_t above = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        distances[i] = Distance(positions[i].x - ref.x, positions[i].y - ref.y);
        if (distances[i] > 0) {
            sum += distances[i];
            ++above;
        }
    }
    const int32_t mean = above > 0 ? int32_t(sum / above) : 0;
    const int32_t cx = units[size_t(reference)]->GetTileX();
    const int32_t cy = units[size_t(reference)]->GetTileY();
    *box = SGroupBox{};
    for (size_t i = 0; i < positions.size(); ++i) {
        int32_t x = units[i]->GetTileX();
        int32_t y = units[i]->GetTileY();
        if (distances[i] > 2 * mean) {
            positions[i] = ref;
            x = cx;
            y = cy;
        }
        if (Distance(x - cx, y - cy) < 3 * mean)
            box->Add(x, y);
    }
}

int CWorldPlayer::DistributeMoveOrder(const CCommand& command, CObjectRefArray& objects)
{
    if (objects.GetCount() > 1) {
        switch (command.m_parameter) {
        case kFormationKeep:
            KeepFormation(command, objects);
            return 1;
        case kFormationSquare:
            FormSquare(command, objects);
            return 1;
        case kFormationLine:
            FormLine(command, objects);
            return 1;
        default:
            break;
        }
    }
    // The units share the one order (each holds its own reference on it).
    auto& shared = const_cast<CCommand&>(command);
    for (int32_t i = 0; i < objects.GetCount(); ++i)
        if (IsGroupMember(objects[i]))
            SendToOwnObject(objects[i], shared);
    return 1;
}

int CWorldPlayer::KeepFormation(const CCommand& command, CObjectRefArray& objects)
{
    SGroupScratch& s = Scratch();
    int32_t sums[2];
    SGroupBox box;
    int32_t reference = -1;
    if (FindGroupReference(objects, 0, &s.positions, &s.units, sums, &box, &reference) == 0)
        return 0;
    CorrectOutliers(s.units, s.positions, reference, &box);
    const int32_t tx = command.m_bytes[0];
    const int32_t ty = command.m_bytes[1];
    const int32_t layer = command.m_bytes[2];
    const bool inside = box.Contains(tx, ty);
    const SGroupPosition ref = s.positions[size_t(reference)];
    for (size_t i = 0; i < s.units.size(); ++i) {
        if (inside)
            SendMoveOrder(s.units[i], tx, ty, layer, command.m_parameter, false);
        else
            SendMoveOrder(s.units[i], tx - ref.x + s.positions[i].x, ty - ref.y + s.positions[i].y, layer,
                          command.m_parameter, true);
    }
    return 1;
}

int CWorldPlayer::FormLine(const CCommand& command, CObjectRefArray& objects)
{
    SGroupScratch& s = Scratch();
    int32_t sums[2];
    SGroupBox box;
    int32_t reference = -1;
    if (FindGroupReference(objects, 1, &s.positions, &s.units, sums, &box, &reference) == 0)
        return 0;
    const bool alongX = box.maxX - box.minX >= box.maxY - box.minY;
    const SGroupPosition ref = s.positions[size_t(reference)];
    s.distances.resize(s.positions.size());
    for (size_t i = 0; i < s.positions.size(); ++i)
        s.distances[i] = Distance(s.positions[i].x - ref.x, s.positions[i].y - ref.y);
    // Nearest to the reference first; among equals the one further left (up) on the line's axis.
    SortEntries(s.order, s.positions.size(), [&](int32_t a, int32_t b) {
        if (s.distances[size_t(a)] != s.distances[size_t(b)])
            return s.distances[size_t(a)] < s.distances[size_t(b)];
        const int16_t ca = alongX ? s.positions[size_t(a)].x : s.positions[size_t(a)].y;
        const int16_t cb = alongX ? s.positions[size_t(b)].x : s.positions[size_t(b)].y;
        return ca < cb;
    });
    const int32_t target = alongX ? command.m_bytes[0] : command.m_bytes[1];
    const int32_t across = alongX ? command.m_bytes[1] : command.m_bytes[0];
    int32_t at = target; // target, target - 1, target + 1, target - 2, ...
    for (const int32_t i : s.order) {
        SendMoveOrder(s.units[size_t(i)], alongX ? at : across, alongX ? across : at, command.m_bytes[2], 0, true);
        at = at < target ? 2 * target - at : 2 * target - at - 1;
    }
    return 1;
}

int CWorldPlayer::FormSquare(const CCommand& command, CObjectRefArray& objects)
{
    SGroupScratch& s = Scratch();
    int32_t sums[2];
    SGroupBox listBox;
    if (GatherGroupPositions(objects, 1, &s.positions, &s.units, sums, &listBox) == 0)
        return 0;
    SGroupBox ownBox;
    for (CGameObject* unit : s.units)
        ownBox.Add(unit->GetTileX(), unit->GetTileY());
    const bool rowsAlongX = listBox.maxX - listBox.minX >= listBox.maxY - listBox.minY;

    // Units of one weapon class stand together, and air units after ground units.
    s.keys.resize(s.units.size());
    for (size_t i = 0; i < s.units.size(); ++i) {
        CGameObject* unit = s.units[i];
        CGameObject* mounted = unit->GetMountedObject(0, 0);
        int32_t key = mounted != nullptr && IsKind(mounted->GetClassId(), ClassId::Weapon)
                          ? mounted->GetTemplateValue(kClassWordValue)
                          : 255;
        if (IsKind(unit->GetClassId(), ClassId::Unit)) {
            const int movementClass = (unit->GetTemplateValue(kClassWordValue) >> 3) & 7;
            if (movementClass >= 3 && movementClass <= 5)
                key = int32_t(uint32_t(key) << 8);
        }
        s.keys[i] = key;
    }

    const int32_t count = int32_t(s.units.size());
    const int32_t n = SquareWidth(count);
    const int32_t half = n / 2;
    const int32_t tx = command.m_bytes[0];
    const int32_t ty = command.m_bytes[1];
    // (x, y) walks a row by (stepX, stepY); a full row moves the row on by (rowX, rowY).
    int32_t x = tx, y = ty, stepX = 0, stepY = 0, rowX = 0, rowY = 0;
    if (rowsAlongX) {
        const bool above = ty < (ownBox.minY + ownBox.maxY) / 2;
        x = above ? tx - half : tx + half;
        stepX = above ? 1 : -1;
        rowY = above ? 1 : -1;
    } else {
        const bool left = tx < (ownBox.minX + ownBox.maxX) / 2;
        y = left ? ty + half : ty - half;
        stepY = left ? -1 : 1;
        rowX = left ? 1 : -1;
    }
    const int32_t rowStartX = x;
    const int32_t rowStartY = y;
    SortEntries(s.order, s.units.size(), [&](int32_t a, int32_t b) {
        if (s.keys[size_t(a)] != s.keys[size_t(b)])
            return s.keys[size_t(a)] < s.keys[size_t(b)];
        return s.units[size_t(a)]->GetTemplateRef() < s.units[size_t(b)]->GetTemplateRef();
    });
    for (const int32_t i : s.order) {
        SendMoveOrder(s.units[size_t(i)], x, y, command.m_bytes[2], 0, true);
        x += stepX;
        y += stepY;
        if ((rowsAlongX ? std::abs(x - rowStartX) : std::abs(y - rowStartY)) >= n) {
            x = rowsAlongX ? rowStartX : x + rowX;
            y = rowsAlongX ? y + rowY : rowStartY;
        }
    }
    return 1;
}

int CWorldPlayer::RotateFormation(const CCommand& command, CObjectRefArray& objects, int clockwise)
{
    SGroupScratch& s = Scratch();
    int32_t sums[2];
    SGroupBox box;
    int32_t reference = -1;
    if (FindGroupReference(objects, 0, &s.positions, &s.units, sums, &box, &reference) == 0)
        return 0;
    if (command.m_parameter == 1)
        CorrectOutliers(s.units, s.positions, reference, &box);
    const int32_t rx = s.positions[size_t(reference)].x;
    const int32_t ry = s.positions[size_t(reference)].y;
    for (size_t i = 0; i < s.units.size(); ++i) {
        const int32_t dx = s.positions[i].x - rx;
        const int32_t dy = s.positions[i].y - ry;
        if (clockwise != 0)
            SendMoveOrder(s.units[i], rx - dy, ry + dx, s.positions[i].layer, 0, true);
        else
            SendMoveOrder(s.units[i], rx + dy, ry - dx, s.positions[i].layer, 0, true);
    }
    return 1;
}
