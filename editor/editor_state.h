#pragma once
// The editor-wide state that outlives one level editor: the flag word, the kind enables, the
// rectangle a drag changed, the level's file name and title, the queue of editor messages, the
// undo buffer and the fill stack, the terrain set number and the values of the Constance and
// Crack brushes. One instance for the program (EditorState()); ResetEditorState() puts it back
// to its start, which every campaign, network and editor start does.
//
// The terrain passes read the kind enables and the automatic rock flag from here too: they serve
// every terrain change of the game.

#include "core/text/ref_string.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>
#include <vector>

class CCommand;

namespace EditorFlag {
// The altitude span of the edit rectangle is too large: brushes clamp instead of skipping.
constexpr uint32_t kWideAltitudeSpan = 0x1;
constexpr uint32_t kTrashMode = 0x2;
constexpr uint32_t kTunnelMarking = 0x4;
// A question is open; its answer is handled in the next frame.
constexpr uint32_t kQuestionOpen = 0x8;
constexpr uint32_t kLineMode = 0x10;
constexpr uint32_t kOption40 = 0x40;
// Steep tiles are painted with rock while the terrain is re-derived.
constexpr uint32_t kAutoRock = 0x80;
constexpr uint32_t kSingleTile = 0x100;
constexpr uint32_t kMarginShown = 0x200;
constexpr uint32_t kFreeCamera = 0x400;
constexpr uint32_t kTunnelsShown = 0x800;
// The pending actions of the menu commands.
constexpr uint32_t kPendingActions = 0x1F000;
constexpr uint32_t kPendingSave = 0x10000;
} // namespace EditorFlag

constexpr int kEditorMessageSlots = 5;
constexpr int kTerrainKinds = 8;
// Altitudes the editor writes stay in this range.
constexpr int kMinEditorAltitude = 768;
constexpr int kMaxEditorAltitude = 6719;

struct SEditorState {
    SEditorState();
    ~SEditorState();
    SEditorState(const SEditorState&) = delete;
    SEditorState& operator=(const SEditorState&) = delete;

    uint32_t flags = 0;
    // 1: corners of this kind may be painted over.
    int32_t kindEnabled[kTerrainKinds] = {1, 1, 1, 1, 1, 1, 1, 1};
    // The altitudes a drag changed that are not yet re-derived; empty when left >= right or
    // top >= bottom.
    STileRect dirty;
    CRefString levelFileName;
    CRefWString levelTitle;
    // The message queue: slot 0 is the oldest; each slot holds one reference.
    CCommand* messages[kEditorMessageSlots] = {};
    int32_t singlePlayerLevel = 0;
    // One word per tile of the edit rectangle, row by row.
    std::vector<uint16_t> undo;
    std::vector<uint32_t> fillStack;
    // 0-based number of the current terrain set ("TEREN1" is 0), -1 none.
    int32_t terrainSetIndex = -1;
    // The altitude the Constance brush samples, -1 none; the tile of the last Crack step.
    int32_t constantLevel = -1;
    int32_t lastCrackX = 0, lastCrackY = 0;
    // The tool tab switches of the palette file (editor_palette.h); they keep the values read
    // last, also across resets.
    int32_t tabSwitches[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The ratio by which resource counts show as money: units, money.
    int32_t resourceUnits = 8, resourceMoney = 250;

    bool Has(uint32_t flag) const { return (flags & flag) != 0; }
    void Set(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
};

SEditorState& EditorState();

// Releases the queued messages, enables every kind, clears the flags, the names and the dirty
// rectangle (0, 0, 0, 0) and makes "TEREN1" the terrain set.
void ResetEditorState();

// Releases and clears the five message slots.
void ReleaseEditorMessages();
// Puts the message into the first empty slot, which takes over the caller's reference: 1. With
// all five slots taken: 0, and the caller keeps its reference.
int PostEditorMessage(CCommand* message);
// A plain message (a pooled command of that number and parameter), posted; 0 when the queue is
// full (the message is then released) or no command could be made.
int PostEditorMessage(uint16_t number, int32_t parameter);
