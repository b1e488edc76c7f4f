#pragma once
// The front end: the screens the player meets outside a game (player profiles, the main menu,
// game settings, the multiplayer and online screens, credits, slide shows). Every screen is
// named by a 16-bit screen code, low byte the kind, high byte an index (a campaign number, a
// slide number, a music theme, 0xFF for the multiplayer and online screens). A screen is a
// full-screen background picture ("Interface\Bkg%04x.tex", through the background links) with
// the dialog resource "Dialog%04x" of the code (or of its kind alone) over it. Buttons carry
// screen codes as their ids (resource extended style 0x10): pressing one ends the screen with
// its code, and the code names the next screen (interface_window_proc.h does that).

#include "core/text/ref_string.h"
#include "ui/dialog.h"

#include <cstdint>

// Screen kinds (the low byte of a screen code).
namespace ScreenKind {
constexpr int32_t Profiles = 0;
constexpr int32_t MainMenu = 1;
constexpr int32_t LoadGame = 2;
constexpr int32_t GameSettings = 3;
constexpr int32_t Campaign = 8;
constexpr int32_t Results = 9;
constexpr int32_t OnlineMain = 12;
constexpr int32_t LoadByIndex = 16;
constexpr int32_t Nothing = 17;
constexpr int32_t MissionSelection = 18;
constexpr int32_t Credits = 19;
constexpr int32_t SlideShow = 20;
constexpr int32_t ExitAsk = 21;
constexpr int32_t ExitNow = 22;
constexpr int32_t StartCampaign = 23;
constexpr int32_t StartTutorial = 24;
constexpr int32_t Editor = 25;
} // namespace ScreenKind

constexpr int32_t ScreenCodeKind(int32_t code) { return code & 0xFF; }
constexpr int32_t ScreenCodeIndex(int32_t code) { return (code >> 8) & 0xFF; }
constexpr int32_t MakeScreenCode(int32_t index, int32_t kind) { return ((index & 0xFF) << 8) | (kind & 0xFF); }

// The control state bit of buttons that carry a screen code.
constexpr uint32_t kScreenCodeButton = 0x100000;
// The picture control of every background, and the main menu's version label.
constexpr int32_t kBackgroundPictureItem = 55539;
// Its style (a screen picture of three by two tiles when the texture holds six), and its texture
// rectangle in the extended style's bytes: the whole texture, stretched over the screen.
constexpr uint32_t kBackgroundPictureStyle = 0x90000032;
constexpr uint32_t kBackgroundPictureRect = 0x0000FFFF;
constexpr int32_t kVersionLabelItem = 255;
// Skin records of the front end: the background and its texts, the slide-show buttons, the
// question boxes.
constexpr int32_t kSkinBackground = 2;
constexpr int32_t kSkinSlideButtons = 3;
constexpr int32_t kSkinQuestionBox = 58;

// Replaces the front-end windows by the screen of the code (-1: the current code, or the end of
// the program when a quit was asked for on the front end's return); 1.
int ShowFrontEndScreen(int32_t code);
// When the file exists: closes the front-end windows and shows a full-screen background with the
// picture (the game flow's loading pictures); null otherwise.
CDialog* ShowBackgroundPicture(const char* file);
// The same with the background picture of a screen code, shown even when no picture exists.
CDialog* ShowScreenBackground(uint32_t code);
// The background picture of a code: its link, its own picture, the picture of its index (kind 0)
// or the picture of code 0, the first that exists.
void ScreenBackgroundPicture(uint32_t code, CRefString* out);
// Whether a front-end option is locked (kinds 3, 23 and 24): a locked one shows a message box.
bool IsFrontEndOptionLocked(int32_t code);
// The campaign start of the result kinds 23 and 24 (index = campaign number from 1).
void StartFrontEndCampaign(int32_t code);
