#pragma once
// The briefing and goals dialog: a modal window over the game with a tab control of two pages,
// the current world's mission briefings (one at a time in a read-only text, with a "page/pages"
// counter and previous and next buttons) and its goals (each shown goal with a state box, checked
// when achieved and in the second state when failed, and its text broken into justified lines).
// It pauses a running game while it is open. ShowBriefingDialog (core/app/briefing_dialog.h)
// opens it through CBriefingDialogOpener, which the program installs at start-up; the dialog's
// open, refresh and paused bits live there too.

#include "core/app/briefing_dialog.h"
#include "ui/dialog.h"

#include <cstdint>
#include <string>
#include <string_view>

class CGameFont;

constexpr int32_t kBriefingTabs = 1367;
constexpr int32_t kBriefingNext = 1368;
constexpr int32_t kBriefingPrevious = 1369;
constexpr int32_t kBriefingText = 1370;
constexpr int32_t kBriefingCounter = 1371;
constexpr int32_t kBriefingExtraA = 1441;
constexpr int32_t kBriefingExtraB = 1442;

class CBriefingDialogOpener final : public IBriefingDialogOpener {
public:
    bool OpenBriefingDialog(int32_t parameter) override;
};

int32_t BriefingDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
// Makes both pages; the goals page is current for selector 0, the briefings page otherwise.
// False when a page cannot be inserted.
bool BuildBriefingDialog(CDialog* dialog, int32_t selector);
// Appends the goals that became shown since the goals page was built.
void AddNewGoals(CDialog* dialog);

// The next line of a goal text from *position (-1 once the text is used up), at most `width`
// pixels wide in the font: tags and line feeds take no room; a line that fills the width breaks
// at its last space and is justified, the last line is not.
std::u16string NextTextLine(std::u16string_view text, int32_t* position, int32_t width, const CGameFont& font);
// text[start, end) widened toward `width` by extra spaces spread over its `gaps` spaces;
// `used` is its measured width.
std::u16string JustifyLine(std::u16string_view text, int32_t start, int32_t end, int32_t used, int32_t gaps,
                           const CGameFont& font, int32_t width);
