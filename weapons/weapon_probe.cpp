/*
 * Forwards the weapons' probes to the flight tests, with TestFlightPoint's last argument fixed at
 * 0.
 */
#include "weapons/weapon_probe.h"

#include "weapons/projectiles/flight_tests.h"

int ProbeSurfaceHeight(int tileX, int tileY, int layer) { return GetSurfaceHeight(tileX, tileY, layer); }

int ProbeFlightPoint(const SMapPosition& point, CGameObject** hit, CGameObject* ignored)
{
    return TestFlightPoint(point, hit, ignored, 0);
}
