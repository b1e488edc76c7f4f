/*
 * Holds the fixed table of keyboard shortcuts and answers questions about it: what an action is
 * bound to, how its binding reads on screen, and whether a pressed key fires it. A position in the
 * table is the action number, and the live bindings are a second array with the same numbering,
 * which starts as a copy of the defaults. A key press is tested per action against the live pair,
 * the current context and the modifiers held. The service methods at the end check the action
 * number, then pass the live bindings to the free functions.
 */
#include "screens/options/key_bindings.h"

#include "core/text/translation.h"
#include "interface/interface_host.h"
#include "ui/input.h"
#include "world/game/game_record.h"

#include <algorithm>
#include <cassert>

namespace {

// The action table: command, flags, name key, default key, default modifier (scan codes).
constexpr SShortcutAction kActions[] = {
    {135, 0x7D, "translateShortcutCameraLeft", 0xCB, 0x00}, // 0
    {136, 0x7D, "translateShortcutCameraRight", 0xCD, 0x00}, // 1
    {137, 0x7D, "translateShortcutCameraUp", 0xC8, 0x00}, // 2
    {138, 0x7D, "translateShortcutCameraDown", 0xD0, 0x00}, // 3
    {139, 0x7D, "translateShortcutCameraZoomIn", 0xD1, 0x00}, // 4
    {140, 0x7D, "translateShortcutCameraZoomOut", 0xC9, 0x00}, // 5
    {141, 0x7D, "translateShortcutCameraAngleUp", 0xC7, 0x00}, // 6
    {142, 0x7D, "translateShortcutCameraAngleDown", 0xCF, 0x00}, // 7
    {143, 0x7D, "translateShortcutCameraRotateLeft", 0xD3, 0x00}, // 8
    {144, 0x7D, "translateShortcutCameraRotateRight", 0xD2, 0x00}, // 9
    {145, 0x35, "translateShortcutSave", 0x3C, 0x38}, // 10
    {146, 0x35, "translateShortcutLoad", 0x3D, 0x38}, // 11
    {147, 0x35, "translateShortcutQuickSave", 0x3B, 0x38}, // 12
    {148, 0x35, "translateShortcutConstruction", 0x3B, 0x00}, // 13
    {149, 0x35, "translateShortcutResearch", 0x3C, 0x00}, // 14
    {151, 0x25, "translateShortcutAlliances", 0x3F, 0x00}, // 15
    {153, 0x25, "translateShortcutGiveMoneyToAlly", 0x40, 0x00}, // 16
    {155, 0x35, "translateShortcutPowerNetwork", 0x43, 0x00}, // 17
    {156, 0x35, "translateShortcutCommandSelection", 0x44, 0x00}, // 18
    {157, 0x35, "translateShortcutExtendedCommandSelection", 0x57, 0x00}, // 19
    {158, 0x35, "translateShortcutTunnelSelection", 0x58, 0x00}, // 20
    {159, 0x35, "translateShortcutShowLastTalkEvent", 0x39, 0x00}, // 21
    {160, 0x35, "translateShortcutFollow", 0x2E, 0x00}, // 22
    {161, 0x35, "translateShortcutShowSelectedUnit", 0x52, 0x00}, // 23
    {243, 0x35, "translateShortcutGoToNextUnit", 0x52, 0x38}, // 24
    {162, 0x75, "translateShortcutShowNorth", 0x53, 0x00}, // 25
    {163, 0x35, "translateShortcutPause", 0xC5, 0x00}, // 26
    {164, 0x35, "translateShortcutIncreaseSpeed", 0x4E, 0x00}, // 27
    {165, 0x35, "translateShortcutDecreaseSpeed", 0x4A, 0x00}, // 28
    {166, 0x35, "translateShortcutDefaultSpeed", 0x37, 0x00}, // 29
    {171, 0x35, "translateShortcutRecord", 0x13, 0x00}, // 30
    {172, 0x37, "translateShortcutQuickRecord", 0x3A, 0x00}, // 31
    {173, 0x35, "translateShortcutRepeat", 0x2C, 0x00}, // 32
    {174, 0x35, "translateShortcutExecute", 0x2D, 0x00}, // 33
    {265, 0x35, "translateShortcutSwitchAdvancedMode", 0x32, 0x1D}, // 34
    {175, 0x35, "translateShortcutCreateGroup1", 0x02, 0x1D}, // 35
    {176, 0x35, "translateShortcutCreateGroup2", 0x03, 0x1D}, // 36
    {177, 0x35, "translateShortcutCreateGroup3", 0x04, 0x1D}, // 37
    {178, 0x35, "translateShortcutCreateGroup4", 0x05, 0x1D}, // 38
    {179, 0x35, "translateShortcutCreateGroup5", 0x06, 0x1D}, // 39
    {180, 0x35, "translateShortcutCreateGroup6", 0x07, 0x1D}, // 40
    {181, 0x35, "translateShortcutCreateGroup7", 0x08, 0x1D}, // 41
    {182, 0x35, "translateShortcutCreateGroup8", 0x09, 0x1D}, // 42
    {183, 0x35, "translateShortcutCreateGroup9", 0x0A, 0x1D}, // 43
    {184, 0x35, "translateShortcutCreateGroup10", 0x0B, 0x1D}, // 44
    {185, 0x35, "translateShortcutSelectGroup1", 0x02, 0x00}, // 45
    {186, 0x35, "translateShortcutSelectGroup2", 0x03, 0x00}, // 46
    {187, 0x35, "translateShortcutSelectGroup3", 0x04, 0x00}, // 47
    {188, 0x35, "translateShortcutSelectGroup4", 0x05, 0x00}, // 48
    {189, 0x35, "translateShortcutSelectGroup5", 0x06, 0x00}, // 49
    {190, 0x35, "translateShortcutSelectGroup6", 0x07, 0x00}, // 50
    {191, 0x35, "translateShortcutSelectGroup7", 0x08, 0x00}, // 51
    {192, 0x35, "translateShortcutSelectGroup8", 0x09, 0x00}, // 52
    {193, 0x35, "translateShortcutSelectGroup9", 0x0A, 0x00}, // 53
    {194, 0x35, "translateShortcutSelectGroup10", 0x0B, 0x00}, // 54
    {195, 0x35, "translateShortcutRemoveSelFromGroup1", 0x02, 0x38}, // 55
    {196, 0x35, "translateShortcutRemoveSelFromGroup2", 0x03, 0x38}, // 56
    {197, 0x35, "translateShortcutRemoveSelFromGroup3", 0x04, 0x38}, // 57
    {198, 0x35, "translateShortcutRemoveSelFromGroup4", 0x05, 0x38}, // 58
    {199, 0x35, "translateShortcutRemoveSelFromGroup5", 0x06, 0x38}, // 59
    {200, 0x35, "translateShortcutRemoveSelFromGroup6", 0x07, 0x38}, // 60
    {201, 0x35, "translateShortcutRemoveSelFromGroup7", 0x08, 0x38}, // 61
    {202, 0x35, "translateShortcutRemoveSelFromGroup8", 0x09, 0x38}, // 62
    {203, 0x35, "translateShortcutRemoveSelFromGroup9", 0x0A, 0x38}, // 63
    {204, 0x35, "translateShortcutRemoveSelFromGroup10", 0x0B, 0x38}, // 64
    {215, 0x3D, "translateShortcutSelectVisible", 0x33, 0x00}, // 65
    {217, 0x3D, "translateShortcutSelectGroundVisible", 0x35, 0x00}, // 66
    {216, 0x3D, "translateShortcutSelectAirVisible", 0x34, 0x00}, // 67
    {218, 0x3D, "translateShortcutSelectMilitaryVisible", 0x27, 0x00}, // 68
    {219, 0x3D, "translateShortcutSelectCivilVisible", 0x28, 0x00}, // 69
    {220, 0x75, "translateShortcutToggleMap", 0x32, 0x38}, // 70
    {221, 0x75, "translateShortcutTogglePanel", 0x19, 0x38}, // 71
    {222, 0x75, "translateShortcutToggleTunnels", 0x0F, 0x00}, // 72
    {223, 0x15, "translateShortcutNextWorld", 0x10, 0x00}, // 73
    {224, 0x15, "translateShortcutGoToMission", 0x3F, 0x00}, // 74
    {225, 0x15, "translateShortcutGoToMainBase", 0x40, 0x00}, // 75
    {228, 0x75, "translateShortcutMapZoomIn", 0x00, 0x00}, // 76
    {229, 0x75, "translateShortcutMapZoomOut", 0x00, 0x00}, // 77
    {230, 0x75, "translateShortcutMapTerrainMode", 0x00, 0x00}, // 78
    {231, 0x75, "translateShortcutMapSidesMode", 0x00, 0x00}, // 79
    {232, 0x75, "translateShortcutMapTypesMode", 0x00, 0x00}, // 80
    {233, 0x35, "translateShortcutSelectBuildBuildingsTab", 0x2C, 0x38}, // 81
    {234, 0x35, "translateShortcutSelectBuildTanksTab", 0x2D, 0x38}, // 82
    {235, 0x35, "translateShortcutSelectBuildHelicoptersTab", 0x2E, 0x38}, // 83
    {236, 0x35, "translateShortcutSelectBuildCivilsTab", 0x2F, 0x38}, // 84
    {237, 0x35, "translateShortcutSelectBuildBuilderTab", 0x30, 0x38}, // 85
    {129, 0x75, "translateShortcutNextAngle", 0x9C, 0x00}, // 86
    {130, 0x75, "translateShortcutPrevAngle", 0x9C, 0x38}, // 87
    {238, 0x35, "translateShortcutScrollHorzPrev", 0x4B, 0x00}, // 88
    {239, 0x35, "translateShortcutScrollHorzNext", 0x4D, 0x00}, // 89
    {240, 0x35, "translateShortcutScrollVertPrev", 0x48, 0x00}, // 90
    {241, 0x35, "translateShortcutScrollVertNext", 0x50, 0x00}, // 91
    {242, 0x75, "translateShortcutShowEdgeGrid", 0x22, 0x38}, // 92
    {244, 0x35, "translateShortcutCreateMarker1", 0x02, 0x9D}, // 93
    {245, 0x35, "translateShortcutCreateMarker2", 0x03, 0x9D}, // 94
    {246, 0x35, "translateShortcutCreateMarker3", 0x04, 0x9D}, // 95
    {247, 0x35, "translateShortcutCreateMarker4", 0x05, 0x9D}, // 96
    {248, 0x35, "translateShortcutCreateMarker5", 0x06, 0x9D}, // 97
    {249, 0x35, "translateShortcutCreateMarker6", 0x07, 0x9D}, // 98
    {250, 0x35, "translateShortcutCreateMarker7", 0x08, 0x9D}, // 99
    {251, 0x35, "translateShortcutCreateMarker8", 0x09, 0x9D}, // 100
    {252, 0x35, "translateShortcutCreateMarker9", 0x0A, 0x9D}, // 101
    {253, 0x35, "translateShortcutCreateMarker10", 0x0B, 0x9D}, // 102
    {254, 0x35, "translateShortcutSelectMarker1", 0x02, 0x2A}, // 103
    {255, 0x35, "translateShortcutSelectMarker2", 0x03, 0x2A}, // 104
    {256, 0x35, "translateShortcutSelectMarker3", 0x04, 0x2A}, // 105
    {257, 0x35, "translateShortcutSelectMarker4", 0x05, 0x2A}, // 106
    {258, 0x35, "translateShortcutSelectMarker5", 0x06, 0x2A}, // 107
    {259, 0x35, "translateShortcutSelectMarker6", 0x07, 0x2A}, // 108
    {260, 0x35, "translateShortcutSelectMarker7", 0x08, 0x2A}, // 109
    {261, 0x35, "translateShortcutSelectMarker8", 0x09, 0x2A}, // 110
    {262, 0x35, "translateShortcutSelectMarker9", 0x0A, 0x2A}, // 111
    {263, 0x35, "translateShortcutSelectMarker10", 0x0B, 0x2A}, // 112
    {264, 0x35, "translateShortcutSendMapSignToAllies", 0x1F, 0x1D}, // 113
    {134, 0x35, "translateShortcutSetMoveFormationMode", 0x21, 0x00}, // 114
    {10, 0x31, "translateShortcutAttack", 0x1E, 0x00}, // 115
    {12, 0x31, "translateShortcutEscort", 0x12, 0x00}, // 116
    {13, 0x31, "translateShortcutHoldPosition", 0x23, 0x00}, // 117
    {5, 0x31, "translateShortcutStop", 0x1F, 0x00}, // 118
    {25, 0x31, "translateShortcutSupplyRequest", 0x15, 0x00}, // 119
    {51, 0x31, "translateShortcutSetLights", 0x26, 0x00}, // 120
    {27, 0x31, "translateShortcutSetSiegeMode", 0x22, 0x00}, // 121
    {26, 0x31, "translateShortcutSoldUnit", 0x1F, 0x38}, // 122
    {35, 0x31, "translateShortcutMineArea", 0x32, 0x00}, // 123
    {29, 0x31, "translateShortcutDitch", 0x20, 0x00}, // 124
    {30, 0x31, "translateShortcutFlatten", 0x14, 0x00}, // 125
    {34, 0x31, "translateShortcutNarrowBridge", 0x30, 0x00}, // 126
    {33, 0x31, "translateShortcutWideBridge", 0x30, 0x2A}, // 127
    {31, 0x31, "translateShortcutWall", 0x11, 0x00}, // 128
    {17, 0x31, "translateShortcutRepairerUpgrade", 0x16, 0x00}, // 129
    {42, 0x31, "translateShortcutTransporterPutUnitToPoint", 0x16, 0x00}, // 130
    {44, 0x31, "translateShortcutTransporterDropUnitToPoint", 0x20, 0x00}, // 131
    {48, 0x31, "translateShortcutTransporterAirBridgeLine", 0x30, 0x00}, // 132
    {131, 0x31, "translateShortcutChangeUnitsScript", 0x1F, 0xB8}, // 133
    {295, 0x31, "translateShortcutSuperAttack", 0x1E, 0x00}, // 134
    {296, 0x31, "translateShortcutSpyFlight", 0x1E, 0x00}, // 135
    {298, 0x31, "translateShortcutSetAssemblyPoint", 0x19, 0x00}, // 136
    {154, 0x31, "translateShortcutShowAssemblyPoint", 0x1F, 0x00}, // 137
    {305, 0x31, "translateShortcutBuildingToMobileMode", 0x22, 0x00}, // 138
    {49, 0x31, "translateShortcutBuildingToSiegeMode", 0x22, 0x00}, // 139
    {302, 0x31, "translateShortcutSoldBuilding", 0x1F, 0x38}, // 140
    {301, 0x31, "translateShortcutBuildingAutodestruction", 0x20, 0x38}, // 141
    {266, 0x35, "translateShortcutStartBombingAttack1", 0x10, 0x1D}, // 142
    {267, 0x35, "translateShortcutStartBombingAttack2", 0x11, 0x1D}, // 143
    {268, 0x35, "translateShortcutStartBombingAttack3", 0x12, 0x1D}, // 144
    {326, 0x11, "translateShortcutTransporterUnload", 0x16, 0x00}, // 145
    {328, 0x11, "translateShortcutTransporterMoveToMission", 0x32, 0x00}, // 146
    {329, 0x11, "translateShortcutTransporterMoveToMainBase", 0x30, 0x00}, // 147
    {269, 0x35, "translateShortcutBuildPowerPlant", 0x00, 0x00}, // 148
    {271, 0x35, "translateShortcutBuildSupplyCenter", 0x00, 0x00}, // 149
    {272, 0x35, "translateShortcutBuildMine", 0x00, 0x00}, // 150
    {276, 0x35, "translateShortcutBuildSDIDefence", 0x00, 0x00}, // 151
    {278, 0x35, "translateShortcutBuildRadar", 0x00, 0x00}, // 152
    {279, 0x35, "translateShortcutBuildBombingControl1", 0x00, 0x00}, // 153
    {280, 0x35, "translateShortcutBuildBombingControl2", 0x00, 0x00}, // 154
    {281, 0x35, "translateShortcutBuildBombingControl3", 0x00, 0x00}, // 155
    {282, 0x35, "translateShortcutBuildLandingZone", 0x00, 0x00}, // 156
    {284, 0x35, "translateShortcutBuildAirport", 0x00, 0x00}, // 157
    {285, 0x35, "translateShortcutBuildGate", 0x00, 0x00}, // 158
    {286, 0x35, "translateShortcutBuildSmallTower", 0x00, 0x00}, // 159
    {287, 0x35, "translateShortcutBuildMediumTower", 0x00, 0x00}, // 160
    {288, 0x35, "translateShortcutBuildBigTower", 0x00, 0x00}, // 161
    {391, 0x45, "translateShortcutEditorNew", 0x31, 0x38}, // 162
    {392, 0x45, "translateShortcutEditorSave", 0x3B, 0x38}, // 163
    {393, 0x45, "translateShortcutEditorSaveAs", 0x3C, 0x38}, // 164
    {394, 0x45, "translateShortcutEditorOpen", 0x3D, 0x38}, // 165
    {395, 0x45, "translateShortcutEditorProperties", 0x19, 0x1D}, // 166
    {387, 0x45, "translateShortcutEditorTimeMidday", 0x3F, 0x00}, // 167
    {388, 0x45, "translateShortcutEditorTimeEvening", 0x40, 0x00}, // 168
    {389, 0x45, "translateShortcutEditorPrevMidnight", 0x41, 0x00}, // 169
    {390, 0x45, "translateShortcutEditorPrevMorning", 0x42, 0x00}, // 170
    {373, 0x45, "translateShortcutEditorPrevBrush", 0x02, 0x00}, // 171
    {372, 0x45, "translateShortcutEditorNextBrush", 0x03, 0x00}, // 172
    {360, 0x45, "translateShortcutEditorTrashOnOff", 0x04, 0x00}, // 173
    {374, 0x45, "translateShortcutEditorSelectBrushFlatAverage", 0x05, 0x00}, // 174
    {375, 0x45, "translateShortcutEditorSelectBrushRandomSin", 0x06, 0x00}, // 175
    {376, 0x45, "translateShortcutEditorSelectBrushCone", 0x07, 0x00}, // 176
    {377, 0x45, "translateShortcutEditorSelectBrushFlat", 0x08, 0x00}, // 177
    {378, 0x45, "translateShortcutEditorSelectBrushMinMax", 0x09, 0x00}, // 178
    {379, 0x45, "translateShortcutEditorSelectBrushAverage", 0x0A, 0x00}, // 179
    {380, 0x45, "translateShortcutEditorSelectBrushEnlargeDifferences", 0x0B, 0x00}, // 180
    {381, 0x45, "translateShortcutEditorSelectModeAltitudes", 0x1E, 0x00}, // 181
    {382, 0x45, "translateShortcutEditorSelectModeTerrain", 0x14, 0x00}, // 182
    {383, 0x45, "translateShortcutEditorSelectModeResource", 0x13, 0x00}, // 183
    {384, 0x45, "translateShortcutEditorNormalize", 0x1F, 0x00}, // 184
    {385, 0x45, "translateShortcutEditorUpdateAll", 0x16, 0x00}, // 185
    {386, 0x45, "translateShortcutEditorZeroLevel", 0x19, 0x00}, // 186
    {396, 0x45, "translateShortcutEditorRangeUp", 0x4E, 0x00}, // 187
    {397, 0x45, "translateShortcutEditorRangeDown", 0x4A, 0x00}, // 188
};
// The array takes its size from its rows, so a row added or lost stops the build here. The row
// position is the action number and also the index into every CKeyBindingTable, so moving a row
// changes which action a stored key and modifier pair belongs to.
static_assert(sizeof(kActions) / sizeof(kActions[0]) == kShortcutActionCount);

// One scan code with the text key of its name. The text key is not shown as it is:
// FormatShortcutKeyText passes it through Translate first.
struct SKeyName {
    uint32_t code;
    const char* key;
};

// Sorted by scan code (GetKeyNameKey searches it).
constexpr SKeyName kKeyNames[] = {
    {0x01, "translateKeyESCAPE"},
    {0x02, "translateKey1"},
    {0x03, "translateKey2"},
    {0x04, "translateKey3"},
    {0x05, "translateKey4"},
    {0x06, "translateKey5"},
    {0x07, "translateKey6"},
    {0x08, "translateKey7"},
    {0x09, "translateKey8"},
    {0x0A, "translateKey9"},
    {0x0B, "translateKey0"},
    {0x0C, "translateKeyMINUS"},
    {0x0D, "translateKeyEQUALS"},
    {0x0E, "translateKeyBACK"},
    {0x0F, "translateKeyTAB"},
    {0x10, "translateKeyQ"},
    {0x11, "translateKeyW"},
    {0x12, "translateKeyE"},
    {0x13, "translateKeyR"},
    {0x14, "translateKeyT"},
    {0x15, "translateKeyY"},
    {0x16, "translateKeyU"},
    {0x17, "translateKeyI"},
    {0x18, "translateKeyO"},
    {0x19, "translateKeyP"},
    {0x1A, "translateKeyLBRACKET"},
    {0x1B, "translateKeyRBRACKET"},
    {0x1C, "translateKeyRETURN"},
    {0x1D, "translateKeyLCONTROL"},
    {0x1E, "translateKeyA"},
    {0x1F, "translateKeyS"},
    {0x20, "translateKeyD"},
    {0x21, "translateKeyF"},
    {0x22, "translateKeyG"},
    {0x23, "translateKeyH"},
    {0x24, "translateKeyJ"},
    {0x25, "translateKeyK"},
    {0x26, "translateKeyL"},
    {0x27, "translateKeySEMICOLON"},
    {0x28, "translateKeyAPOSTROPHE"},
    {0x29, "translateKeyGRAVE"},
    {0x2A, "translateKeyLSHIFT"},
    {0x2B, "translateKeyBACKSLASH"},
    {0x2C, "translateKeyZ"},
    {0x2D, "translateKeyX"},
    {0x2E, "translateKeyC"},
    {0x2F, "translateKeyV"},
    {0x30, "translateKeyB"},
    {0x31, "translateKeyN"},
    {0x32, "translateKeyM"},
    {0x33, "translateKeyCOMMA"},
    {0x34, "translateKeyPERIOD"},
    {0x35, "translateKeySLASH"},
    {0x36, "translateKeyRSHIFT"},
    {0x37, "translateKeyMULTIPLY"},
    {0x38, "translateKeyLMENU"},
    {0x39, "translateKeySPACE"},
    {0x3A, "translateKeyCAPITAL"},
    {0x3B, "translateKeyF1"},
    {0x3C, "translateKeyF2"},
    {0x3D, "translateKeyF3"},
    {0x3E, "translateKeyF4"},
    {0x3F, "translateKeyF5"},
    {0x40, "translateKeyF6"},
    {0x41, "translateKeyF7"},
    {0x42, "translateKeyF8"},
    {0x43, "translateKeyF9"},
    {0x44, "translateKeyF10"},
    {0x45, "translateKeyNUMLOCK"},
    {0x46, "translateKeySCROLL"},
    {0x47, "translateKeyNUMPAD7"},
    {0x48, "translateKeyNUMPAD8"},
    {0x49, "translateKeyNUMPAD9"},
    {0x4A, "translateKeySUBTRACT"},
    {0x4B, "translateKeyNUMPAD4"},
    {0x4C, "translateKeyNUMPAD5"},
    {0x4D, "translateKeyNUMPAD6"},
    {0x4E, "translateKeyADD"},
    {0x4F, "translateKeyNUMPAD1"},
    {0x50, "translateKeyNUMPAD2"},
    {0x51, "translateKeyNUMPAD3"},
    {0x52, "translateKeyNUMPAD0"},
    {0x53, "translateKeyDECIMAL"},
    {0x56, "translateKeyOEM_102"},
    {0x57, "translateKeyF11"},
    {0x58, "translateKeyF12"},
    {0x64, "translateKeyF13"},
    {0x65, "translateKeyF14"},
    {0x66, "translateKeyF15"},
    {0x70, "translateKeyKANA"},
    {0x73, "translateKeyABNT_C1"},
    {0x79, "translateKeyCONVERT"},
    {0x7B, "translateKeyNOCONVERT"},
    {0x7D, "translateKeyYEN"},
    {0x7E, "translateKeyABNT_C2"},
    {0x8D, "translateKeyNUMPADEQUALS"},
    {0x90, "translateKeyCIRCUMFLEX"},
    {0x91, "translateKeyAT"},
    {0x92, "translateKeyCOLON"},
    {0x93, "translateKeyUNDERLINE"},
    {0x94, "translateKeyKANJI"},
    {0x95, "translateKeySTOP"},
    {0x96, "translateKeyAX"},
    {0x97, "translateKeyUNLABELED"},
    {0x99, "translateKeyNEXTTRACK"},
    {0x9C, "translateKeyNUMPADENTER"},
    {0x9D, "translateKeyRCONTROL"},
    {0xA0, "translateKeyMUTE"},
    {0xA1, "translateKeyCALCULATOR"},
    {0xA2, "translateKeyPLAYPAUSE"},
    {0xA4, "translateKeyMEDIASTOP"},
    {0xAE, "translateKeyVOLUMEDOWN"},
    {0xB0, "translateKeyVOLUMEUP"},
    {0xB2, "translateKeyWEBHOME"},
    {0xB3, "translateKeyNUMPADCOMMA"},
    {0xB5, "translateKeyDIVIDE"},
    {0xB7, "translateKeySYSRQ"},
    {0xB8, "translateKeyRMENU"},
    {0xC5, "translateKeyPAUSE"},
    {0xC7, "translateKeyHOME"},
    {0xC8, "translateKeyUP"},
    {0xC9, "translateKeyPRIOR"},
    {0xCB, "translateKeyLEFT"},
    {0xCD, "translateKeyRIGHT"},
    {0xCF, "translateKeyEND"},
    {0xD0, "translateKeyDOWN"},
    {0xD1, "translateKeyNEXT"},
    {0xD2, "translateKeyINSERT"},
    {0xD3, "translateKeyDELETE"},
    {0xDB, "translateKeyLWIN"},
    {0xDC, "translateKeyRWIN"},
    {0xDD, "translateKeyAPPS"},
    {0xDE, "translateKeyPOWER"},
    {0xDF, "translateKeySLEEP"},
    {0xE3, "translateKeyWAKE"},
    {0xE5, "translateKeyWEBSEARCH"},
    {0xE6, "translateKeyWEBFAVORITES"},
    {0xE7, "translateKeyWEBREFRESH"},
    {0xE8, "translateKeyWEBSTOP"},
    {0xE9, "translateKeyWEBFORWARD"},
    {0xEA, "translateKeyWEBBACK"},
    {0xEB, "translateKeyMYCOMPUTER"},
    {0xEC, "translateKeyMAIL"},
    {0xED, "translateKeyMEDIASELECT"},
};
// Keeps kKeyNameCount equal to the real number of rows, because GetKeyNameKey and KeyNamesSorted
// both use that constant as the end of the table and would read past it or miss rows if the two
// differed.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == kKeyNameCount);

// Evaluated by the compiler for the assertion below, so a misplaced row is a build error and not a
// name that the binary search fails to find at run time.
constexpr bool KeyNamesSorted()
{
    // Starts at 1 because each row is compared with the one before it. The test is >=, so a scan
    // code listed twice fails as well as one out of order.
    for (int i = 1; i < kKeyNameCount; ++i)
        if (kKeyNames[i - 1].code >= kKeyNames[i].code)
            return false;
    return true;
}
static_assert(KeyNamesSorted());

// Never bound (Alt and the right Alt stand in the list twice).
constexpr uint32_t kReservedKeys[kReservedKeyCount] = {0x0E, 0x01, 0xB7, 0x1C, 0x38, 0xB8, 0x1D,
                                                       0x9D, 0x2A, 0x36, 0x38, 0xB8, 0xDB, 0xDC};
// In priority order.
constexpr uint32_t kModifierKeys[kModifierKeyCount] = {ScanCode::LeftAlt,   ScanCode::RightAlt,
                                                       ScanCode::LeftCtrl,  ScanCode::RightCtrl,
                                                       ScanCode::LeftShift, ScanCode::RightShift};

// Copies the two default columns into a binding table, row i to action i. Pairs may repeat:
// actions 121, 138 and 139 all default to key 0x22 without a modifier, and nothing here resolves
// that.
CKeyBindingTable MakeDefaults()
{
    CKeyBindingTable table;
    for (int i = 0; i < kShortcutActionCount; ++i)
        table[size_t(i)] = SKeyBinding{kActions[i].defaultKey, kActions[i].defaultModifier};
    return table;
}

// Builds the reverse of the command column, so that CommandAction is one array read and not a
// search through 189 rows. Row 10 has command 145, so index[145] becomes 10.
std::array<int16_t, kCommandNumberCount> MakeCommandIndex()
{
    std::array<int16_t, kCommandNumberCount> index;
    // std::array leaves its numbers uninitialised here, so this fill must come before the loop.
    // Command numbers that no row uses keep the -1, for example 150.
    index.fill(-1);
    // The bound check keeps the write inside the array; a row with command 427 or higher would be
    // left out and CommandAction would give -1 for it. If two rows shared a command, the later one
    // would win. Row numbers end at 188, so they fit an int16_t.
    for (int i = 0; i < kShortcutActionCount; ++i)
        if (kActions[i].command < uint32_t(kCommandNumberCount))
            index[kActions[i].command] = int16_t(i);
    return index;
}

} // namespace

// Returns a reference into the constant table, so it stays valid for the whole run and can be kept
// by the caller.
const SShortcutAction& GetShortcutAction(int action)
{
    // The assert disappears in builds with NDEBUG, leaving a plain array access. Callers with a
    // number from outside must check the range first, as the service methods below do.
    assert(action >= 0 && action < kShortcutActionCount && "shortcut action out of range");
    return kActions[action];
}

// Built on the first call and then shared. The reference is const, so a caller that wants to start
// from the defaults has to copy the table.
const CKeyBindingTable& DefaultKeyBindings()
{
    static const CKeyBindingTable defaults = MakeDefaults();
    return defaults;
}

// Every caller gets the same table and may write to it; a change is seen by the next
// ShortcutMatchesKey or ShortcutText call of the service, since both read it anew each time.
CKeyBindingTable& KeyBindings()
{
    // The initialiser copies the defaults once, on the first call. Later writes go to this copy
    // only, so DefaultKeyBindings still gives the original pairs for a reset or a comparison.
    static CKeyBindingTable live = DefaultKeyBindings();
    return live;
}

// The inverse of CShortcutKeysService::ActionCommand: command 145 gives action 10, and action 10
// gives command 145.
int32_t CommandAction(int32_t command)
{
    // Built once on first use. It depends only on the constant action table and not on the
    // bindings, so rebinding a key never makes it stale.
    static const std::array<int16_t, kCommandNumberCount> index = MakeCommandIndex();
    // The sign is tested before the cast to size_t, which would turn a negative command into a
    // huge index.
    return command >= 0 && command < kCommandNumberCount ? index[size_t(command)] : -1;
}

// True for all six modifier keys too, since each of them is also in the reserved list. Code 0 is
// not in the list and gives false. This only answers the question: ShortcutMatchesKey does not
// consult it, so code that changes a binding has to ask before it writes.
bool IsReservedKey(uint32_t code)
{
    return std::find(std::begin(kReservedKeys), std::end(kReservedKeys), code) != std::end(kReservedKeys);
}

// Left and right keys are separate codes, so 0x1D and 0x9D are both found, and so are 0x38 and
// 0xB8. Code 0, which stands for no modifier in a binding, gives false.
bool IsModifierKey(uint32_t code)
{
    return std::find(std::begin(kModifierKeys), std::end(kModifierKeys), code) != std::end(kModifierKeys);
}

// A binary search over kKeyNames, which is valid only because the rows are strictly ascending. The
// result points at a string literal, so it never has to be freed and does not expire.
const char* GetKeyNameKey(uint32_t code)
{
    const SKeyName* end = kKeyNames + kKeyNameCount;
    // lower_bound gives the first row whose code is not below the wanted one, which need not be an
    // equal one. The comparison takes the row first and the code second, the order lower_bound
    // calls it in.
    const SKeyName* found =
        std::lower_bound(kKeyNames, end, code, [](const SKeyName& entry, uint32_t c) { return entry.code < c; });
    // Both tests are needed. Code 0x54 has no row, so the search stops at 0x56 and the codes
    // differ; code 0xEE is above the last row, so the search ends at `end`, which must not be
    // read.
    return found != end && found->code == code ? found->key : nullptr;
}

// Reports one key even when several are held: with left Shift and left Ctrl down the result is
// 0x1D, because the Ctrl keys come before the Shift keys in kModifierKeys. The test passed in must
// hold a callable, since calling an empty std::function throws.
uint32_t GetModifierKeyHeld(const KeyHeldTest& held)
{
    for (uint32_t code : kModifierKeys)
        if (held(code))
            return code;
    // 0 can stand for none because no modifier key has scan code 0.
    return 0;
}

// Without an interface input there is no keyboard state to read, and the answer is the same as
// with no modifier held.
uint32_t GetModifierKeyHeld()
{
    const CInput* input = InterfaceInput();
    if (input == nullptr)
        return 0;
    // The lambda is converted to a KeyHeldTest, which selects the overload above and not this
    // function again. The cast to uint8_t loses nothing, as the largest modifier code is 0xB8.
    return GetModifierKeyHeld([input](uint32_t code) { return input->IsKeyDown(uint8_t(code)); });
}

// Gives exactly one context bit, to be masked with an action's flags. It is worked out from the
// game record and the campaign tags at each call, so it follows a change of game without being
// told.
uint32_t CurrentShortcutContext()
{
    // The editor is tested first, so while it is active the campaign tags are not looked at and an
    // action needs the Editor bit to be available.
    if (GameRecord().state == eGameEditor)
        return ShortcutFlag::Editor;
    return IsCampaignTag14() || IsCampaignTag18() ? ShortcutFlag::TaggedCampaign : ShortcutFlag::OtherGames;
}

// Takes the key and modifier as arguments and does not read the live table, so it can also format
// a pair that is not bound. The action number is needed only for its AnyModifier flag, and must be
// in range unless the key is 0.
CRefWString FormatShortcutKeyText(int action, uint32_t key, uint32_t modifier, bool withPrefix)
{
    // Stays empty for an unbound key, even when a prefix is asked for, so no prefix appears
    // without a key after it.
    CRefWString out;
    if (key == 0)
        return out;
    const bool anyModifier = (GetShortcutAction(action).flags & ShortcutFlag::AnyModifier) != 0;
    // Null here means that no modifier part is written, and it covers three cases: no modifier, an
    // action that ignores modifiers, and a modifier code without a name. The branches below need
    // to test only this pointer.
    const char* modifierKey = modifier != 0 && !anyModifier ? GetKeyNameKey(modifier) : nullptr;
    const char* keyKey = GetKeyNameKey(key);
    // Translate is called only with a text key that was found; a scan code without a name takes
    // the other branch, so keyName is never built from a null pointer.
    const char16_t* keyText = keyKey != nullptr ? Translate(keyKey) : u"";
    // Every translation is copied before the next lookup, which may add to the table.
    const CRefWString keyName(keyText);
    // For action 10 with its defaults, key 0x3C and modifier 0x38, this branch joins the
    // translations of "translateKeyLMENU" and "translateKeyF2" with " + " between them. Action 14
    // has the same key and modifier 0, and takes one of the branches below.
    if (modifierKey != nullptr) {
        const CRefWString modifierName(Translate(modifierKey));
        if (withPrefix) {
            const CRefWString prefix(Translate("translateShortcutKeyPrefix"));
            CRefString::FormatWide(out, u"%s %s + %s", prefix.GetText(), modifierName.GetText(), keyName.GetText());
        } else {
            CRefString::FormatWide(out, u"%s + %s", modifierName.GetText(), keyName.GetText());
        }
    } else if (withPrefix) {
        const CRefWString prefix(Translate("translateShortcutKeyPrefix"));
        CRefString::FormatWide(out, u"%s %s", prefix.GetText(), keyName.GetText());
    } else {
        out = keyName;
    }
    return out;
}

// Looks at one action only and returns yes or no, so several actions can match the same press;
// choosing between them is left to the caller. Everything it depends on is passed in, which lets
// it run on another binding table or a made-up keyboard state.
bool ShortcutMatchesKey(int action, uint32_t key, const CKeyBindingTable& bindings, uint32_t context,
                        const KeyHeldTest& held)
{
    // Key 0 must be refused here because unbound actions store it: action 76 has key 0 by default
    // and would otherwise match. The range test comes before both tables are indexed with the
    // action.
    if (action < 0 || action >= kShortcutActionCount || key == 0)
        return false;
    const SShortcutAction& entry = kActions[action];
    // The key comes from the table passed in, while the flags come from the fixed table; rebinding
    // changes the key but not where the action is available. Key 0x3F is the default of action 15
    // (flags 0x25) and action 74 (flags 0x15): in context 0x20 the first passes the mask, and the
    // second gives 0 and is rejected.
    const SKeyBinding& binding = bindings[size_t(action)];
    if (binding.key != key || (entry.flags & context) == 0)
        return false;
    // Must come before the modifier tests. Such an action is bound with modifier 0, so the last
    // line would reject it as soon as Ctrl, Alt or Shift was down; camera left, action 0, keeps
    // working because of this early return.
    if ((entry.flags & ShortcutFlag::AnyModifier) != 0)
        return true;
    // Only the bound key itself counts: left Alt does not stand in for right Alt. Other modifiers
    // held at the same time do not prevent the match.
    if (binding.modifier != 0)
        return held(binding.modifier);
    // An action without a modifier needs all six to be up, which separates bindings on the same
    // key. With left Alt and 0x3C pressed, action 10 matches through its modifier, while action 14
    // gets 0x38 back here and is refused.
    return GetModifierKeyHeld(held) == 0;
}

// Supplies the live bindings, the current context and the real keyboard to the free function of
// the same name, all read at the moment of the call.
bool CShortcutKeysService::ShortcutMatchesKey(int32_t action, uint32_t key)
{
    const CInput* input = InterfaceInput();
    // With no input every key counts as up, so an action bound with a modifier cannot match, while
    // one without a modifier still can. The pointer is captured by value and the test is used only
    // during this call.
    const KeyHeldTest held = [input](uint32_t code) { return input != nullptr && input->IsKeyDown(uint8_t(code)); };
    // The leading :: is required, because inside the class the plain name finds the member and
    // hides the free function.
    return ::ShortcutMatchesKey(action, key, KeyBindings(), CurrentShortcutContext(), held);
}

// An empty text comes back for an action out of range and also for an unbound one, so the caller
// cannot tell the two apart by the result.
CRefWString CShortcutKeysService::ShortcutText(int32_t action, bool withPrefix)
{
    // Must come before the lines below, as the live table is indexed with the action and
    // FormatShortcutKeyText relies on a valid number.
    if (action < 0 || action >= kShortcutActionCount)
        return {};
    const SKeyBinding& binding = KeyBindings()[size_t(action)];
    return FormatShortcutKeyText(action, binding.key, binding.modifier, withPrefix);
}

// Uses -1 for an action out of range, the same mark that CommandAction uses for an unknown
// command. The check also keeps GetShortcutAction from reaching its assert.
int32_t CShortcutKeysService::ActionCommand(int32_t action)
{
    return action >= 0 && action < kShortcutActionCount ? int32_t(GetShortcutAction(action).command) : -1;
}

// An action out of range gives 0, which contains no context bit, so masking the result with a
// context treats it as not available.
uint32_t CShortcutKeysService::ActionFlags(int32_t action)
{
    return action >= 0 && action < kShortcutActionCount ? GetShortcutAction(action).flags : 0;
}

// Gives the key without its modifier: actions 10 and 14 both return 0x3C by default. An action out
// of range gives 0, the same as an unbound one.
uint32_t CShortcutKeysService::BoundKey(int32_t action)
{
    return action >= 0 && action < kShortcutActionCount ? KeyBindings()[size_t(action)].key : 0;
}
