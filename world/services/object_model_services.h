#pragma once
// The object model as the game state drives it: the program's parameter database (its name
// hashes, the standard parameter file), the found-object list and the script types. Installed in GameServices()
// by the program's start-up; tests keep the do-nothing defaults or fakes.

#include "world/game/game_services.h"

class CObjectModelServices final : public IObjectModelServices {
public:
    // Empties the found-object list of the searches.
    void ClearFoundObjects() override;
    // Loads the standard parameter file into the program's database; a file that is missing or
    // damaged leaves the database empty, and is reported on the console when the load before
    // found it (a start without it is refused with a line of its own). Then runs the hook of
    // BindParameterFileLoaded.
    void OpenParameterFile() override;
    // The record-name and research-name hashes are the parameter database's: remade empty
    // (with the database emptied) and the database installed as the template source.
    void RecreateHashTable(int table, int buckets) override;
    // Empties the object id registry.
    void ReleaseObjectList() override;
    // The script type registry, built before any module loads and freed at shutdown.
    void RegisterScriptTypes() override;
    void FreeScriptTypes() override;
    // The unit subsystem's counters (BindUnitCounters): reset when a game is initialised,
    // advanced once per game tick before the players' ticks; nothing until they are bound.
    void InitUnitCounters() override;
    void AdvanceUnitCounters() override;

private:
    bool m_loaded = false;
};

// The units subsystem, built after the world layer, binds its counters here (null: none).
using UnitCounterHook = void (*)();
void BindUnitCounters(UnitCounterHook reset, UnitCounterHook advance);

// What runs after every load of the standard parameter file: the players' subsystem, built after
// the world layer, binds the rebuild of its race table here (null: nothing).
using ParameterFileHook = void (*)();
void BindParameterFileLoaded(ParameterFileHook loaded);
