/*
 * Keeps no copy of either divisor: scripts and C++ callers end in the same two helpers, which work
 * directly on the game's tuning values. A script call goes through its handler to the single rules
 * object and from there to the guarded write.
 */
#include "world/game/research_settings.h"

#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "world/game/game_record.h"
#include "world/missions/missions.h"

namespace {

// The same index serves binding and unbinding, so the two cannot drift apart.
constexpr int kSetResearchTimeDivisor = BuiltinIndex(EScriptType::Mission, "SetResearchTimeDivisor");
constexpr int kSetResearchCostDivisor = BuiltinIndex(EScriptType::Mission, "SetResearchCostDivisor");

int32_t Divisor(int which)
{
    // The lower limit is applied on reading too, because game starts and saved games also fill
    // these values: a stored 0 or -5 reads as 1, so a caller can divide by the result.
    const int32_t value = GameTuningValues()[which];
    return value < 1 ? 1 : value;
}

void SetDivisor(int which, int32_t n)
{
    if (n > 0)
        GameTuningValues()[which] = n;
}

// Both take one int and no receiver.
uint32_t SetTimeDivisorBuiltin(SBuiltinCall& call)
{
    GameResearchRules().SetTimeDivisor(call.Int(0));
    return 0;
}

uint32_t SetCostDivisorBuiltin(SBuiltinCall& call)
{
    GameResearchRules().SetCostDivisor(call.Int(0));
    return 0;
}

} // namespace

bool CGameResearchRules::UsesCampaignValues() const { return IsCampaignTag14() || IsCampaignTag18(); }

int32_t CGameResearchRules::GetCostDivisor() const { return Divisor(TuningValue::ResearchCostDivisor); }

int32_t CGameResearchRules::GetTimeDivisor() const { return Divisor(TuningValue::ResearchTimeDivisor); }

void CGameResearchRules::SetCostDivisor(int32_t n) { SetDivisor(TuningValue::ResearchCostDivisor, n); }

void CGameResearchRules::SetTimeDivisor(int32_t n) { SetDivisor(TuningValue::ResearchTimeDivisor, n); }

CGameResearchRules& GameResearchRules()
{
    static CGameResearchRules rules;
    return rules;
}

void BindResearchBuiltins()
{
    BindBuiltin(kSetResearchTimeDivisor, &SetTimeDivisorBuiltin);
    BindBuiltin(kSetResearchCostDivisor, &SetCostDivisorBuiltin);
}

void UnbindResearchBuiltins()
{
    UnbindBuiltin(kSetResearchTimeDivisor);
    UnbindBuiltin(kSetResearchCostDivisor);
}
