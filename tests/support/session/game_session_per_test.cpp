// Linked into every test program of the folders at and above world: each test runs in a fresh
// game session and program context of its own, made before its fixture and destroyed after it.
#include "world/game/game_session.h"

#include "core/app/program_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class CSessionPerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_context = std::make_unique<CProgramContext>();
        m_contextScope.emplace(*m_context);
        m_session = std::make_unique<CGameSession>();
        m_scope.emplace(*m_session);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        m_scope.reset();
        m_session.reset();
        m_contextScope.reset();
        m_context.reset();
    }

private:
    // The test's own program context: what it binds goes with it.
    std::unique_ptr<CProgramContext> m_context;
    std::optional<CProgramContextScope> m_contextScope;
    std::unique_ptr<CGameSession> m_session;
    std::optional<CGameSessionScope> m_scope;
};

const bool g_installed = (testing::UnitTest::GetInstance()->listeners().Append(new CSessionPerTest), true);

} // namespace
