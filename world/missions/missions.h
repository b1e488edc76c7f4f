#pragma once
// Starting games and loading missions. A game begins as a campaign (StartCampaign), a single-
// player or network game described by the game-setup record (StartSetupGame), the editor
// (StartEditor), or a saved game. Every mission is loaded into a world slot by LoadMission: slot
// 0 holds the main world; slots 1 to 3 take extra 64 x 80 worlds, placed one below the other at
// (0, 80 (s - 1)), with the main world at (64, 0) beside them. A world whose place is taken (an
// extra world opened after a main world at the origin) goes to the first free column to the right
// of another world instead: no two worlds share a tile. The campaign screen lists its campaigns
// and their levels from here.

#include "core/app/program_context.h"
#include "core/text/ref_string.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CScriptInstance;
class CScriptModule;

// The game-setup record that the game-settings screen and the multiplayer set-up fill.
class CMissionSlots {
public:
    static constexpr uint32_t kEmptySlot = 0x11;
    static constexpr uint32_t kKindMask = 0x1F;
    static constexpr uint32_t kKindSecond = 16; // the player takes set-up kind 2
    static constexpr uint32_t kLocal = 0x20;
    static constexpr uint32_t kRandomStarts = 1u << 29;
    static constexpr uint32_t kModeBit = 1u << 30;
    static constexpr uint32_t kNetwork = 1u << 31;

    CMissionSlots();
    // Slot flags: byte << 8 | (local ? 0x20 : 0) | kind.
    void SetEntry(int slot, int kind, int byte, bool local, const char* name, CScriptModule* script);
    // Game flags: mode (bits 0-3), bit 30, bit 31 (network), bit 29 (random start positions).
    void SetScript(const uint8_t levelKey[16], CScriptModule* script, int mode, bool bit30, bool network,
                   bool randomStarts);

    uint32_t slotFlags[16];
    CScriptModule* slotScripts[16] = {};
    CRefString slotNames[16];
    CScriptModule* gameTypeScript = nullptr;
    // The game type's running instance the game settings screen set the options of (owned by the
    // setup until the game starts, which makes it the main world's mission script); null: the
    // world makes a new instance of the script.
    CScriptInstance* gameTypeInstance = nullptr;
    uint32_t gameFlags = 0;
    uint8_t levelKey[16] = {};
    std::vector<std::array<uint8_t, 16>> parameterFiles;
};

// The five tuning values of a game (resource units, money per units, and three more), set by
// every game start and kept with saved games.
int32_t* GameTuningValues();
namespace TuningValue {
constexpr int ResourceUnitsPerStep = 0; // resource units a mine takes per extraction
constexpr int MoneyPerStep = 1;         // money a mine pays for one extraction
constexpr int ResearchCostDivisor = 3;  // every research cost is divided by it
constexpr int ResearchTimeDivisor = 4;  // every research time is divided by it
} // namespace TuningValue

// The start positions of the occupied slots: j for slot j; with random starts a permutation of
// 0..n - 1 over the occupied slots drawn from the game-logic random stream, so every peer draws
// alike. Empty slots keep their own index.
void DrawStartPositions(const CMissionSlots& setup, int positions[16]);

// 1 (also when the campaign script cannot start: the campaign tag is then -1).
int StartCampaign(const char* name, int level);
// 1, or 0 when the mission cannot be loaded.
int StartSetupGame(const CMissionSlots& setup);
// 1, or 0 (the program is then in the front end).
int StartEditor();
// The stand-in for the front end's game settings until they exist: a set-up game on
// "Levels\<name>.mis" with one local player in slot 0 and `computers` further players (up to
// 15) in the slots after it, all of the sample race, and the mission script
// "Scripts\GameTypes\<gameType>.qso" when a game type is named (none when it is null or does not
// load). With `missionWorld` that level is the game's mission world: registered in the mission
// list and queued for world slot 1, it opens beside the main world on the interface's next frame.
// The result of StartSetupGame; 0 when the level is not there.
int StartLevelWithLocalPlayer(const char* name, int computers, const char* gameType = nullptr,
                              const char* missionWorld = nullptr);
// The same with a computer player of the sample race in slot 0 too (still the local slot, whose
// view the interface shows): a skirmish that computer players play out among themselves.
int StartLevelOfComputers(const char* name, int computers, const char* gameType = nullptr,
                          const char* missionWorld = nullptr);
// The level's mission world: it enters the mission list and is queued for world slot 1, as a
// campaign script registers a mission and starts it; the interface's next frame opens it beside
// the main world. Its mission script is "Scripts\Campaigns\<level>Mission.qso".
void QueueMissionWorld(const char* level);
// Loads the mission file with the key and its land into a world slot: 1 when the world was made
// and its objects read. mode: bits 0-3 the resource level, bit 4 skip active objects; a mode
// above 0xFFFF must carry the mission file's version in its high word.
int LoadMission(const uint8_t levelKey[16], CScriptModule* script, uint32_t mode, int slot, int keep);
// Writes "Levels\<name>.mis" and its land of the current world: 1 when written.
int SaveLevel(const char* name, const uint8_t key[16], uint32_t mode);
// Opens a bare land into slot 0 at (0, 0): 1 or 0.
int LoadLandscape(const uint8_t landKey[16], uint32_t mode);

// The campaign screen's list: every "Scripts\Campaigns\<subfolder>*.qso" that is a script
// module with the header value 14 or 18, sorted by name without regard to case. A campaign is
// locked when its name ends in "Disabled", unless the current player profile switched it on;
// one the profile switched off is locked too (MarkCampaignStates).
struct SCampaignEntry {
    std::string name;
    std::string title;
    std::string enabledDescription;
    std::string disabledDescription;
    bool disabled = false;
};
void ListCampaigns(const char* subfolder, std::vector<SCampaignEntry>* out);
// The level texts of a campaign and its current level (-1 when none).
void ListCampaignLevels(const char* name, std::vector<std::string>* levels, int* current);

// The two campaign lists of the current player profile: the campaigns switched on (list 0) and
// switched off (list 1). Names compare without regard to case. The player profiles bind it; by
// default no profile lists any campaign.
class ICampaignProfile {
public:
    virtual ~ICampaignProfile() = default;
    virtual bool ListsCampaign(int /*list*/, const char* /*name*/) { return false; }
};
// The profile bound in the program's context, or the default.
ICampaignProfile& CampaignProfile();
// For each campaign name: its state becomes 0 when the profile switched it on, 1 when it
// switched it off; otherwise it stays. `states` holds one state per name (missing ones are
// added as -1 first).
void MarkCampaignStates(const std::vector<std::string>& names, std::vector<int>* states);
