#pragma once
// IPlacementCursor: what the controller asks of the placement cursor, the object that shows
// where a building, a line or a point order will land, checks whether it fits, draws the
// selection box and keeps its own marks per world. The controller starts a placement, hands it
// the clicks and reads the result back; every call answers "nothing placed" until a cursor is
// installed (the program installs interface/placement's CPlacementCursor; tests install fakes).

#include "objects/map_position.h"

#include <cstdint>

class CGameObject;
class CStream;
class CWorld;
class CWorldPlayer;

// The outcome of a building placement: tile, level and rotation (0..3) and the template placed.
struct SPlacementResult {
    int32_t x = 0, y = 0, level = 0;
    int32_t rotation = 0;
    int32_t templateRef = -1;
};

class IPlacementCursor {
public:
    virtual ~IPlacementCursor() = default;

    // --- the placements the order modes start (level: 1 surface, 2 tunnels, 3 either) ---
    virtual void StartPointPlacement(int32_t /*level*/, int32_t /*parameter*/, int32_t /*command*/) {}
    // mode 4 a line, 5 a diagonal line (roads); the command chooses the marks and terrain rules.
    // Without a command (0, the level editor's tunnel tools) mode 5 is a diagonal tunnel line and
    // mode 6 a tunnel line.
    virtual void StartLinePlacement(int32_t /*mode*/, int32_t /*level*/, int32_t /*command*/) {}
    // The extension the building's template names, placed beside it.
    virtual void StartAnchoredPlacement(CGameObject* /*building*/, int32_t /*level*/) {}
    // An area (mine areas) of the command.
    virtual void StartMode7Placement(int32_t /*level*/, int32_t /*command*/) {}
    virtual void StartLinkedPlacement(int32_t /*templateRef*/, int32_t /*level*/) {}
    virtual void StartAdjacentPlacement(int32_t /*templateRef*/, int32_t /*level*/) {}
    virtual void StartTemplatePlacement(int32_t /*templateRef*/, int32_t /*level*/) {}

    // --- clicks, checks and results ---
    // Takes a click at a tile of a level (0 surface, 1 tunnels); 1 when the placement is finished.
    virtual int TakeClick(int32_t /*x*/, int32_t /*y*/, int32_t /*level*/) { return 0; }
    // Whether the placement fits at the tile; 0 when it cannot be placed there.
    virtual int32_t Check(int32_t /*x*/, int32_t /*y*/, int32_t /*level*/, uint32_t /*buttons*/) { return 0; }
    // The template of a template placement, -1 when none.
    virtual int32_t GetTemplate() const { return -1; }
    // The placed point (kind 0) and the two ends of a line (kinds 1-4) as tile, tile, level.
    virtual SMapPosition GetPoint(int /*end*/) const { return {}; }
    virtual SPlacementResult GetResult() const { return {}; }
    // Hides the marks of the placement in progress; Clear ends the placement.
    virtual void HideMarks() {}
    virtual void Clear() {}
    // Drops the marks, the preview and the anchored building (a world is left).
    virtual void DropMarks() {}

    // --- the selection box (mode 0 replace, 1 add, 2 remove) ---
    virtual void DrawBox(const SMapPosition& /*start*/, const SMapPosition& /*end*/, int32_t /*angle*/, int /*mode*/) {}
    virtual void EraseBox(const SMapPosition& /*start*/, const SMapPosition& /*end*/, int32_t /*angle*/, int /*mode*/)
    {
    }

    // --- the controller's world player, worlds and ticks ---
    virtual CWorldPlayer* GetWorldPlayer() const { return nullptr; }
    virtual void SetWorldPlayer(CWorldPlayer* /*worldPlayer*/) {}
    virtual void OnSelectionChanged() {}
    virtual void Tick() {}
    // A placement kind chosen while another was in progress, started after the countdown.
    virtual void TakePendingKind(int32_t /*kind*/) {}
    virtual void ForgetWorld(CWorld* /*world*/) {}
    // A unit joined or left the controlled world player (builders change what may be placed).
    virtual void OnObjectAdded(CGameObject* /*unit*/) {}
    virtual void OnObjectRemoved(CGameObject* /*unit*/) {}
    virtual void RemoveWorldRecords(int /*worldIndex*/) {}
    // A building preview being placed is turned a quarter forward (back); 0 when none is placed.
    virtual int RotatePreview() { return 0; }
    virtual int RotatePreviewBack() { return 0; }
    // The overlays of the placement marks, each switched on or off.
    virtual void TogglePowerNetwork() {}
    virtual void ToggleCommandSelection() {}
    virtual void ToggleExtendedCommandSelection() {}
    virtual void ToggleTunnelOverlay() {}
    // The cursor's block of the saved game; -1 for a cursor that keeps none (the controller then
    // writes and reads the block of an idle cursor in its place).
    virtual int SaveState(CStream* /*stream*/) { return -1; }
    virtual int LoadState(CStream* /*stream*/) { return -1; }
    // After the whole game was read: the marks are drawn again.
    virtual void AfterStateLoaded() {}
};
