// The built-in table, the script types and the entry prototypes as data. See builtin_table.h.
//
// The rows are written compactly, one line each, and expanded into the table at compile time:
//   Row(index, label, receiver, result, flags, shared, {parameters}): one built-in. The receiver
//     is the type whose list holds it, shared the lowest index registered with the same handler
//     (-1: none), the parameters those after the receiver word.
//   TextFamily(index, label, receiver, result, flags, {base}, most, fewest): the rows of a text
//     built-in that takes its base parameters and then from `most` down to `fewest` further
//     arguments, each a text or a number. For each count the rows go through every choice in
//     counting order, text before number, the first argument the highest digit: 2^most rows
//     of `most` arguments first, 2^fewest rows of `fewest` last.
//   Housekeeping(index, type): the type's SerializeScriptObject, ScriptRetain and ScriptRelease,
//     each taking one word of the type.
//   SharedRun(index, receiver, first, count): `count` rows that another type's rows from `first`
//     on also serve: the same labels, results, flags and parameters, registered with the same
//     handlers (each row's shared handler is the row it repeats).
// Each line names the index of its first row; the compile-time checks below hold the lines to
// the table order, which is the binary interface with the compiled modules.

#include "script/builtins/builtin_table.h"

#include <cassert>
#include <initializer_list>

namespace {

using enum EScriptType;

// One line of the compact table.
struct SBuiltinSource {
    enum class EKind : uint8_t { Row, TextFamily, Housekeeping, SharedRun };
    EKind kind = EKind::Row;
    SBuiltinDescriptor row{}; // the row; a family's first row with its base parameters
    int8_t mostSlots = 0;     // a family's further arguments, from most down to fewest
    int8_t fewestSlots = 0;
    int16_t first = 0; // a shared run: the first row it repeats, and how many
    int16_t count = 0;
};

constexpr std::array<EScriptType, kMaxBuiltinParams> Params(std::initializer_list<EScriptType> list)
{
    std::array<EScriptType, kMaxBuiltinParams> params{};
    int n = 0;
    for (EScriptType type : list)
        params[n++] = type;
    return params;
}

constexpr SBuiltinSource Row(int16_t index, const char* name, EScriptType receiver, EScriptType result, uint8_t flags,
                             int16_t shared, std::initializer_list<EScriptType> params)
{
    return {SBuiltinSource::EKind::Row, {index, name, receiver, result, flags, shared, Params(params)}};
}

constexpr SBuiltinSource TextFamily(int16_t index, const char* name, EScriptType receiver, EScriptType result,
                                    uint8_t flags, std::initializer_list<EScriptType> base, int8_t most, int8_t fewest)
{
    return {SBuiltinSource::EKind::TextFamily, {index, name, receiver, result, flags, -1, Params(base)}, most, fewest};
}

constexpr SBuiltinSource Housekeeping(int16_t index, EScriptType type)
{
    return {SBuiltinSource::EKind::Housekeeping, {index, "", type, Void, OneWord, -1, Params({type})}};
}

constexpr SBuiltinSource SharedRun(int16_t index, EScriptType receiver, int16_t first, int16_t count)
{
    return {SBuiltinSource::EKind::SharedRun, {index, "", receiver, None, 0, -1, {}}, 0, 0, first, count};
}

constexpr SBuiltinSource kSources[] = {
    // Root: general built-ins, no receiver
    Row(0, "Distance", Root, Int, NoReceiver, -1, {Int, Int, Int, Int}),
    Row(1, "GetMaxPlayerNum", Root, Int, NoReceiver, -1, {}),
    Row(2, "GetLocationZ", Root, Int, NoReceiver, -1, {Cmd}),
    Row(3, "GetLocationY", Root, Int, NoReceiver, -1, {Cmd}),
    Row(4, "GetLocationX", Root, Int, NoReceiver, -1, {Cmd}),
    Row(5, "ScriptRandom", Root, Int, NoReceiver, -1, {Int}),
    Row(6, "StoreWrapped", Root, Void, NoReceiver, -1, {Int, Wrap, Int}),
    Row(7, "LoadWrapped", Root, Int, NoReceiver, -1, {Wrap, Int}),
    Row(8, "SerializeScriptInt", Root, Void, OneWord, -1, {Int}),
    Row(9, "Nop", Root, Int, NoReceiver, -1, {}),
    Row(10, "ScriptPrintNumber", Root, Int, NoReceiver, -1, {Int}),
    Row(11, "MuteNumber", Root, Int, NoReceiver, 11, {Int}),
    Row(12, "ScriptPrintText", Root, Int, NoReceiver, -1, {Str}),
    Row(13, "MuteText", Root, Int, NoReceiver, 11, {Str}),

    // Object: any game object
    Row(14, "MarkObject", Object, Void, 0, -1, {}),
    Row(15, "SerializeScriptObject", Object, Void, OneWord, -1, {Object}),
    Row(16, "ScriptRetain", Object, Void, OneWord, -1, {Cmd}),
    Row(17, "ScriptRelease", Object, Void, OneWord, -1, {Cmd}),

    // Commandable: a unit with a script of its own
    Row(18, "SetStateFlagA", Cmd, Void, 0, -1, {}),
    Row(19, "RunFlagAction", Cmd, Void, 0, -1, {}),
    Row(20, "GetAwayPointZ", Cmd, Int, 0, -1, {}),
    Row(21, "GetAwayPointY", Cmd, Int, 0, -1, {}),
    Row(22, "GetAwayPointX", Cmd, Int, 0, -1, {}),
    Row(23, "FindAwayPoint", Cmd, Int, 0, -1, {}),
    Row(24, "GetDirectionPointZ", Cmd, Int, 0, -1, {}),
    Row(25, "GetDirectionPointY", Cmd, Int, 0, -1, {}),
    Row(26, "GetDirectionPointX", Cmd, Int, 0, -1, {}),
    Row(27, "FindDirectionPoint", Cmd, Int, 0, -1, {Int}),
    Row(28, "SetStateFlagB", Cmd, Void, 0, -1, {}),
    Row(29, "FindCellObjectAt", Cmd, Cmd, 0, -1, {Int}),
    Row(30, "FindCellObject", Cmd, Cmd, 0, -1, {Int}),
    Row(31, "GetBuildingAtPoint", Cmd, Int, 0, -1, {Int, Int, Int}),
    Row(32, "GetBuildingHere", Cmd, Int, 0, -1, {}),
    Row(33, "HasLinkedObject", Cmd, Int, Marked, -1, {}),
    Row(34, "SetMoveStep", Cmd, Void, 0, -1, {Int}),
    Row(35, "HasUnusedAbility8", Cmd, Int, 0, -1, {}),
    Row(36, "HasAbility8", Cmd, Int, 0, 36, {}),
    Row(37, "HasAbilityEquipmentC", Cmd, Int, 0, 37, {}),
    Row(38, "HasAbilityEquipmentB", Cmd, Int, 0, 38, {}),
    Row(39, "HasUnusedAbility1", Cmd, Int, 0, -1, {}),
    Row(40, "HasAbility1", Cmd, Int, 0, 40, {}),
    Row(41, "GetExitPointB", Cmd, Int, 0, -1, {}),
    Row(42, "GetExitPointA", Cmd, Int, 0, -1, {}),
    Row(43, "FindExitPoint", Cmd, Int, 0, -1, {}),
    Row(44, "GetEntryPointZ", Cmd, Int, 0, -1, {}),
    Row(45, "GetEntryPointY", Cmd, Int, 0, -1, {}),
    Row(46, "GetEntryPointX", Cmd, Int, 0, -1, {}),
    Row(47, "FindEntryPoint", Cmd, Int, 0, -1, {}),
    Row(48, "IsNotBusy", Cmd, Int, 0, -1, {}),
    Row(49, "SetOnGrid", Cmd, Void, 0, -1, {Int}),
    Row(50, "GetNearPointZ", Cmd, Int, 0, -1, {}),
    Row(51, "GetNearPointY", Cmd, Int, 0, -1, {}),
    Row(52, "GetNearPointX", Cmd, Int, 0, -1, {}),
    Row(53, "FindNearPoint", Cmd, Int, 0, -1, {Int, Int}),
    Row(54, "GetMountsRange", Cmd, Int, 0, -1, {Int}),
    Row(55, "FindEnemyInRangeB", Cmd, Cmd, 0, -1, {Int}),
    Row(56, "FindEnemyInRangeA", Cmd, Cmd, 0, -1, {Int}),
    Row(57, "FindEnemyInRange", Cmd, Cmd, 0, -1, {}),
    Row(58, "ClearFoundObjects", Cmd, Void, 0, -1, {}),
    Row(59, "GetNextFoundObject", Cmd, Cmd, 0, -1, {}),
    Row(60, "StartFoundObjects", Cmd, Int, 0, -1, {}),
    Row(61, "GetFoundObjectsCount", Cmd, Int, 0, -1, {}),
    Row(62, "SortFoundObjects", Cmd, Void, 0, -1, {}),
    Row(63, "FindObjectsAround", Cmd, Void, 0, -1, {Int, Int, Int, Int, Int, Int, Int}),
    Row(64, "FindObjectsInRange", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(65, "FindObjectInArea", Cmd, Cmd, 0, -1, {Int, Int, Int, Int}),
    Row(66, "GetDirectionToPoint", Cmd, Int, 0, -1, {Int, Int, Int}),
    Row(67, "GetDirectionToObject", Cmd, Int, 0, -1, {Cmd}),
    Row(68, "SetStoredPoint", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(69, "SetTargetObject", Cmd, Void, 0, -1, {Cmd}),
    Row(70, "ClearHeldObject", Cmd, Void, Marked, -1, {}),
    Row(71, "GetTarget", Cmd, Cmd, Marked, -1, {}),
    Row(72, "AssignToBuilding", Cmd, Void, 0, -1, {}),
    Row(73, "IsTemplateFlagSet", Cmd, Int, Marked, -1, {}),
    Row(74, "CanMoveNow", Cmd, Int, Marked, -1, {}),
    Row(75, "CanStandAt", Cmd, Int, 0, -1, {Int, Int, Int}),
    Row(76, "SetActiveFlag", Cmd, Void, 0, -1, {Int}),
    Row(77, "GetPositionAngle", Cmd, Int, 0, -1, {}),
    Row(78, "GetPositionZ", Cmd, Int, 0, -1, {}),
    Row(79, "GetPositionY", Cmd, Int, 0, -1, {}),
    Row(80, "GetPositionX", Cmd, Int, 0, -1, {}),
    Row(81, "GetLocationZ", Cmd, Int, Marked, -1, {}),
    Row(82, "GetLocationY", Cmd, Int, Marked, -1, {}),
    Row(83, "GetLocationX", Cmd, Int, Marked, -1, {}),
    Row(84, "GetMaxHP", Cmd, Int, Marked, -1, {}),
    Row(85, "GetHP", Cmd, Int, Marked, -1, {}),
    Row(86, "IsFlagged", Cmd, Int, Marked, -1, {}),
    Row(87, "IsStateFlag", Cmd, Int, Marked, -1, {}),
    Row(88, "CanDeploy", Cmd, Int, 0, -1, {}),
    Row(89, "IsDeployed", Cmd, Int, 0, -1, {}),
    Row(90, "IsMovingState", Cmd, Int, 0, -1, {}),
    Row(91, "IsBusyFlag", Cmd, Int, Marked, -1, {}),
    Row(92, "Undeploy", Cmd, Void, 0, -1, {}),
    Row(93, "Deploy", Cmd, Void, 0, -1, {}),
    Row(94, "SetOrderIdle", Cmd, Void, 0, -1, {}),
    Row(95, "SetOrderWait", Cmd, Void, 0, -1, {Int}),
    Row(96, "SetOrderHold", Cmd, Void, 0, -1, {}),
    Row(97, "SetOrderStop", Cmd, Void, 0, -1, {}),
    Row(98, "SetOrderObject", Cmd, Void, 0, -1, {Cmd}),
    Row(99, "SetOrderAttackPoint4", Cmd, Void, 0, -1, {Int, Int, Int, Int}),
    Row(100, "SetOrderAttackPoint", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(101, "SetOrderPoint9", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(102, "SetOrderPoint8", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(103, "SetOrderPoint7", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(104, "SetOrderPoint6", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(105, "SetOrderPoint5", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(106, "SetOrderPoint4", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(107, "SetOrderPoint3", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(108, "SetOrderPoint2", Cmd, Void, 0, -1, {Int, Int, Int}),
    Row(109, "GetUnitName", Cmd, Str, Marked, -1, {}),
    Row(110, "SetUnitName", Cmd, Void, Marked, -1, {Str}),
    Row(111, "GetBuildingKind", Cmd, Int, Marked, -1, {}),
    Row(112, "GetBuildingState", Cmd, Int, Marked, -1, {}),
    Row(113, "IsPlayerPresent", Cmd, Int, NoReceiver, -1, {Int}),
    Row(114, "IsFlag26Set", Cmd, Int, Marked, -1, {}),
    Row(115, "GetDirection", Cmd, Int, Marked, -1, {}),
    Row(116, "GetLayerDistanceTo", Cmd, Int, Marked, -1, {Cmd}),
    Row(117, "GetPointDistanceTo", Cmd, Int, Marked, -1, {Cmd}),
    Row(118, "GetTileDistanceToFound", Cmd, Int, Marked, -1, {Cmd}),
    Row(119, "GetDistanceInLayer", Cmd, Int, Marked, -1, {Cmd}),
    Row(120, "GetDistanceTo", Cmd, Int, Marked, -1, {Cmd}),
    Row(121, "GetTileDistanceTo", Cmd, Int, Marked, -1, {Cmd}),
    Row(122, "GetDistanceToPointZ", Cmd, Int, Marked, -1, {Int, Int}),
    Row(123, "GetDistanceToPoint", Cmd, Int, Marked, -1, {Int, Int}),
    Row(124, "GetTileDistanceToPoint", Cmd, Int, Marked, -1, {Int, Int}),
    Row(125, "GetMapMaxYInner", Cmd, Int, 0, 125, {}),
    Row(126, "GetMapMaxXInner", Cmd, Int, 0, 126, {}),
    Row(127, "GetMapMinYInner", Cmd, Int, 0, 127, {}),
    Row(128, "GetMapMinXInner", Cmd, Int, 0, 128, {}),
    Row(129, "GetMapMaxY", Cmd, Int, 0, 129, {}),
    Row(130, "GetMapMaxX", Cmd, Int, 0, 130, {}),
    Row(131, "GetMapMinY", Cmd, Int, 0, 131, {}),
    Row(132, "GetMapMinX", Cmd, Int, 0, 132, {}),
    Row(133, "IsFriendOf", Cmd, Int, 0, 133, {Cmd}),
    Row(134, "IsAllyOf", Cmd, Int, 0, 134, {Cmd}),
    Row(135, "IsNeutralTo", Cmd, Int, 0, 135, {Cmd}),
    Row(136, "IsEnemyOf", Cmd, Int, 0, 136, {Cmd}),
    Row(137, "GetResourceAt", Cmd, Int, 0, -1, {Int, Int, Int}),
    Row(138, "HasResourceAt", Cmd, Int, 0, -1, {Int, Int, Int}),
    Row(139, "IsPointVisible", Cmd, Int, 0, -1, {Int, Int, Int}),
    Row(140, "GetOwnerSideColor", Cmd, Int, Marked, -1, {}),
    Row(141, "GetPaintColor", Cmd, Int, Marked, -1, {}),
    Row(142, "IsIdle", Cmd, Int, 0, -1, {}),
    Row(143, "RunQueuedOrder", Cmd, Void, 0, 143, {Int}),
    Row(144, "IsInGroup", Cmd, Int, Marked, -1, {}),
    Row(145, "SetOrderCommand", Cmd, Void, 0, -1, {Int}),
    Row(146, "IsTrain", Cmd, Int, Marked, -1, {}),
    Row(147, "IsSpecialPassive", Cmd, Int, Marked, -1, {}),
    Row(148, "IsPassive", Cmd, Int, Marked, -1, {}),
    Row(149, "IsUnitClassA", Cmd, Int, Marked, -1, {}),
    Row(150, "IsLinkedUnit", Cmd, Int, Marked, -1, {}),
    Row(151, "IsUnitClassB", Cmd, Int, Marked, -1, {}),
    Row(152, "IsUnitType10", Cmd, Int, Marked, -1, {}),
    Row(153, "IsUnitType5", Cmd, Int, Marked, -1, {}),
    Row(154, "IsUnitType3", Cmd, Int, Marked, -1, {}),
    Row(155, "IsUnitType4", Cmd, Int, Marked, -1, {}),
    Row(156, "IsBuilderUnit", Cmd, Int, Marked, -1, {}),
    Row(157, "IsMobileUnit", Cmd, Int, Marked, -1, {}),
    Row(158, "IsStaticUnit", Cmd, Int, Marked, -1, {}),
    Row(159, "IsGroundObject", Cmd, Int, Marked, -1, {}),
    Row(160, "IsBuilding", Cmd, Int, Marked, -1, {}),
    Row(161, "GetOwnerNumber", Cmd, Int, Marked, -1, {}),
    Row(162, "GetOwnerIFF", Cmd, Int, Marked, -1, {}),
    Housekeeping(163, Cmd),

    // Unarmed unit
    Housekeeping(166, Unarmed),

    // Fast unarmed unit
    Housekeeping(169, FastUnarmed),

    // Armed unit
    Row(172, "GetAmmo", Armed, Int, 0, -1, {}),
    Row(173, "NeedsReload", Armed, Int, 0, -1, {}),
    Row(174, "GetWeaponFlag", Armed, Int, 0, -1, {Int}),
    Row(175, "CanWeaponReachPoint", Armed, Int, 0, -1, {Int, Int, Int, Int}),
    Row(176, "CanWeaponReachObject", Armed, Int, 0, -1, {Int, Cmd}),
    Row(177, "GetWeaponValueB", Armed, Int, Marked, -1, {Int}),
    Row(178, "GetWeaponValueA", Armed, Int, Marked, -1, {Int}),
    Row(179, "HasWeaponFlagC", Armed, Int, Marked, -1, {Int}),
    Row(180, "HasWeaponFlagB", Armed, Int, Marked, -1, {Int}),
    Row(181, "HasWeaponFlagA", Armed, Int, Marked, -1, {Int}),
    Row(182, "ReloadWeapon", Armed, Void, 0, -1, {Int}),
    Row(183, "SetWeaponFireMode", Armed, Void, 0, -1, {Int, Int}),
    Row(184, "CanWeaponAttackPoint", Armed, Int, 0, -1, {Int, Int, Int, Int}),
    Row(185, "CanWeaponAttackObject", Armed, Int, 0, -1, {Int, Cmd}),
    Row(186, "WeaponFireAtPoint", Armed, Void, 0, -1, {Int, Int, Int, Int, Int}),
    Row(187, "WeaponFireAtObject", Armed, Void, 0, -1, {Int, Cmd, Int}),
    Row(188, "GetWeaponValueD", Armed, Int, 0, -1, {Int}),
    Row(189, "GetWeaponRange", Armed, Int, 0, -1, {Int}),
    Row(190, "GetWeaponMinRange", Armed, Int, 0, -1, {Int}),
    Row(191, "GetWeaponValueE", Armed, Int, 0, -1, {Int}),
    Row(192, "GetWeaponsCount", Armed, Int, 0, -1, {}),
    Housekeeping(193, Armed),

    // Fast armed unit
    Housekeeping(196, FastArmed),

    // Type 3: minelayers (class 0x1300101)
    Row(199, "IsBuildJob4", Type3, Int, 0, -1, {}),
    Row(200, "IsBuildJob3", Type3, Int, 0, -1, {}),
    Row(201, "IsBuildJob2", Type3, Int, 0, -1, {}),
    Row(202, "IsBuildJob1", Type3, Int, 0, -1, {}),
    Row(203, "IsBuildJobLine", Type3, Int, 0, -1, {}),
    Row(204, "StepBuildJob", Type3, Int, 0, -1, {}),
    Row(205, "GetBuildJobZ", Type3, Int, 0, -1, {}),
    Row(206, "GetBuildJobY", Type3, Int, 0, -1, {}),
    Row(207, "GetBuildJobX", Type3, Int, 0, -1, {}),
    Row(208, "HasBuildJob", Type3, Int, 0, -1, {}),
    Row(209, "ClearBuildJob", Type3, Void, 0, -1, {}),
    Row(210, "AddBuildPoint", Type3, Int, 0, -1, {Int, Int, Int}),
    Row(211, "StartBuildArea", Type3, Int, 0, -1, {Int, Int, Int, Int, Int, Int}),
    Row(212, "StartBuildLine3", Type3, Int, 0, -1, {Int, Int, Int, Int, Int, Int}),
    Row(213, "StartBuildLine2", Type3, Int, 0, -1, {Int, Int, Int, Int, Int, Int}),
    Row(214, "StartBuildLine1", Type3, Int, 0, -1, {Int, Int, Int, Int, Int, Int}),
    Row(215, "CanBuildAt", Type3, Int, 0, -1, {Int, Int, Int}),
    Row(216, "GetBuildCounter", Type3, Int, 0, -1, {}),
    Row(217, "HasBuildCounter", Type3, Int, 0, -1, {}),
    Row(218, "IsBuildingState", Type3, Int, 0, -1, {}),
    Row(219, "SetOrderBuild", Type3, Void, 0, -1, {}),
    Housekeeping(220, Type3),

    // Type 4: repairers (class 0x2300101)
    Row(223, "ReleaseCarried", Type4, Void, 0, -1, {}),
    Row(224, "CarryObject", Type4, Void, 0, -1, {Cmd}),
    Row(225, "SetCarryFlagC", Type4, Void, 0, -1, {Int}),
    Row(226, "SetCarryFlagB", Type4, Void, 0, -1, {Int}),
    Row(227, "SetCarryFlagA", Type4, Void, 0, -1, {Int}),
    Row(228, "GetCarryResultB", Type4, Int, 0, -1, {Cmd}),
    Row(229, "GetCarryResultA", Type4, Int, 0, -1, {Cmd}),
    Row(230, "FindDockPoint", Type4, Int, 0, -1, {Cmd}),
    Row(231, "CanUnloadAt", Type4, Int, 0, -1, {Cmd, Int, Int, Int}),
    Row(232, "CanCarry", Type4, Int, 0, -1, {Cmd}),
    Row(233, "CanRepairObject", Type4, Int, 0, -1, {Cmd}),
    Row(234, "CanSupplyObject", Type4, Int, 0, -1, {Cmd}),
    Row(235, "CanHealObject", Type4, Int, 0, -1, {Cmd}),
    Row(236, "IsServiceEnabled", Type4, Int, 0, -1, {}),
    Row(237, "GetServiceValue5", Type4, Int, 0, -1, {}),
    Row(238, "GetServiceValue4", Type4, Int, 0, -1, {}),
    Row(239, "GetServiceValue3", Type4, Int, 0, -1, {}),
    Row(240, "GetServiceValue2", Type4, Int, 0, -1, {}),
    Row(241, "GetServiceValue1", Type4, Int, 0, -1, {}),
    Row(242, "GetServiceValue0", Type4, Int, 0, -1, {}),
    Row(243, "IsServiceState3", Type4, Int, 0, -1, {}),
    Row(244, "IsServiceState2", Type4, Int, 0, -1, {}),
    Row(245, "IsServiceState1", Type4, Int, 0, -1, {}),
    Row(246, "SetOrderService18", Type4, Void, 0, -1, {Cmd}),
    Row(247, "SetOrderService17", Type4, Void, 0, -1, {Cmd}),
    Row(248, "SetOrderService16", Type4, Void, 0, -1, {Cmd}),
    Housekeeping(249, Type4),

    // Type 5: supply carriers (class 0x700101)
    Row(252, "GetCellUnit", Type5, Cmd, 0, -1, {}),
    Row(253, "ApproachCurrentTarget", Type5, Void, 0, -1, {}),
    Row(254, "GetTargetStatus", Type5, Int, 0, -1, {}),
    Row(255, "GetResultLayer", Type5, Int, 0, -1, {}),
    Row(256, "GetResultValue", Type5, Int, 0, -1, {}),
    Row(257, "FindTargetPoint", Type5, Int, 0, -1, {}),
    Row(258, "NextTarget", Type5, Int, 0, -1, {}),
    Row(259, "IsTargetActive", Type5, Int, 0, -1, {}),
    Row(260, "CheckTarget", Type5, Int, 0, -1, {}),
    Row(261, "GetCurrentTarget", Type5, Cmd, 0, -1, {}),
    Row(262, "GetStoredValueB", Type5, Int, 0, -1, {}),
    Row(263, "GetStoredValueA", Type5, Int, 0, -1, {}),
    Row(264, "StoreHomePoint", Type5, Int, 0, -1, {}),
    Row(265, "GetHomeLayer", Type5, Int, 0, -1, {}),
    Row(266, "GetHomeValue", Type5, Int, 0, -1, {}),
    Row(267, "GetHomePoint", Type5, Int, 0, -1, {}),
    Row(268, "GetLinkedTarget", Type5, Cmd, 0, -1, {}),
    Row(269, "AssignTarget", Type5, Int, 0, -1, {Cmd}),
    Row(270, "HasTargets", Type5, Int, 0, -1, {}),
    Row(271, "IsState25B", Type5, Int, 0, -1, {}),
    Row(272, "IsState25A", Type5, Int, 0, -1, {}),
    Row(273, "SetOrder20", Type5, Void, 0, -1, {}),
    Row(274, "SetOrder19", Type5, Void, 0, -1, {}),
    Housekeeping(275, Type5),

    // Builder unit
    Row(278, "IsRouteDoneB", Builder, Int, 0, -1, {}),
    Row(279, "GetRouteValue", Builder, Int, 0, -1, {}),
    Row(280, "HasRoutePoints", Builder, Int, 0, -1, {}),
    Row(281, "IsRouteFinished", Builder, Int, 0, -1, {}),
    Row(282, "GetRouteY", Builder, Int, 0, -1, {}),
    Row(283, "GetRouteX", Builder, Int, 0, -1, {}),
    Row(284, "RestartRoute", Builder, Void, 0, -1, {}),
    Row(285, "AddRoutePointB", Builder, Int, 0, -1, {Int, Int, Int}),
    Row(286, "AddRoutePointA", Builder, Int, 0, -1, {Int, Int, Int}),
    Row(287, "AddRouteLine", Builder, Int, 0, -1, {Int, Int, Int, Int, Int, Int}),
    Row(288, "GetRouteFlagB", Builder, Int, 0, -1, {}),
    Row(289, "GetRouteFlagA", Builder, Int, 0, -1, {}),
    Row(290, "GetRouteTarget", Builder, Int, 0, -1, {}),
    Row(291, "IsOnRoute", Builder, Int, 0, -1, {Int, Int, Int}),
    Row(292, "CheckRoutePosition", Builder, Int, 0, -1, {}),
    Row(293, "GetRouteMode", Builder, Int, 0, -1, {}),
    Row(294, "SetRouteMode", Builder, Void, 0, -1, {Int}),
    Row(295, "SetRouteJob", Builder, Void, 0, -1, {Int, Int, Int, Int, Int}),
    Row(296, "IsRouteState", Builder, Int, 0, -1, {}),
    Row(297, "SetOrder22", Builder, Void, 0, -1, {}),
    Row(298, "SetOrder21", Builder, Void, 0, -1, {}),
    Housekeeping(299, Builder),

    // Type 10: units of classes 0x4300101 and 0x24300101
    Row(302, "IsNotNull", Type10, Int, 0, -1, {Cmd}),
    Row(303, "ClearTargetPointB", Type10, Void, 0, -1, {}),
    Row(304, "SetTargetPointB", Type10, Void, 0, -1, {Int, Int, Int}),
    Row(305, "ClearTargetPointA", Type10, Void, 0, -1, {}),
    Row(306, "SetTargetPointA", Type10, Void, 0, -1, {Int, Int, Int}),
    Row(307, "GetFoundPointZ", Type10, Int, 0, -1, {}),
    Row(308, "GetFoundPointY", Type10, Int, 0, -1, {}),
    Row(309, "GetFoundPointX", Type10, Int, 0, -1, {}),
    Row(310, "FindFreePoint", Type10, Int, 0, -1, {Int, Int, Int, Int}),
    Row(311, "FindUnitAt", Type10, Int, 0, -1, {Int, Int, Int}),
    Row(312, "CanEnterAt", Type10, Int, 0, -1, {Int, Int, Int}),
    Row(313, "HasPassenger", Type10, Int, 0, -1, {}),
    Row(314, "IsState43C", Type10, Int, 0, -1, {}),
    Row(315, "IsState43B", Type10, Int, 0, -1, {}),
    Row(316, "IsState43A", Type10, Int, 0, -1, {}),
    Row(317, "SetOrder25", Type10, Void, 0, -1, {Int, Int, Int}),
    Row(318, "SetOrder24", Type10, Void, 0, -1, {Int, Int, Int}),
    Row(319, "SetOrder23", Type10, Void, 0, -1, {Int, Int, Int}),
    Housekeeping(320, Type10),

    // Linked unit
    Row(323, "IsLinkedState", Linked, Int, 0, -1, {}),
    Row(324, "SetOrder26", Linked, Void, 0, -1, {}),
    Housekeeping(325, Linked),

    // Type 12: units of class 0x10300101
    Housekeeping(328, Type12),

    // Platoon
    Row(331, "FindCellObjectAtFirst", Platoon, Cmd, 0, -1, {Int}),
    Row(332, "FindCellObjectFirst", Platoon, Cmd, 0, -1, {Int}),
    Row(333, "GetFormation", Platoon, Int, 0, -1, {}),
    Row(334, "SwapMembers", Platoon, Void, 0, -1, {Int, Int}),
    Row(335, "SetFormationDirection", Platoon, Void, 0, -1, {Int}),
    Row(336, "SetPlatoonFlags", Platoon, Void, 0, -1, {Int, Int}),
    Row(337, "IsMember", Platoon, Int, 0, -1, {Cmd}),
    Row(338, "RemoveMemberAt", Platoon, Void, 0, -1, {Int}),
    Row(339, "GetMemberValueB", Platoon, Int, 0, -1, {Int}),
    Row(340, "GetMemberValueA", Platoon, Int, 0, -1, {Int}),
    Row(341, "SetMemberValues", Platoon, Void, 0, -1, {Int, Int, Int}),
    Row(342, "GetMember", Platoon, UnitCmds, 0, -1, {Int}),
    Row(343, "GetMembersCount", Platoon, Int, 0, -1, {}),
    Row(344, "MemberCanWeaponReachPoint", Platoon, Int, 0, -1, {Int, Int, Int, Int, Int}),
    Row(345, "MemberCanWeaponReachObject", Platoon, Int, 0, -1, {Int, Int, Cmd}),
    Row(346, "MemberClearHeldObject", Platoon, Void, 0, -1, {Int}),
    Row(347, "MemberGetTarget", Platoon, Cmd, 0, -1, {Int}),
    Row(348, "CountMembers", Platoon, Int, 0, -1, {}),
    Row(349, "GetPlatoonZ", Platoon, Int, 0, -1, {}),
    Row(350, "GetPlatoonY", Platoon, Int, 0, -1, {}),
    Row(351, "GetPlatoonX", Platoon, Int, 0, -1, {}),
    Row(352, "PlatoonNoOp", Platoon, Void, 0, -1, {Int, Int}),
    Row(353, "UpdatePlatoonPosition", Platoon, Void, 0, -1, {}),
    Row(354, "IsAnyMemberBusy", Platoon, Int, 0, -1, {}),
    Row(355, "PlatoonMoveTo", Platoon, Void, 0, -1, {Int, Int, Int}),
    Row(356, "PlatoonAttack", Platoon, Void, 0, -1, {Cmd}),
    Row(357, "AddMember", Platoon, Void, 0, -1, {Cmd}),
    Row(358, "MemberGetWeaponValueB", Platoon, Int, 0, -1, {Int, Int}),
    Row(359, "MemberGetWeaponValueA", Platoon, Int, 0, -1, {Int, Int}),
    Row(360, "MemberHasWeaponFlagC", Platoon, Int, 0, -1, {Int, Int}),
    Row(361, "MemberHasWeaponFlagB", Platoon, Int, 0, -1, {Int, Int}),
    Row(362, "MemberHasWeaponFlagA", Platoon, Int, 0, -1, {Int, Int}),
    Row(363, "MemberSetActiveFlag", Platoon, Void, 0, -1, {Int, Int}),
    Row(364, "MemberAssignToBuilding", Platoon, Void, 0, -1, {Int}),
    Row(365, "MemberReloadWeapon", Platoon, Void, 0, -1, {Int, Int}),
    Row(366, "MemberSetWeaponFireMode", Platoon, Void, 0, 366, {Int, Int, Int}),
    Row(367, "MemberCanWeaponAttackPoint", Platoon, Int, 0, -1, {Int, Int, Int, Int, Int}),
    Row(368, "MemberCanWeaponAttackObject", Platoon, Int, 0, -1, {Int, Int, Cmd}),
    Row(369, "MemberWeaponFireAtPoint", Platoon, Void, 0, -1, {Int, Int, Int, Int, Int, Int}),
    Row(370, "MemberWeaponFireAtObject", Platoon, Void, 0, -1, {Int, Int, Cmd, Int}),
    Row(371, "MemberGetWeaponValueD", Platoon, Int, 0, -1, {Int, Int}),
    Row(372, "MemberGetWeaponRange", Platoon, Int, 0, -1, {Int, Int}),
    Row(373, "MemberGetWeaponMinRange", Platoon, Int, 0, -1, {Int, Int}),
    Row(374, "MemberGetWeaponValueE", Platoon, Int, 0, -1, {Int, Int}),
    Row(375, "MemberQuery1", Platoon, Int, 0, -1, {Int}),
    Row(376, "ClearPlatoonFlag", Platoon, Void, 0, -1, {}),
    Row(377, "SetPlatoonMode", Platoon, Void, 0, -1, {Int}),
    Row(378, "MemberFindEnemyInRangeA", Platoon, Cmd, 0, -1, {Int, Int}),
    Row(379, "MemberFindEnemyInRange", Platoon, Cmd, 0, -1, {Int}),
    Row(380, "MemberClearFoundObjects", Platoon, Void, 0, -1, {Int}),
    Row(381, "MemberGetNextFoundObject", Platoon, Cmd, 0, -1, {Int}),
    Row(382, "MemberStartFoundObjects", Platoon, Int, 0, -1, {Int}),
    Row(383, "MemberGetFoundObjectsCount", Platoon, Int, 0, -1, {Int}),
    Row(384, "MemberSortFoundObjects", Platoon, Void, 0, -1, {Int}),
    Row(385, "MemberFindObjectsInRange", Platoon, Void, 0, -1, {Int, Int, Int, Int}),
    Row(386, "MemberFindObjectInArea", Platoon, Cmd, 0, -1, {Int, Int, Int, Int, Int}),
    SharedRun(387, Platoon, 36, 3),
    Row(390, "HasAbility1", Platoon, Int, 0, 40, {}),
    Row(391, "GetTileDistanceToPoint", Platoon, Int, Marked, -1, {Int, Int}),
    SharedRun(392, Platoon, 125, 12),
    Row(404, "GetPlatoonOwner", Platoon, Int, Marked, -1, {}),
    Row(405, "GetPaintColor", Platoon, Int, Marked, -1, {}),
    Row(406, "RunQueuedOrder", Platoon, Void, 0, 143, {Int}),
    Row(407, "MemberSetWeaponFireMode", Platoon, Void, 0, 366, {Int, Int, Cmd}),
    Row(408, "AllMembersWeaponFireAtObject", Platoon, Void, 0, -1, {Cmd}),
    Row(409, "SerializeScriptObject", Platoon, Void, OneWord, -1, {Platoon}),

    // Campaign: no receiver
    Row(410, "PlayCampaignVideo", Campaign, Void, NoReceiver, -1, {Str, Str, Int}),
    Row(411, "SelectInterfaceTab", Campaign, Void, NoReceiver, -1, {Int}),
    Row(412, "AddMissionNameToProfile", Campaign, Void, NoReceiver, -1, {Str}),
    Row(413, "AddCampaignNameToProfile", Campaign, Void, NoReceiver, -1, {Str}),
    Row(414, "SetEndPicture", Campaign, Void, NoReceiver, -1, {Str}),
    Row(415, "ShowInterfaceParts", Campaign, Void, NoReceiver, -1, {Int, Int}),
    Row(416, "PlaySoundClass", Campaign, Void, NoReceiver, -1, {Str, Int}),
    Row(417, "PlaySoundSample", Campaign, Void, NoReceiver, -1, {Str}),
    Row(418, "StartMusic", Campaign, Void, NoReceiver, -1, {Str}),
    Row(419, "SendScriptEvent", Campaign, Void, NoReceiver | Marked, -1, {Int, Int, Int, Int, Int}),
    Row(420, "GetCampaignLevel", Campaign, Int, NoReceiver, -1, {}),
    Row(421, "GetGameTime", Campaign, Int, NoReceiver, -1, {}),
    Row(422, "SetGameTime", Campaign, Void, NoReceiver, -1, {Int}),
    Row(423, "LeaveGame", Campaign, Void, NoReceiver, -1, {Str}),
    Row(424, "GetMissionSetMask", Campaign, Int, NoReceiver, -1, {}),
    Row(425, "SetMissionSetMask", Campaign, Void, NoReceiver, -1, {Int}),
    Row(426, "ShowMessage", Campaign, Void, NoReceiver, -1, {Str}),
    Row(427, "PlayVideo", Campaign, Void, NoReceiver, -1, {Str}),
    Row(428, "EnableCameraScroll", Campaign, Void, NoReceiver, -1, {Int}),
    Row(429, "EnableInterfaceOption24", Campaign, Void, NoReceiver, -1, {Int}),
    Row(430, "MoveCameraInView", Campaign, Void, NoReceiver, -1, {Int, Int, Int, Int, Int, Int, Int, Int, Int, Int}),
    Row(431, "MoveCamera", Campaign, Void, NoReceiver, -1, {Int, Int, Int, Int, Int, Int, Int, Int, Int}),
    Row(432, "SetCameraInView", Campaign, Void, NoReceiver, -1, {Int, Int, Int, Int, Int, Int, Int, Int}),
    Row(433, "SetCamera", Campaign, Void, NoReceiver, -1, {Int, Int, Int, Int, Int, Int, Int}),
    Row(434, "RestoreCameraOfView", Campaign, Void, NoReceiver, -1, {Int}),
    Row(435, "SaveCameraOfView", Campaign, Void, NoReceiver, -1, {Int}),
    Row(436, "RestoreCamera", Campaign, Void, NoReceiver, -1, {}),
    Row(437, "SaveCamera", Campaign, Void, NoReceiver, -1, {}),

    // Player: the player in one world. Five text families of 126 members first
    // family SetToolbarTooltip2, members 438-563: six extra arguments first, strings before ints
    TextFamily(438, "SetToolbarTooltip2", Player, Void, Marked, {Int, Str}, 6, 1),
    // family SetToolbarTextCol2, members 564-689: six extra arguments first, strings before ints
    TextFamily(564, "SetToolbarTextCol2", Player, Void, Marked, {Int, Int, Str}, 6, 1),
    // family SetToolbarText2, members 690-815: six extra arguments first, strings before ints
    TextFamily(690, "SetToolbarText2", Player, Void, Marked, {Int, Str}, 6, 1),
    // family SetConsoleTextCol2, members 816-941: six extra arguments first, strings before ints
    TextFamily(816, "SetConsoleTextCol2", Player, Void, Marked, {Int, Int, Str}, 6, 1),
    // family SetConsoleText2, members 942-1067: six extra arguments first, strings before ints
    TextFamily(942, "SetConsoleText2", Player, Void, Marked, {Int, Str}, 6, 1),

    // Player: the other built-ins
    Row(1068, "SetAIParam2", Player, Void, Marked, -1, {Int}),
    Row(1069, "SetAIParam1", Player, Void, Marked, -1, {Int}),
    Row(1070, "AddAITemplateValue", Player, Void, Marked, -1, {Str, Int}),
    Row(1071, "AddVariantResearch", Player, Void, Marked, -1, {Str, Int}),
    Row(1072, "SetResearchVariantValue", Player, Void, Marked, -1, {Int, Int}),
    Row(1073, "AddNewResearchToVariant", Player, Void, Marked, -1, {Int, Str}),
    Row(1074, "SetResearchVariantsCount", Player, Void, Marked, -1, {Int}),
    Row(1075, "SetIsMainBasePlayer", Player, Void, Marked, -1, {Int}),
    Row(1076, "IsAllowedTransportFromWorldToWorld", Player, Int, Marked, -1, {Int, Int}),
    Row(1077, "SetAllowTransportFromToWorld", Player, Void, Marked, -1, {Int, Int}),
    Row(1078, "SetAllowTransportBetweenWorlds", Player, Void, Marked, -1, {Int, Int, Int}),
    Row(1079, "SetAllowTransportFromWorldToWorld", Player, Void, Marked, -1, {Int, Int, Int}),
    Row(1080, "GetMaxUnitsVirtualFactoryReadyQueueCnt", Player, Int, Marked, -1, {Int}),
    Row(1081, "SetMaxUnitsVirtualFactoryReadyQueueCnt", Player, Void, Marked, -1, {Int, Int}),
    Row(1082, "GetMaxUnitsVirtualFactoryCnt", Player, Int, Marked, -1, {Int}),
    Row(1083, "SetMaxUnitsVirtualFactoryCnt", Player, Void, Marked, -1, {Int, Int}),
    Row(1084, "GetMaxUnitTransporters", Player, Int, Marked, -1, {}),
    Row(1085, "SetMaxUnitTransporters", Player, Void, Marked, -1, {Int}),
    Row(1086, "GetMaxBuildingsVirtualFactoryCnt", Player, Int, Marked, -1, {Int}),
    Row(1087, "SetMaxBuildingsVirtualFactoryCnt", Player, Void, Marked, -1, {Int, Int}),
    Row(1088, "GetMaxBuildingTransporters", Player, Int, Marked, -1, {}),
    Row(1089, "SetMaxBuildingTransporters", Player, Void, Marked, -1, {Int}),
    Row(1090, "GetUnitsTransportDir", Player, Int, Marked, -1, {}),
    Row(1091, "SetUnitsTransportDir", Player, Void, Marked, -1, {Int}),
    Row(1092, "GetBuildingsTransportDir", Player, Int, Marked, -1, {}),
    Row(1093, "SetBuildingsTransportDir", Player, Void, Marked, -1, {Int}),
    Row(1094, "MakeBombingAttack", Player, Int, Marked, -1, {Int, Int, Str, Str, Int, Int, Int, Int}),
    Row(1095, "MakeBombingAttack", Player, Int, Marked, -1, {Int, Int, Str, Int, Int, Int, Int}),
    Row(1096, "RemoveWorldMapSign", Player, Void, Marked, -1, {Int, Int, Int}),
    Row(1097, "AddWorldMapSign", Player, Void, Marked, -1, {Int, Int, Int, Int, Int}),
    Row(1098, "SetConsoleTextCol", Player, Void, Marked, -1, {Int, Int, Str}),
    Row(1099, "SetConsoleText", Player, Void, Marked, -1, {Int, Str}),
    Row(1100, "QS_GetStatisticValue", Player, Int, Marked, -1, {Int, Int}),
    Row(1101, "QS_GetStatisticValue", Player, Int, Marked, -1, {Int}),
    Row(1102, "QS_IsSpyingPlayer", Player, Int, Marked, -1, {Player}),
    Row(1103, "QS_IsSpyingPlayer", Player, Int, Marked, -1, {Int}),
    Row(1104, "QS_SpyPlayer", Player, Void, Marked, -1, {Player, Int, Int}),
    Row(1105, "QS_SpyPlayer", Player, Void, Marked, -1, {Int, Int, Int}),
    Row(1106, "SetObjectTemplateCountLimit", Player, Void, Marked, -1,
        {Int, Str, Str, Str, Str, Str, Str, Str, Str, Str}),
    Row(1107, "SetObjectTemplateCountLimit", Player, Void, Marked, -1, {Int, Str, Str}),
    Row(1108, "SetCommandStateForObjectTemplate", Player, Void, Marked, -1, {Int, Int, Int}),
    Row(1109, "RemoveObjectTemplate_3", Player, Void, Marked, -1,
        {Str, Int, Str, Str, Str, Str, Str, Str, Str, Str, Str}),
    Row(1110, "RemoveObjectTemplate_2", Player, Void, Marked, -1, {Str, Int, Str, Str, Str, Str, Str}),
    Row(1111, "QS_RemoveObjectTemplate_1", Player, Void, Marked, -1, {Int}),
    Row(1112, "AddObjectTemplate_2", Player, Int, Marked, -1,
        {Str, Str, Int, Str, Str, Str, Str, Str, Str, Str, Str, Str, Int}),
    Row(1113, "AddObjectTemplate_2", Player, Int, Marked, -1,
        {Str, Str, Int, Str, Str, Str, Str, Str, Str, Str, Str, Str}),
    Row(1114, "AddObjectTemplate_1", Player, Int, Marked, -1, {Str, Str, Int, Str, Str, Str, Str, Str, Int}),
    Row(1115, "AddObjectTemplate_1", Player, Int, Marked, -1, {Str, Str, Int, Str, Str, Str, Str, Str}),
    Row(1116, "SetToolbarTooltip", Player, Void, Marked, -1, {Int, Str}),
    Row(1117, "SetToolbarTextCol", Player, Void, Marked, -1, {Int, Int, Str}),
    Row(1118, "SetToolbarText", Player, Void, Marked, -1, {Int, Str}),
    Row(1119, "GetStartAreaRadius", Player, Int, Marked, -1, {}),
    Row(1120, "SetStartAreaRadius", Player, Void, Marked, -1, {Int}),
    Row(1121, "IsGiveUnitsEnabled", Player, Int, Marked, -1, {}),
    Row(1122, "EnableGiveUnits", Player, Void, Marked, -1, {Int}),
    Row(1123, "CreateMine", Player, Int, Marked, -1, {Int, Int, Int, Str}),
    Row(1124, "CreateBuildingTransported", Player, Int, Marked, -1, {Int, Int, Int, Int, Str, Int}),
    Row(1125, "CreateBuildingTransported", Player, Int, Marked, -1, {Int, Int, Int, Int, Str}),
    Row(1126, "CreateBuilding", Player, Unit, Marked, -1, {Int, Int, Int, Int, Str}),
    Row(1127, "CreateUnitTransported", Player, Unit, Marked, -1,
        {Int, Int, Int, Str, Str, Str, Str, Str, Str, Str, Str, Str, Str, Int, Int}),
    Row(1128, "CreateUnitTransported", Player, Unit, Marked, -1,
        {Int, Int, Int, Str, Str, Str, Str, Str, Str, Str, Str, Str, Str, Int}),
    Row(1129, "CreateUnitTransported", Player, Unit, Marked, -1, {Int, Int, Int, Str, Str, Str, Str, Str, Str, Int}),
    Row(1130, "CreateUnitTransported", Player, Unit, Marked, -1, {Int, Int, Int, Str, Str, Str, Str, Str, Str}),
    Row(1131, "CreateUnit", Player, Unit, Marked, -1,
        {Int, Int, Int, Str, Str, Str, Str, Str, Str, Str, Str, Str, Str, Int}),
    Row(1132, "CreateUnit", Player, Unit, Marked, -1, {Int, Int, Int, Str, Str, Str, Str, Str, Str, Int}),
    Row(1133, "CreateUnit", Player, Unit, Marked, -1, {Int, Int, Int, Str, Str, Str, Str, Str, Str}),
    Row(1134, "CreateUnit", Player, Unit, Marked, -1, {Int, Int, Int, Str, Str, Str, Str, Str, Str}),
    Row(1135, "GetChosenEnemy", Player, Player, Marked, -1, {}),
    Row(1136, "IsNeutral", Player, Int, Marked, -1, {Player}),
    Row(1137, "IsAlly", Player, Int, Marked, -1, {Player}),
    Row(1138, "IsEnemy", Player, Int, Marked, -1, {Player}),
    Row(1139, "IsInGame", Player, Int, Marked, -1, {}),
    Row(1140, "IsGiveMoneyEnabled", Player, Int, Marked, -1, {}),
    Row(1141, "EnableGiveMoney", Player, Void, Marked, -1, {Int}),
    Row(1142, "GetAIInterval", Player, Int, Marked, -1, {}),
    Row(1143, "SetAIInterval", Player, Void, Marked, -1, {Int}),
    Row(1144, "ClearAIValueList", Player, Void, Marked, -1, {}),
    Row(1145, "AddAIValue", Player, Void, Marked, -1, {Int}),
    Row(1146, "ClearAIUnitList", Player, Void, Marked, -1, {}),
    Row(1147, "AddAIUnit", Player, Void, Marked, -1, {Unit}),
    Row(1148, "CopyResearchFrom", Player, Void, Marked, -1, {Player}),
    Row(1149, "SetStatisticBitmap", Player, Void, Marked, -1, {Str}),
    Row(1150, "IsEnabledStatistics", Player, Int, Marked, -1, {}),
    Row(1151, "EnableStatistics", Player, Void, Marked, -1, {Int}),
    Row(1152, "SetAIScript", Player, Void, Marked, -1, {Str}),
    Row(1153, "SetAIPair", Player, Void, Marked, -1, {Int, Int}),
    Row(1154, "SetAISetting4", Player, Void, Marked, -1, {Int}),
    Row(1155, "AIIgnoredSetting", Player, Void, Marked, 1155, {Int}),
    Row(1156, "SetAISetting3", Player, Void, Marked, -1, {Int}),
    Row(1157, "SetAISetting2", Player, Void, Marked, -1, {Int}),
    Row(1158, "AIIgnoredSetting", Player, Void, Marked, 1155, {Int}),
    Row(1159, "SetAISetting1", Player, Void, Marked, -1, {Int}),
    Row(1160, "AIIgnoredSetting", Player, Void, Marked, 1155, {Int}),
    Row(1161, "AIIgnoredSetting", Player, Void, Marked, 1155, {Int}),
    Row(1162, "AIIgnoredSetting", Player, Void, Marked, 1155, {Int}),
    Row(1163, "AIIgnoredSetting", Player, Void, Marked, 1155, {Int}),
    Row(1164, "AIIgnoredSetting", Player, Void, Marked, 1155, {Int}),
    Row(1165, "ChooseEnemy", Player, Void, Marked, -1, {Player}),
    Row(1166, "AIIgnoredUnit", Player, Void, Marked, 1155, {Unit}),
    Row(1167, "AIIgnoredUnit", Player, Void, Marked, 1155, {Unit}),
    Row(1168, "AIIgnoredPoint", Player, Void, Marked, 1168, {Int, Int, Int}),
    Row(1169, "AIIgnoredPoint", Player, Void, Marked, 1168, {Int, Int, Int}),
    Row(1170, "GetRace", Player, Int, Marked, -1, {}),
    Row(1171, "GetDefaultUnitsRecyclePercent", Player, Int, Marked, -1, {}),
    Row(1172, "SetDefaultUnitsRecyclePercent", Player, Void, Marked, -1, {Int}),
    Row(1173, "GetBuildingTypeRecyclePercent", Player, Int, Marked, -1, {Int}),
    Row(1174, "SetBuildingTypeRecyclePercent", Player, Void, Marked, -1, {Int, Int}),
    Row(1175, "IsCommandDisabled", Player, Int, Marked, -1, {Int}),
    Row(1176, "IsCommandEnabled", Player, Int, Marked, -1, {Int}),
    Row(1177, "EnableCommand", Player, Void, Marked, -1, {Int, Int}),
    Row(1178, "IsResearchInvented", Player, Int, Marked, -1, {Str}),
    Row(1179, "IsResearchEnabled", Player, Int, Marked, -1, {Str}),
    Row(1180, "EnableBuilding", Player, Void, Marked, -1, {Str, Int}),
    Row(1181, "AddResearch", Player, Void, Marked, -1, {Str}),
    Row(1182, "EnableResearch", Player, Void, Marked, -1, {Str, Int}),
    Row(1183, "SetSideColor", Player, Void, Marked, -1, {Int}),
    Row(1184, "GetSideColor", Player, Int, Marked, -1, {}),
    Row(1185, "GetNumber", Player, Int, Marked, -1, {}),
    Row(1186, "GetIFF", Player, Int, Marked, -1, {}),
    Row(1187, "SetPointToQuarter", Player, Void, Marked, -1, {Int, Int, Int, Int}),
    Row(1188, "SetPointToAvoid", Player, Void, Marked, -1, {Int, Int, Int, Int}),
    Row(1189, "SetPointToGuard", Player, Void, Marked, -1, {Int, Int, Int, Int}),
    Row(1190, "SetPointToAssemble", Player, Void, Marked, -1, {Int, Int, Int, Int}),
    Row(1191, "GetCivilBuildingsLimit", Player, Int, Marked, -1, {}),
    Row(1192, "SetCivilBuildingsLimit", Player, Void, Marked, -1, {Int}),
    Row(1193, "EnableCivilBuildingsLimit", Player, Void, Marked, -1, {Int}),
    Row(1194, "GetMilitaryBuildingsLimit", Player, Int, Marked, -1, {}),
    Row(1195, "SetMilitaryBuildingsLimit", Player, Void, Marked, -1, {Int}),
    Row(1196, "EnableMilitaryBuildingsLimit", Player, Void, Marked, -1, {Int}),
    Row(1197, "GetCivilUnitsLimit", Player, Int, Marked, -1, {}),
    Row(1198, "SetCivilUnitsLimit", Player, Void, Marked, -1, {Int}),
    Row(1199, "EnableCivilUnitsLimit", Player, Void, Marked, -1, {Int}),
    Row(1200, "GetMilitaryUnitsLimit", Player, Int, Marked, -1, {}),
    Row(1201, "SetMilitaryUnitsLimit", Player, Void, Marked, -1, {Int}),
    Row(1202, "EnableMilitaryUnitsLimit", Player, Void, Marked, -1, {Int}),
    Row(1203, "GetMoneyCollectedByNow", Player, Int, Marked, -1, {}),
    Row(1204, "GetName", Player, Str, Marked, -1, {}),
    Row(1205, "SetName", Player, Void, Marked, -1, {Str}),
    Row(1206, "MoveCamera", Player, Void, Marked, -1, {Int, Int, Int, Int, Int, Int, Int, Int}),
    Row(1207, "SetCamera", Player, Void, Marked, -1, {Int, Int, Int, Int, Int, Int}),
    Row(1208, "Victory", Player, Void, Marked, -1, {}),
    Row(1209, "Defeat", Player, Void, Marked, -1, {}),
    Row(1210, "IsPointLocated", Player, Int, Marked, -1, {Int, Int}),
    Row(1211, "IsPointLocated", Player, Int, Marked, -1, {Int, Int, Int}),
    Row(1212, "GetStartingPointY", Player, Int, Marked, -1, {}),
    Row(1213, "GetStartingPointX", Player, Int, Marked, -1, {}),
    Row(1214, "AIEnableFeatures2", Player, Void, Marked, -1, {Int, Int}),
    Row(1215, "AIEnableFeatures", Player, Void, Marked, -1, {Int, Int}),
    Row(1216, "AIEnable", Player, Void, Marked, -1, {Int}),
    Row(1217, "GetUnit", Player, Unit, Marked, -1, {Int}),
    Row(1218, "GetNumberOfBuildings", Player, Int, Marked, -1, {Int, Int, Int, Int}),
    Row(1219, "GetNumberOfBuildings", Player, Int, Marked, -1, {Int}),
    Row(1220, "GetNumberOfBuildings", Player, Int, Marked, -1, {}),
    Row(1221, "GetNumberOfUnits", Player, Int, Marked, -1, {Int, Int, Int, Int}),
    Row(1222, "GetNumberOfUnits", Player, Int, Marked, -1, {Int}),
    Row(1223, "GetNumberOfUnits", Player, Int, Marked, -1, {}),
    Row(1224, "GiveTo", Player, Void, Marked, -1, {Player, Unit}),
    Row(1225, "GiveAllBuildingsTo", Player, Void, Marked, -1, {Player, Int, Int, Int, Int}),
    Row(1226, "GiveAllBuildingsTo", Player, Void, Marked, -1, {Player}),
    Row(1227, "GiveAllUnitsTo", Player, Void, Marked, -1, {Player, Int, Int, Int, Int}),
    Row(1228, "GiveAllUnitsTo", Player, Void, Marked, -1, {Player}),
    Row(1229, "AppendSavedUnitsBuffer", Player, Int, Marked, -1, {Int, Int}),
    Row(1230, "ResetSavedUnits", Player, Void, Marked, -1, {Int}),
    Row(1231, "RestoreUnitsAt", Player, Int, Marked, -1, {Int, Int, Int, Int, Int}),
    Row(1232, "RestoreUnitsAt", Player, Int, Marked, -1, {Int, Int, Int, Int}),
    Row(1233, "SaveUnit", Player, Int, Marked, -1, {Int, Int}),
    Row(1234, "SaveUnit", Player, Int, Marked, -1, {Int}),
    Row(1235, "SaveUnit", Player, Int, Marked, -1, {Int, Unit}),
    Row(1236, "SaveUnitsFromArea", Player, Int, Marked, -1, {Int, Int, Int, Int, Int, Int}),
    Row(1237, "SaveUnitsFromArea", Player, Int, Marked, -1, {Int, Int, Int, Int, Int}),
    Row(1238, "SaveUnits", Player, Int, Marked, -1, {Int, Int}),
    Row(1239, "SaveUnits", Player, Int, Marked, -1, {Int}),
    Row(1240, "GetScriptUnit", Player, Unit, Marked, -1, {Int}),
    Row(1241, "GetScriptUnit", Player, Void, Marked, -1, {Int, Unit, Int}),
    Row(1242, "GetScriptUnit", Player, Void, Marked, -1, {Int, Unit}),
    Row(1243, "GetScriptData", Player, Int, Marked, -1, {Int}),
    Row(1244, "SetScriptData", Player, Void, Marked, -1, {Int, Int}),
    Row(1245, "SetAlly", Player, Void, Marked, -1, {Player}),
    Row(1246, "SetNeutral", Player, Void, Marked, -1, {Player}),
    Row(1247, "SetEnemy", Player, Void, Marked, -1, {Player}),
    Row(1248, "GetMoney", Player, Int, Marked, -1, {}),
    Row(1249, "SetMoney", Player, Void, Marked, -1, {Int}),
    Row(1250, "AddMoney", Player, Void, Marked, -1, {Int}),
    Row(1251, "SerializeScriptPlayer", Player, Void, OneWord, -1, {Player}),
    Row(1252, "ScriptRetain", Player, Void, OneWord, 11, {Player}),
    Row(1253, "ScriptRelease", Player, Void, OneWord, 11, {Player}),

    // Mission: the mission script object. Seven text families of 126 members first
    // family SetToolbarTooltip2, members 1254-1379: six extra arguments first, strings before ints
    TextFamily(1254, "SetToolbarTooltip2", Mission, Void, 0, {Int, Str}, 6, 1),
    // family SetToolbarTextCol2, members 1380-1505: six extra arguments first, strings before ints
    TextFamily(1380, "SetToolbarTextCol2", Mission, Void, 0, {Int, Int, Str}, 6, 1),
    // family SetToolbarText2, members 1506-1631: six extra arguments first, strings before ints
    TextFamily(1506, "SetToolbarText2", Mission, Void, 0, {Int, Str}, 6, 1),
    // family SetConsoleTextCol2, members 1632-1757: six extra arguments first, strings before ints
    TextFamily(1632, "SetConsoleTextCol2", Mission, Void, 0, {Int, Int, Str}, 6, 1),
    // family SetConsoleText2, members 1758-1883: six extra arguments first, strings before ints
    TextFamily(1758, "SetConsoleText2", Mission, Void, 0, {Int, Str}, 6, 1),
    // family AddBriefing, members 1884-2009: six extra arguments first, strings before ints
    TextFamily(1884, "AddBriefing", Mission, Void, 0, {Str}, 6, 1),
    // family RegisterGoal, members 2010-2135: six extra arguments first, strings before ints
    TextFamily(2010, "RegisterGoal", Mission, Void, 0, {Int, Str}, 6, 1),

    // Mission: the other built-ins
    Row(2136, "SetGameRect", Mission, Void, 0, -1, {Int, Int, Int, Int}),
    Row(2137, "RemoveWorldMapSign", Mission, Void, 0, -1, {Int, Int, Int}),
    Row(2138, "AddWorldMapSign", Mission, Void, 0, -1, {Int, Int, Int, Int, Int}),
    Row(2139, "StatisticSetSortOrder", Mission, Void, 0, -1, {Int, Int, Int}),
    Row(2140, "StatisticSetUserData", Mission, Void, 0, -1, {Int, Int, Int, Int}),
    Row(2141, "StatisticAddColumn_5", Mission, Int, 0, -1, {Int, Str, Int, Int, Int}),
    Row(2142, "StatisticAddColumn_4", Mission, Int, 0, -1, {Int, Str, Int, Int}),
    Row(2143, "StatisticAddColumn_3", Mission, Int, 0, -1, {Int, Int, Int, Int, Int}),
    Row(2144, "StatisticAddColumn_2", Mission, Int, 0, -1, {Int, Int, Int, Int}),
    Row(2145, "StatisticAddColumn_1", Mission, Int, 0, -1, {Int, Str, Int}),
    Row(2146, "StatisticAddTab", Mission, Int, 0, -1, {Str, Int, Int}),
    Row(2147, "StatisticReset", Mission, Void, 0, -1, {}),
    Row(2148, "SetStatisticBitmap", Mission, Void, 0, -1, {Str}),
    Row(2149, "SetStatisticShowDelay", Mission, Void, 0, -1, {Int}),
    Row(2150, "GetTerrainType", Mission, Int, 0, -1, {}),
    Row(2151, "EnableBuildingSounds", Mission, Void, 0, -1, {Int}),
    Row(2152, "EnableUnitSounds", Mission, Void, 0, -1, {Int}),
    Row(2153, "AddConsoleTextDisplay", Mission, Void, 0, -1, {Int}),
    Row(2154, "AddConsoleTextDisplay", Mission, Int, 0, -1, {Int, Int, Int, Int}),
    Row(2155, "SetToolbarTooltip", Mission, Void, 0, -1, {Int, Str}),
    Row(2156, "SetToolbarTextCol", Mission, Void, 0, -1, {Int, Int, Str}),
    Row(2157, "SetToolbarText", Mission, Void, 0, -1, {Int, Str}),
    Row(2158, "SetConsoleTextCol", Mission, Void, 0, -1, {Int, Int, Str}),
    Row(2159, "SetConsoleText", Mission, Void, 0, -1, {Int, Str}),
    Row(2160, "AddBriefing", Mission, Void, 0, -1, {Str}),
    Row(2161, "RegisterGoal", Mission, Void, 0, -1, {Int, Str}),
    Row(2162, "SetResearchTimeDivisor", Mission, Void, NoReceiver, -1, {Int}),
    Row(2163, "SetResearchCostDivisor", Mission, Void, NoReceiver, -1, {Int}),
    Row(2164, "SelectUnit", Mission, Void, NoReceiver, -1, {Unit, Int}),
    Row(2165, "CreatePassive", Mission, Unit, 0, -1, {Int, Int, Int, Int, Str}),
    Row(2166, "RemoveArtefact", Mission, Void, 0, -1, {Int, Int, Int, Str}),
    Row(2167, "RemoveArtefact", Mission, Void, 0, -1, {Int, Int, Int}),
    Row(2168, "CreateArtefact2", Mission, Unit, 0, -1, {Str, Int, Int, Int, Int, Int}),
    Row(2169, "CreateArtefact", Mission, Unit, 0, -1, {Str, Int, Int, Int, Int}),
    Row(2170, "ResourcesLeftInMoney", Mission, Int, 0, -1, {}),
    Row(2171, "GetPointZ", Mission, Int, 0, -1, {Int}),
    Row(2172, "GetPointY", Mission, Int, 0, -1, {Int}),
    Row(2173, "GetPointX", Mission, Int, 0, -1, {Int}),
    Row(2174, "PointExist", Mission, Int, 0, -1, {Int}),
    Row(2175, "SetResourceMoneyDivisor", Mission, Void, NoReceiver, -1, {Int}),
    Row(2176, "CallCamera", Mission, Void, 0, -1, {}),
    Row(2177, "IsGoalEnabled", Mission, Int, 0, -1, {Int}),
    Row(2178, "EnableMissionGoalsButton", Mission, Void, 0, -1, {Int}),
    Row(2179, "EnableEndMissionButton", Mission, Void, 0, -1, {Int, Int}),
    Row(2180, "EnableEndMissionButton", Mission, Void, 0, -1, {Int}),
    Row(2181, "GetBottom", Mission, Int, 0, -1, {}),
    Row(2182, "GetTop", Mission, Int, 0, -1, {}),
    Row(2183, "GetRight", Mission, Int, 0, -1, {}),
    Row(2184, "GetLeft", Mission, Int, 0, -1, {}),
    Row(2185, "IsUnitNearPoint", Mission, Int, 0, -1, {Int, Int, Int, Int, Int}),
    Row(2186, "GetUnit", Mission, Unit, 0, -1, {Int, Int, Int}),
    Row(2187, "GetUnit", Mission, Unit, 0, -1, {Int, Int}),
    Row(2188, "HideArea", Mission, Void, 0, -1, {Int, Int, Int, Int, Int}),
    Row(2189, "ShowArea", Mission, Void, 0, -1, {Int, Int, Int, Int, Int, Int}),
    Row(2190, "ShowArea", Mission, Void, 0, -1, {Int, Int, Int, Int, Int}),
    Row(2191, "DamageArea", Mission, Void, 0, -1, {Int, Int, Int, Int, Int, Int}),
    Row(2192, "ClearArea", Mission, Void, 0, -1, {Int, Int, Int, Int, Int}),
    Row(2193, "KillArea", Mission, Void, 0, -1, {Int, Int, Int, Int, Int}),
    Row(2194, "Meteor", Mission, Void, 0, -1, {Int, Int, Int}),
    Row(2195, "Lighting", Mission, Void, 0, -1, {Int, Int, Int}),
    Row(2196, "RemoveCloud", Mission, Void, 0, -1, {Int, Int}),
    Row(2197, "Wind", Mission, Void, 0, -1, {Int, Int, Int, Int, Int}),
    Row(2198, "MeteorRain", Mission, Void, 0, -1, {Int, Int, Int, Int, Int, Int, Int, Int}),
    Row(2199, "Storm", Mission, Void, 0, -1, {Int, Int, Int, Int, Int, Int, Int, Int, Int}),
    Row(2200, "Snow", Mission, Void, 0, -1, {Int, Int, Int, Int, Int, Int, Int}),
    Row(2201, "Rain", Mission, Void, 0, -1, {Int, Int, Int, Int, Int, Int, Int}),
    Row(2202, "GetGoalState", Mission, Int, 0, -1, {Int}),
    Row(2203, "SetGoalState", Mission, Void, 0, -1, {Int, Int}),
    Row(2204, "EnableGoal", Mission, Void, 0, -1, {Int, Int}),
    Row(2205, "GetPlayer", Mission, Player, 0, -1, {Int}),
    Row(2206, "GetMissionTime", Mission, Int, 0, -1, {}),
    Row(2207, "EndMission", Mission, Void, 0, -1, {Int}),
    Row(2208, "SetTimer", Mission, Void, 0, -1, {Int, Int}),
    Row(2209, "RaiseCampaignEvent", Mission, Void, NoReceiver, -1, {Int, Int}),
    Row(2210, "GetWorldNum", Mission, Int, 0, -1, {}),
    Row(2211, "SerializeScriptObject", Mission, Void, OneWord, 11, {Mission}),

    // Global: campaign state, no receiver
    Row(2212, "SetParameterFiles", Global, Void, NoReceiver, -1, {Str, Str, Str, Str, Str}),
    Row(2213, "SetParameterFiles", Global, Void, NoReceiver, -1, {Str, Str, Str, Str}),
    Row(2214, "SetParameterFiles", Global, Void, NoReceiver, -1, {Str, Str, Str}),
    Row(2215, "SetParameterFiles", Global, Void, NoReceiver, -1, {Str, Str}),
    Row(2216, "SetParameterFiles", Global, Void, NoReceiver, -1, {Str}),
    Row(2217, "GetMissionState", Global, Int, NoReceiver, -1, {Int}),
    Row(2218, "SetMissionState", Global, Void, NoReceiver, -1, {Int, Int}),
    Row(2219, "SetCampaignValue", Global, Void, NoReceiver, -1, {Int}),
    Row(2220, "GetCampaignValue", Global, Int, NoReceiver, -1, {}),
    Row(2221, "SetPlayerSideColor", Global, Void, NoReceiver, -1, {Int, Int}),
    Row(2222, "GetPlayerSideColor", Global, Int, NoReceiver, -1, {Int}),
    Row(2223, "CreatePlayer", Global, Void, NoReceiver, -1, {Int, Int, Int, Str}),
    Row(2224, "SetCampaignButton", Global, Void, NoReceiver, -1, {Int}),
    Row(2225, "SetCampaignTimer", Global, Void, NoReceiver, -1, {Int, Int}),
    Row(2226, "SetLocalPlayer", Global, Void, NoReceiver, -1, {Int, Int}),
    Row(2227, "CloseScreensAfterLoading", Global, Void, NoReceiver, -1, {}),
    Row(2228, "SetLoadingSteps", Global, Void, NoReceiver, -1, {Int}),
    Row(2229, "StartMission2", Global, Void, NoReceiver, -1, {Int, Int}),
    Row(2230, "StartMission", Global, Void, NoReceiver, -1, {Int, Int}),
    Row(2231, "GetCurrentMission", Global, Int, NoReceiver, -1, {}),
    Row(2232, "GetMissionWord", Global, Int, NoReceiver, -1, {Int, Int}),
    Row(2233, "IsAnyMissionFlagAEqual", Global, Int, NoReceiver, -1, {Int, Int}),
    Row(2234, "IsAnyMissionFlagBEqual", Global, Int, NoReceiver, -1, {Int, Int}),
    Row(2235, "IsAnyMissionFlagA", Global, Int, NoReceiver, -1, {Int}),
    Row(2236, "IsAnyMissionFlagB", Global, Int, NoReceiver, -1, {Int}),
    Row(2237, "IsMissionFlagA", Global, Int, NoReceiver, -1, {Int}),
    Row(2238, "IsMissionFlagB", Global, Int, NoReceiver, -1, {Int}),
    Row(2239, "SetMissionsFlagA", Global, Void, NoReceiver, -1, {Int, Int}),
    Row(2240, "SetMissionsFlagAEqual", Global, Void, NoReceiver, -1, {Int, Int, Int}),
    Row(2241, "SetMissionsFlagB", Global, Void, NoReceiver, -1, {Int, Int}),
    Row(2242, "SetMissionsFlagBEqual", Global, Void, NoReceiver, -1, {Int, Int, Int}),
    Row(2243, "SetMissionFlagA", Global, Void, NoReceiver, -1, {Int, Int}),
    Row(2244, "SetMissionFlagB", Global, Void, NoReceiver, -1, {Int, Int}),
    Row(2245, "SetMission", Global, Void, NoReceiver, -1, {Int, Str, Str, Str, Int, Int, Int, Int, Int, Int}),
    Row(2246, "SetMission", Global, Void, NoReceiver, -1, {Int, Str, Str, Str, Int, Int, Int, Int, Int, Int, Int}),
    Row(2247, "SetMission", Global, Void, NoReceiver, -1, {Int, Str, Str, Str, Int, Int, Int, Int, Int, Int, Int, Int}),
    Row(2248, "SetMission", Global, Void, NoReceiver, -1,
        {Int, Str, Str, Str, Int, Int, Int, Int, Int, Int, Int, Int, Int}),
    Row(2249, "SetMission", Global, Void, NoReceiver, -1,
        {Int, Str, Str, Str, Int, Int, Int, Int, Int, Int, Int, Int, Int, Int}),
    Row(2250, "GetGameTicks", Global, Int, NoReceiver, -1, {}),
    Row(2251, "SerializeScriptObject", Global, Void, OneWord, 11, {Global}),

    // Unit: the order built-ins 2252-2363 share their handlers with 2400-2511
    Row(2252, "CommandBuildingSetGateMode", Unit, Void, Marked, 2252, {Int}),
    Row(2253, "CommandBuildingMakeActiveTransportAirport", Unit, Void, Marked, 2253, {}),
    Row(2254, "CommandBuildingMakeActiveProductionAirport", Unit, Void, Marked, 2254, {}),
    Row(2255, "CommandBuildingMakeActive", Unit, Void, Marked, 2255, {}),
    Row(2256, "CommandBuildingToMobileMode", Unit, Void, Marked, 2256, {}),
    Row(2257, "CommandSoldBuilding", Unit, Void, Marked, 2257, {}),
    Row(2258, "CommandBuildingAutodestruction", Unit, Void, Marked, 2258, {}),
    Row(2259, "CommandBuildingSpyFlight", Unit, Void, Marked, 2259, {Int, Int, Int}),
    Row(2260, "CommandBuildingSuperAttack", Unit, Void, Marked, 2260, {Int, Int, Int}),
    Row(2261, "CommandBuildingRemoveObjectFromProduction", Unit, Void, Marked, 2261, {Int}),
    Row(2262, "CommandBuildingAddObjectToProduction", Unit, Void, Marked, 2262, {Int}),
    Row(2263, "CommandBuildingTurnOnOff", Unit, Void, Marked, 2263, {Int}),
    Row(2264, "CommandUserArea9", Unit, Void, Marked, 2264, {Int, Int, Int, Int, Int, Int}),
    Row(2265, "CommandUserArea8", Unit, Void, Marked, 2265, {Int, Int, Int, Int, Int, Int}),
    Row(2266, "CommandUserArea7", Unit, Void, Marked, 2266, {Int, Int, Int, Int, Int, Int}),
    Row(2267, "CommandUserArea6", Unit, Void, Marked, 2267, {Int, Int, Int, Int, Int, Int}),
    Row(2268, "CommandUserArea5", Unit, Void, Marked, 2268, {Int, Int, Int, Int, Int, Int}),
    Row(2269, "CommandUserArea4", Unit, Void, Marked, 2269, {Int, Int, Int, Int, Int, Int}),
    Row(2270, "CommandUserArea3", Unit, Void, Marked, 2270, {Int, Int, Int, Int, Int, Int}),
    Row(2271, "CommandUserArea2", Unit, Void, Marked, 2271, {Int, Int, Int, Int, Int, Int}),
    Row(2272, "CommandUserArea1", Unit, Void, Marked, 2272, {Int, Int, Int, Int, Int, Int}),
    Row(2273, "CommandUserArea0", Unit, Void, Marked, 2273, {Int, Int, Int, Int, Int, Int}),
    Row(2274, "CommandUserDoubleLine9", Unit, Void, Marked, 2274, {Int, Int, Int, Int, Int, Int}),
    Row(2275, "CommandUserDoubleLine8", Unit, Void, Marked, 2275, {Int, Int, Int, Int, Int, Int}),
    Row(2276, "CommandUserDoubleLine7", Unit, Void, Marked, 2276, {Int, Int, Int, Int, Int, Int}),
    Row(2277, "CommandUserDoubleLine6", Unit, Void, Marked, 2277, {Int, Int, Int, Int, Int, Int}),
    Row(2278, "CommandUserDoubleLine5", Unit, Void, Marked, 2278, {Int, Int, Int, Int, Int, Int}),
    Row(2279, "CommandUserDoubleLine4", Unit, Void, Marked, 2279, {Int, Int, Int, Int, Int, Int}),
    Row(2280, "CommandUserDoubleLine3", Unit, Void, Marked, 2280, {Int, Int, Int, Int, Int, Int}),
    Row(2281, "CommandUserDoubleLine2", Unit, Void, Marked, 2281, {Int, Int, Int, Int, Int, Int}),
    Row(2282, "CommandUserDoubleLine1", Unit, Void, Marked, 2282, {Int, Int, Int, Int, Int, Int}),
    Row(2283, "CommandUserDoubleLine0", Unit, Void, Marked, 2283, {Int, Int, Int, Int, Int, Int}),
    Row(2284, "CommandUserLine9", Unit, Void, Marked, 2284, {Int, Int, Int, Int, Int, Int}),
    Row(2285, "CommandUserLine8", Unit, Void, Marked, 2285, {Int, Int, Int, Int, Int, Int}),
    Row(2286, "CommandUserLine7", Unit, Void, Marked, 2286, {Int, Int, Int, Int, Int, Int}),
    Row(2287, "CommandUserLine6", Unit, Void, Marked, 2287, {Int, Int, Int, Int, Int, Int}),
    Row(2288, "CommandUserLine5", Unit, Void, Marked, 2288, {Int, Int, Int, Int, Int, Int}),
    Row(2289, "CommandUserLine4", Unit, Void, Marked, 2289, {Int, Int, Int, Int, Int, Int}),
    Row(2290, "CommandUserLine3", Unit, Void, Marked, 2290, {Int, Int, Int, Int, Int, Int}),
    Row(2291, "CommandUserLine2", Unit, Void, Marked, 2291, {Int, Int, Int, Int, Int, Int}),
    Row(2292, "CommandUserLine1", Unit, Void, Marked, 2292, {Int, Int, Int, Int, Int, Int}),
    Row(2293, "CommandUserLine0", Unit, Void, Marked, 2293, {Int, Int, Int, Int, Int, Int}),
    Row(2294, "CommandUserPoint9", Unit, Void, Marked, 2294, {Int, Int, Int}),
    Row(2295, "CommandUserPoint8", Unit, Void, Marked, 2295, {Int, Int, Int}),
    Row(2296, "CommandUserPoint7", Unit, Void, Marked, 2296, {Int, Int, Int}),
    Row(2297, "CommandUserPoint6", Unit, Void, Marked, 2297, {Int, Int, Int}),
    Row(2298, "CommandUserPoint5", Unit, Void, Marked, 2298, {Int, Int, Int}),
    Row(2299, "CommandUserPoint4", Unit, Void, Marked, 2299, {Int, Int, Int}),
    Row(2300, "CommandUserPoint3", Unit, Void, Marked, 2300, {Int, Int, Int}),
    Row(2301, "CommandUserPoint2", Unit, Void, Marked, 2301, {Int, Int, Int}),
    Row(2302, "CommandUserPoint1", Unit, Void, Marked, 2302, {Int, Int, Int}),
    Row(2303, "CommandUserPoint0", Unit, Void, Marked, 2303, {Int, Int, Int}),
    Row(2304, "CommandUserObject9", Unit, Void, Marked, 2304, {Unit}),
    Row(2305, "CommandUserObject8", Unit, Void, Marked, 2305, {Unit}),
    Row(2306, "CommandUserObject7", Unit, Void, Marked, 2306, {Unit}),
    Row(2307, "CommandUserObject6", Unit, Void, Marked, 2307, {Unit}),
    Row(2308, "CommandUserObject5", Unit, Void, Marked, 2308, {Unit}),
    Row(2309, "CommandUserObject4", Unit, Void, Marked, 2309, {Unit}),
    Row(2310, "CommandUserObject3", Unit, Void, Marked, 2310, {Unit}),
    Row(2311, "CommandUserObject2", Unit, Void, Marked, 2311, {Unit}),
    Row(2312, "CommandUserObject1", Unit, Void, Marked, 2312, {Unit}),
    Row(2313, "CommandUserObject0", Unit, Void, Marked, 2313, {Unit}),
    Row(2314, "CommandUserNoParam9", Unit, Void, Marked, 2314, {}),
    Row(2315, "CommandUserNoParam8", Unit, Void, Marked, 2315, {}),
    Row(2316, "CommandUserNoParam7", Unit, Void, Marked, 2316, {}),
    Row(2317, "CommandUserNoParam6", Unit, Void, Marked, 2317, {}),
    Row(2318, "CommandUserNoParam5", Unit, Void, Marked, 2318, {}),
    Row(2319, "CommandUserNoParam4", Unit, Void, Marked, 2319, {}),
    Row(2320, "CommandUserNoParam3", Unit, Void, Marked, 2320, {}),
    Row(2321, "CommandUserNoParam2", Unit, Void, Marked, 2321, {}),
    Row(2322, "CommandUserNoParam1", Unit, Void, Marked, 2322, {}),
    Row(2323, "CommandUserNoParam0", Unit, Void, Marked, 2323, {}),
    Row(2324, "CommandSetMovementMode", Unit, Void, Marked, 2324, {Int}),
    Row(2325, "CommandSetAttackMode", Unit, Void, Marked, 2325, {Int}),
    Row(2326, "CommandSetLights", Unit, Void, Marked, 2326, {Int}),
    Row(2327, "CommandMovingBuildingToSiegeMode", Unit, Void, Marked, 2327, {}),
    Row(2328, "CommandTransporterAirBridgeLine", Unit, Void, Marked, 2328, {Int, Int, Int, Int, Int, Int}),
    Row(2329, "CommandTransporterSetAutoPutUnit", Unit, Void, Marked, 2329, {Int, Int, Int}),
    Row(2330, "CommandTransporterSetAutoGetUnit", Unit, Void, Marked, 2330, {Int, Int, Int}),
    Row(2331, "CommandTransporterDropUnitToPoint", Unit, Void, Marked, 2331, {Int, Int, Int}),
    Row(2332, "CommandTransporterDropUnit", Unit, Void, Marked, 2332, {}),
    Row(2333, "CommandTransporterPutUnitToPoint", Unit, Void, Marked, 2333, {Int, Int, Int}),
    Row(2334, "CommandTransporterPutUnit", Unit, Void, Marked, 2334, {}),
    Row(2335, "CommandTransporterGetUnit", Unit, Void, Marked, 2335, {Unit}),
    Row(2336, "CommandMoveToSupplyCenterForLoading", Unit, Void, Marked, 2336, {Unit}),
    Row(2337, "CommandMineTerrainLine", Unit, Void, Marked, 2337, {Int, Int, Int, Int, Int, Int}),
    Row(2338, "CommandMineTerrainFar", Unit, Void, Marked, 2338, {Int, Int, Int, Int, Int, Int}),
    Row(2339, "CommandMineTerrainMedium", Unit, Void, Marked, 2339, {Int, Int, Int, Int, Int, Int}),
    Row(2340, "CommandMineTerrainClose", Unit, Void, Marked, 2340, {Int, Int, Int, Int, Int, Int}),
    Row(2341, "CommandBuildNarrowBridge", Unit, Void, Marked, 2341, {Int, Int, Int, Int, Int, Int}),
    Row(2342, "CommandBuildWideBridge", Unit, Void, Marked, 2342, {Int, Int, Int, Int, Int, Int}),
    Row(2343, "CommandBuildRoad", Unit, Void, Marked, 2343, {Int, Int, Int, Int, Int, Int}),
    Row(2344, "CommandBuildWall", Unit, Void, Marked, 2344, {Int, Int, Int, Int, Int, Int}),
    Row(2345, "CommandBuildFlatTerrain", Unit, Void, Marked, 2345, {Int, Int, Int, Int, Int, Int}),
    Row(2346, "CommandBuildTrench", Unit, Void, Marked, 2346, {Int, Int, Int, Int, Int, Int}),
    Row(2347, "CommandSiegeMode", Unit, Void, Marked, 2347, {Int}),
    Row(2348, "CommandRecycleUnit", Unit, Void, Marked, 2348, {}),
    Row(2349, "CommandSupplyAmmo", Unit, Void, Marked, 2349, {}),
    Row(2350, "CommandEnter", Unit, Void, Marked, 2350, {Unit}),
    Row(2351, "CommandUpgrade", Unit, Void, Marked, 2351, {Unit}),
    Row(2352, "CommandConvert", Unit, Void, Marked, 2352, {Unit}),
    Row(2353, "CommandRepair", Unit, Void, Marked, 2353, {Unit}),
    Row(2354, "CommandPatrol", Unit, Void, Marked, 2354, {Int, Int, Int}),
    Row(2355, "CommandHoldPosition", Unit, Void, Marked, 2355, {}),
    Row(2356, "CommandEscort", Unit, Void, Marked, 2356, {Unit}),
    Row(2357, "CommandAttackOnPoint", Unit, Void, Marked, 2357, {Int, Int, Int}),
    Row(2358, "CommandAttack", Unit, Void, Marked, 2358, {Unit}),
    Row(2359, "CommandMoveToWorld", Unit, Void, Marked, 2359, {Int}),
    Row(2360, "CommandMoveToSpecialDestination", Unit, Void, Marked, 2360, {Int, Int, Int}),
    Row(2361, "CommandMove", Unit, Void, Marked, 2361, {Int, Int, Int}),
    Row(2362, "CommandLand", Unit, Void, Marked, 2362, {}),
    Row(2363, "CommandStop", Unit, Void, Marked, 2363, {}),
    Row(2364, "IsTrainGone", Unit, Int, Marked, -1, {}),
    Row(2365, "IsTrainMoving", Unit, Int, Marked, -1, {}),
    Row(2366, "StopMoving", Unit, Int, Marked, -1, {}),
    Row(2367, "StartTrain", Unit, Int, Marked, -1, {Int, Int, Int, Int}),
    Row(2368, "SetUnitLevel", Unit, Void, Marked, -1, {Int}),
    Row(2369, "GetUnitLevel", Unit, Int, Marked, -1, {}),
    Row(2370, "SetUnitScript", Unit, Void, Marked, -1, {Str}),
    Row(2371, "GetObjectRecyclePercent", Unit, Int, Marked, -1, {}),
    Row(2372, "SetObjectRecyclePercent", Unit, Void, Marked, -1, {Int}),
    Row(2373, "ExecuteRecord", Unit, Void, Marked, -1, {}),
    Row(2374, "RepeatRecordExecution", Unit, Void, Marked, -1, {}),
    Row(2375, "EndQuickRecord", Unit, Void, Marked, -1, {}),
    Row(2376, "BeginQuickRecord", Unit, Void, Marked, -1, {}),
    Row(2377, "EndRecord", Unit, Void, Marked, -1, {}),
    Row(2378, "BeginRecord", Unit, Void, Marked, -1, {}),
    Row(2379, "Repaint", Unit, Void, Marked, -1, {Player}),
    Row(2380, "ChangePlayer", Unit, Void, Marked, -1, {Player}),
    Row(2381, "IsInWorld", Unit, Int, Marked, -1, {Int}),
    Row(2382, "DamageUnit", Unit, Void, Marked, -1, {Int}),
    Row(2383, "RemoveUnit", Unit, Void, Marked, -1, {}),
    Row(2384, "KillUnit", Unit, Void, Marked, -1, {}),
    Row(2385, "RegenerateElectronics", Unit, Void, Marked, -1, {}),
    Row(2386, "GetMaxElectronics", Unit, Int, Marked, -1, {}),
    Row(2387, "GetElectronics", Unit, Int, Marked, -1, {}),
    Row(2388, "RegenerateShield", Unit, Void, Marked, -1, {}),
    Row(2389, "GetMaxShield", Unit, Int, Marked, -1, {}),
    Row(2390, "GetShield", Unit, Int, Marked, -1, {}),
    Row(2391, "RegenerateAmmo", Unit, Void, Marked, -1, {}),
    Row(2392, "GetMaxAmmo", Unit, Int, Marked, -1, {}),
    Row(2393, "GetAmmo", Unit, Int, Marked, -1, {}),
    Row(2394, "RegenerateHP", Unit, Void, Marked, -1, {}),
    Row(2395, "GetMaxHP", Unit, Int, Marked, -1, {}),
    Row(2396, "GetHP", Unit, Int, Marked, -1, {}),
    Housekeeping(2397, Unit),

    // Unit commands
    SharedRun(2400, UnitCmds, 2252, 52),
    Row(2452, "CommandUserObject9", UnitCmds, Void, Marked, 2304, {Cmd}),
    Row(2453, "CommandUserObject8", UnitCmds, Void, Marked, 2305, {Cmd}),
    Row(2454, "CommandUserObject7", UnitCmds, Void, Marked, 2306, {Cmd}),
    Row(2455, "CommandUserObject6", UnitCmds, Void, Marked, 2307, {Cmd}),
    Row(2456, "CommandUserObject5", UnitCmds, Void, Marked, 2308, {Cmd}),
    Row(2457, "CommandUserObject4", UnitCmds, Void, Marked, 2309, {Cmd}),
    Row(2458, "CommandUserObject3", UnitCmds, Void, Marked, 2310, {Cmd}),
    Row(2459, "CommandUserObject2", UnitCmds, Void, Marked, 2311, {Cmd}),
    Row(2460, "CommandUserObject1", UnitCmds, Void, Marked, 2312, {Cmd}),
    Row(2461, "CommandUserObject0", UnitCmds, Void, Marked, 2313, {Cmd}),
    SharedRun(2462, UnitCmds, 2314, 21),
    Row(2483, "CommandTransporterGetUnit", UnitCmds, Void, Marked, 2335, {Cmd}),
    Row(2484, "CommandMoveToSupplyCenterForLoading", UnitCmds, Void, Marked, 2336, {Cmd}),
    SharedRun(2485, UnitCmds, 2337, 13),
    Row(2498, "CommandEnter", UnitCmds, Void, Marked, 2350, {Cmd}),
    Row(2499, "CommandUpgrade", UnitCmds, Void, Marked, 2351, {Cmd}),
    Row(2500, "CommandConvert", UnitCmds, Void, Marked, 2352, {Cmd}),
    Row(2501, "CommandRepair", UnitCmds, Void, Marked, 2353, {Cmd}),
    Row(2502, "CommandPatrol", UnitCmds, Void, Marked, 2354, {Int, Int, Int}),
    Row(2503, "CommandHoldPosition", UnitCmds, Void, Marked, 2355, {}),
    Row(2504, "CommandEscort", UnitCmds, Void, Marked, 2356, {Cmd}),
    Row(2505, "CommandAttackOnPoint", UnitCmds, Void, Marked, 2357, {Int, Int, Int}),
    Row(2506, "CommandAttack", UnitCmds, Void, Marked, 2358, {Cmd}),
    SharedRun(2507, UnitCmds, 2359, 5),
    Housekeeping(2512, UnitCmds),
};

// The table from the compact lines. A line whose first row would not stand at the index it
// names, or lines that give more or fewer rows than the table has, fail to compile.
constexpr std::array<SBuiltinDescriptor, kBuiltinCount> Expand()
{
    std::array<SBuiltinDescriptor, kBuiltinCount> rows{};
    int n = 0;
    const auto add = [&](SBuiltinDescriptor row) {
        row.index = static_cast<int16_t>(n);
        rows[n++] = row;
    };
    for (const SBuiltinSource& source : kSources) {
        if (n != source.row.index)
            throw "a line of the built-in table does not start at the index it names";
        SBuiltinDescriptor row = source.row;
        switch (source.kind) {
        case SBuiltinSource::EKind::Row:
            add(row);
            break;
        case SBuiltinSource::EKind::TextFamily: {
            const int base = row.ParamCount();
            for (int slots = source.mostSlots; slots >= source.fewestSlots; --slots)
                for (int choice = 0; choice < (1 << slots); ++choice) {
                    for (int slot = 0; slot < kMaxBuiltinParams - base; ++slot)
                        row.params[base + slot] = slot >= slots                               ? None
                                                  : ((choice >> (slots - 1 - slot)) & 1) != 0 ? Int
                                                                                              : Str;
                    add(row);
                }
            break;
        }
        case SBuiltinSource::EKind::Housekeeping:
            for (const char* name : {"SerializeScriptObject", "ScriptRetain", "ScriptRelease"}) {
                row.name = name;
                add(row);
            }
            break;
        case SBuiltinSource::EKind::SharedRun:
            if (source.first < 0 || source.first + source.count > n)
                throw "a shared run of the built-in table repeats rows it does not follow";
            for (int k = 0; k < source.count; ++k) {
                SBuiltinDescriptor repeated = rows[source.first + k];
                repeated.receiver = row.receiver;
                repeated.sharedHandler = static_cast<int16_t>(source.first + k);
                add(repeated);
            }
            break;
        }
    }
    if (n != kBuiltinCount)
        throw "the lines of the built-in table do not give every row";
    return rows;
}

constexpr std::array<SBuiltinDescriptor, kBuiltinCount> kBuiltins = Expand();

// Kind, id and base of the 26 types, in creation order.
constexpr std::array<SScriptTypeInfo, kScriptTypeCount> kTypes = {{
    {Int, 1, -1, None},         {Str, 2, -1, None},       {Void, 3, -1, None},          {Wrap, 5, -1, Root},
    {Root, 0, -1, None},        {Cmd, 0, 1, Object},      {Platoon, 0, 13, Object},     {Global, 0, 14, Campaign},
    {Mission, 0, 16, Campaign}, {Player, 0, 15, Root},    {Campaign, 0, -1, Root},      {Object, 0, -1, Root},
    {Type18, 0, 18, Global},    {Unit, 0, 0, Cmd},        {UnitCmds, 0, 17, Cmd},       {Type3, 0, 3, Armed},
    {Type5, 0, 5, Armed},       {Unarmed, 0, 9, Cmd},     {Armed, 0, 2, Cmd},           {Type4, 0, 4, Armed},
    {Builder, 0, 6, Armed},     {FastArmed, 0, 7, Armed}, {FastUnarmed, 0, 8, Unarmed}, {Type10, 0, 10, Armed},
    {Linked, 0, 11, Armed},     {Type12, 0, 12, Armed},
}};

// Entry prototypes. Commands 0 and 1 (clean-up, save/load) belong to root; the commands of the
// types below root are numbered after them. Events are numbered from 0 in each type.
constexpr SEntryPrototypeRun kPrototypes[] = {
    // owner   event  first last result  parameters
    {Root, false, 0, 1, Int, {}},

    // object: the orders of units and platoons
    {Object, false, 2, 6, Int, {}},
    {Object, false, 7, 8, Int, {Int, Int, Int}},
    {Object, false, 9, 9, Int, {Int}},
    {Object, false, 10, 10, Int, {Cmd}},
    {Object, false, 11, 11, Int, {Int, Int, Int}},
    {Object, false, 12, 12, Int, {Cmd}},
    {Object, false, 13, 13, Int, {}},
    {Object, false, 14, 14, Int, {Int, Int, Int}},
    {Object, false, 15, 17, Int, {Cmd}},
    {Object, false, 18, 23, Int, {Int}},
    {Object, false, 24, 24, Int, {Cmd}},
    {Object, false, 25, 26, Int, {}},
    {Object, false, 27, 27, Int, {Int}},
    {Object, false, 28, 28, Int, {Int, Int, Int, Int, Int}},
    {Object, false, 29, 38, Int, {Int, Int, Int, Int, Int, Int}},
    {Object, false, 39, 40, Int, {Cmd}},
    {Object, false, 41, 41, Int, {}},
    {Object, false, 42, 42, Int, {Int, Int, Int}},
    {Object, false, 43, 43, Int, {}},
    {Object, false, 44, 44, Int, {Int, Int, Int}},
    {Object, false, 45, 45, Int, {Int}},
    {Object, false, 46, 47, Int, {Int, Int, Int}},
    {Object, false, 48, 48, Int, {Int, Int, Int, Int, Int, Int}},
    {Object, false, 49, 50, Int, {}},
    {Object, false, 51, 53, Int, {Int}},
    {Object, false, 54, 54, Int, {}},
    {Object, false, 55, 56, Int, {Cmd}},
    {Object, false, 57, 68, Int, {}},
    {Object, false, 69, 78, Int, {Int}},
    {Object, false, 79, 88, Int, {Cmd}},
    {Object, false, 89, 98, Int, {Int, Int, Int}},
    {Object, false, 99, 128, Int, {Int, Int, Int, Int, Int, Int}},
    {Object, false, 129, 133, Int, {}},
    {Object, false, 134, 134, Int, {Int}},

    // commandable: events raised by the unit's own operations
    {Cmd, true, 0, 0, Int, {}},
    {Cmd, true, 1, 2, Int, {Int}},
    {Cmd, true, 3, 3, Int, {Int, Cmd}},
    {Cmd, true, 4, 4, Int, {Int, Int}},
    {Cmd, true, 5, 6, Int, {Int}},
    {Cmd, true, 7, 8, Int, {}},
    {Cmd, true, 9, 9, Int, {Cmd}},

    {Player, false, 2, 2, Int, {}},

    // mission: commands 4-9 are the option rows of game-type scripts
    {Mission, false, 2, 3, Int, {}},
    {Mission, false, 4, 9, Int, {Int}},
    {Mission, true, 0, 7, Void, {}},
    {Mission, true, 8, 9, Int, {}},
    {Mission, true, 10, 10, Int, {Int, Player}},
    {Mission, true, 11, 14, Int, {Cmd}},
    {Mission, true, 15, 16, Int, {}},
    {Mission, true, 17, 24, Int, {Int, Int, Int, Int}},

    // global: the type of campaign script modules
    {Global, false, 2, 3, Int, {}},
    {Global, false, 4, 4, Int, {Int}},
    {Global, true, 0, 0, Void, {Int}},
    {Global, true, 1, 2, Void, {Int, Int}},
    {Global, true, 3, 3, Void, {Int, Int, Int}},
    {Global, true, 4, 11, Void, {}},
    {Global, true, 12, 19, Int, {Int, Int, Int, Int}},
};

constexpr bool RowsAreInIndexOrder()
{
    for (int i = 0; i < kBuiltinCount; ++i) {
        if (kBuiltins[i].index != i)
            return false;
    }
    return true;
}

constexpr bool TypesAreInCreationOrder()
{
    for (int i = 0; i < kScriptTypeCount; ++i) {
        if (static_cast<int>(kTypes[i].type) != i + 1)
            return false;
    }
    return true;
}

constexpr int CountPrototypes()
{
    int n = 0;
    for (const SEntryPrototypeRun& run : kPrototypes)
        n += run.last - run.first + 1;
    return n;
}

constexpr int CountFlag(uint8_t flag)
{
    int n = 0;
    for (const SBuiltinDescriptor& d : kBuiltins)
        n += (d.flags & flag) ? 1 : 0;
    return n;
}

static_assert(RowsAreInIndexOrder(), "built-in rows must stay in table order");
static_assert(TypesAreInCreationOrder());
static_assert(CountPrototypes() == 202);
static_assert(CountFlag(Marked) == 1127);
static_assert(CountFlag(OneWord) == 52);

} // namespace

const std::array<SBuiltinDescriptor, kBuiltinCount>& BuiltinDescriptors() { return kBuiltins; }

const SBuiltinDescriptor& GetBuiltinDescriptor(int index)
{
    assert(index >= 0 && index < kBuiltinCount);
    return kBuiltins[index];
}

const std::array<SScriptTypeInfo, kScriptTypeCount>& ScriptTypeInfos() { return kTypes; }

const SEntryPrototypeRun* EntryPrototypeRuns(int* count)
{
    *count = static_cast<int>(std::size(kPrototypes));
    return kPrototypes;
}
