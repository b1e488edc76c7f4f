#pragma once
// The buildings' answers to builder units (units/builder/builder_services.h): installed by
// BindBuildingServices.

// Installs (true) or removes (false) them.
void BindBuilderSiteServices(bool bind);
