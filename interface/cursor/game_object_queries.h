#pragma once
// The program's answers to what the cursor, the selection rules and the view jumps ask of the
// object classes above the interface's own: a building's kind, its strike range, the second part
// of a two-part building, the object a carrier unit holds, a building's assembly point and a
// lifter's two marks.
// Questions whose classes give no answer (transporters, object type words, second object links)
// keep the defaults of the three interfaces.

#include "interface/cursor/cursor_object_queries.h"
#include "interface/cursor/selection_object_queries.h"
#include "interface/cursor/view_jump_queries.h"

class CGameObjectQueries final : public ICursorObjectQueries, public ISelectionObjectQueries, public IViewJumpQueries {
public:
    // Binds these queries in the context for the cursor, the selection and the view jumps.
    void BindIn(CProgramContext& context);

    // --- the cursor ---
    int32_t BuildingKind(CGameObject& object) override;
    // Silos (kind 9) and bombing controls (kind 11): their strike range in tiles.
    int32_t SuperWeaponRange(CGameObject& object) override;
    // Buildings give their click orders (the attack pointer when armed), bombers and transporters
    // their pointer tables, units their own.
    void FillCursorTable(CGameObject& object, CCommandStateSet& table) override;

    // --- the selection ---
    // A kind-15 building that is not the first of its template type stands for the part attached
    // to it.
    CGameObject* PartStandIn(CGameObject& object) override;
    // The object a unit that carries one (a packed building, as a rule) holds.
    CGameObject* CarriedObject(CGameObject& unit) override;

    // --- the view jumps ---
    // A building's destination: the tile its new units walk to, on its level.
    bool AssemblyPoint(CGameObject& building, SViewPoint* out) override;
    // A lifter's first (index 0) or second (1) mark: the tiles its script picks up at and puts
    // down at; unset while its layer is the unset layer.
    bool TargetPoint(CGameObject& unit, int index, SViewPoint* out) override;
};
