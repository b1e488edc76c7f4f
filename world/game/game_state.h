#pragma once
// Moving the program between its game states, and starting and stopping the world layer.
//
// The entry function calls, in this order: InitHashTables, ResetGameRecord, InitWorld (before
// the main window exists); SetGameState(eGameFrontEnd) once the interface exists; the game
// thread calls GameStep (world/game/game_step.h) once per tick while it holds the frame semaphore;
// after the main loop ShutdownWorld. The paced loops are reached through
// GameServices().pacing, which the entry function sets to a CGamePacingService over its
// CGamePacing.

#include "world/game/game_record.h"

// Moves to another state (0..4); nothing happens when the state is unchanged or outside 0..4
// (the start-up state 5 is only ever set by InitWorld and ResetGameRecord).
void SetGameState(int state);
// The transition to a state without the equality test and without storing the state: leaving
// for the front end tears the running game down; then the tick counter (8192 for the editor,
// 6144 otherwise), the interface and camera modes, the run event, the frame-rate floor (1 frame
// per second in a network game, else 5) and the game thread (running in states 0 to 3).
void ApplyGameState(int state);
// Tears the running game down (worlds, players, interface, mission manager), in the order the
// other subsystems rely on; saves the player profile first when a game was running.
void TearDownGame();
// ApplyGameState, then the state is stored.
void EnterGameState(int state);

// Moves the tick counter forward to the next tick whose time of day is step/256 of the day
// (step 0..255; 0 when refused), then applies the game rate again.
int SetDayTime(int step);
// Signals (1) or resets (0) the game thread's pause event.
void SetRunEvent(int flag);

// The hash tables of the program and their bucket counts, made anew by InitHashTables.
enum EHashTable : int {
    eHashRecordNames,
    eHashRecordNames2,
    eHashScriptModules,
    eHashTranslation,
    eHashObjectIds,
    eHashMeshes,
    eHashSoundSets,
    eHashWaveSamples1,
    eHashWaveSamples2,
    eHashWavePacks,
    eHashTableCount,
};
int HashTableBuckets(EHashTable table);
void InitHashTables();

void InitWorld();
void ShutdownWorld();
