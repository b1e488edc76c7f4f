#pragma once
// The buildings' answers to the delivery lifter (units/lifter/lifter_buildings.h): installed by
// BindBuildingServices.

// Installs (true) or removes (false) them.
void BindLifterBuildingServices(bool bind);
