#pragma once
// What the selection panel asks of the local player's interface controller: the current world's
// selection, whose objects are own, the command list of the selection with the panel's advanced
// mode, and the operations its clicks become (run a command, select or centre on a member of the
// selection). The default reaches the running controller (CGameInterface) through the game
// record; tests give fakes.

#include <cstdint>

class CCommandList;
struct CCommandListEntry;
class CGameObject;
class CObjectRefArray;

class IPanelController {
public:
    virtual ~IPanelController() = default;
    // Whether a controller runs (the default: the game record holds one).
    virtual bool Exists();
    // The current world's selection list, null when there is none.
    virtual CObjectRefArray* Selection();
    // Drops the selection list (it had no live object left).
    virtual void DeleteSelection();
    // The player number of the world player the controller controls, -1 without one.
    virtual int32_t LocalPlayerNumber();
    // The command list of the selection; null without a controller.
    virtual CCommandList* CommandList();
    // Advanced commands are shown (the bar's simple/advanced switch).
    virtual bool IsAdvancedMode();
    // Counts the selection's changes, so that a panel that looks every frame sees one.
    virtual uint32_t SelectionChangeCount();
    virtual void ExecuteCommand(const CCommandListEntry& entry, int32_t row, CGameObject* target);
    virtual void SelectGroupMember(int32_t row);
    virtual void CentreOnGroupMember(int32_t row);
    virtual void CentreOnSelection();
};

IPanelController& PanelController();
// Null restores the default.
void SetPanelController(IPanelController* controller);
