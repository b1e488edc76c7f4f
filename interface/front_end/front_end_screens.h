#pragma once
// What the front-end screen machine (front_end.h) needs of the screens built above the
// interface (screens/) and of the parts of the game that are not built yet: the screens that
// have a procedure of their own (the game settings, the multiplayer and online screens), the
// results, save and load, campaign mission selection and credits screens, and the level editor.
// The program binds the real ones at start-up; every default answers "none", and the screen
// machine then goes back to the main menu where a screen cannot be made.

#include "core/app/program_context.h"
#include "ui/dialog.h"

#include <cstdint>
#include <string>
#include <vector>

// The mission lists of a campaign as the mission selection screen takes them: the missions'
// names with their three companion texts, and each mission's state.
struct SCampaignMissionLists {
    std::vector<std::string> names;
    std::vector<std::string> texts[3];
    std::vector<int32_t> states;

    size_t Count() const { return names.size(); }
    void Clear();
    void Append(const SCampaignMissionLists& other);
};

class IFrontEndScreens {
public:
    virtual ~IFrontEndScreens() = default;
    // The own procedure of a screen kind (3, 4 to 7, 10 to 12, 14), or null when the kind has
    // none here; the profile screen's (kind 0) is the interface's own.
    virtual DialogProc ScreenProcedure(int32_t /*kind*/) { return nullptr; }
    // Kind 9: the results screen, opened over the whole screen; null when there is none.
    virtual TRefPtr<CDialog> OpenResultsScreen() { return {}; }
    // Kinds 2 and 16: the save and load screen in a mode (1, 3 or 0xFF06) over the screen
    // background of the code; null when there is none.
    virtual TRefPtr<CDialog> OpenSaveLoadScreen(uint32_t /*code*/, int32_t /*mode*/) { return {}; }
    // Kind 19: the video "credits" full screen, over the background of the first code, going to
    // the second code when it ends; null when it cannot be played.
    virtual TRefPtr<CDialog> OpenCreditsScreen(uint32_t /*backgroundCode*/, uint32_t /*returnCode*/) { return {}; }
    // Kind 18: the campaign mission selection screen for the current code, with the missions and
    // a flag that is 1 for the campaigns (kind 23) and 0 for the tutorial (kind 24); null when
    // there is none (the campaign then starts at once with the campaign script's choice).
    virtual TRefPtr<CDialog> OpenMissionSelection(const SCampaignMissionLists& /*missions*/, int32_t /*campaigns*/)
    {
        return {};
    }
    // Kind 25: the level editor; false keeps the front end.
    virtual bool StartLevelEditor() { return false; }
    // The game menu's settings dialog (resource 15520); false when there is none.
    virtual bool OpenOptionsDialog() { return false; }
};

// The screens in use; null restores the default.
IFrontEndScreens& FrontEndScreens();
