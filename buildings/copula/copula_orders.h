#pragma once
// A building ordered to rise from its copula: the building and its copula are made for the owner,
// the copula takes the construction (paid in instalments, the site levelled) and is placed on the
// site. The console command "Test.Build" (one of the hidden testing commands: it acts only once
// "Test.Enable" has run, never in a network game, and for the world player the interface
// controls) orders one with a placement line "x, y, heading template" (tiles of the map, the
// heading rounded to a quarter turn) where the building may stand; it answers the placement
// grade (0: refused, nothing ordered; 1-3: ordered, with the power grade of the site).

#include <cstdint>

class CBuilding;
class CWorldPlayer;

// The copula erecting a new building of the template for the owner at the site tile on layer 0,
// facing heading quarter * 64; null when the template is no building with a copula (a copula
// itself is refused) or an object could not be made. The world holds the copula. With `grade`
// the building's placement test runs first and its grade is written there: a site graded 0 is
// refused.
CBuilding* OrderConstruction(CWorldPlayer* owner, int32_t templateRef, int tileX, int tileY, int quarter,
                             int* grade = nullptr);

// Registers "Test.Build" with the console; 1 when registered.
int RegisterConstructionCommand();
