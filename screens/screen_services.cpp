/*
 * Forwards requests from the front end, the interface controller and the game flow to the
 * functions that open and close the screens. The front-end methods hand back counted dialogs,
 * while the controller's methods return IScreenDialog objects. The save and load dialog is a
 * toolkit dialog, so a small adapter here gives it that interface. The gift step is kept in the
 * controller's services and passed by address, so it outlives each gift dialog.
 */
#include "screens/screen_services.h"

#include "core/io/files/file_system.h"
#include "screens/diplomacy/alliance_dialogs.h"
#include "screens/diplomacy/change_script_dialog.h"
#include "core/text/ref_string.h"
#include "interface/front_end/front_end.h"
#include "interface/interface_state.h"
#include "screens/campaign/campaign_selection_dialog.h"
#include "screens/game_settings/game_settings_screen.h"
#include "screens/options/settings_dialog.h"
#include "screens/research/research_tree_screen.h"
#include "screens/results/results_screen.h"
#include "screens/saves/save_load_dialog.h"
#include "screens/video_screen.h"
#include "world/missions/missions.h"

namespace {

// The save and load dialog as the controller's open dialog.
class CSaveLoadScreenDialog final : public IScreenDialog {
public:
    explicit CSaveLoadScreenDialog(TRefPtr<CSaveLoadDialog> dialog) : m_dialog(std::move(dialog)) {}
    int Kind() override { return DialogKind::SaveLoad; }
    int IsAlive() override { return m_dialog && m_dialog->IsAlive() ? 1 : 0; }
    int IsShown() override { return IsAlive(); }
    void Close(int result) override
    {
        // A dialog that has already ended is left alone, so a late close does nothing.
        if (IsAlive())
            m_dialog->EndDialog(result);
    }

private:
    TRefPtr<CSaveLoadDialog> m_dialog;
};

} // namespace

DialogProc CFrontEndScreenServices::ScreenProcedure(int32_t kind)
{
    return kind == ScreenKind::GameSettings ? GameSettingsScreenProc : nullptr;
}

TRefPtr<CDialog> CFrontEndScreenServices::OpenResultsScreen() { return OpenFrontEndResultsScreen(); }

TRefPtr<CDialog> CFrontEndScreenServices::OpenSaveLoadScreen(uint32_t code, int32_t mode)
{
    // The dialog stands over the screen's background, which it ends when it ends.
    CDialog* background = ShowScreenBackground(code);
    const TRefPtr<CDialog> held(background);
    // The value called mode here is the screen to return to: it goes in as the return screen, and
    // the fixed 1 asks for loading. A low byte of 1 in it makes the dialog show its tabs.
    return TRefPtr<CDialog>(ShowSaveLoadDialog(1, mode, background).Get());
}

TRefPtr<CDialog> CFrontEndScreenServices::OpenMissionSelection(const SCampaignMissionLists& missions, int32_t campaigns)
{
    SCampaignChoices choices;
    // The lists run in parallel: index i picks the name, its state and its title, open and locked
    // descriptions from texts 0, 1 and 2. Any nonzero state counts as locked.
    for (size_t i = 0; i < missions.Count(); ++i) {
        choices.names.push_back(missions.names[i]);
        choices.titles.push_back(ToWideString(missions.texts[0][i].c_str()));
        choices.availableDescriptions.push_back(ToWideString(missions.texts[1][i].c_str()));
        choices.lockedDescriptions.push_back(ToWideString(missions.texts[2][i].c_str()));
        choices.locked.push_back(missions.states[i] != 0 ? 1 : 0);
    }
    return TRefPtr<CDialog>(
        OpenCampaignSelection(choices, campaigns, InterfaceState().frontEndBackground.Get()).Get());
}

TRefPtr<CDialog> CFrontEndScreenServices::OpenCreditsScreen(uint32_t backgroundCode, uint32_t returnCode)
{
    // The 1 asks to keep the background, so it is set up even when the credits video is missing
    // and the result is null.
    return TRefPtr<CDialog>(
        ShowVideoScreen("credits", nullptr, 1, 0, int32_t(backgroundCode), int32_t(returnCode)));
}

bool CFrontEndScreenServices::StartLevelEditor() { return StartEditor() != 0; }

bool CFrontEndScreenServices::OpenOptionsDialog() { return ShowSettingsDialog(); }

bool CScreenControllerServices::VideoFileExists(const std::string& file)
{
    SFileInfo info;
    // No extension is added here, so the name must bring its own.
    return FileSystem().FindFile(("Video\\" + file).c_str(), &info) != nullptr;
}

void CScreenControllerServices::ShowVideoScreen(const std::string& name)
{
    ::ShowVideoScreen(name.c_str(), nullptr, 0, 0, -1, -1);
}

IScreenDialog* CScreenControllerServices::CreateScreenDialog(int kind, int mode, CGameObject* /*factory*/)
{
    switch (kind) {
    case DialogKind::ResearchTree:
        return CreateResearchTreeScreen();
    case DialogKind::Diplomacy:
        return CreateAllianceDialog();
    case DialogKind::Kind13:
        return CreateGiftDialog(mode, &m_giftStep);
    case DialogKind::ChangeScript:
        return CreateChangeScriptDialog();
    default:
        break;
    }
    if (kind != DialogKind::SaveLoad)
        return nullptr;
    // Return screen -1 and no parent window select the form that stands over a running game.
    TRefPtr<CSaveLoadDialog> dialog = ShowSaveLoadDialog(mode, -1, nullptr);
    if (!dialog)
        return nullptr;
    return new CSaveLoadScreenDialog(std::move(dialog));
}

IScreenDialog* CScreenControllerServices::CreateAllianceRequestDialog(int requester)
{
    return ::CreateAllianceRequestDialog(requester);
}

// The leading :: reaches the free function; without it the method would call itself without end.
void CScreenServices::CloseResultsScreen() { ::CloseResultsScreen(); }

void CScreenServices::CloseVideoScreen(int closeFlag, int frontEndFlag) { ::CloseVideoScreen(closeFlag, frontEndFlag); }
