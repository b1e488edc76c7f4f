#pragma once
// The buildings' answers to the object lines of levels, missions and the console
// (world/services/line_buildings.h): extensions attached to their base, the neighbour join of
// walls, an accumulator's charge, and the hook point and second part of a two-part airport; bound
// with the building services.

// Installs (true) or removes the answers.
void BindLineBuildingServices(bool bind);
