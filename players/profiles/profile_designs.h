#pragma once
// The unit designs a player keeps in the profile, per race, and their way into a game.
//
// Profile designs are stored normalized: no design number or parent (-1), every type key reduced
// to version 0 of its type (key & 0xFFFF0000); shield level, script key, name and preset commands
// as the player made them. When a game starts, the local player's interface takes the designs of
// its player's race into a CWaitingDesigns and offers each one to the player's technology as
// soon as everything it needs is there: at once for designs whose types are researched, later
// for the others, when the research that completes them arrives. A design is offered converted
// to the newest versions the player has.
//
// Depends on the profiles (profiles.h), the technology (players/tech) and the object model's
// designs, templates and unit script keys. What a converted design becomes is the interface's
// business: it is handed to a submitter (the interface registers it or sends it to the other
// players).

#include "core/io/saved/serializable.h"
#include "objects/designs/unit_design.h"
#include "players/tech/player_tech.h"

#include <cstdint>
#include <functional>

class CProfiles;

// Whether a design uses a type (version-0 key) of a table kind: kind 1 its chassis; kinds 2 and
// 6 a part or sub-part; any other kind (shield generators) the chassis' shield generator type,
// for a design with a chassis and a shield level.
int DesignUsesType(int32_t key, int32_t kind, const CUnitDesign& design);
// The same design apart from versions: chassis, parts and sub-parts of the same record types
// (-1 as record type 0xFFFF), equal shield levels, script keys, names and preset commands.
int SameDesignShape(const CUnitDesign& a, const CUnitDesign& b);
// The normalized copy of a design that a profile stores.
CUnitDesign NormalizedProfileDesign(const CUnitDesign& design);
// The designer's button: removes the design of the same shape from the race's profile list, or
// appends its normalized copy when there is none.
void ToggleProfileDesign(CProfiles& profiles, int race, const CUnitDesign& design);
int IsProfileDesign(CProfiles& profiles, int race, const CUnitDesign& design);
// Gives a design the default script of its class (for a human player's unit): the script key
// zeroed, the preset commands emptied, then the class's default key written.
void ResetDesignScriptKey(CUnitDesign& design);

class CWaitingDesigns : public CSerializable {
public:
    // Hands a converted design to the game.
    using Submitter = std::function<void(const CUnitDesign&)>;

    // The profiles the designs come from (the program's unless another is given).
    explicit CWaitingDesigns(CProfiles* profiles = nullptr);

    // Saved form: active, submitted, enabled, race (four int32). Loading takes the race's
    // profile designs again (race 0: the list stays): designs submitted before the save are
    // offered again, and the technology returns the existing number for an equal design.
    uint32_t GetClassId() const override { return 0; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    // Takes a copy of the race's profile designs; active from now on.
    void Fill(int32_t race, int32_t enabledFlag);
    // Offers every waiting design to the technology: those that convert are submitted and leave
    // the list. Designs whose script module no longer exists get their class's default script.
    void SubmitReady(const CPlayerTech& tech, const Submitter& submit);
    // After a research of the player: the designs that use a type it completes are offered.
    void OnResearchCompleted(int32_t research, const CPlayerTech& tech, const Submitter& submit);
    // The source design in the technology's current versions; 0 when it cannot be built yet.
    static int ConvertDesign(const CPlayerTech& tech, const CUnitDesign& source, CUnitDesign* out);

    int32_t active = 0;
    int32_t submitted = 0;
    int32_t enabled = 0;
    int32_t race = 0;
    CUnitDesignList designs;

private:
    CProfiles& Source() const;
    // Converts and submits the design at index; true when it left the list.
    bool Offer(int index, const CPlayerTech& tech, const Submitter& submit);

    CProfiles* m_profiles;
};
