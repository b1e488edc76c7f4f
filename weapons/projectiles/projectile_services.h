#pragma once
// What the program binds of the projectiles at start-up: the class, made by class id through the
// class registry (saved games and firing code), kept in the program.

void BindProjectileServices();
