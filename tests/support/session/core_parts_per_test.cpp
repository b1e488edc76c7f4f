// Linked into the test program of core, which cannot make a whole game session: each test runs
// with the session part of core (the random states) fresh and current, made before its fixture
// and destroyed after it.
#include "core/containers/tables.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CSessionPartsPerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_random = std::make_unique<SRandomStates>();
        SetCurrentRandomStates(m_random.get());
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        SetCurrentRandomStates(nullptr);
        m_random.reset();
    }

private:
    std::unique_ptr<SRandomStates> m_random;
};

const bool g_installed = (testing::UnitTest::GetInstance()->listeners().Append(new CSessionPartsPerTest), true);

} // namespace
