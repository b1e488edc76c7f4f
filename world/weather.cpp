/*
 * Runs a world's timed weather: every Tick ages each effect by one, and an effect that is due
 * rises, holds, falls or ends. Clouds paint their strength into the shared weather plane, storms
 * and meteor rains launch projectiles at random tiles, and winds are summed into the world's wind
 * values, which in turn push the clouds. A cloud standing alone overwrites its cells, but while
 * clouds overlap the plane is cleared and all of them are added again at intervals. Each cloud's
 * stored strength must therefore match what it last painted.
 */
#include "world/weather.h"

#include "core/containers/array_stream.h"
#include "core/containers/tables.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/map_object.h"
#include "objects/parameters/parameter_database.h"
#include "objects/parameters/parameter_files.h"
#include "objects/sight/sight_table.h"
#include "objects/system/random_streams.h"
#include "objects/system/type_mask.h"
#include "world/tiles/cell_lists.h"
#include "world/terrain/terrain_height.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>

namespace {

// A strike's level by power (rows) and a draw of 0..19 (columns).
constexpr uint8_t kPowerTable[11][20] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 3, 3, 4, 4},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 5},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 5, 6},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7},
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 7, 8},
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9},
    {0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10},
};

// Parameter-database links of the projectile records the weather launches.
constexpr int kLightningLink = 4;
constexpr int kMeteorLink = 5;

// Heights in 1/256 tile: a meteor starts 4096 above its target, but never above 7936.
constexpr int kMeteorDrop = 4096;
// 3840 + 4096 is 7936, so the two start rules meet without a jump: a target at 3839 starts its
// meteor at 7935, one at 5000 at 7936.
constexpr int kMeteorHighTarget = 3840;
constexpr int kMeteorTopStart = 7936;

int Round(float v) { return static_cast<int>(std::nearbyint(v)); }
// Cuts the fraction off, so a distance of 9.9 counts as 9. The 64-bit argument keeps the sum of
// squares from overflowing.
int TruncSqrt(int64_t v) { return static_cast<int>(std::sqrt(static_cast<double>(v))); }
// A full turn is 256 steps. The mask wraps negative angles too: -4 reads entry 252, so callers may
// add offsets freely.
float Sin(int d) { return SinTable[d & 0xff]; }
float Cos(int d) { return CosTable[d & 0xff]; }

// The level never exceeds the power. Power 5 with a draw of 14 gives level 2 and with 19 level 5;
// level 0 still launches a strike, with the first record.
int StrikeLevel(int power)
{
    const int draw = NextRandom() % 20;
    return kPowerTable[std::clamp(power, 0, 10)][draw];
}

// The world's rectangle in cells (right and bottom exclusive).
SCellRect CellRectOf(const STileRect& r) { return {r.left >> 2, r.top >> 2, (r.right + 3) >> 2, (r.bottom + 3) >> 2}; }

// The number of records of the table a template reference points into; 0 for none.
int RecordCountOf(int32_t templateRef)
{
    if (templateRef < 0)
        return 0;
    const auto& tables = ParameterDatabase().GetTables();
    // The upper 16 bits of a reference select the table, the lower 16 the record: 0x00030002 is
    // record 2 of table 3.
    const size_t table = static_cast<uint32_t>(templateRef) >> 16;
    return table < tables.size() ? static_cast<int>(tables[table].records.size()) : 0;
}

// Keeps the table half of the reference and replaces the record: type 0x00050002 with index 3
// gives 0x00050003. A negative index would borrow from the table half; the launchers call this
// only with at least one record, which keeps the index at 0 or above.
int32_t ProjectileRef(int32_t type, int index)
{
    return static_cast<int32_t>((static_cast<uint32_t>(type) & 0xffff0000u) + static_cast<uint32_t>(index));
}

// One walk of an effect record, used for saving and loading alike. The owner reference sits
// between the first eleven values and the rest; the caller handles it.
template <class Io>
void WalkHead(Io& io, SWeatherEffect& e)
{
    // The order of the fields here and in WalkTail is the saved layout. Moving, adding or dropping
    // one makes earlier saves unreadable.
    io.Byte(e.kind);
    for (int32_t* v :
         {&e.id, &e.x, &e.y, &e.radius, &e.rise, &e.full, &e.fall, &e.intensity, &e.power, &e.direction, &e.elevation})
        io.I32(*v);
}
template <class Io>
void WalkTail(Io& io, SWeatherEffect& e)
{
    io.I32(e.endOfFull);
    io.I32(e.end);
    io.Byte(e.phase);
    for (int32_t* v : {&e.lastUpdate, &e.elapsed, &e.nextUpdate, &e.strength, &e.overlaps, &e.driftX, &e.driftY})
        io.I32(*v);
}

struct SWriter {
    CStream& s;
    void Byte(uint8_t& v) { WriteValue(s, v); }
    void I32(int32_t& v) { WriteValue(s, v); }
};
struct SReader {
    CStream& s;
    void Byte(uint8_t& v) { ReadValue(s, v); }
    void I32(int32_t& v) { ReadValue(s, v); }
};

class CNoProjectiles : public IWeatherProjectiles {};
CNoProjectiles g_noProjectiles;
const TServiceSlot<IWeatherProjectiles> g_projectilesSlot{"IWeatherProjectiles", &g_noProjectiles};

} // namespace

IWeatherProjectiles* WeatherProjectiles() { return g_projectilesSlot.Find(); }

// Goes by the stored phase rather than by t, so Tick sets the phase before asking. With intensity
// 10 and rise 100, t = 50 gives 5; with end 300 and fall 100, t = 275 in the last phase gives 2.
// Append and Load keep rise and fall at 1 or more, so neither division meets a zero.
int32_t SWeatherEffect::StrengthAt(int32_t t) const
{
    switch (phase) {
    case 0:
        return t > rise ? intensity : t * intensity / rise;
    case 1:
        return intensity;
    default:
        return (end - t) * intensity / fall;
    }
}

std::unique_ptr<IWorldWeather> CWeatherFactory::Create(CWorld& world) { return std::make_unique<CWeather>(world); }

CWeather::CWeather(CWorld& world) : m_world(world) { LookUpProjectileTypes(); }

// The references and counts are not saved, so both the constructor and Load fetch them from the
// parameter database. A count of 0 makes the launchers do nothing.
void CWeather::LookUpProjectileTypes()
{
    m_lightningType = ParameterDatabase().GetSpecialUpdateLink(kLightningLink);
    m_meteorType = ParameterDatabase().GetSpecialUpdateLink(kMeteorLink);
    m_lightningKinds = RecordCountOf(m_lightningType);
    m_meteorKinds = RecordCountOf(m_meteorType);
}

void CWeather::SetProjectileTypes(int32_t lightningType, int lightningKinds, int32_t meteorType, int meteorKinds)
{
    m_lightningType = lightningType;
    m_lightningKinds = lightningKinds;
    m_meteorType = meteorType;
    m_meteorKinds = meteorKinds;
}

// ---- Adding effects ----

SWeatherEffect& CWeather::Append(uint8_t kind, int rise, int full, int fall)
{
    // Growing the vector may move the records, so a reference to an effect must not be kept across
    // a call to Append. The minimum of 1 per stage protects StrengthAt's divisions: rise 0, full
    // 100, fall 50 become 1, 100, 50, with endOfFull 101 and end 151.
    SWeatherEffect& e = m_effects.emplace_back();
    e.kind = kind;
    e.rise = std::max(rise, 1);
    e.full = std::max(full, 1);
    e.fall = std::max(fall, 1);
    e.endOfFull = e.rise + e.full;
    e.end = e.endOfFull + e.fall;
    return e;
}

void CWeather::AddCloud(uint8_t kind, int x, int y, int radius, int rise, int full, int fall, int level, int id)
{
    // Callers pass tiles, but a cloud is stored in cells of 4 tiles: x 130 becomes 32, and the
    // minimum radius of 4 still leaves one cell. Level 5 becomes intensity 5 * 255 / 10 = 127.
    radius = std::clamp(radius, 4, 127);
    SWeatherEffect& e = Append(kind, rise, full, fall);
    e.id = id == -1 ? m_nextId++ : id;
    e.x = x / 4;
    e.y = y / 4;
    e.radius = radius / 4;
    e.intensity = std::clamp(level, 1, 10) * 255 / 10;
    e.nextUpdate = kind == 0 ? kRainPeriod : kSnowPeriod;
    ++(kind == 0 ? m_rainCount : m_snowCount);
    // Must come last, since it reads the position and radius of the new cloud.
    UpdateOverlaps();
}

void CWeather::AddRain(int x, int y, int radius, int rise, int full, int fall, int level, int id)
{
    AddCloud(0, x, y, radius, rise, full, fall, level, id);
}

void CWeather::AddSnow(int x, int y, int radius, int rise, int full, int fall, int level)
{
    AddCloud(1, x, y, radius, rise, full, fall, level, -1);
}

void CWeather::AddStorm(int x, int y, int radius, int rise, int full, int fall, int rainLevel, int frequency, int power,
                        CWorldPlayer* owner)
{
    // The cloud and the lightning share this id, by which RemoveCloud finds the second when it
    // picks the first. The cloud is added before the lightning record is appended, as its own
    // append could move that record.
    const int id = m_nextId++;
    AddCloud(0, x, y, radius, rise, full, fall, rainLevel, id);
    SWeatherEffect& e = Append(2, rise, full, fall);
    e.id = id;
    // Unlike the cloud, the lightning record keeps its position and radius in tiles, because
    // StrikeTile draws tiles from it.
    e.x = x;
    e.y = y;
    e.radius = std::clamp(radius, 1, 127);
    e.intensity = std::clamp(frequency, 1, 10);
    e.power = std::clamp(power, 1, 10);
    e.owner = owner;
    e.nextUpdate = kStrikeWait;
    ++m_lightningCount;
}

void CWeather::AddMeteorRain(int x, int y, int radius, int rise, int full, int fall, int frequency, int power,
                             int direction, int elevation, CWorldPlayer* owner)
{
    SWeatherEffect& e = Append(3, rise, full, fall);
    e.id = m_nextId++;
    e.x = x;
    e.y = y;
    // As for lightning: a radius below 1 would make the strike draw divide by zero.
    e.radius = std::clamp(radius, 1, 127);
    e.intensity = std::clamp(frequency, 1, 10);
    e.power = std::clamp(power, 1, 10);
    // -1 asks for a random value. The random elevation, 48 + 0..16, spans the same 48..64 to which
    // a given one is clamped.
    e.direction = direction == -1 ? (NextRandom() & 0xff) : (direction & 0xff);
    e.elevation = elevation == -1 ? 48 + NextRandom() % 17 : std::clamp(elevation, 48, 64);
    e.owner = owner;
    e.nextUpdate = kStrikeWait;
    ++m_meteorCount;
}

int CWeather::AddWind(int rise, int full, int fall, int strength, int direction)
{
    SWeatherEffect& e = Append(4, rise, full, fall);
    e.id = m_nextId++;
    e.intensity = std::clamp(strength, 1, 10);
    e.direction = direction & 0xff;
    e.nextUpdate = kWindPeriod;
    return ++m_windCount;
}

// Compares every cloud with the others after the list has changed and decides whether Tick may
// paint clouds one by one or has to repaint them together.
void CWeather::UpdateOverlaps()
{
    bool any = false;
    for (SWeatherEffect& a : m_effects) {
        if (!a.IsCloud())
            continue;
        a.overlaps = 0;
        for (const SWeatherEffect& b : m_effects) {
            if (&a == &b || !b.IsCloud())
                continue;
            const int64_t dx = a.x - b.x;
            const int64_t dy = a.y - b.y;
            // Touching is not overlapping: with radii 5 and 5, an offset of 7, 7 is distance 9 and
            // overlaps, while 10, 0 does not.
            if (TruncSqrt(dx * dx + dy * dy) < a.radius + b.radius) {
                a.overlaps = 1;
                break;
            }
        }
        any = any || a.overlaps != 0;
    }
    // The last overlap has just ended, but cells may still hold the merged values of both clouds.
    // One more full repaint cleans them before single painting resumes.
    if (m_overlap != 0 && !any)
        m_refreshOnce = 1;
    m_overlap = any ? 1 : 0;
    if (any)
        m_refreshCountdown = m_rainCount == 0 ? kSnowPeriod : kRainPeriod;
}

// ---- The tick ----

int32_t CWeather::Interval(const SWeatherEffect& e, int grain, int strength) const
{
    // Bigger and stronger effects strike more often: grain 400, radius 10 and strength 5 give 8,
    // hence a wait of 4 to 11 ticks. The result must be at least 1, because Tick counts up before
    // it compares for equality and would never meet a nextUpdate equal to the present tick.
    const int it = grain / std::max(e.radius * strength, 1);
    if (it < 2)
        return 1;
    return NextRandom() % it + it / 2;
}

void CWeather::Tick(uint32_t /*flags*/)
{
    int32_t* wind = m_world.wind;
    // Kept in a local because m_refreshOnce is cleared just below, while the loop still has to
    // treat this tick's clouds as a joint repaint.
    const bool refresh = m_overlap != 0 || m_refreshOnce != 0;
    bool refreshTick = false;
    // The countdown is tested before it is lowered, so a value of 3 fires on the fourth tick; the
    // wind, snow and gust countdowns work alike. The plane must be empty before the loop, as each
    // cloud then adds its share.
    if (refresh && m_refreshCountdown-- <= 0) {
        m_refreshOnce = 0;
        m_refreshCountdown = m_rainCount == 0 ? kSnowPeriod : kRainPeriod;
        ClearClouds();
        refreshTick = true;
    }
    bool windTick = false;
    int32_t ax = 0;
    int32_t ay = 0;
    if (m_windCount > 0 && m_windCountdown-- <= 0) {
        m_windCountdown = kWindPeriod;
        std::fill(wind, wind + 6, 0);
        windTick = true;
    }

    // There is no increment in the header: after a removal the next effect already stands at i and
    // would otherwise be skipped.
    for (size_t i = 0; i < m_effects.size();) {
        SWeatherEffect& e = m_effects[i];
        ++e.elapsed;
        bool due;
        // Overlapping clouds all wait for the common repaint and winds for the common wind tick,
        // so that each sum is complete. Only the other effects follow their own nextUpdate.
        if (e.IsCloud() && refresh)
            due = refreshTick;
        else if (e.Kind() == EWeatherKind::Wind)
            due = windTick;
        else
            due = e.elapsed == e.nextUpdate;
        if (!due) {
            ++i;
            continue;
        }
        // The end is noticed only when the effect is due, so a record can outlast its end for a
        // while. Past this test, elapsed is below end and the falling strength cannot turn
        // negative.
        if (e.elapsed >= e.end) {
            if (!EndEffect(i))
                ++i;
            continue;
        }
        // With rise 10 and endOfFull 30, tick 9 is phase 0, tick 10 phase 1 and tick 30 phase 2.
        e.phase = e.elapsed < e.rise ? 0 : (e.elapsed < e.endOfFull ? 1 : 2);
        int32_t interval = 0;
        switch (e.Kind()) {
        case EWeatherKind::Rain:
        case EWeatherKind::Snow:
            UpdateCloud(e, refreshTick);
            interval = e.kind == 0 ? kRainPeriod : kSnowPeriod;
            break;
        case EWeatherKind::Lightning: {
            const int s = e.StrengthAt(e.elapsed);
            // Whole-number division can leave the strength at 0 early in the rise or late in the
            // fall. The storm then does not strike but looks again after kStrikeWait.
            if (s > 0) {
                StormStrike(e);
                interval = Interval(e, 400, s);
            } else {
                interval = kStrikeWait;
            }
            break;
        }
        case EWeatherKind::MeteorRain: {
            const int s = e.StrengthAt(e.elapsed);
            if (s > 0) {
                RainMeteor(e);
                interval = Interval(e, 500, s);
            } else {
                interval = kStrikeWait;
            }
            break;
        }
        case EWeatherKind::Wind: {
            const int s = e.StrengthAt(e.elapsed);
            // Winds add up as vectors, so opposite ones cancel. Direction 0 points towards smaller
            // y, which is why the cosine is subtracted.
            ax += static_cast<int32_t>(s * Sin(e.direction));
            ay -= static_cast<int32_t>(s * Cos(e.direction));
            interval = kWindPeriod;
            break;
        }
        }
        SWeatherEffect& after = m_effects[i]; // strikes never add effects, but stay safe
        after.lastUpdate = after.elapsed;
        after.nextUpdate = after.elapsed + interval;
        ++i;
    }

    if (windTick) {
        // Length 6 becomes strength 9 and the vector is stretched to match; length 12 would give
        // 18 and is held at 15. A zero length is kept out of the divisions. Both triples start
        // equal, and the second is then varied by UpdateGusts.
        const int c = TruncSqrt(int64_t(ax) * ax + int64_t(ay) * ay);
        const int strength = std::min(c * 15 / 10, 15);
        const int x = c == 0 ? 0 : ax * strength / c;
        const int y = c == 0 ? 0 : ay * strength / c;
        const int32_t values[6] = {x, y, strength, x, y, strength};
        std::copy(values, values + 6, wind);
    }
    if (m_snowCountdown-- <= 0) {
        m_snowCountdown = kSnowPeriod;
        // m_snowActive keeps the sweep going after the last snow cloud has gone, until the objects
        // have lost their snow.
        if (m_snowCount > 0 || m_snowActive != 0)
            m_snowActive = UpdateSnowCover();
    }
    if (m_gustCountdown-- <= 0) {
        m_gustCountdown = kGustPeriod;
        UpdateGusts();
    }
}

// Ends the effect at `index`; true when the record was removed (the next one takes its place).
bool CWeather::EndEffect(size_t index)
{
    SWeatherEffect& e = m_effects[index];
    switch (e.Kind()) {
    case EWeatherKind::Rain:
    case EWeatherKind::Snow: {
        // Takes off the strength last painted, which is why UpdateCloud has to record it.
        PaintCloud(e.x, e.y, e.radius, -e.strength, false);
        int32_t& count = e.kind == 0 ? m_rainCount : m_snowCount;
        const int32_t other = e.kind == 0 ? m_snowCount : m_rainCount;
        --count;
        // With no cloud left, clearing the whole plane also removes remainders that clamped sums
        // may have left behind.
        if (count == 0 && other == 0)
            ClearClouds();
        break;
    }
    case EWeatherKind::Lightning:
        --m_lightningCount;
        break;
    case EWeatherKind::MeteorRain:
        --m_meteorCount;
        break;
    case EWeatherKind::Wind:
        --m_windCount;
        break;
    }
    // Erasing invalidates e, so the counts are settled first. The overlaps come after it, so that
    // the removed cloud no longer counts.
    m_effects.erase(m_effects.begin() + static_cast<std::ptrdiff_t>(index));
    UpdateOverlaps();
    return true;
}

void CWeather::UpdateCloud(SWeatherEffect& e, bool refreshing)
{
    // Drift is wind times elapsed ticks over 4: wind 12 for 100 ticks adds 300.
    const int32_t delta = e.elapsed - e.lastUpdate;
    e.driftX += m_world.wind[0] * delta / 4;
    e.driftY += m_world.wind[1] * delta / 4;
    const int oldX = e.x;
    const int oldY = e.y;
    bool moved = false;
    for (auto [pos, drift] : {std::pair{&e.x, &e.driftX}, std::pair{&e.y, &e.driftY}}) {
        // 1024 units of drift make one cell. The shift rounds down, so a drift of -1 moves the
        // cloud one cell back and leaves 1023, which is the same place.
        const int q = *drift >> 10;
        if (q != 0) {
            *pos += q;
            *drift += *drift > 0 ? -1024 : 1024;
            moved = true;
        }
    }
    // The old spot is wiped before the new one is painted. In a joint repaint the plane is already
    // empty, and subtracting would eat into clouds painted earlier in the same tick.
    if (moved && !refreshing && e.strength > 0)
        PaintCloud(oldX, oldY, e.radius, -e.strength, false);
    const int h = e.StrengthAt(e.elapsed);
    // A joint repaint adds, so overlapping clouds build up. Otherwise the cloud stands alone and
    // may overwrite its cells, and nothing is painted when neither place nor strength has changed.
    if (refreshing)
        PaintCloud(e.x, e.y, e.radius, h, false);
    else if (moved || h != e.strength)
        PaintCloud(e.x, e.y, e.radius, h, true);
    e.strength = h;
}

void CWeather::PaintCloud(int x, int y, int radius, int value, bool store)
{
    // The cell indices are derived from this rectangle, so an invalid one could lead the writes
    // outside the plane.
    if (!IsValidWorldRect(m_world.rect))
        return;
    value = std::min(value, 255);
    const int full = value;
    // Division truncates towards zero, so a negative value removes what the positive one added:
    // 127 gives 95 and 63, -127 gives -95 and -63. Only clamping can break the balance.
    const int edge = value * 75 / 100;
    const int rim = value * 50 / 100;
    uint8_t* grid = Planes().weather;
    const CCellCircle circle(x, y, radius, CellRectOf(m_world.rect));
    for (int cy = circle.Top(); cy <= circle.Bottom(); ++cy) {
        const int dy = std::abs(cy - y);
        for (int cx = circle.Left(cy); cx <= circle.Right(cy); ++cx) {
            const int dx = std::abs(cx - x);
            // Approximates the distance without a root: dx 4, dy 2 give 5. With radius 6 that is
            // the edge, nearer cells get the full value and farther ones the rim value.
            const int d = std::max(dx, dy) + std::min(dx, dy) / 2;
            const int v = d < radius - 1 ? full : (d == radius - 1 ? edge : rim);
            uint8_t& cell = grid[CellIndex(cx, cy)];
            // Clamped before narrowing to a byte, so that 200 + 100 stays at 255 instead of
            // wrapping to 44.
            cell = static_cast<uint8_t>(store ? std::clamp(v, 0, 255) : std::clamp(cell + v, 0, 255));
        }
    }
}

void CWeather::ClearClouds() { m_world.ClearWeatherCells(); }

// Rebuilds the plane from the stored strengths without ageing or moving a cloud. Load restores the
// records but does not paint them, so this has to follow before the cells match.
void CWeather::RestoreClouds()
{
    ClearClouds();
    for (const SWeatherEffect& e : m_effects)
        if (e.IsCloud())
            PaintCloud(e.x, e.y, e.radius, e.strength, false);
}

// Adjusts the snow on the objects of the world's cells and returns 1 while some object stands in
// heavy enough weather or had more than 3 levels left to melt.
int CWeather::UpdateSnowCover()
{
    if (!IsValidWorldRect(m_world.rect))
        return 0;
    const SCellRect cells = CellRectOf(m_world.rect);
    int any = 0;
    for (int cy = cells.top; cy < cells.bottom; ++cy) {
        for (int cx = cells.left; cx < cells.right; ++cx) {
            const int g = Planes().weather[CellIndex(cx, cy)];
            ForEachLiveInCell(cx, cy, [&](CGameObject& object) {
                const CTypeMask id = object.GetClassId();
                // The kind test must precede the cast below, as cells can list objects that are
                // not map objects.
                if (!IsKind(id, ClassId::MapObject) || IsKind(id, ClassId::MapEffect) || object.GetPosition().z >= 8192)
                    return;
                auto& m = static_cast<CMapObject&>(object);
                const int level = m.GetSnowLevel();
                if (g >= 50) {
                    any = 1;
                    // Snow grows faster in heavier weather but never beyond the cell's value: at
                    // 120, level 10 becomes 12 and level 119 becomes 120.
                    m.SetSnowLevel(std::min(g, level + g / 50));
                } else {
                    if (level > 3)
                        any = 1;
                    // Melting takes 3 a sweep: level 5 drops to 2 and still reports work, then 2
                    // drops to 0 and reports none.
                    m.SetSnowLevel(level > 3 ? level - 3 : 0);
                }
            });
        }
    }
    return any;
}

void CWeather::UpdateGusts()
{
    // Each gust component wanders by -1, 0 or 1 within -4..4. It is added to the steady wind in
    // entries 0 and 1, which stay untouched, so gusts do not pile up.
    m_gustX = std::clamp(m_gustX + NextRandom() % 3 - 1, -4, 4);
    m_gustY = std::clamp(m_gustY + NextRandom() % 3 - 1, -4, 4);
    int32_t* wind = m_world.wind;
    wind[3] = wind[0] + m_gustX;
    wind[4] = wind[1] + m_gustY;
    wind[5] = TruncSqrt(int64_t(wind[3]) * wind[3] + int64_t(wind[4]) * wind[4]);
}

// ---- Strikes ----

// The tile a strike of the record aims at: a random point of its disc; false outside the world.
bool CWeather::StrikeTile(const SWeatherEffect& e, int* x, int* y) const
{
    // The + 1 lets the rim be hit and keeps the divisor above 0 even for a radius of 0, which Load
    // accepts. Since the distance is drawn evenly, tiles near the centre are hit more often than
    // those near the rim.
    const int r = NextRandom() % (e.radius + 1);
    const int a = NextRandom() & 0xff;
    *x = e.x + Round(Sin(a) * r);
    *y = e.y - Round(Cos(a) * r);
    return m_world.rect.Contains(*x, *y);
}

void CWeather::StormStrike(const SWeatherEffect& e)
{
    int x = 0;
    int y = 0;
    if (!StrikeTile(e, &x, &y))
        return;
    // The highest surface of a square around the tile draws the strike.
    const int first = NextRandom() % 3 != 0 ? 6 : 4;
    // Two draws in three reach 6 to 8 tiles, the others 4 to 6.
    const int h = first + NextRandom() % 3;
    const STileRect& w = m_world.rect;
    int bestX = x;
    int bestY = y;
    // Starting below 0 lets a tile of height 0 win. Among equals the first in row order stays,
    // because only a greater height replaces it.
    int best = -1;
    for (int ty = std::max(y - h, w.top); ty <= std::min(y + h, w.bottom - 1); ++ty) {
        for (int tx = std::max(x - h, w.left); tx <= std::min(x + h, w.right - 1); ++tx) {
            const int height = SurfaceHeightAtTile(tx, ty);
            if (height > best) {
                best = height;
                bestX = tx;
                bestY = ty;
            }
        }
    }
    const SWeatherPoint p{bestX * 256 + 128, bestY * 256 + 128, best};
    const int level = StrikeLevel(e.power);
    // Scales the level to the available records: with 6 of them, level 5 gives index 2 and level
    // 10 the last, 5. Without records the launcher stops before using the index.
    LaunchLightning(p, (m_lightningKinds - 1) * level / 10, e.owner);
}

SWeatherPoint CWeather::MeteorTarget(int x, int y) const
{
    SMapPosition p;
    // The largest plane tile, 255, gives 65408, which still fits the 16-bit coordinate.
    p.x = static_cast<uint16_t>(x * 256 + 128);
    p.y = static_cast<uint16_t>(y * 256 + 128);
    const int ground = SampleGroundHeight(p);
    const int water = SampleWaterHeight(p);
    // Over water the meteor aims at the water's surface rather than at the ground below it.
    return {x * 256 + 128, y * 256 + 128, std::max(ground, water)};
}

void CWeather::RainMeteor(const SWeatherEffect& e)
{
    int x = 0;
    int y = 0;
    if (!StrikeTile(e, &x, &y))
        return;
    const SWeatherPoint target = MeteorTarget(x, y);
    // Scatters the direction by -4..3 steps and lowers the elevation by 1..4, so that the meteors
    // of one rain do not fall in parallel.
    const int dir = e.direction + (NextRandom() & 7) - 4;
    const int elevation = e.elevation + (NextRandom() & 3) - 4;
    // The horizontal run-up for a drop of 4096: an elevation of 48 steps, 67.5 degrees, gives
    // about 1697, between 6 and 7 tiles. At 0 and 128 the tangent is zero, so those are kept out
    // of the division.
    const int t = (elevation == 0 || elevation == 128) ? 0 : Round(4096.0f / TanTable[elevation & 0xff]);
    const STileRect& w = m_world.rect;
    SWeatherPoint start;
    // The start is held inside the world, so near a border the path becomes steeper than the
    // elevation asks for.
    start.x = std::clamp(target.x + Round(Sin(dir) * t), w.left * 256, (w.right - 1) * 256);
    start.y = std::clamp(target.y - Round(Cos(dir) * t), w.top * 256, (w.bottom - 1) * 256);
    start.z = target.z < kMeteorHighTarget ? target.z + kMeteorDrop : kMeteorTopStart;
    const int level = StrikeLevel(e.power);
    LaunchMeteor(start, target, (m_meteorKinds - 1) * level / 10, e.owner);
}

// Single strikes from scripts: a tile outside the world or a negative power strikes nothing.
void CWeather::StrikeLightning(int x, int y, int power)
{
    if (!m_world.rect.Contains(x, y) || power < 0)
        return;
    const SWeatherPoint p{x * 256 + 128, y * 256 + 128, SurfaceHeightAtTile(x, y)};
    // Scripts choose the record directly, with no random level: power 10 or more takes the last
    // one. The strike belongs to no player.
    LaunchLightning(p, std::min(power, 10) * (m_lightningKinds - 1) / 10, nullptr);
}

void CWeather::DropMeteor(int x, int y, int power)
{
    if (!m_world.rect.Contains(x, y) || power < 0)
        return;
    const SWeatherPoint target = MeteorTarget(x, y);
    // The start keeps the target's x and y, so a scripted meteor falls straight down.
    SWeatherPoint start = target;
    start.z = target.z < kMeteorHighTarget ? target.z + kMeteorDrop : kMeteorTopStart;
    LaunchMeteor(start, target, std::min(power, 10) * (m_meteorKinds - 1) / 10, nullptr);
}

// Without projectile records (no parameters loaded) a strike has nothing to launch.
void CWeather::LaunchLightning(const SWeatherPoint& p, int index, CWorldPlayer* owner)
{
    if (m_lightningKinds > 0)
        WeatherProjectiles()->LaunchLightning(p, ProjectileRef(m_lightningType, index), owner);
}

void CWeather::LaunchMeteor(const SWeatherPoint& start, const SWeatherPoint& target, int index, CWorldPlayer* owner)
{
    if (m_meteorKinds > 0)
        WeatherProjectiles()->LaunchMeteor(start, target, ProjectileRef(m_meteorType, index), owner);
}

// Picks the cloud or storm over the tile with the most time left and lets it fade early, together
// with the effect that shares its id. Returns 0 when nothing covers the tile; meteor rains and
// winds are not considered.
int CWeather::RemoveCloud(int x, int y)
{
    auto inside = [](const SWeatherEffect& e, int px, int py) {
        const int64_t dx = e.x - px;
        const int64_t dy = e.y - py;
        return TruncSqrt(dx * dx + dy * dy) <= e.radius;
    };
    SWeatherEffect* chosen = nullptr;
    for (SWeatherEffect& e : m_effects) {
        // Clouds are kept in cells and lightning in tiles, so the point is converted for clouds
        // alone.
        const bool hit = e.IsCloud() ? inside(e, x / 4, y / 4) : e.Kind() == EWeatherKind::Lightning && inside(e, x, y);
        if (hit && (chosen == nullptr || e.end - e.elapsed > chosen->end - chosen->elapsed))
            chosen = &e;
    }
    if (chosen == nullptr)
        return 0;
    SWeatherEffect* partner = nullptr;
    for (SWeatherEffect& e : m_effects)
        if (&e != chosen && e.id == chosen->id) {
            partner = &e;
            break;
        }
    for (SWeatherEffect* e : {chosen, partner}) {
        if (e == nullptr)
            continue;
        // An effect still rising or full jumps to the start of its fall, and one already falling
        // loses half its remaining time: elapsed 280 of 300 becomes 290.
        if (e->elapsed < e->endOfFull)
            e->elapsed = e->endOfFull;
        else if (e->elapsed < e->end)
            e->elapsed += (e->end - e->elapsed) / 2;
        // Tick compares for equality, so after the jump an older nextUpdate could already lie
        // behind and never be met.
        e->nextUpdate = e->elapsed + 1;
    }
    return 1;
}

// ---- Saving and loading ----

int CWeather::Save(CStream& s)
{
    WriteValue(s, uint32_t(0));
    WriteObjectReference(&s, nullptr);
    WriteValue(s, static_cast<int32_t>(m_effects.size()));
    WriteValue(s, m_growStep);
    SWriter w{s};
    for (SWeatherEffect& e : m_effects) {
        WalkHead(w, e);
        // The owner is saved as null, so strikes of a loaded storm are no longer credited to a
        // player.
        WriteObjectReference(&s, nullptr);
        WalkTail(w, e);
    }
    for (int32_t* v : SavedValues())
        WriteValue(s, *v);
    return s.IsGood() ? 1 : 0;
}

int CWeather::Load(CStream& s)
{
    uint32_t base = 0;
    ReadValue(s, base);
    CRefPersistent* link = nullptr;
    // Read only to move the stream past the reference that Save writes here.
    ReadObjectLink(&s, &link);
    int32_t count = 0;
    int32_t growStep = 0;
    ReadValue(s, count);
    ReadValue(s, growStep);
    // A count no saved weather reaches marks a damaged record.
    if (!s.IsGood() || count < 0 || count > kMaxSavedEffects || !IsStoredGrowStep(growStep)) {
        // The count is checked before it sizes the vector, so a damaged record cannot cause a huge
        // allocation.
        s.SetError(kStreamRefused);
        return 0;
    }
    // Everything is read into locals first and the members change only after the last check, so a
    // refused record leaves the running weather as it was.
    std::vector<SWeatherEffect> effects(static_cast<size_t>(count));
    SReader r{s};
    for (SWeatherEffect& e : effects) {
        WalkHead(r, e);
        CRefPersistent* owner = nullptr;
        ReadObjectReference(&s, &owner);
        // The read hands over a reference that is not kept, so it has to be given back.
        if (owner != nullptr)
            owner->Release();
        WalkTail(r, e);
        // Later code relies on these bounds: kind indexes the table of counts below, the stages
        // are divisors in StrengthAt, and radius + 1 divides the strike draw.
        const bool sound = e.kind <= 4 && e.phase <= 2 && e.rise >= 1 && e.full >= 1 && e.fall >= 1 && e.radius >= 0 &&
                           e.radius <= 127;
        if (!s.IsGood() || !sound) {
            s.SetError(kStreamRefused);
            return 0;
        }
    }
    int32_t values[15] = {};
    for (int32_t& v : values)
        ReadValue(s, v);
    if (!s.IsGood()) {
        s.SetError(kStreamRefused);
        return 0;
    }
    m_effects = std::move(effects);
    m_growStep = growStep;
    int i = 0;
    for (int32_t* v : SavedValues())
        *v = values[i++];
    // The counts follow the list read, whatever the record claims.
    m_rainCount = m_snowCount = m_lightningCount = m_meteorCount = m_windCount = 0;
    for (const SWeatherEffect& e : m_effects) {
        // The order matches the kind numbers 0 to 4.
        int32_t* counts[] = {&m_rainCount, &m_snowCount, &m_lightningCount, &m_meteorCount, &m_windCount};
        ++*counts[e.kind];
    }
    m_gustX = std::clamp(m_gustX, -4, 4);
    m_gustY = std::clamp(m_gustY, -4, 4);
    LookUpProjectileTypes();
    return 1;
}

// Save and Load both walk this list, so its order is part of the saved layout. A new value also
// needs a larger array here and in Load.
std::array<int32_t*, 15> CWeather::SavedValues()
{
    return {&m_nextId,  &m_rainCount,   &m_snowCount,        &m_lightningCount, &m_meteorCount,   &m_windCount,
            &m_overlap, &m_refreshOnce, &m_refreshCountdown, &m_snowActive,     &m_snowCountdown, &m_windCountdown,
            &m_gustX,   &m_gustY,       &m_gustCountdown};
}
