#pragma once
// CWeather: the weather of one world. Mission scripts start rain, snow, storms, meteor rains and
// winds; the world ticks the weather once per game tick. Rain and snow clouds are discs on the
// 64 x 64 grid of 4 x 4-tile cells (the shared planes' weather bytes) that drift with the wind
// and fade in and out; heavy cloud lets snow settle on the objects below. Storms strike
// lightning and meteor rains drop meteors, both launched as projectiles through
// IWeatherProjectiles. Winds add up to the world's wind vector, which gusts nudge every 20
// ticks.
//
// Every random draw comes from the game-logic stream, so that all peers of a network game
// compute the same weather; nothing here depends on addresses or on the clock.

#include "core/app/program_context.h"
#include "world/world_services.h"

#include <array>
#include <cstdint>
#include <vector>

class CWorld;
class CWorldPlayer;

struct SWeatherPoint {
    int32_t x = 0; // 1/256 tile
    int32_t y = 0;
    int32_t z = 0;
};

// Where the strikes go: the projectile side creates, places and starts the projectiles.
// `templateRef` is the projectile record (the lightning or meteor type's table with the chosen
// record index).
class IWeatherProjectiles {
public:
    virtual ~IWeatherProjectiles() = default;
    virtual void LaunchLightning(const SWeatherPoint& /*position*/, int32_t /*templateRef*/, CWorldPlayer* /*owner*/) {}
    virtual void LaunchMeteor(const SWeatherPoint& /*start*/, const SWeatherPoint& /*target*/, int32_t /*templateRef*/,
                              CWorldPlayer* /*owner*/)
    {
    }
};

// The projectile side bound in the program's context (ProgramContext().Bind<IWeatherProjectiles>),
// or a do-nothing default; never null.
IWeatherProjectiles* WeatherProjectiles();

enum class EWeatherKind : uint8_t { Rain = 0, Snow = 1, Lightning = 2, MeteorRain = 3, Wind = 4 };

struct SWeatherEffect {
    uint8_t kind = 0;
    int32_t id = 0;
    int32_t x = 0; // cells for rain and snow, tiles for lightning and meteor rain
    int32_t y = 0;
    int32_t radius = 0;
    int32_t rise = 1;
    int32_t full = 1;
    int32_t fall = 1;
    int32_t intensity = 0; // rain and snow: level x 255 / 10; else frequency or strength
    int32_t power = 0;
    int32_t direction = 0;
    int32_t elevation = 0;
    CWorldPlayer* owner = nullptr; // not kept by saved games (written as none)
    int32_t endOfFull = 0;
    int32_t end = 0;
    uint8_t phase = 0; // 0 rising, 1 full, 2 falling
    int32_t lastUpdate = 0;
    int32_t elapsed = 0;
    int32_t nextUpdate = 0;
    int32_t strength = 0;
    int32_t overlaps = 0;
    int32_t driftX = 0; // 1/1024 cell
    int32_t driftY = 0;

    EWeatherKind Kind() const { return static_cast<EWeatherKind>(kind); }
    bool IsCloud() const { return kind <= 1; }
    // The strength at `t` ticks after the start, by the phase.
    int32_t StrengthAt(int32_t t) const;
};

class CWeather : public IWorldWeather {
public:
    // Periods and first updates in ticks.
    static constexpr int kRainPeriod = 40;
    static constexpr int kSnowPeriod = 60;
    static constexpr int kStrikeWait = 20;
    static constexpr int kWindPeriod = 90;
    static constexpr int kGustPeriod = 20;

    explicit CWeather(CWorld& world);

    void AddRain(int x, int y, int radius, int rise, int full, int fall, int level, int id) override;
    void AddSnow(int x, int y, int radius, int rise, int full, int fall, int level) override;
    void AddStorm(int x, int y, int radius, int rise, int full, int fall, int rainLevel, int frequency, int power,
                  CWorldPlayer* owner) override;
    void AddMeteorRain(int x, int y, int radius, int rise, int full, int fall, int frequency, int power, int direction,
                       int elevation, CWorldPlayer* owner) override;
    int AddWind(int rise, int full, int fall, int strength, int direction) override;
    int RemoveCloud(int x, int y) override;
    void StrikeLightning(int x, int y, int power) override;
    void DropMeteor(int x, int y, int power) override;

    bool IsActive() override { return HasRain(); }
    bool IsSecondActive() override { return HasSnow(); }
    bool HasRain() const { return m_rainCount > 0; }
    bool HasSnow() const { return m_snowCount > 0; }

    void Tick(uint32_t flags) override;
    // Clears the cloud grid and lays every rain and snow cloud again at its current strength.
    void RestoreClouds();
    void ReapplyAfterLoad() override { RestoreClouds(); }

    // The record inside the world's saved game. Loading refuses (stream error 2) a damaged
    // effect list and keeps the weather it had.
    int Save(CStream& stream) override;
    int Load(CStream& stream) override;

    // The projectile records strikes launch: set from the parameter database at creation and
    // after loading; tools and tests set them directly.
    void SetProjectileTypes(int32_t lightningType, int lightningKinds, int32_t meteorType, int meteorKinds);

    const std::vector<SWeatherEffect>& Effects() const { return m_effects; }
    int32_t GustX() const { return m_gustX; }
    int32_t GustY() const { return m_gustY; }
    bool Overlap() const { return m_overlap != 0; }
    bool SnowActive() const { return m_snowActive != 0; }
    // The next tick clears the cloud grid and repaints every cloud.
    bool RefreshDue() const { return (m_overlap != 0 || m_refreshOnce != 0) && m_refreshCountdown <= 0; }

private:
    // No saved weather holds more effects than this; a larger count marks a damaged record.
    static constexpr int32_t kMaxSavedEffects = 65536;

    std::array<int32_t*, 15> SavedValues();
    void LookUpProjectileTypes();
    void AddCloud(uint8_t kind, int x, int y, int radius, int rise, int full, int fall, int level, int id);
    SWeatherEffect& Append(uint8_t kind, int rise, int full, int fall);
    void UpdateOverlaps();
    int32_t Interval(const SWeatherEffect& e, int grain, int strength) const;
    void UpdateCloud(SWeatherEffect& e, bool refreshing);
    // Adds (or, with `store`, sets) a disc of cloud value around a cell.
    void PaintCloud(int x, int y, int radius, int value, bool store);
    void ClearClouds();
    bool EndEffect(size_t index);
    int UpdateSnowCover();
    void UpdateGusts();
    void StormStrike(const SWeatherEffect& e);
    void RainMeteor(const SWeatherEffect& e);
    bool StrikeTile(const SWeatherEffect& e, int* x, int* y) const;
    SWeatherPoint MeteorTarget(int x, int y) const;
    void LaunchLightning(const SWeatherPoint& p, int index, CWorldPlayer* owner);
    void LaunchMeteor(const SWeatherPoint& start, const SWeatherPoint& target, int index, CWorldPlayer* owner);

    CWorld& m_world;
    std::vector<SWeatherEffect> m_effects;
    int32_t m_growStep = -1;
    // The fifteen saved values, in their stream order.
    int32_t m_nextId = 0;
    int32_t m_rainCount = 0;
    int32_t m_snowCount = 0;
    int32_t m_lightningCount = 0;
    int32_t m_meteorCount = 0;
    int32_t m_windCount = 0;
    int32_t m_overlap = 0;
    int32_t m_refreshOnce = 0;
    int32_t m_refreshCountdown = 0;
    int32_t m_snowActive = 0;
    int32_t m_snowCountdown = kSnowPeriod;
    int32_t m_windCountdown = kWindPeriod;
    int32_t m_gustX = 0;
    int32_t m_gustY = 0;
    int32_t m_gustCountdown = kGustPeriod;
    // Looked up from the parameter database, never saved.
    int32_t m_lightningType = -1;
    int32_t m_lightningKinds = 0;
    int32_t m_meteorType = -1;
    int32_t m_meteorKinds = 0;
};

// The factory every world uses unless a test installs another.
class CWeatherFactory : public IWeatherFactory {
public:
    std::unique_ptr<IWorldWeather> Create(CWorld& world) override;
};
