#pragma once
// The mission script type's built-ins over the mission's own world: weather (Rain, Snow, Storm,
// MeteorRain, Wind, RemoveCloud, Lighting, Meteor), actions on the objects of chosen players in
// a disc of the map (KillArea, ClearArea, DamageArea, ShowArea, HideArea) and the question
// whether any is near a point (IsUnitNearPoint), the map bounds, the playable rectangle
// (SetGameRect), bringing the world into view (CallCamera), the level's markers (PointExist,
// GetPointX/Y/Z), the object on a tile (GetUnit), the interface's selection (SelectUnit, no
// receiver) and the world map's signs.
//
// The area built-ins check their arguments in a fixed order (receiver, a mask of at most 16
// bits, the point inside the world, layer 0 or 1, a percent of 0 to 100) and refuse with the
// report before touching anything.

void BindMissionMapBuiltins(bool bind);
