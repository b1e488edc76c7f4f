#include "weapons/projectiles/projectile_services.h"

#include "objects/active/active.h"
#include "objects/system/class_registry.h"
#include "weapons/projectiles/flight_geometry.h"
#include "weapons/projectiles/projectile.h"
#include "world/tiles/tile_queries.h"
#include "world/weather.h"

namespace {

// A strike on a shielded object shows above it.
constexpr int kShieldStrikeRise = 128;
constexpr uint16_t kEveryPlayer = 0xFFFF;

SMapPosition ToMapPosition(const SWeatherPoint& p) { return {uint16_t(p.x), uint16_t(p.y), uint16_t(p.z)}; }

// A projectile of the record, seen by every player and launched without a shooter; null when the
// pool is exhausted or the record refused.
CProjectile* MakeStrike(int32_t templateRef, int range)
{
    auto* projectile = new CProjectile;
    if (projectile == nullptr)
        return nullptr;
    if (!projectile->InitFromTemplate(templateRef)) {
        projectile->Release();
        return nullptr;
    }
    projectile->SetSeenMask(kEveryPlayer);
    projectile->Launch(0, 0, range, nullptr, 0, 0);
    return projectile;
}

class CWeatherStrikes final : public IWeatherProjectiles {
public:
    void LaunchLightning(const SWeatherPoint& position, int32_t templateRef, CWorldPlayer* owner) override
    {
        SMapPosition at = ToMapPosition(position);
        CMapObject* struck = nullptr;
        FindTileObject(at.TileX(), at.TileY(), 0, &struck);
        int shielded = 0;
        if (struck != nullptr && IsKind(struck->GetClassId(), ClassId::Active) &&
            uint16_t(struck->GetShieldPoints()) > 0) {
            shielded = 1;
            at.z = uint16_t(at.z + kShieldStrikeRise);
        }
        if (CProjectile* strike = MakeStrike(templateRef, 16)) {
            strike->SetPosition(at, SDirection{0, 64, 0}, 1);
            if (struck != nullptr) {
                SMapPosition ignored;
                strike->SetTargetObject(struck, at, struck->GetMountBasePosition(0, &ignored), shielded);
            } else {
                strike->Start(at);
            }
            strike->SetShooter(owner);
            strike->Release(); // the world holds it from here
        }
        if (struck != nullptr)
            struck->Release();
    }
    void LaunchMeteor(const SWeatherPoint& start, const SWeatherPoint& target, int32_t templateRef,
                      CWorldPlayer* owner) override
    {
        const int distance = Dist3(target.x - start.x, target.y - start.y, target.z - start.z);
        CProjectile* meteor = MakeStrike(templateRef, distance);
        if (meteor == nullptr)
            return;
        meteor->SetPosition(ToMapPosition(start), SDirection{}, 1);
        meteor->Start(ToMapPosition(target));
        meteor->SetShooter(owner);
        meteor->Release(); // the world holds it from here
    }
};

} // namespace

IWeatherProjectiles* BindProjectileServices()
{
    // Projectiles are made through the class registry; naming the class here keeps its
    // registration in the program.
    static ClassCreateFunction volatile kLinked[] = {&CreateInstance<CProjectile>};
    (void)kLinked;
    static CWeatherStrikes strikes;
    return ProgramContext().Bind<IWeatherProjectiles>(&strikes);
}
