#pragma once
// The diplomacy dialogs over the game. The alliance dialog lists the other players with their
// races and where they stand towards the local player (waiting for an answer, ally, neutral,
// enemy), recomputed every frame from the local player's masks, and offers for the chosen player
// the changes that make sense (ask for an alliance, become neutral, become an enemy). The request
// dialog asks the local player to agree to or reject an alliance another player asked for (the
// controller shows it by itself while a request waits). The gift dialog gives money in steps of
// 500, 1000, 2000 and 5000, or the selected units, to an ally. Every change goes out as a player
// command through the controller, so that it reaches every peer of a network game.
//
// The controller makes them through its services (screen_services.h) and keeps each as its open
// screen dialog (CDiplomacyScreenDialog).

#include "core/app/program_context.h"
#include "core/containers/ref_object.h"
#include "interface/controller/controller_services.h"
#include "ui/dialog.h"

#include <cstdint>
#include <vector>

class CGameInterface;
class CListBox;
class CPlayer;

namespace DiplomacyItem {
constexpr int32_t Players = 1302;
constexpr int32_t Races = 1307;
constexpr int32_t Statuses = 1129;
constexpr int32_t FirstAction = 1303; // ... 1306
constexpr int32_t Agree = 1305;
constexpr int32_t Reject = 2;
constexpr int32_t Message = 1306;
constexpr int32_t Give = 1;
constexpr int32_t Close = 8;
constexpr int32_t Amount = 1308;
constexpr int32_t Caption = 1309;
} // namespace DiplomacyItem

// Where another player stands towards the local one.
enum EAllianceStatus : int32_t { eStatusWaiting = 0, eStatusAlly = 1, eStatusNeutral = 2, eStatusEnemy = 3 };
// The action buttons' codes.
enum EAllianceAction : int32_t { eActionNone = 0, eActionAlly = 1, eActionNeutral = 2, eActionEnemy = 3, eActionClose = 4 };

// What the dialogs read and the orders they give; the default reaches the running controller
// and the game's players; tests give fakes.
class IDiplomacyHost {
public:
    virtual ~IDiplomacyHost() = default;
    // The local player (the owner of the controller's world player), null without one.
    virtual CPlayer* LocalPlayer();
    virtual CPlayer* PlayerAt(int index);
    // The player is offered in the lists: a human player, or a computer player (in the local
    // player's world) with its first option bit.
    virtual bool IsListed(CPlayer& player);
    virtual bool InputBlocked();
    virtual void RequestAlliance(int player);
    virtual void DeclareNeutral(int player);
    virtual void DeclareEnemy(int player);
    virtual void AnswerRequest(int player, int agree);
    virtual void GiveMoney(int player, int32_t amount);
    virtual void GiveUnits(int player);
};
// The host bound in the program's context, else the real one.
IDiplomacyHost& DiplomacyHost();

EAllianceStatus AllianceStatusOf(const CPlayer& local, int other);
const char* AllianceStatusKey(EAllianceStatus status);
// The actions of the buttons for a status, in button order (eActionNone for the unused ones).
void AllianceActionsFor(EAllianceStatus status, int32_t out[4]);
// The gift amount of a step 0..3, and the step after a press of the amount button with that much
// money (back to 0 past the last step or when the next one costs more than the money).
int32_t GiftAmount(int32_t step);
int32_t NextGiftStep(int32_t step, int32_t money);

class CAllianceDialog : public CDialog {
public:
    static constexpr int32_t kKind = 11;
    static constexpr uint16_t kResource = 150;
    int32_t DialogKind() const { return kKind; }

    // Builds from the resource, opens it modal without pausing, centred in the free screen.
    int Open();
    void Init();
    void OnSelectionChanged(int32_t list, int32_t row);
    void OnScrolled(int32_t list);
    void OnAction(int32_t button);
    // Every frame: the statuses follow the players' masks.
    void Update();

    const std::vector<int32_t>& RowPlayers() const { return m_players; }
    const std::vector<int32_t>& RowStatuses() const { return m_statuses; }
    const int32_t* ActionCodes() const { return m_actions; }

private:
    void SetActions(int32_t row);
    CListBox* List(int32_t id);
    void InsertRow(int32_t row, CPlayer& player, EAllianceStatus status);

    std::vector<int32_t> m_players;
    std::vector<int32_t> m_colours;
    std::vector<int32_t> m_statuses;
    int32_t m_actions[4] = {};
};

class CAllianceRequestDialog : public CDialog {
public:
    static constexpr int32_t kKind = 12;
    static constexpr uint16_t kResource = 151;
    explicit CAllianceRequestDialog(int requester) : m_requester(requester) {}
    int32_t DialogKind() const { return kKind; }
    int Open();
    void Init();
    int Requester() const { return m_requester; }

private:
    int m_requester = -1;
};

class CGiftToAllyDialog : public CDialog {
public:
    static constexpr int32_t kKind = 13;
    static constexpr uint16_t kResource = 152;
    // mode 1 money, 0 units; the amount step is kept by the caller across openings.
    CGiftToAllyDialog(int mode, int32_t* amountStep) : m_mode(mode), m_step(amountStep) {}
    int32_t DialogKind() const { return kKind; }
    int Open();
    void Init();
    void FillLists();
    void OnGive();
    void OnAmount();
    // Every frame: the lists follow the local player's allies.
    void Update();
    int Mode() const { return m_mode; }
    const std::vector<int32_t>& Allies() const { return m_allies; }

private:
    int m_mode = 1;
    int32_t* m_step;
    std::vector<int32_t> m_allies;
    uint16_t m_allyMask = 0;
};

int32_t AllianceDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t AllianceRequestDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t GiftToAllyDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);

// A dialog of this folder as the controller's open screen dialog.
class CDiplomacyScreenDialog final : public IScreenDialog {
public:
    CDiplomacyScreenDialog(TRefPtr<CDialog> dialog, int kind, int requester = -1)
        : m_dialog(std::move(dialog)), m_kind(kind), m_requester(requester)
    {
    }
    int Kind() override { return m_kind; }
    int IsAlive() override { return m_dialog && m_dialog->IsAlive() != 0 ? 1 : 0; }
    int IsShown() override { return IsAlive(); }
    void Close(int result) override
    {
        if (IsAlive() != 0)
            m_dialog->EndDialog(result);
    }
    int Requester() override { return m_requester; }
    CDialog* Dialog() const { return m_dialog.Get(); }

private:
    TRefPtr<CDialog> m_dialog;
    int m_kind;
    int m_requester;
};

// The dialogs made and opened for the controller; null when one cannot be made (one reference
// for the caller).
IScreenDialog* CreateAllianceDialog();
IScreenDialog* CreateAllianceRequestDialog(int requester);
IScreenDialog* CreateGiftDialog(int mode, int32_t* amountStep);
// Opens the dialog from its resource, modal without pausing, centred in the free screen.
int OpenCentredDialog(CDialog* dialog, uint16_t resource, DialogProc procedure);
