#pragma once
// The world's services of the object classes (IMapObjectServices, world/world_services.h): trail
// emitters for the hits and placements that launch them, their targets, the bridge bits of
// passive pieces, animated destruction effects, the launch of ballistic fragments and the
// artefacts that come back after a delay. Start-up binds them after the world layer; the binding also links the classes
// of this library and of the passive objects into the program, so that the class registry can
// make them from saved games and level lines.

#include <string>

#include "world/world_services.h"

// The services of the classes of this library and of the passive objects; the weapons extend
// them with the classes of their own layer.
class CObjectClassServices : public IMapObjectServices {
public:
    int BridgeBits(CMapObject& object) override;
    CMapObject* NewTargetedEffect() override;
    void SetEffectTarget(CMapObject& effect, CGameObject* target) override;
    void PlacePieceWithState(CGameObject& piece, int x, int y, int layer, int heading, int state) override;
    // Bridge, corner or edge, and track pieces write their own lines; every other passive object
    // takes the general line.
    bool WritePieceLine(CGameObject& object, int originX, int originY, std::string* out) override;
    void PlaceBridgePiece(CGameObject& piece, int x, int y, int heading, int z, int state) override;
    void PlaceTrackPiece(CGameObject& piece, int x, int y, int layer, int z, int heading, int pitch, int roll) override;
    // Trains: the start order of a level line, the start when the world starts, the chain of
    // cars behind a waiting train and its tick while it waits off the map.
    void SetTrainStartOrder(CGameObject& car, int mode, int parameter, int targetX, int targetY) override;
    void PlacedInWorld(CGameObject& object) override;
    CGameObject* NextLinkedObject(CGameObject& object) override;
    int TickTrackObject(CGameObject& object, CWorld& world) override;
    void StartAnimatedEffect(int32_t templateRef, const SMapPosition& position, int heading,
                             uint16_t seenMask) override;
    void LaunchFragment(CGameObject& fragment, const SMapPosition& position, int heading) override;
    void CreateArtefact(int32_t templateRef, int x, int y, int layer, int value, int player) override;
};

// The bound services (a static object).
IMapObjectServices& ObjectClassServices();
// Installs them as WorldServices().objects, and the design rule of slots under exchange.
void BindObjectClassServices();
