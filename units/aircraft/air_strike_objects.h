#pragma once
// What the program binds of the aircraft at start-up: the objects of the world players' air
// strikes (players/world/air_strikes.h): falling shells that dive at their point and bombers
// that carry bombs over it.

class IAirStrikeObjects;

// Installs the strike objects; the previous ones are returned (tests put them back).
IAirStrikeObjects* BindAirStrikeObjects();
