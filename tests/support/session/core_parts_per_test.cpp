// Linked into the test program of core, which cannot make a whole game session: each test runs
// with the session parts of core (the random states and the subsystems' own parts) fresh and current, made before its
// fixture and destroyed after it.
#include "core/app/game_session_parts.h"
#include "core/containers/tables.h"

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
        SetCurrentRandomStates(m_random.get());
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        SetCurrentRandomStates(nullptr);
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
};

const bool g_installed = (testing::UnitTest::GetInstance()->listeners().Append(new CSessionPartsPerTest), true);

} // namespace
