// The program's context: a slot answers with its default until a service is bound in the current
// context, and two contexts side by side never see each other's bindings.
#include "core/app/program_context.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ITestGreeter {
public:
    virtual ~ITestGreeter() = default;
    virtual int Greet() { return 0; }
};

class CTestGreeter final : public ITestGreeter {
public:
    explicit CTestGreeter(int answer) : m_answer(answer) {}
    int Greet() override { return m_answer; }

private:
    int m_answer;
};

class ITestLibrary {
public:
    virtual ~ITestLibrary() = default;
    virtual int Count() = 0;
};

ITestGreeter g_silentGreeter;
const TServiceSlot<ITestGreeter> g_greeterSlot{"AAContextTestGreeter", &g_silentGreeter};
const TServiceSlot<ITestLibrary> g_librarySlot{"AAContextTestLibrary", nullptr};
ITestGreeter g_realGreeter;

class ITestRealDefault : public ITestGreeter {};
ITestRealDefault g_realDefault;
const TServiceSlot<ITestRealDefault> g_realDefaultSlot{"AAContextTestRealDefault", &g_realDefault,
                                                       TServiceSlot<ITestRealDefault>::Default::IsTheService};

bool Unbound(const char* name)
{
    const std::vector<std::string> names = CServiceSeam::Unbound();
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ProgramContext, ASlotAnswersWithItsDefaultUntilAServiceIsBound)
{
    CProgramContext context;
    CProgramContextScope current(context);
    EXPECT_EQ(&g_greeterSlot.Get(), &g_silentGreeter);
    EXPECT_EQ(g_librarySlot.Find(), nullptr);
    EXPECT_TRUE(Unbound("AAContextTestGreeter"));
    EXPECT_TRUE(Unbound("AAContextTestLibrary"));

    CTestGreeter greeter(7);
    context.Bind<ITestGreeter>(&greeter);
    EXPECT_EQ(g_greeterSlot.Get().Greet(), 7);
    EXPECT_FALSE(Unbound("AAContextTestGreeter"));
    // An object of the interface's own class is a stand-in, bound or not.
    context.Bind<ITestGreeter>(&g_realGreeter);
    EXPECT_TRUE(Unbound("AAContextTestGreeter"));
    context.Bind<ITestGreeter>(nullptr);
    EXPECT_EQ(&g_greeterSlot.Get(), &g_silentGreeter);

    // A default that is the service itself counts as bound.
    EXPECT_FALSE(Unbound("AAContextTestRealDefault"));
    EXPECT_EQ(g_realDefaultSlot.Find(), &g_realDefault);

    context.Bind<ITestGreeter>(&greeter);
    context.UnbindAll();
    EXPECT_EQ(&g_greeterSlot.Get(), &g_silentGreeter);
}

TEST(ProgramContext, TwoContextsSideBySideKeepTheirOwnBindings)
{
    CProgramContext a;
    CProgramContext b;
    CTestGreeter inA(1);
    CTestGreeter inB(2);
    a.Bind<ITestGreeter>(&inA);
    {
        CProgramContextScope current(b);
        EXPECT_EQ(&g_greeterSlot.Get(), &g_silentGreeter) << "b sees nothing of a";
        EXPECT_TRUE(Unbound("AAContextTestGreeter"));
        b.Bind<ITestGreeter>(&inB);
        {
            CProgramContextScope inner(a);
            EXPECT_EQ(g_greeterSlot.Get().Greet(), 1);
        }
        // The inner scope gave b back.
        EXPECT_EQ(g_greeterSlot.Get().Greet(), 2);
    }
    EXPECT_EQ(a.Bound<ITestGreeter>(), &inA);
    EXPECT_EQ(b.Bound<ITestGreeter>(), &inB);
    // The context current outside the scopes saw neither.
    EXPECT_NE(ProgramContext().Bound<ITestGreeter>(), &inA);
    EXPECT_NE(ProgramContext().Bound<ITestGreeter>(), &inB);
    // Each interface has its own slot, the same in every context.
    EXPECT_NE(CProgramContext::SlotOf<ITestGreeter>(), CProgramContext::SlotOf<ITestLibrary>());
    EXPECT_EQ(a.Bound<ITestLibrary>(), nullptr);
}

} // namespace
