#pragma once
// The campaign choice of the front end: when the player chooses a campaign (or the tutorial) from
// the main menu and there is more than one way to start it, the front end shows this dialog over
// the screen's background: the campaigns (a locked one with its own prefix and its own
// description), a description box when any campaign has a description to show, and the
// difficulty box filled from the chosen campaign's own script (its level option row). OK or a
// double click starts the chosen campaign, unless it is locked; Back returns to the main menu.
//
// The dialog keeps its own copies of the lists and holds the background window while it is open,
// and ends it when it ends.

#include "core/text/ref_string.h"
#include "ui/dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CampaignItem {
constexpr int32_t Start = 1;
constexpr int32_t Back = 2;
constexpr int32_t Exit = 21;
constexpr int32_t Title = 1426;
constexpr int32_t List = 1427;
constexpr int32_t Description = 1428;
constexpr int32_t Difficulty = 1016;
} // namespace CampaignItem

namespace CampaignResource {
constexpr uint16_t Plain = 165;
constexpr uint16_t WithDescription = 15534;
} // namespace CampaignResource

// The campaigns the dialog offers, index for index.
struct SCampaignChoices {
    std::vector<std::string> names; // the campaign scripts' names, as StartCampaign takes them
    std::vector<CRefWString> titles;
    std::vector<CRefWString> availableDescriptions;
    std::vector<CRefWString> lockedDescriptions;
    std::vector<int32_t> locked;

    size_t Count() const { return names.size(); }
    // The description a campaign shows: the locked one while it is locked, else the other.
    const CRefWString& DescriptionOf(size_t index) const
    {
        return locked[index] != 0 ? lockedDescriptions[index] : availableDescriptions[index];
    }
};

class CCampaignSelectionDialog : public CDialog {
public:
    static constexpr int32_t kKind = 19;
    int32_t DialogKind() const { return kKind; }

    ~CCampaignSelectionDialog() override;

    void FillCampaignList();
    // The list's selected row changed (-1: none).
    void OnSelectionChanged(int32_t row);
    // OK or a double click: the chosen campaign and difficulty are kept and the dialog ends.
    void OnStart();
    void OnEnded(int32_t result);

    CDialog* background = nullptr; // counted
    int32_t campaignKind = 1;
    SCampaignChoices choices;
    CRefString chosenCampaign;
    int32_t chosenDifficulty = -1;
};

// The campaign's difficulty names and default row from its script (its level option row).
class ICampaignDifficulties {
public:
    virtual ~ICampaignDifficulties() = default;
    virtual void List(const char* campaign, std::vector<std::string>* names, int* defaultRow) = 0;
    // Starts the campaign: non-zero when it started.
    virtual int Start(const char* campaign, int32_t difficulty) = 0;
};
// The game flow's (ListCampaignLevels and StartCampaign); tests set their own (null: the game
// flow's).
ICampaignDifficulties& CampaignDifficulties();
void SetCampaignDifficulties(ICampaignDifficulties* difficulties);

// Makes and opens the dialog modal over the background window (kept until the dialog ends); the
// dialog, or null when it cannot be made.
TRefPtr<CCampaignSelectionDialog> OpenCampaignSelection(const SCampaignChoices& choices, int32_t campaignKind,
                                                        CDialog* background);

int32_t CampaignSelectionProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
