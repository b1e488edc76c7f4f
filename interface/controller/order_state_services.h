#pragma once
// What the controller's order state asks of the parts of the game that are built elsewhere: the
// interface actions, macro recording and its quick-record key, the command lists that objects
// offer, the command, construction and dialog panels, and the values of builders and buildings
// that their classes do not give yet. The command list is the live active objects' own entries,
// in the command panel's order; every other default answers "none" or does nothing: recording is
// never on, no panel is shown, no builder names a template and no building takes another attached
// object or has a super weapon ready. The program binds the real answers as those parts come;
// tests give fakes.

#include <cstdint>
#include <vector>

class CCommandList;
class CGameInterface;
class CGameObject;
class CObjectRefArray;

class IOrderStateServices {
public:
    virtual ~IOrderStateServices() = default;

    // --- interface actions (command numbers 129-288) ---
    virtual void ExecuteAction(CGameInterface& /*controller*/, int32_t /*action*/, int /*pressed*/, int /*fromKey*/) {}

    // --- macro recording ---
    virtual bool IsRecording() { return false; }
    virtual void StopRecording() {}
    // The key bound to the quick-record action is held.
    virtual bool IsQuickRecordKeyHeld() { return false; }

    // --- command lists ---
    // Empties the list and fills it with the commands the live objects of `objects` offer (each
    // active object's BuildCommandList), sorted in the panel's order (CCommandList::CompareEntries).
    virtual void BuildCommandList(CCommandList& list, CObjectRefArray& objects);

    // --- panels ---
    // The command panel and the command list of an open command dialog show the new list.
    virtual void RefreshCommandPanels() {}
    // The controller's open dialog after a selection change: dropped when no longer shown, closed
    // unless its kind keeps it open (`selectionEmpty`: the selection has no live object).
    virtual void UpdateOpenDialog(bool /*selectionEmpty*/) {}
    // The construction panel's builder page shows the current builder anew (when it is shown).
    virtual void RefreshBuilderPage() {}
    // The templates of the construction panel's buildings page, in page order.
    virtual std::vector<int32_t> BuildingPageTemplates() { return {}; }
    // The templates of the construction panel's current tab page when it is a builder page;
    // empty otherwise.
    virtual std::vector<int32_t> BuilderPageTemplates() { return {}; }
    // The building kind and sub-kind of a building template; false when it has none.
    virtual bool TemplateKinds(int32_t /*templateRef*/, int32_t* /*kind*/, int32_t* /*subKind*/) { return false; }
    // The template's flag word (bit 0: several are placed one after the other with the
    // quick-record key); by default the template record's flag value.
    virtual int32_t TemplateFlags(int32_t templateRef);

    // --- builders and buildings ---
    // The building template a builder unit's data record names; -1 when none.
    virtual int32_t BuilderTemplate(CGameObject& /*builder*/) { return -1; }
    // The building is below its capacity and can take another attached object.
    virtual bool CanAttachMore(CGameObject& /*building*/) { return false; }
    // A super-weapon building whose weapon is of `kind` (4, 5 or 6), ready to fire and of a
    // weapon type in its owner's technology.
    virtual bool IsSuperWeaponReady(CGameObject& /*building*/, int32_t /*kind*/) { return false; }
};

// The services in use; null restores the default.
IOrderStateServices& OrderStateServices();
void SetOrderStateServices(IOrderStateServices* services);
