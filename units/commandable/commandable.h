#pragma once
// Units: the commandable object and the movable unit. Open this header first.
//
// CCommandable is the active map object that obeys orders through a compiled script of its own;
// every unit class derives from it. A command reaches it through CActive::ReceiveCommand, which
// calls ExecuteCommand; the command goes to the script's command entry of the same number, with
// arguments shaped by the command's descriptor. The script answers by calling unit built-ins that
// store a one-slot pending order (SetOrder and its kin); the state handler (UpdateState) turns
// the order into a state and runs it tick by tick. Once per tick WorldTick runs the base tick,
// the state handler and one step of the script.
//
// While a command's script entry has taken it (the entry returned non-zero), the command stays
// the object's running command and IsBusyWithCommand holds the object's command queue back; a
// command without an entry, or whose entry returns 0, ends at once and the queue moves on.
//
// Scripts hold game objects as guest handles: the object's own handle stands in the owner word
// of its script instance (script/script_instance.h), from which its script names it to the
// built-ins.
//
// Depends on the active object (objects/active), the script runtime (instances, modules) and
// the unit services (units/unit_services.h) for what the players subsystem answers.
//
// Files of this folder: unit.h, the movable unit with its placement on a tile and its saved form;
// unit_levels.cpp, its flight levels, tile layer marks, idle and hold and the fall of a dropped
// unit; unit_placement.cpp, its placement variants, move target, stop tile, step time and the
// class-5 step interpolation; directions.h and move_limiters.h, the tile directions and the
// movement rate limiters; curve_points.h, the curve point table of unit steps (rows written by
// tools/curve_points.py); route_following.cpp, which way a unit steps next, with the route searches
// of world/path/; ground_steps.cpp, the ground step planner with its tick-by-tick interpolation;
// unit_orders.cpp, the orders and the state handler; unit_make_way.cpp, making way between units;
// unit_builtins.cpp, the built-ins through which unit scripts act on their unit, with the unit's
// operations for them in unit_script_operations.cpp and the heading towards a point in
// point_heading.h; unit_services.h, the binding of the units into the program and the seams to
// weapons and buildings.

#include <cstdint>

#include "core/text/ref_string.h"
#include "objects/active/active.h"

class CScriptInstance;
struct SKey16;

// The pending order: eight 16-bit words and a counted target. Word 0 is the order number (0 none,
// 1 wait, 2 to 14 the movement orders of units); words 4 to 6 are carried along unwritten.
struct SUnitOrder {
    uint16_t command = 0;
    int16_t value1 = 0;
    int16_t value2 = 0;
    int16_t value3 = 0;
    int16_t reserved[3] = {};
    int16_t value4 = 0;
    CGameObject* target = nullptr;
};

// Object flag bits of commandable objects and units.
namespace CommandableFlag {
constexpr uint32_t ByteCommand = 0x100; // a command with a one-byte argument went to the script
constexpr uint32_t Stopped = 0x200;
constexpr uint32_t NotIdle = 0x800000; // an order is being carried out
} // namespace CommandableFlag

// States of the state handler that CCommandable itself runs (units add 2 to 8).
namespace CommandableState {
constexpr int32_t Idle = 0;
constexpr int32_t Waiting = 1;
} // namespace CommandableState

namespace OrderNumber {
constexpr uint16_t None = 0;
constexpr uint16_t Wait = 1;
} // namespace OrderNumber

class CCommandable : public CActive {
public:
    static constexpr CTypeMask kClassId = ClassId::Commandable;
    // Script entries the object calls by number.
    static constexpr int kEntryStart = 3;   // a script starts on the object
    static constexpr int kEntryDropped = 4; // the object's orders were dropped
    static constexpr int kEventOwnerChanged = 7;
    static constexpr int kFirstScriptCommand = 5;
    static constexpr int kLastScriptCommand = 134;
    // Longest name a saved game may hold; longer counts mark the stream damaged.
    static constexpr uint32_t kMaxSavedName = 4096;

    CCommandable() = default;
    ~CCommandable() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;

    // --- script ---------------------------------------------------------------------------------
    // Creation from a design: script command entry 3, then each preset command of the design as
    // (command number, value) in list order, then the base.
    const CUnitDesign* ApplyDesign(const CUnitDesign* design) override;
    // AttachScript: a new instance of the module with this object as owner (the old one, if any,
    // is destroyed first). The module reference stays the caller's.
    CScriptInstance* SetScriptModule(CScriptModule* module) override;
    // 1 when the object runs the script of `key` afterwards; 0 (the old script running on) for an
    // all-zero key, a key that names no script for this object, or a module that cannot be read.
    int ChangeScript(const SKey16& key);
    // Event entry n of the script with 0, 1 or 2 arguments; 0 without a script or a handler.
    int SendScriptEvent(int n);
    int SendScriptEvent1(int n, uint32_t a);
    int SendScriptEvent2(int n, uint32_t a, uint32_t b);
    CScriptInstance* GetScript() const { return m_script; }

    // --- commands -------------------------------------------------------------------------------
    // Ignored (still 1) while the order-blocking effect lies on the object this tick or the last.
    int ExecuteCommand(CCommand* command) override;
    // Hands the command to the script's entry of its number; true when it ended at once (no
    // descriptor, a shape that passes nothing, no entry, or the entry returned 0), after which the
    // queue has moved on. Numbers outside 5..134 and null do nothing (false).
    bool DispatchCommandToScript(CCommand* command);
    int IsBusyWithCommand() override { return m_command != nullptr ? 1 : 0; }
    CCommand* GetRunningCommand() const override { return m_command; }
    // Drops the running command (the script's way of saying it is done with it).
    void ReleaseRunningCommand();

    // --- orders ---------------------------------------------------------------------------------
    void SetOrder(uint16_t command);
    void SetOrderArg4(uint16_t command, int16_t value4);
    void SetOrderTarget(uint16_t command, CGameObject* target);
    void SetOrderArgs(uint16_t command, int16_t value1, int16_t value2, int16_t value3);
    void SetOrderArgs4(uint16_t command, int16_t value1, int16_t value2, int16_t value3, int16_t value4);
    // ApplyOrder when the object is idle (state 0); otherwise the order stays pending.
    void ApplyOrderIfIdle();
    // Sets the state; with an order pending, applies it and returns ApplyOrder's result, else 0.
    int SetMoveState(int32_t state);
    int32_t SetStateWord(int32_t state)
    {
        m_state = state;
        return state;
    }
    // Copies the pending order (with a reference of its own on the target) and clears it.
    void TakeOrder(SUnitOrder* out);
    const SUnitOrder& GetOrder() const { return m_order; }
    int32_t GetState() const { return m_state; }
    int32_t GetWaitTicks() const { return m_waitTicks; }

    // --- the tick -------------------------------------------------------------------------------
    // The world's tick of the object: BeforeTick, the base tick, UpdateState, one script step.
    int Tick(uint32_t tickFlags) override { return WorldTick(tickFlags); }
    virtual int WorldTick(uint32_t tickFlags);
    virtual int BeforeTick() { return 1; }
    virtual int UpdateState();
    // Turns the pending order into a state; 1 when it did.
    virtual int ApplyOrder();
    // Stops where it is: mounts and queue released, running command and order dropped, flag Stopped.
    virtual void StopRoute();
    // Idle (1) clears NotIdle, not idle (0) sets it.
    virtual void SetIdle(int idle);
    virtual int IsCommandEnabled(int /*command*/) { return 1; }

    // --- the command panel (commandable_commands.cpp) ---------------------------------------------
    // Every command 5..134 whose script row shows a current value text and that the class allows
    // (IsCommandEnabled) becomes one entry: the current value's caption, hint and picture, the row's
    // caption, title hint, title picture, display word and flag bits 4, 2 and 1 (value list: value
    // 1 has a text). Row 9 gives one fly-to entry per world the units may reach (sub-key: world).
    void BuildCommandList(CCommandList& list) override;
    // 1 for 5..134 when the script's row shows a current value text and the class allows it.
    int IsCommandAvailable(int command) override;
    // The current value's text, hint and data word; 0 without a script or with an empty text.
    int GetCommandTexts(int command, CRefWString* caption, CRefWString* hint, int32_t* picture) override;

    // --- the rest of the active object's operations ------------------------------------------------
    // ForwardToMounts: the running command and the order go, script entry 4, then the base.
    void ReleaseLinks(int stage) override;
    void OnWorldRemoved(CWorld* world) override;
    // The base change of owner, then the new owner's default script and script event 7.
    void ChangeOwner(CWorldPlayer* owner) override;
    // RegisterIdAndCount: the base registration, then an empty name is filled from the design
    // (the owner's design of that number) or, without design number, the type's name.
    void RegisterId() override;
    // The own recycle percent; 255 takes the owner's default for units.
    int GetRecyclePercent() override;

    const CRefWString& GetName() const { return m_name; }
    void SetName(const CRefWString& name) { m_name = name; }

private:
    void SetRunningCommand(CCommand* command);
    void ClearOrder();
    void SetTarget(CGameObject* target);
    // Writes the object's guest handle into its script's owner word.
    void PublishHandle();
    void DestroyScript();

    CScriptInstance* m_script = nullptr; // owned
    int32_t m_state = CommandableState::Idle;
    CCommand* m_command = nullptr; // counted: the command whose script entry runs
    SUnitOrder m_order;            // its target counted
    int32_t m_waitTicks = 0;
    CRefWString m_name;
    bool m_startingQueue = false; // an ExecuteCommand runs the queue on; nested ones leave it to it
};
