#pragma once
// CWorldObjectService: the world side of map objects as the object model reaches it
// (ProgramContext().Bind<CObjectWorld>): cell lists and presence counts, the object id registry, footprints
// and tile stamps, ground placement, world-map marks, the visit pass counters and the targeted
// effect of a hit.

#include "objects/system/object_services.h"

// The two visit pass counters (0 frame drawing, 1 sound), starting at 1 so that a new object,
// whose stamps are 0, is visited in the first pass. The drawing and the sound update advance
// their counter once per pass over the objects.
void InitVisitCounters();
void AdvanceVisitPass(int pass);

class CWorldObjectService : public CObjectWorld {
public:
    // The game record's tick counter.
    uint32_t GetGameTick() const override;
    CWorld* GetPlayerWorld(CWorldPlayer* worldPlayer) override;
    void AddToCell(CGameObject* object) override;
    void RemoveFromCell(CGameObject* object) override;
    // The registry takes objects only while a session needs ids and the object has one.
    void RegisterId(CMapObject* object) override;
    void UnregisterId(CMapObject* object) override;
    void CountPresence(int cellIndex, int player, int delta) override;
    uint32_t GetFootprintWord(CMapObject* object, int heading) override;
    void StampLayerField(CMapObject* object, int value, int x, int y, int layer, int heading) override;
    void CloseFootprintEdges(CMapObject* object) override;
    int ComputeGroundPose(CMapObject* object, SMapPosition* position, SDirection* direction, int special,
                          int heightOnly) override;
    void MarkOnWorldMap(CMapObject* object, int kind, int x, int y, int layer, int add) override;
    uint32_t GetPassCounter(int index) override;
    // Passed on to the object classes (IMapObjectServices).
    void StartAnimatedEffect(int32_t templateRef, const SMapPosition& position, int heading, uint16_t seen) override;
    void StartSpawnSequence(int32_t templateRef, CWorld* world, const SMapPosition& position, const SDirection& angles,
                            uint16_t seen) override;
    void PlaceBallisticFragment(CGameObject* fragment, const SMapPosition& position, int heading) override;
    // The default covered-tile test of map objects: the same layer and a set footprint cell at
    // the tile for the object's heading.
    int CoversTile(CMapObject* object, int tileX, int tileY, int layer) override;
    // Launches the template's damage effect (value 11) at mesh point 28 + index (28 for -1),
    // aimed at the object when it is a movable unit or an aircraft.
    void LaunchTargetedEffect(CMapObject* object, int pointIndex) override;
};
