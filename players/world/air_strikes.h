#pragma once
// The objects an air strike of a world player sets off, made by the layers that know them and
// bound by the program at start-up: the falling object of a timed drop and the carrier planes
// of a carrier attack. The world player plans where they start, where they aim and who pays; it
// reaches them only through this interface.

#include "core/app/program_context.h"
#include "objects/map_position.h"

#include <cstdint>

class CGameObject;
class CWorldPlayer;

// Values of a carrier template (the plane that carries falling payloads).
namespace StrikeCarrierValue {
constexpr int Speed = 33;         // 1/256 tile per tick
constexpr int AircraftFlags = 34; // low byte: bit 0 spinning rotor, bit 1 hatch
constexpr int Capacity = 35;      // payload objects per carrier
// Tiles of the pass: the carrier starts this far before its drop point and leaves this far past it.
constexpr int PassLength = 36;
constexpr int ApproachDistance = PassLength;
} // namespace StrikeCarrierValue

// The class id every carrier record names (all its bits).
constexpr uint32_t kCarrierClassId = 0x2040101;
// Templates of this projectile kind fall and need carriers.
constexpr int32_t kCarriedPayloadKind = 8;
// The record value of a template's price and of a projectile's kind.
constexpr int kTemplatePriceValue = 6;
constexpr int kProjectileKindValue = 23;

class IAirStrikeObjects {
public:
    virtual ~IAirStrikeObjects() = default;
    // A falling object of the template from `from` to `to`, credited to the world player.
    virtual void LaunchFall(int32_t /*templateRef*/, const SMapPosition& /*from*/, const SMapPosition& /*to*/,
                            CWorldPlayer* /*owner*/)
    {
    }
    // Starts a carrier made from a carrier template on its pass from `spawn` over `drop`, loaded
    // with `load` payload objects spread over `spacing` tiles, `offset` (1/256 tile) behind the
    // leader. 0 when the object is no carrier.
    virtual int LaunchCarrier(CGameObject* /*carrier*/, const SMapPosition& /*spawn*/, const SMapPosition& /*drop*/,
                              int32_t /*payload*/, int /*load*/, int /*spacing*/, int /*offset*/)
    {
        return 0;
    }
};

// The strike objects bound in the program's context (ProgramContext().Bind<IAirStrikeObjects>), or
// a do-nothing default; never null.
IAirStrikeObjects* AirStrikeObjects();
