#pragma once
// What the campaign screen's lists read of compiled campaign modules: whether a file is a
// module, and the levels a campaign offers (the value texts of its command 4's option row after
// its set-up command 3 ran in a fresh instance) with the one its variables choose. The game flow
// reaches them through ICampaignScripts (GameServices().campaigns, world/game/game_services.h);
// the program's world layer installs CCampaignScripts.

#include <string>
#include <vector>

// What the campaign screen's lists need of compiled script modules. The defaults answer "none".
class ICampaignScripts {
public:
    virtual ~ICampaignScripts() = default;
    // Whether the named file is a compiled script module.
    virtual bool IsScriptModule(const char* /*name*/) { return false; }
    // Runs the set-up command 3 of a new instance of the module and reads the value texts of
    // its command 4's option row (until an empty or missing one) and the option's current value
    // (-1 when out of range). False when the module cannot be loaded.
    virtual bool ReadLevelOptions(const char* /*name*/, std::vector<std::string>* /*texts*/, int* /*current*/)
    {
        return false;
    }
};

class CCampaignScripts : public ICampaignScripts {
public:
    bool IsScriptModule(const char* name) override;
    bool ReadLevelOptions(const char* name, std::vector<std::string>* texts, int* current) override;
};
