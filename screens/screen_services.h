#pragma once
// The screens as the layers below reach them: the front end's screens that live here (the game
// settings screen's procedure, the results after a game, the save and load screen over its
// background, the campaign choice, the credits video screen; the level editor's start; the game
// menu's settings dialog), the in-game screens the interface controller opens (the research
// tree, the save and load dialog) and the game flow's closing of the results and video screens.
// The program binds them at start-up.

#include "interface/panels/panel_services.h"
#include "interface/front_end/front_end_screens.h"
#include "world/game/game_services.h"

class CFrontEndScreenServices : public IFrontEndScreens {
public:
    DialogProc ScreenProcedure(int32_t kind) override;
    TRefPtr<CDialog> OpenResultsScreen() override;
    TRefPtr<CDialog> OpenSaveLoadScreen(uint32_t code, int32_t mode) override;
    TRefPtr<CDialog> OpenMissionSelection(const SCampaignMissionLists& missions, int32_t campaigns) override;
    TRefPtr<CDialog> OpenCreditsScreen(uint32_t backgroundCode, uint32_t returnCode) override;
    bool StartLevelEditor() override;
    bool OpenOptionsDialog() override;
};

// The controller's services with the in-game screens of this folder: the bar's texts as the
// interface's own services write them, the research tree, the save (mode 0) and load (1) dialog
// over the game, and the videos the game plays. The diplomacy dialogs too (diplomacy/): the
// alliance dialog, the alliance request, the gifts (whose amount step the services keep between
// openings) and the change-script dialog.
class CScreenControllerServices : public CPanelControllerServices {
public:
    IScreenDialog* CreateScreenDialog(int kind, int mode, CGameObject* factory) override;
    IScreenDialog* CreateAllianceRequestDialog(int requester) override;
    // The gift amount goes back to its first step.
    void ResetGiftDialogPosition() override { m_giftStep = 0; }
    // "Video\<file>" in the program's file system.
    bool VideoFileExists(const std::string& file) override;
    // The video screen over the game, back to the game when it ends.
    void ShowVideoScreen(const std::string& name) override;

private:
    int32_t m_giftStep = 0;
};

class CScreenServices : public IScreenServices {
public:
    void CloseResultsScreen() override;
    void CloseVideoScreen(int closeFlag, int frontEndFlag) override;
};
