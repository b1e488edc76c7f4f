#pragma once
// What the layers below learn of buildings: the world player's building queries (kind, switched
// on, service radius, assigned units) and the answers to the object lines of levels, missions and
// the console (extensions, wall joins, charge, airport partners). The program binds them at
// start-up; binding also links the building class into the program, so that the class registry
// can make buildings from saved games and level files.

// Installs (true) or removes (false) the buildings' services.
void BindBuildingServices(bool bind);
