// Linked into the test programs of objects and script, which cannot make a whole game session
// (both lie below the world): each test runs
// with the session parts of core and objects (the random states, the fog planes and the subsystems' own parts) fresh
// and current, made before its fixture and destroyed after it.
#include "core/app/game_session_parts.h"
#include "core/containers/tables.h"
#include "objects/sight/fog_planes.h"

#include "core/app/program_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class CSessionPartsPerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_context = std::make_unique<CProgramContext>();
        m_contextScope.emplace(*m_context);
        m_parts = std::make_unique<CGameSessionParts>();
        SetCurrentGameSessionParts(m_parts.get());
        m_random = std::make_unique<SRandomStates>();
        m_fog = std::make_unique<SFogPlanes>();
        SetCurrentRandomStates(m_random.get());
        SetCurrentFogPlanes(m_fog.get());
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        SetCurrentFogPlanes(nullptr);
        SetCurrentRandomStates(nullptr);
        m_fog.reset();
        m_random.reset();
        m_parts.reset();
        SetCurrentGameSessionParts(nullptr);
        m_contextScope.reset();
        m_context.reset();
    }

private:
    // The test's own program context: what it binds goes with it.
    std::unique_ptr<CProgramContext> m_context;
    std::optional<CProgramContextScope> m_contextScope;
    std::unique_ptr<CGameSessionParts> m_parts;
    std::unique_ptr<SRandomStates> m_random;
    std::unique_ptr<SFogPlanes> m_fog;
};

const bool g_installed = (testing::UnitTest::GetInstance()->listeners().Append(new CSessionPartsPerTest), true);

} // namespace
