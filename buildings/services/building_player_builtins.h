#pragma once
// The player built-ins CreateBuilding and CreateBuildingTransported (1124-1126), bound and unbound
// with the buildings' services.

void BindBuildingPlayerBuiltins(bool bind);
