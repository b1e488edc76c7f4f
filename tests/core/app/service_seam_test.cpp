// The program's list of seams: a seam declared anywhere is in it, answers from its binding, and
// the unbound ones are named in order.
#include "core/app/service_seam.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ITestHost {
public:
    virtual ~ITestHost() = default;
    virtual int Answer() { return 0; }
};

class CRealTestHost final : public ITestHost {
public:
    int Answer() override { return 42; }
};

ITestHost g_noHost;
ITestHost* g_host = &g_noHost;
const CServiceSeam g_zSeam{"ZZTestHost", [] { return IsRealService(g_host); }};
const CServiceSeam g_aSeam{"AATestNeverBound", [] { return false; }};

bool Listed(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ServiceSeams, AnUnboundSeamIsListedUntilARealServiceIsBound)
{
    EXPECT_TRUE(Listed(CServiceSeam::Unbound(), "ZZTestHost"));
    CRealTestHost real;
    g_host = &real;
    EXPECT_FALSE(Listed(CServiceSeam::Unbound(), "ZZTestHost"));
    // An object of the interface's own class is its stand-in, bound or not.
    ITestHost plain;
    g_host = &plain;
    EXPECT_TRUE(Listed(CServiceSeam::Unbound(), "ZZTestHost"));
    g_host = nullptr;
    EXPECT_TRUE(Listed(CServiceSeam::Unbound(), "ZZTestHost"));
    g_host = &g_noHost;
}

TEST(ServiceSeams, AllSeamsAreListedOnceByName)
{
    const std::vector<const CServiceSeam*> all = CServiceSeam::All();
    ASSERT_GE(all.size(), 2u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const CServiceSeam* a, const CServiceSeam* b) {
        return std::string(a->Name()) < b->Name();
    }));
    EXPECT_EQ(std::count(all.begin(), all.end(), &g_aSeam), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), &g_zSeam), 1);
    const std::vector<std::string> unbound = CServiceSeam::Unbound();
    EXPECT_TRUE(std::is_sorted(unbound.begin(), unbound.end()));
    EXPECT_TRUE(Listed(unbound, "AATestNeverBound"));
}

} // namespace
