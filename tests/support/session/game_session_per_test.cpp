// Linked into every test program of the folders at and above world: each test runs in a fresh
// game session of its own, made before its fixture and destroyed after it.
#include "world/game/game_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class CSessionPerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_session = std::make_unique<CGameSession>();
        m_scope.emplace(*m_session);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        m_scope.reset();
        m_session.reset();
    }

private:
    std::unique_ptr<CGameSession> m_session;
    std::optional<CGameSessionScope> m_scope;
};

const bool g_installed = (testing::UnitTest::GetInstance()->listeners().Append(new CSessionPerTest), true);

} // namespace
