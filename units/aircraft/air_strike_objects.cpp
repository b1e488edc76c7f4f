/*
 * Carries out air strikes with real game objects, behind the interface the world players call. A
 * strike either creates a shell and sends it diving, or launches a bomber it is handed. Binding
 * installs one shared, stateless instance.
 */
#include "units/aircraft/air_strike_objects.h"

#include "players/world/air_strikes.h"
#include "units/aircraft/bomber.h"
#include "weapons/projectiles/projectile.h"

namespace {

class CAirStrikeObjects final : public IAirStrikeObjects {
public:
    void LaunchFall(int32_t templateRef, const SMapPosition& from, const SMapPosition& to, CWorldPlayer* owner) override
    {
        auto* shell = new CProjectile;
        // If the template fails, nothing is launched and the release below drops the creating
        // reference.
        if (shell->InitFromTemplate(templateRef))
            shell->LaunchDive(from, to, owner, 1);
        shell->Release(); // the world holds a launched shell from here
    }
    int LaunchCarrier(CGameObject* carrier, const SMapPosition& spawn, const SMapPosition& drop, int32_t payload,
                      int load, int spacing, int offset) override
    {
        // A null carrier or another kind of object gives null here, and 0 is returned.
        auto* bomber = dynamic_cast<CBomber*>(carrier);
        if (bomber == nullptr)
            return 0;
        bomber->Launch(spawn, drop, payload, load, spacing, offset);
        return 1;
    }
};

} // namespace

IAirStrikeObjects* BindAirStrikeObjects()
{
    static CAirStrikeObjects objects;
    return ProgramContext().Bind<IAirStrikeObjects>(&objects);
}
