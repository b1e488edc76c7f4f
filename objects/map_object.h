#pragma once
// Map objects: game objects that stand on a world map. They add hit points, the base hit (armour,
// damage notices, destruction), the visibility word and their presence in the world's cell lists,
// and append their own group to the shared operation table. Cell lists, the id registry and
// footprints belong to the world; a map object reaches them through the installed world service
// (objects/system/object_services.h).
//
// Cell bookkeeping: a placed object (flag Placed) is listed in the cell of its position and
// counted in that cell's presence count of its owner's player number (15 for ownerless objects
// that count as neutral presence). An object whose footprint covers several tiles also holds up
// to three cell markers (objects/cell_marker.h) that list it in the neighbouring cells its
// footprint reaches; SetPosition keeps list, count and markers in step with every move.
//
// CMapEffect is the base of the short-lived map effects and projectiles: a life counted down by
// its tick, and no part in tile lookups.

#include "core/containers/dyn_array.h"
#include "objects/game_object.h"

// A growable array of counted game-object references.
using CGameObjectRefArray = TRefPtrArray<CGameObject>;

class CMapObject : public CGameObject {
public:
    static constexpr CTypeMask kClassId = ClassId::MapObject;
    static constexpr int kCellEntryCount = 3;
    // Ticks between two damage effects of one object.
    static constexpr uint32_t kDamageNoticeInterval = 100;

    CMapObject() = default;
    ~CMapObject() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void Uninitialise() override;
    void DropObjectLinks() override;

    // Overrides of the game object's group.
    int InitFromTemplate(int32_t templateRef) override;
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    void OnStage(int stage) override;
    void GetMountPointPosition(int index, SMapPosition* out) override;
    SMapPosition* GetTopPosition(SMapPosition* out) override;
    int GetMountBasePosition(int ignored, SMapPosition* out) override;
    int GetDamageBasePosition(int ignored, SMapPosition* out) override;
    CGameObject* GetHostObject() override { return HasFlags(ObjectFlag::Initialised) ? this : nullptr; }
    // The object once per pass (0 frame drawing, 1 sound), however many cells list it: null when
    // it is not initialised or was already taken in the current pass.
    CGameObject* TakePassMark(int counterIndex) override;
    // Flags: bit 0 enter the cell lists at the new place, bit 1 leave them at the old place first
    // (only acted on while the object is placed). A single-tile object that leaves and enters
    // within one cell stays where it is listed. Returns 1.
    int SetPosition(const SMapPosition& position, const SDirection& direction, int flags) override;
    uint16_t GetSeenMask() override { return m_visibility; }
    int GetHitPoints() override { return m_hitPoints; }
    int GetMaxHitPoints() override { return m_maxHitPoints; }
    bool IsNeverLit() override { return HasFlags(ObjectFlag::NeverLit); }

    // --- the map object's group -------------------------------------------------------------------
    // The object's registration once it stands in a world (after placement and after a load):
    // its world id; active and passive objects also count their presence and stamp their tiles.
    virtual void RegisterId();
    // Once a loaded world has registered all its objects: what an object restores that needs its
    // neighbours registered too.
    virtual void AfterLoad() {}
    // Whether network commands can name the object by an id.
    virtual int HasObjectId() { return 1; }
    // Whether an ownerless object counts in the presence count of player number 15.
    virtual int CountsAsNeutralPresence() { return 0; }
    // Adds (1) or removes (0) the object's marks on the world-map picture.
    virtual void PaintOnWorldMap(int /*add*/) {}
    // Closes the tile connections around the footprint (buildings and pieces).
    virtual void CloseFootprintEdges() { ObjectServices::World().CloseFootprintEdges(this); }
    // Takes height, pitch and roll from the ground when the template's movement kind asks for it.
    virtual void SettleOnGround();
    // The roll a hovering object takes on the ground: its bank while it moves, else 0.
    virtual int GetHoverBank() { return 0; }
    // For an aircraft: whether its level plan holds flight level `level` over its tile.
    virtual int HoldsLevel(int /*level*/) { return 0; }
    // Non-zero when the object is a tile occupant (includePieces: the layer-field rebuild's
    // question, which also takes corner and edge pieces).
    virtual int CountsAsTileOccupant(int /*includePieces*/) { return 0; }
    // Whether the area operations of the players take the object along with the objects of the
    // chosen players (passive objects that allow it).
    virtual int IsInAreaOperations() { return 0; }
    // The position the object has in cell (column, row); 0 when it has none there.
    virtual int GetPositionInCell(SMapPosition* out, int /*cellX*/, int /*cellY*/)
    {
        *out = m_position;
        return 1;
    }
    virtual int CoversTile(int tileX, int tileY, int layer)
    {
        return ObjectServices::World().CoversTile(this, tileX, tileY, layer);
    }
    virtual uint32_t GetMountFlags() { return 0; }
    virtual int IsSelected() { return 0; }
    virtual int GetTemplateFlagsHigh() { return (GetTemplateValue(TemplateValue::Flags) >> 8) & 0xF; }
    virtual int IsMapPresent() { return 1; }
    virtual int IsMapListed() { return 1; }
    // Whether the object takes part in tile lookups.
    virtual int IsTileObject() { return 1; }
    virtual void GetDamagePointPosition(int index, SMapPosition* out);
    // Launches the template's damage effect at mesh point 28 + index (28 for -1).
    virtual void LaunchTargetedEffect(const SMapPosition& impact, int pointIndex);
    // The base hit; 1 when the object died of it.
    virtual int HitNoSource(const SMapPosition& position, int pointIndex, int damage, int electricDamage,
                            uint32_t hitFlags);
    virtual int Hit(CGameObject* source, const SMapPosition& position, int pointIndex, int damage, int electricDamage,
                    uint32_t hitFlags, int* shieldHit, int report);
    virtual void BeginSightPass(int /*ignored*/) {}
    virtual uint16_t IsSeenBy(uint16_t mask) { return mask & m_visibility; }
    virtual int IsSeenByAll(uint16_t /*mask*/) { return 1; }
    virtual uint16_t IsHiddenFrom(uint16_t /*mask*/) { return 0; }
    virtual int IsUnseenByOthers(uint16_t /*mask*/) { return 0; }
    virtual int IsNotCamouflaged() { return 1; }
    virtual void SetSeenMask(uint16_t mask) { m_visibility = mask; }
    virtual void MarkSeen(uint16_t /*mask*/) {}
    virtual void MarkSeenOnce(uint16_t /*mask*/) {}
    virtual void MarkHidden(uint16_t /*mask*/) {}
    virtual void SetAuraBlockableEffect() {}
    virtual void SetAuraExperience(int /*levels*/) {}
    virtual void SetAuraRegeneration(int /*multiplier*/) {}
    virtual void SetAuraShield(int /*value*/) {}
    virtual void SetAuraBlock() {}
    virtual void MarkMask(uint16_t /*mask*/) {}
    virtual uint16_t IsMarkedBy(uint16_t /*mask*/) { return 0; }
    // The height of the object's top: its z word (layer bits included) plus twice its mesh's
    // height value. Sight lines start and end there.
    virtual int GetTopHeight();
    // 1 show, 0 hide for the local player; derived classes refresh their marks.
    virtual void SetLocalVisibility(int /*show*/) {}
    virtual void OccupyTiles() {}
    virtual void VacateTiles() {}
    // Passage objects fill the array with the objects that lead to them; the base empties it.
    virtual void CollectPassageEntrances(CGameObjectRefArray& entrances) { entrances.SetSize(0, -1, 1); }
    virtual CGameObject* GetPassageExit() { return nullptr; }
    // Where a unit enters and leaves the object: its own position and heading.
    virtual void GetEntryPoint(SMapPosition* out, int* heading)
    {
        *out = m_position;
        *heading = m_direction.heading;
    }
    virtual void GetExitPoint(SMapPosition* out, int* heading)
    {
        *out = m_position;
        *heading = m_direction.heading;
    }
    // One step of a unit that docks at the object: a direction index 0-7 to move in, or a code
    // (-1 stop). Objects that take no units in answer -1.
    virtual int DockStep(CGameObject* /*unit*/, int /*a*/, int /*b*/) { return -1; }
    // What docks ask of the units they take in and send out (units answer; other objects do
    // nothing): whether it is moving between two tiles; put on the map at a dock's point (report:
    // the unit tells its owner it arrived; registerId: it enters the id registry); leave toward a
    // point, stepping as the dock's DockStep says until the dock lets it go; told it left the dock
    // with the dock's job.
    virtual int IsInMotion() { return 0; }
    virtual void PutOnMap(const SMapPosition& /*position*/, const SDirection& /*orientation*/, int /*report*/,
                          int /*registerId*/)
    {
    }
    virtual void LeaveToward(CGameObject* /*dock*/, const SMapPosition& /*point*/) {}
    virtual void OnLeftDock(CGameObject* /*dock*/, int /*job*/) {}
    // After a load, a dock that holds the unit (the unit's saved form does not hold its dock).
    virtual void ResumeDock(CGameObject* /*dock*/) {}
    virtual int QueryThreeValues(int /*a*/, int /*b*/, int /*c*/) { return -1; }
    virtual int IsSolidOccupant(int /*flag*/) { return 0; }
    virtual int GetPositionCopy(SMapPosition* out)
    {
        *out = m_position;
        return 1;
    }
    virtual void SetSnowLevel(int level) { m_snowLevel = level; }
    virtual uint32_t GetLastHitTick() { return 0; }
    virtual uint32_t GetMarkTick() { return 0; }
    // Writes value (0-7) into the layer field of the tiles under the footprint; -1 for tile x,
    // tile y or layer means the own tile and layer, heading -1 the own heading.
    virtual void StampLayerField(int value, int tileX, int tileY, int layer, int heading);

    // --- what the scene's object passes ask -------------------------------------------------------
    // The effect nodes an object lays behind it (a trail emitter's puffs), each visited with its
    // position, heading and mesh; other objects have none.
    class IEffectNodeVisitor {
    public:
        virtual ~IEffectNodeVisitor() = default;
        virtual void Visit(const SMapPosition& position, uint8_t heading, IObjectMesh* mesh) = 0;
    };
    virtual void VisitEffectNodes(IEffectNodeVisitor& /*visitor*/) {}
    // How the object casts its shadow: 0 none, 1 and 9 the sun-dependent mesh shadow, 2-5 a tree
    // shadow, 6 and 11 a projected shadow, 7 and 13 a flying object's, 12 a ship's.
    virtual int GetShadowKind() { return 0; }
    // Whether the pointer can pick the object.
    virtual int IsSelectable() { return 0; }
    // How much the object shakes the camera of the view that shows it.
    virtual int GetShakeStrength() { return 0; }
    // The owner's colour index and the colour-scheme byte of the texture selector.
    virtual uint32_t GetSideColourIndex() { return 0; }
    virtual uint8_t GetColourScheme() { return 0; }
    // The value the mesh drawing scrolls animated textures with.
    virtual int GetAnimationValue() { return GetAnimationCounter(); }
    // A large object is drawn only while one of the tiles at its position is seen.
    virtual int IsLargeObject() { return 0; }
    // The noise marker shows while both answer true (the first is asked for the local side).
    virtual int IsNoisyFor(int /*side*/) { return 0; }
    virtual int IsNoisy() { return 0; }
    // Bits 0 and 8: the object is alarmed (its scream marker).
    virtual uint32_t GetAlarmWord() { return 0; }
    // A building that needs power and has none shows the no-power marker.
    virtual int ShowsNoPower() { return 0; }
    // The selection marks: which marks the template allows (bits 8-13 of its flags word), the game
    // tick of the last repair (0: never) and a second gauge beside the hit points (maximum 0:
    // none).
    virtual int32_t GetDisplayFlags() { return GetTemplateValue(TemplateValue::Flags) & 0x3F00; }
    virtual uint32_t GetLastRepairTick() { return 0; }
    virtual int GetGaugeValue() { return 0; }
    virtual int GetGaugeMaximum() { return 0; }

    // --- cells, presence, ids ----------------------------------------------------------------------
    // Enters the object into the world's id registry (while a network session needs ids).
    void EnterIdRegistry() { ObjectServices::World().RegisterId(this); }
    // The presence slot the object counts in: its owner's player number, 15 for an ownerless
    // object that counts as neutral presence, -1 for none.
    int GetPresenceSlot();
    // Counts the object in the presence table at its cell; the cell index, or 0 when it counts
    // nowhere.
    int CountInCoarseGrid();
    // The presence-table index of the object's cell.
    int PresenceCell() const { return (m_position.y >> 10) * 64 + (m_position.x >> 10); }
    // Adds a cell marker on a tile (the first empty slot); false when all three slots are used or
    // no marker can be made.
    bool AddCellMarker(int tileX, int tileY, int layer);
    // Drops a marker (slot -1: wherever it is held): clears its holder, takes it out of its cell
    // and releases it. A slot above 2 or one that holds another object changes nothing. 1.
    int DropCellMarker(CGameObject* marker, int slot);
    // The same for one slot or, with -1, every used slot. 1.
    int DropCellMarkers(int slot);
    // The footprint word of the object's mesh for a heading.
    uint32_t GetTypeFootprintWord(int heading) { return ObjectServices::World().GetFootprintWord(this, heading); }
    // The neighbouring cells a footprint word reaches with its anchor on tile (x, y): one bit per
    // direction (1: +1,+1  2: 0,+1  4: -1,+1  8: +1,0  16: -1,0  32: +1,-1  64: 0,-1  128: -1,-1).
    static uint32_t FootprintNeighbourCells(uint32_t word, int tileX, int tileY);
    // Height, pitch and roll of a pose on the ground under the object's outline (see the world's
    // ground placement); the height.
    int ComputeGroundPose(SMapPosition* position, SDirection* direction, int handleSpecialGround, int heightOnly)
    {
        return ObjectServices::World().ComputeGroundPose(this, position, direction, handleSpecialGround, heightOnly);
    }
    void MarkOnWorldMap(int kind, int tileX, int tileY, int layer, int add)
    {
        ObjectServices::World().MarkOnWorldMap(this, kind, tileX, tileY, layer, add);
    }
    // Copies x, y and z only: no cell update, no orientation change.
    void AssignPosition(const SMapPosition& position) { m_position = position; }

    // --- fields -----------------------------------------------------------------------------------
    void SetHitPoints(int hitPoints) { m_hitPoints = uint16_t(hitPoints); }
    void SetMaxHitPoints(int hitPoints) { m_maxHitPoints = uint16_t(hitPoints); }
    CGameObject* GetCellEntry(int index) const { return m_cellEntries[index]; }
    // Stores a cell entry with a reference of its own (releasing the one it replaces).
    void SetCellEntry(int index, CGameObject* entry);
    uint32_t GetPassStamp(int index) const { return m_passStamps[index]; }
    uint32_t GetSingleTile() const { return m_singleTile; }
    void SetSingleTile(uint32_t value) { m_singleTile = value; }
    uint16_t GetVisibility() const { return m_visibility; }
    uint32_t GetDamageNoticeTick() const { return m_damageNoticeTick; }
    uint8_t GetOverlayLevel() const { return m_overlayLevel; }
    void SetOverlayLevel(uint8_t level) { m_overlayLevel = level; }
    int32_t GetObjectId() const { return m_objectId; }
    void SetObjectId(int32_t id) { m_objectId = id; }
    int GetSnowLevel() const { return m_snowLevel; }

private:
    // Releases the markers without touching their cells (destruction and a new template).
    void ForgetCellMarkers();
    // After entering: keeps the markers that still stand in a wanted neighbour cell, drops the
    // others and adds the missing ones.
    void ReconcileCellMarkers();
    void CountPresence(int delta);
    // A map position from a mesh point of the object's mesh for its heading; the own position
    // when the mesh has no such point.
    void MeshPointPosition(int point, SMapPosition* out);

    uint16_t m_hitPoints = 0;
    uint16_t m_maxHitPoints = 0;
    CGameObject* m_cellEntries[kCellEntryCount] = {};
    uint32_t m_passStamps[2] = {}; // pass counter values at the last visit of each pass
    uint32_t m_singleTile = 0;
    uint16_t m_visibility = 0;
    uint32_t m_damageNoticeTick = 0;
    uint8_t m_overlayLevel = 0;
    int32_t m_objectId = -1; // not saved
    int m_snowLevel = 0;
};

class CMapEffect : public CMapObject {
public:
    static constexpr CTypeMask kClassId = ClassId::MapEffect;

    // Draws the visual variant at once.
    CMapEffect();

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // Counts the remaining life down; reaching 0 ends the effect (stage 0) and returns 0.
    int Tick(uint32_t tickFlags) override;
    int GetRemainingLife() override { return m_remainingLife; }
    int GetTotalLife() override { return m_totalLife; }
    int IsWithinLife() override { return m_totalLife >= m_remainingLife ? 1 : 0; }
    int IsMapPresent() override { return 0; }
    int IsMapListed() override { return 0; }
    int IsTileObject() override { return 0; }

    // Sets both counters; 1.
    virtual int SetLife(int ticks);
    void SetRemainingLife(int ticks) { m_remainingLife = ticks; }
    void SetTotalLife(int ticks) { m_totalLife = ticks; }
    virtual int GetKind() { return 0; }

private:
    int32_t m_remainingLife = 0;
    int32_t m_totalLife = 0;
};
