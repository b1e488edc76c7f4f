#pragma once
// CPassive: the map object that does not act by itself: scenery (with a deterministic scatter of
// position, heading and depth), lit scenery, wall, line, corner and edge pieces, track pieces,
// bridge pieces, wrecks. The pieces' own rules live in passive_join.cpp and pieces/.
// What a passive object is and does is chosen by the flag word of its template record; the object
// adds only its piece state and the tick of its last hit.
//
// On the tile grid it stamps its footprint (layer field 4 and the per-tile heights of its mesh),
// may change the ground class of the tiles it stands in the water on, keeps the rail marker of
// track tiles and paints its world-map marks. Timed passive objects, tunnel entrances and train
// cars derive from it.
//
// Depends on the map-object base (objects/) and the world's tile grid and ground placement
// (world/).

#include <array>
#include <cstdint>
#include <string>

#include "objects/map_object.h"

// Template values a passive object reads (value i = the 32-bit word at byte 4i of the record).
namespace PassiveValue {
constexpr int AttachedEffect = TemplateValue::DamageEffect; // -1 none
constexpr int Wreck = TemplateValue::Remains;               // -1 none
constexpr int Placement = TemplateValue::MovementKind;
constexpr int Flags = 23;
// The shadow a tree casts: image 1-4 of the tree-shadow atlas; 0 (or any other value) for
// scenery that casts the shadow of its mesh.
constexpr int TreeShadow = 26;
} // namespace PassiveValue

// The passive flag word.
namespace PassiveFlag {
constexpr uint32_t BridgePiece = 0x1;
constexpr uint32_t DeckOnTop = 0x2;
constexpr uint32_t WideBridge = 0x4;
constexpr uint32_t BridgeBits = 0x7;
constexpr uint32_t LinePieces = 0x18;
constexpr uint32_t BridgeOrLine = 0x1F;
constexpr uint32_t MapMarkBits = 0xFC00;
constexpr uint32_t Joinable = 0x10000;
constexpr uint32_t NeutralPresence = 0x60000;
constexpr uint32_t CornerPiece = 0x80000;
constexpr uint32_t EdgePiece = 0x100000;
constexpr uint32_t CornerOrEdge = 0x180000;
constexpr uint32_t ChangesGroundClass = 0x200000;
constexpr uint32_t TrackPiece = 0x400000;
constexpr uint32_t AttachedEffect = 0x800000;
constexpr uint32_t Unstamped = 0x1000000; // no layer stamp, no id, not solid, no edge closing
constexpr uint32_t NotForBlasts = 0x2000000;
constexpr uint32_t HiddenUntilSeen = 0x4000000;
constexpr uint32_t NightLights = 0x8000000;
constexpr uint32_t SelfMarkingTrack = 0x10000000;
} // namespace PassiveFlag

// The 256 bytes of the scatter: draws of the generator seeded with 17, scaled to 0..255.
const std::array<uint8_t, 256>& PlacementNoiseTable();

class CPassive : public CMapObject {
public:
    static constexpr CTypeMask kClassId = ClassId::Passive;

    CPassive() = default;

    uint32_t GetClassId() const override { return kClassId; }
    // After the map-object part: piece state (1 byte), last hit tick (4 bytes).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // Single-tile from the quarter-0 footprint; visible to none while hidden until seen.
    int InitFromTemplate(int32_t templateRef) override;
    // Places on a tile with height, scatter, snapping and the attached effect; flags bit 0 enters
    // the cells and stamps the tiles.
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    // Leaves as every map object does and clears the stamp it left.
    void OnStage(int stage) override;
    int Tick(uint32_t /*tickFlags*/) override { return 1; }
    // Bridge and line pieces make their own wrecks; everything else leaves the usual remains.
    bool SpawnRemains(int damage, uint32_t hitFlags) override;
    // The id, and when placed the stamp and the presence count (after a load).
    void RegisterId() override;
    int HasObjectId() override { return (PassiveFlags() & PassiveFlag::Unstamped) ? 0 : 1; }
    int HitNoSource(const SMapPosition& position, int pointIndex, int damage, int electricDamage,
                    uint32_t hitFlags) override;
    // Every bit of the mask sees the object.
    int IsSeenByAll(uint16_t mask) override { return (mask & GetVisibility()) == mask ? 1 : 0; }
    // Reveals the object to the players of the mask (and paints it when the local player is one).
    void MarkSeen(uint16_t mask) override;
    int CountsAsNeutralPresence() override;
    void PaintOnWorldMap(int add) override;
    int CountsAsTileOccupant(int includePieces) override;
    uint32_t GetLastHitTick() override { return uint32_t(m_lastHitTick); }
    void StampLayerField(int value, int tileX, int tileY, int layer, int heading) override;
    // A tree casts the tree shadow its template names (kinds 2-5); other passive objects the
    // sun-dependent shadow of their mesh (kind 1).
    int GetShadowKind() override;

    // Not solid for hits and out of the layer stamps while unstamped; out of blasts and area
    // searches with its own flag.
    bool CountsForBlasts() const { return !(PassiveFlags() & PassiveFlag::NotForBlasts); }
    bool IsSolidForHits() const { return !(PassiveFlags() & PassiveFlag::Unstamped); }
    int IsInAreaOperations() override { return CountsForBlasts() ? 1 : 0; }
    // A placed bridge piece can be under the pointer, so that a click on its deck sends the
    // selected units onto it (its own cursor situation); other passive objects cannot.
    int IsSelectable() override
    {
        return HasFlags(ObjectFlag::Placed) && (PassiveFlags() & PassiveFlag::BridgeBits) != 0 ? 1 : 0;
    }
    // (flag word AND 0xFC00) OR the mark kind byte (255: no mark).
    uint32_t GetMapMarkKind() const;
    // The nearest of the approach points (mesh points 24-27, absent ones skipped) or departure
    // points (28-31) to a point; its index (0 when none qualifies, out untouched then).
    int NearestApproachPoint(const SMapPosition& point, SMapPosition* out);
    int NearestDeparturePoint(const SMapPosition& point, SMapPosition* out);
    // Lights on at night, off by day, switching at random in the twilight.
    void UpdateNightLights();
    // Piece state then placement (the object-line reader and the editor).
    void PlaceWithState(int tileX, int tileY, int layer, int heading, int state);
    void SetPieceState(int state) { m_pieceState = int8_t(state); }
    void SetHeight(uint16_t z) { m_position.z = z; }
    int GetPieceState() const { return m_pieceState; }
    uint32_t PassiveFlags() const { return uint32_t(GetTemplateValue(PassiveValue::Flags)); }

    // --- joinable pieces (passive_join.cpp) ------------------------------------------------------
    // Re-chooses the variant and heading of a placed joinable piece from its own connections and
    // its joinable neighbours; a change passes on to the neighbours. Pieces only ever gain
    // connections, so the joining ends when no mask changes. A record past the six variants of
    // the table is left as it is.
    void Rejoin();
    // Rejoins the joinable pieces of the same type table on the four neighbouring tiles.
    void JoinNeighbours();
    // Switches the template to variant `variant` of its type table and takes that record's
    // meshes; false (nothing changed) when the record does not exist or its mesh cannot be loaded.
    bool SwitchVariant(int variant);

    // --- line, track, corner and edge pieces (pieces/line_pieces.cpp) ----------------------------
    // A track piece placed with its full orientation and height (the level's "railroad" line).
    void PlaceRailroad(int tileX, int tileY, int layer, int z, int heading, int pitch, int roll);
    // The surface stamp of line pieces under the footprint of `heading` anchored on the tile:
    // value 4 marks (surface height = the piece's z), 0 clears (back to the second grid).
    void StampLine(int value, int tileX, int tileY, int heading);
    // The connections of the piece's tiles: bridges open them along the deck, corner and edge
    // pieces close the one they lie across, other stamped objects close their footprint.
    void CloseFootprintEdges() override;
    void CloseCornerEdges();
    void CloseEdgeEdges();
    // Whether a building placed with its anchor on the tile at that heading displaces this corner
    // (edge) piece: `any` 1 when it covers any of the piece's points, 0 when it covers all.
    bool IsCornerDisplacedBy(CMapObject& building, int tileX, int tileY, int layer, int heading, int any);
    bool IsEdgeDisplacedBy(CMapObject& building, int tileX, int tileY, int layer, int heading, int any);
    // The level line of a bridge, corner or edge, or track piece, its tile less the origin;
    // 0 (nothing written) for any other passive object.
    int WriteMissionLine(int originX, int originY, std::string* out);

    // --- bridges (pieces/bridge.cpp) --------------------------------------------------------------
    // Places a bridge piece on the surface at deck height z with its build direction as piece
    // state; its tiles become bridge tiles and a narrow piece joins its neighbours.
    void PlaceBridge(int tileX, int tileY, int heading, int z, int state);
    // The bridge stamp of the tiles under the footprint: value 4 makes them bridge tiles with the
    // deck as surface, 0 gives them back to the ground or the water.
    void StampBridge(int value, int tileX, int tileY, int heading);
    // Tells the matching narrow pieces on the four neighbouring tiles that this piece joins them.
    void JoinBridgeNeighbours();
    // A neighbour joined from direction 0-3: the piece re-chooses its variant and heading.
    void AddBridgeConnection(int direction);
    void OpenBridgeEdges();
    void OpenWideBridgeEdges();
    // Whether a wide piece's boundary edge toward direction 0-3 from its footprint tile (u, v)
    // stays open: to a wide piece on the same axis at about the same height, or to ground at the
    // deck's height.
    bool WideBridgeEdgeOpen(int direction, int u, int v, int layer);
    // Lowers the second height grid where a bridge end at height z meets its bank (direction
    // -1: all four corner points of the tile, 0-3: the two points of that side's far end).
    void LowerBanks(int tileX, int tileY, int z, int direction);
    // Whether a piece found on a neighbouring tile joins this one (same deck height, and the same
    // type table or both with the deck on top).
    bool BridgeMatches(CMapObject& other);

private:
    int NearestMeshPoint(int first, bool skipAbsent, const SMapPosition& point, SMapPosition* out);
    // The scatter of heading, x, y and depth by the placement word.
    void Scatter(int tileX, int tileY);
    // Whether a track piece lies so deep in the water that it shows no mark.
    bool IsSunkenTrack() const;
    void AttachEffect();
    // The units on the deck of a bridge that goes are hit.
    void CollapseDeck();

    int8_t m_pieceState = -1;
    int32_t m_lastHitTick = 0;
};

// The connections (1 toward y - 1, 2 toward x + 1, 4 toward y + 1, 8 toward x - 1) that the
// joinable pieces of the template's type table on the four neighbouring tiles of (x, y) in the
// layer give a piece planned there, and the wall buildings of that piece type whose line ends at
// (x, y) (objects_passive/pieces/wall_line_ends.h), toward the building's own tile.
uint32_t JoinNeighbourMask(int32_t templateRef, int tileX, int tileY, int layer);

// The mesh's height of footprint cell (row, column) for a heading quarter (its 4 x 4 cell
// heights turned by the quarter); 0 without a mesh.
int FootprintCellHeight(const IObjectMesh* mesh, int quarter, int row, int column);

// Whether a template is a passive piece whose deck lies on top of its mesh:
// the record's bridge bit (0x2); 0 for -1, a missing record or a record of another class.
int HasPassiveBridgeBit(int32_t templateRef);
