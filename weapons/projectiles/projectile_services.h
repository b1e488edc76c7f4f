#pragma once
// What the program binds of the projectiles at start-up: the class, made by class id through the
// class registry (saved games and firing code), kept in the program; and the projectile side of
// the weather (world/weather.h), which launches the lightning strikes and meteors of storms and
// meteor rains.

class IWeatherProjectiles;

// Installs the weather's projectile side; the previous one is returned (tests put it back).
IWeatherProjectiles* BindProjectileServices();
