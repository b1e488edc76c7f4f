#pragma once
// The numbers of the commands (CCommand::GetNumber) that code names, in one table, grouped by
// who carries them out:
//   5-134    object commands, queued by the receiving object (an object's unit script runs
//            them by the descriptor of command_info.h);
//   129-288  commands the interface handles itself or hands to the world player;
//   289-294  the record commands, handled by the receiving object;
//   295-331  commands an object executes at once and never queues (building commands);
//   332-353  commands the world player carries out itself.
// A number that no code names needs no row here.

#include <cstdint>

namespace CommandNumber {
// No command: a fresh command and the controller without a pending order hold it.
constexpr uint16_t Default = 2;

// Object commands.
constexpr uint16_t Move = 7;
constexpr uint16_t MoveToSpecialDestination = 8;
constexpr uint16_t Attack = 10;
constexpr uint16_t AttackOnPoint = 11;
constexpr uint16_t Enter = 24;
constexpr uint16_t PlaceFromBuilder = 28;

// Commands the interface handles or hands to the world player (the shortcut actions).
constexpr uint16_t FirstInterfaceAction = 129;
constexpr uint16_t RotateFormationRight = 129;
constexpr uint16_t RotateFormationLeft = 130;
constexpr uint16_t ShowAssemblyPoint = 154;
// Interface commands that every peer's interface executes when a session turn delivers them.
constexpr uint16_t PauseNotice = 163;
constexpr uint16_t SpeedUp = 164;
constexpr uint16_t SpeedDown = 165;
constexpr uint16_t SpeedDefault = 166;
constexpr uint16_t Voice = 169;
constexpr uint16_t PlayerLeft = 170;
constexpr uint16_t MapSign = 264;
constexpr uint16_t LastInterfaceAction = 288;

// The record commands.
constexpr uint16_t BeginRecord = 289;
constexpr uint16_t EndRecord = 290;
constexpr uint16_t ExecuteRecord = 291;
constexpr uint16_t BeginQuickRecord = 292;
constexpr uint16_t EndQuickRecord = 293;
constexpr uint16_t RepeatRecordExecution = 294;

// Commands executed at once.
constexpr uint16_t FirstImmediate = 295;
constexpr uint16_t SuperAttack = 295;
constexpr uint16_t SpyFlight = 296;
constexpr uint16_t AssemblyPoint = 298;
constexpr uint16_t AddToProduction = 303;
constexpr uint16_t RemoveFromProduction = 304;
constexpr uint16_t LastImmediate = 331;

// The world player's own commands.
constexpr uint16_t FormPlatoon = 332;
constexpr uint16_t AddResearch = 333;
constexpr uint16_t CancelResearch = 334;
constexpr uint16_t ToggleResearchPause = 335;
constexpr uint16_t RemoveDesign = 336;
constexpr uint16_t MoveDesignAfter = 337;
constexpr uint16_t ReEquipMount = 338;
constexpr uint16_t BuyShieldLevel = 339;
constexpr uint16_t SetEnemy = 340;
constexpr uint16_t SetNeutral = 341;
constexpr uint16_t ProposeAlliance = 342;
constexpr uint16_t AnswerAlliance = 343;
constexpr uint16_t GiveUnits = 344;
constexpr uint16_t GiveMoney = 345;
// Sets the objects' unit script; saved raw (see command.h).
constexpr uint16_t ChangeScript = 346;
constexpr uint16_t BuildingOrder = 347;
constexpr uint16_t CancelBuildingOrder = 348;
constexpr uint16_t PauseResearch = 349;
constexpr uint16_t PauseProduction = 350;
constexpr uint16_t UpgradeBuildingShields = 351;
constexpr uint16_t BuildingsTransportDir = 352;
constexpr uint16_t UnitsTransportDir = 353;
} // namespace CommandNumber
