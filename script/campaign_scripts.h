#pragma once
// What the campaign screen's lists read of compiled campaign modules: whether a file is a
// module, and the levels a campaign offers (the value texts of its command 4's option row after
// its set-up command 3 ran in a fresh instance) with the one its variables choose.

#include "world/game/game_services.h"

class CCampaignScripts : public ICampaignScripts {
public:
    bool IsScriptModule(const char* name) override;
    bool ReadLevelOptions(const char* name, std::vector<std::string>* texts, int* current) override;
};
