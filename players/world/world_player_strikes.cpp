// Air strikes of a world player: timed drops that fall one by one around a target, and carrier
// planes that fly in a V over it and drop their load. The world player plans the points and the
// payment; the falling objects and the carriers are made through IAirStrikeObjects.

#include "players/world/world_player.h"

#include "core/containers/tables.h"
#include "objects/parameters/parameter_database.h"
#include "objects/system/object_services.h"
#include "objects/system/random_streams.h"
#include "players/world/air_strikes.h"
#include "world/tiles/heading.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

IAirStrikeObjects g_noStrikeObjects;
// The strike functions below call through this slot's result without a null test, so it must yield
// an object.
const TServiceSlot<IAirStrikeObjects> g_strikeObjectsSlot{"IAirStrikeObjects", &g_noStrikeObjects};

// Drops start their fall from this height over the ground, at most at the top of the sky.
constexpr int kDropRise = 4096;
// Over ground higher than 3840 this limit shortens the fall: from 5000 a drop starts at 7936 and
// falls 2936 instead of 4096.
constexpr int kDropCeiling = 7936;
// The fall comes in at 44 direction steps above the ground.
constexpr int kDropSlope = 44;
// Carriers spawn this high above the ground, at most at the sky's top; formation spacing at least.
constexpr int kCarrierRise = 1792;
// The largest height that fits in 13 bits. The bits above are read as the layer (z >> 13), so a
// greater height would end up in another layer.
constexpr int kSkyTop = 8191;
// In fine units, 256 to a tile, so one and a half tiles.
constexpr int kMinCarrierSpacing = 384;
constexpr int kCarrierTableType = 5;

// A missing record reads as 0, which for a price means free. Callers that need a real record test
// for it first.
int32_t RecordValue(int32_t templateRef, int index)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record != nullptr ? record->GetValue(index) : 0;
}

bool IsCarriedPayload(int32_t payload) { return RecordValue(payload, kProjectileKindValue) == kCarriedPayloadKind; }

// The larger of the tile's ground height and its surface height.
int TileHeight(int tileX, int tileY)
{
    if (!IsPlaneTile(tileX, tileY))
        return 0;
    const SWorldPlanes& planes = Planes();
    const int index = TileIndex(tileX, tileY);
    return std::max(planes.groundHeight[index] & 0x1FFF, int(planes.topHeight[0][index]));
}

bool InsideLessMargin(const CWorld& world, int tileX, int tileY)
{
    const STileRect& r = world.rect;
    const int m = world.margin;
    // The right and bottom edges are exclusive: with left 0, right 64 and margin 4, tiles 4 to 59
    // pass.
    return tileX >= r.left + m && tileX < r.right - m && tileY >= r.top + m && tileY < r.bottom - m;
}

// std::clamp needs low <= high. In a world narrower than its two margins the bounds would cross,
// and the inner max then makes low the result.
int ClampTile(int tile, int low, int high) { return std::clamp(tile, low, std::max(low, high)); }

// A fine coordinate whose tile lies outside low..high moves to that edge tile's corner.
int ClampToEdges(int fine, int low, int high)
{
    const int tile = fine >> 8;
    return tile < low ? low * 256 : tile > high ? high * 256 : fine;
}

// Coordinates from 32768 up turn negative here but keep their bits, and LaunchDrop casts them
// back: 40000 is stored as -25536 and read as 40000 again.
SMarkPosition ToMark(int x, int y, int z) { return {int16_t(uint16_t(x)), int16_t(uint16_t(y)), int16_t(uint16_t(z))}; }

// Float products of the shared direction tables, truncated toward zero as integers.
int Trunc(float value) { return int(value); }

} // namespace

IAirStrikeObjects* AirStrikeObjects() { return g_strikeObjectsSlot.Find(); }

// Returns how many pieces were paid for, cutting the order to what the money covers: with 250
// money, price 100 and count 5 it returns 2 and leaves 50. Free payloads and counts of zero or
// less come back unchanged, even without an owner.
int CWorldPlayer::ChargePayload(int32_t payload, int count)
{
    const uint32_t price = uint32_t(RecordValue(payload, kTemplatePriceValue));
    if (count <= 0 || price == 0)
        return count;
    if (owner == nullptr)
        return 0;
    // The price of the whole order in 64 bits: a large price times a large count passes 2^31.
    if (int64_t(owner->money) < int64_t(price) * count)
        count = owner->money > 0 ? int(int64_t(owner->money) / price) : 0;
    // Not even one piece is affordable. The callers take the 0 as a refusal and plan nothing.
    if (count == 0) {
        PlayTalk(1, 0);
        return 0;
    }
    const int64_t cost = int64_t(price) * count; // no more than the money
    owner->money = int32_t(owner->money - cost);
    // Both words take the same cost, and the refund in SendCarriers lowers both again, so keep the
    // two places in step.
    statistics.words[3] = int32_t(statistics.words[3] + cost);
    statistics.words[11] = int32_t(statistics.words[11] + cost);
    return count;
}

// Finds a carrier of the owner's race when the payload must be carried. For other payloads carrier
// stays -1, which BombingAttackFrom ignores. The x and y are tiles.
int CWorldPlayer::MakeBombingAttack(int x, int y, int32_t payload, int count, int spread, int third, int charge)
{
    if (ObjectServices::GetRecord(payload) == nullptr)
        return 0;
    int32_t carrier = -1;
    if (IsCarriedPayload(payload)) {
        auto* database = dynamic_cast<CParameterDatabase*>(ObjectServices::TemplateSource());
        if (database == nullptr || owner == nullptr)
            return 0;
        const std::vector<SParameterTable>& tables = database->GetTables();
        // The first matching table wins. A template reference holds the table index in its upper
        // 16 bits and the record in the lower, so table 3 gives 0x30000, its first record.
        for (size_t t = 0; t < tables.size() && carrier == -1; ++t)
            if (tables[t].category == kCarrierTableType && tables[t].race == owner->race &&
                !tables[t].records.empty() &&
                (uint32_t(tables[t].records.front().GetValue(TemplateValue::ClassId)) & kCarrierClassId) ==
                    kCarrierClassId)
                carrier = int32_t(t << 16);
        if (carrier == -1)
            return 0;
    }
    return MakeBombingAttackWithCarrier(x, y, carrier, payload, count, spread, third, charge);
}

// Only chooses where the strike comes from, since start and target together give its direction:
// the level's start position, else the first live building, else the first live unit, else a tile
// next to the target.
int CWorldPlayer::MakeBombingAttackWithCarrier(int x, int y, int32_t carrier, int32_t payload, int count, int spread,
                                               int third, int charge)
{
    if (world == nullptr || !InsideLessMargin(*world, x, y))
        return 0;
    const STileRect& r = world->rect;
    const SMapPosition target{uint16_t(x * 256), uint16_t(y * 256), 0};
    SMapPosition start{};
    const SLevelPlayerSlot& slot = world->levelInfo.slots[playerIndex & 15];
    CObjectRefArray** lists[] = {GetBuildingList(), GetUnitList()};
    bool found = false;
    // Level start positions count from the corner of the world's rectangle, so left and top are
    // added.
    if ((slot.slotFlags & CLevelInfo::kSlotUsed) != 0) {
        start = {uint16_t((slot.startX + r.left) * 256), uint16_t((slot.startY + r.top) * 256), 0};
        found = true;
    }
    for (CObjectRefArray** list : lists) {
        int32_t index = -1;
        if (!found && NextLiveObject(list, &index) != 0) {
            start = (**list)[index]->GetPosition();
            found = true;
        }
    }
    // The tile below a target in the lower half, otherwise the tile above it. Start and target
    // thus differ and give a direction: in a world from 0 to 64, target row 40 starts from row 41
    // and row 20 from row 19.
    if (!found)
        start = {uint16_t(x * 256), uint16_t(y > (r.top + r.bottom) / 2 ? y * 256 + 256 : y * 256 - 256), 0};
    return BombingAttackFrom(start, target, carrier, payload, count, spread, third, charge);
}

// The payload's kind decides the path. The argument third is the longest delay for timed drops,
// while SendCarriers only checks that it is not negative.
int CWorldPlayer::BombingAttackFrom(const SMapPosition& start, const SMapPosition& target, int32_t carrier,
                                    int32_t payload, int count, int spread, int third, int charge)
{
    if (ObjectServices::GetRecord(payload) == nullptr)
        return 0;
    if (!IsCarriedPayload(payload))
        return DropObjectsAt(start, target, payload, count, spread, third, charge);
    if (carrier == -1)
        return 0;
    return SendCarriers(start, target, carrier, payload, count, spread, third, charge);
}

// Only plans the drops into pendingDrops; LaunchDrop later turns each entry into a falling object.
// Payment follows the checks, so a rejected order costs nothing.
int CWorldPlayer::DropObjectsAt(const SMapPosition& start, const SMapPosition& target, int32_t payload, int count,
                                int scatter, int longestDelay, int charge)
{
    if (world == nullptr || ObjectServices::GetRecord(payload) == nullptr || count <= 0 || scatter < 0 ||
        longestDelay < 0 || !InsideLessMargin(*world, target.TileX(), target.TileY()))
        return 0;
    if (charge != 0 && (count = ChargePayload(payload, count)) == 0)
        return 0;
    const uint8_t direction = uint8_t(AngleOf(int(target.x) - int(start.x), int(target.y) - int(start.y)));
    const STileRect& r = world->rect;
    const int m = world->margin;
    for (int i = 0; i < count; ++i) {
        // The + 1 makes longestDelay itself possible and avoids a division by zero when it is 0.
        // Each drop draws delay, distance and angle in this order, and reordering them changes the
        // result for the same random sequence.
        const int delay = NextRandom() % (longestDelay + 1);
        const int distance = NextRandom() % (scatter + 1);
        const uint8_t angle = uint8_t(NextRandom() & 255);
        const int tileX = ClampTile(target.TileX() + Trunc(float(distance) * SinTable[angle]), r.left + m, r.right - m);
        const int tileY = ClampTile(target.TileY() - Trunc(float(distance) * CosTable[angle]), r.top + m, r.bottom - m);
        // The target's offset within its tile is kept, so a drop with distance 0 that was not
        // clamped lands exactly on the target.
        pendingDrops.Add(SPendingDrop{
            delay, direction,
            ToMark(tileX * 256 + (target.x & 255), tileY * 256 + (target.y & 255), TileHeight(tileX, tileY)), payload});
    }
    return 1;
}

void CWorldPlayer::LaunchDrop(const SPendingDrop& drop)
{
    if (world == nullptr)
        return;
    const SMapPosition to{uint16_t(drop.target.x), uint16_t(drop.target.y), uint16_t(drop.target.z)};
    const int z = to.z;
    const int top = std::min(z + kDropRise, kDropCeiling);
    // Height divided by the tangent gives the ground distance covered during the fall. A full rise
    // of 4096 at this slope, about 62 degrees, gives some 2190 units or 8.5 tiles.
    const int run = Trunc(float(top - z) / TanTable[kDropSlope]);
    // The start lies back against the strike direction, so the object flies along it and comes
    // down on the target.
    int x = int(to.x) - Trunc(float(run) * SinTable[drop.direction]);
    int y = int(to.y) + Trunc(float(run) * CosTable[drop.direction]);
    const STileRect& r = world->rect;
    // Moves a start outside the world to a tile inside it: with edges 0 and 64, tile -3 becomes 1
    // and tile 70 becomes 62. The target stays, so the fall only gets steeper.
    auto clampFine = [](int fine, int low, int high) {
        const int tile = fine >> 8;
        if (tile < low)
            return (low + 1) * 256;
        if (tile >= high)
            return (high - 2) * 256;
        return fine;
    };
    x = clampFine(x, r.left, r.right);
    y = clampFine(y, r.top, r.bottom);
    AirStrikeObjects()->LaunchFall(drop.templateRef, SMapPosition{uint16_t(x), uint16_t(y), uint16_t(top)}, to, this);
}

// Sends enough carriers for the whole load, each with its own drop point and spawn point. A count
// of 0 is valid and sends one carrier with no load, free of charge.
int CWorldPlayer::SendCarriers(const SMapPosition& start, const SMapPosition& target, int32_t carrier, int32_t payload,
                               int count, int spacing, int third, int charge)
{
    if (world == nullptr || count < 0 || spacing < 0 || third < 0)
        return 0;
    const STileRect& r = world->rect;
    const int targetX = target.TileX(), targetY = target.TileY();
    if (targetX < r.left || targetX >= r.right || targetY < r.top || targetY >= r.bottom)
        return 0;
    // Every test that can fail comes before the payment: the carrier must be one and must carry.
    const CTemplateRecord* carrierRecord = ObjectServices::GetRecord(carrier);
    if (carrierRecord == nullptr ||
        (uint32_t(carrierRecord->GetValue(TemplateValue::ClassId)) & kCarrierClassId) != kCarrierClassId)
        return 0;
    const int capacity = carrierRecord->GetValue(StrikeCarrierValue::Capacity);
    if (capacity <= 0)
        return 0;
    // Remembers whether money is really taken, so that a failed launch of a free or uncharged load
    // refunds nothing.
    const bool paid = charge != 0 && count > 0 && RecordValue(payload, kTemplatePriceValue) != 0;
    if (charge != 0 && count > 0 && (count = ChargePayload(payload, count)) == 0)
        return 0;

    const uint8_t m = uint8_t(AngleOf(int(target.x) - int(start.x), int(target.y) - int(start.y)));
    const float sinM = SinTable[m], cosM = CosTable[m];
    // Rounded up: 7 pieces at capacity 3 need 3 carriers, loaded 3, 3 and 1. The sum is 64-bit so
    // that a large count cannot overflow.
    const int carriers = count == 0 ? 1 : int((int64_t(count) + capacity - 1) / capacity);
    // The spacing in tiles is shared among the carriers: 10 tiles for 3 carriers gives 640 units,
    // while 4 tiles would give 256 and is raised to 384.
    const int t = std::max(int(int64_t(spacing) * 256 / (carriers + 1)), kMinCarrierSpacing);
    const int approach = carrierRecord->GetValue(StrikeCarrierValue::ApproachDistance) * 256;
    int remaining = count;
    for (int v = 0; v < carriers; ++v) {
        // Carrier 0 leads, odd ones go to one side and even ones to the other. For v = 1, 2, 3, 4
        // lateral is t, -t, 2t, -2t and behind is t, t, 2t, 2t.
        const int lateral = (v & 1) != 0 ? t * ((v + 1) / 2) : -t * (v / 2);
        const int behind = t * ((v + 1) / 2);
        const float baseX = float(target.x) + float(lateral) * cosM - float(behind) * sinM;
        const float baseY = float(target.y) + float(behind) * cosM + float(lateral) * sinM;
        int dropX = Trunc(baseX), dropY = Trunc(float(target.y) + float(lateral) * sinM);
        dropX = ClampToEdges(dropX, r.left, r.right);
        dropY = ClampToEdges(dropY, r.top, r.bottom);
        const SMapPosition drop{uint16_t(dropX), uint16_t(dropY), uint16_t(TileHeight(dropX >> 8, dropY >> 8))};
        // The spawn point lies the approach distance further back against the heading, so the
        // carrier flies in towards the target.
        int spawnX = Trunc(baseX) - Trunc(float(approach) * sinM);
        int spawnY = Trunc(baseY) + Trunc(float(approach) * cosM);
        // Clamped before the narrowing to 16 bits, since a negative coordinate would wrap to the
        // far side of the map.
        if ((spawnX >> 8) < r.left)
            spawnX = r.left * 256;
        else if ((spawnX >> 8) >= r.right)
            spawnX = (r.right - 1) * 256;
        if ((spawnY >> 8) < r.top)
            spawnY = r.top * 256;
        else if ((spawnY >> 8) >= r.bottom)
            spawnY = (r.bottom - 1) * 256;
        const SMapPosition spawn{uint16_t(spawnX), uint16_t(spawnY),
                                 uint16_t(std::min(TileHeight(spawnX >> 8, spawnY >> 8) + kCarrierRise, kSkyTop))};
        const int load = std::min(capacity, remaining);
        remaining = std::max(remaining - capacity, 0);
        CGameObject* plane = ObjectServices::World().CreateObjectFromTemplate(carrier, this, 1);
        // A plane that could not be created counts as not launched, so its load is refunded below.
        const int launched = plane != nullptr
                                 ? AirStrikeObjects()->LaunchCarrier(plane, spawn, drop, payload, load, spacing, behind)
                                 : 0;
        if (plane != nullptr)
            plane->Release(); // the world holds a launched carrier from here
        // A carrier that could not start gives the price of its load back.
        if (launched == 0 && paid && owner != nullptr) {
            // Covers this carrier's load only: at price 100, a failed carrier with 3 pieces
            // returns 300, and the other carriers stay paid.
            const int64_t refund = int64_t(uint32_t(RecordValue(payload, kTemplatePriceValue))) * load;
            owner->money = int32_t(owner->money + refund);
            statistics.words[3] = int32_t(statistics.words[3] - refund);
            statistics.words[11] = int32_t(statistics.words[11] - refund);
        }
    }
    return 1;
}
