#pragma once
// The world's services of the object classes (IMapObjectServices, world/world_services.h): trail
// emitters for the hits and placements that launch them, their targets, the bridge bits of
// passive pieces, animated destruction effects, the launch of ballistic fragments and the
// artefacts that come back after a delay. Start-up binds them after the world layer; the binding also links the classes
// of this library and of the passive objects into the program, so that the class registry can
// make them from saved games and level lines.

class IMapObjectServices;

// The bound services (a static object).
IMapObjectServices& ObjectClassServices();
// Installs them as WorldServices().objects.
void BindObjectClassServices();
