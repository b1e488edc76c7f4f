// The Direct3D device enumeration over the adapter list of the Direct3D 8 layer.
#include "render_fixture.h"

#include "platform/d3d8/d3d8_enumeration.h"
#include "render/device_enumeration.h"

#include <gmock/gmock.h>

namespace rendertest {
namespace {

using d3d8::SDisplayModeInfo;

// The refresh rate defaults to 0, and the enumeration passes it on unchanged, so a mode built
// without one shows 0 as its fourth number in Modes().
SDisplayModeInfo Mode(uint32_t w, uint32_t h, d3d8::EFormat format, uint32_t refresh = 0)
{
    SDisplayModeInfo mode;
    mode.width = w;
    mode.height = h;
    mode.format = format;
    mode.refreshRate = refresh;
    return mode;
}

class DeviceEnumerationTest : public RenderFixture {
protected:
    // The factory keeps its own copy of the adapters and builds a fresh list from it on each call.
    // It has to be set before CreateDirect3D, which asks it for the list. A failed ASSERT here
    // leaves only this helper; the test body would still go on.
    void UseAdapters(std::vector<d3d8::SFixedAdapter> adapters)
    {
        SetAdapterListFactory([adapters] { return std::make_unique<d3d8::CFixedAdapterList>(adapters); });
        ASSERT_TRUE(CreateDirect3D());
    }
    // The Direct3D object goes first, while the factory that served it is still set. Clearing the
    // factory afterwards keeps the fixed adapters out of later tests.
    void TearDown() override
    {
        ReleaseDirect3D();
        SetAdapterListFactory(nullptr);
        RenderFixture::TearDown();
    }
    static std::vector<std::string> DeviceNames()
    {
        std::vector<std::string> names;
        for (SGraphicsDevice* device : DeviceList())
            names.push_back(device->name.GetText());
        return names;
    }
    // Follows the linked list from firstMode to the null end, so the result also shows the order
    // in which the modes were kept.
    static std::vector<std::array<int, 4>> Modes(const SGraphicsDevice* device)
    {
        std::vector<std::array<int, 4>> modes;
        for (const SDisplayMode* m = device->firstMode.Get(); m != nullptr; m = m->next.Get())
            modes.push_back({m->width, m->height, m->bitDepth, m->refreshRate});
        return modes;
    }
};

TEST_F(DeviceEnumerationTest, SoftwareDevicesPrecedeHardwareDevicesOfEachAdapter)
{
    // The two flags say whether the adapter offers a hardware and a reference device; the last
    // number is its monitor. Second has no reference device, so it gets no software entry although
    // the Software switch is on.
    d3d8::SFixedAdapter card{"Card", {Mode(640, 480, d3d8::kFmtX8R8G8B8)}, true, true, 7};
    d3d8::SFixedAdapter second{"Second", {Mode(800, 600, d3d8::kFmtR5G6B5)}, true, false, 8};
    UseAdapters({card, second});
    Section("Graphics\\Enumeration").User().SetDword("Software", 1);
    EnumerateDirect3D();
    EXPECT_THAT(DeviceNames(), ::testing::ElementsAre("Card(Software)", "Card", "Second"));
    const SD3DDevice* software = static_cast<const SD3DDevice*>(DeviceList()[0]);
    EXPECT_EQ(software->deviceType, SD3DDevice::kReference);
    EXPECT_EQ(software->type, ERendererType::Direct3D);
    EXPECT_EQ(software->monitor, 7);
    const SD3DDevice* secondDevice = static_cast<const SD3DDevice*>(DeviceList()[2]);
    // The adapter field is the position in the adapter list, here 1, while the device itself
    // stands at 2 in the device list because Card takes two entries.
    EXPECT_EQ(secondDevice->adapter, 1);
    EXPECT_EQ(secondDevice->deviceType, SD3DDevice::kHardware);

    // Hardware off, software off by default: nothing more.
    Section("Graphics\\Enumeration").User().SetDword("Hardware", 0);
    Section("Graphics\\Enumeration").User().SetDword("Software", 0);
    // Enumerating again neither clears the list nor adds to it with both switches off, so the
    // three earlier devices remain.
    EnumerateDirect3D();
    EXPECT_EQ(DeviceList().GetCount(), 3);
}

TEST_F(DeviceEnumerationTest, ModesKeepTheAdaptersOrderAndDropWhatCannotBeUsed)
{
    // Four of Card's eight modes must go: 640 x 400 is too low, 600 x 800 too narrow, and the
    // R8G8B8 and A8 modes have formats that are not accepted.
    UseAdapters(
        {{"Card",
          {Mode(640, 400, d3d8::kFmtX8R8G8B8), Mode(640, 480, d3d8::kFmtR8G8B8), Mode(640, 480, d3d8::kFmtX8R8G8B8, 60),
           Mode(640, 480, d3d8::kFmtX8R8G8B8, 75), Mode(600, 800, d3d8::kFmtR5G6B5),
           Mode(1024, 768, d3d8::kFmtA1R5G5B5), Mode(1024, 768, d3d8::kFmtA8), Mode(800, 600, d3d8::kFmtA8R8G8B8)},
          true,
          false,
          0},
         {"Empty", {Mode(320, 200, d3d8::kFmtR5G6B5)}, true, false, 0}});
    EnumerateDirect3D();
    ASSERT_EQ(DeviceList().GetCount(), 2);
    using M = std::array<int, 4>;
    // Modes that differ only in refresh rate both stay. A1R5G5B5 counts as 16 bits and A8R8G8B8 as
    // 32, alpha included.
    EXPECT_THAT(Modes(DeviceList()[0]), ::testing::ElementsAre(M{640, 480, 32, 60}, M{640, 480, 32, 75},
                                                               M{1024, 768, 16, 0}, M{800, 600, 32, 0}));
    EXPECT_EQ(DeviceList()[0]->currentMode.Get(), DeviceList()[0]->firstMode.Get());
    // A device without a usable mode is listed all the same.
    EXPECT_STREQ(DeviceList()[1]->name.GetText(), "Empty");
    EXPECT_FALSE(DeviceList()[1]->firstMode);
}

TEST_F(DeviceEnumerationTest, SwitchedOffItReadsNoOtherSwitch)
{
    UseAdapters({{"Card", {Mode(640, 480, d3d8::kFmtX8R8G8B8)}, true, false, 0}});
    Section("Graphics\\Enumeration").User().SetDword("Direct3D", 0);
    EnumerateDirect3D();
    EXPECT_EQ(DeviceList().GetCount(), 0);
    SSettingValue value;
    // A value still missing from the user section stands for a switch that was not read. This
    // works only as long as reading a switch stores its value there.
    EXPECT_NE(Section("Graphics\\Enumeration").User().QueryValue("Hardware", &value), eSettingsOk);
    EXPECT_NE(Section("Graphics\\Enumeration").User().QueryValue("Software", &value), eSettingsOk);
}

TEST_F(DeviceEnumerationTest, WithoutAnAdapterListNothingIsAppended)
{
    // A factory may return null. CreateDirect3D then reports failure, and enumerating without a
    // Direct3D object must still be harmless.
    SetAdapterListFactory([] { return std::unique_ptr<d3d8::IAdapterList>(); });
    EXPECT_FALSE(CreateDirect3D());
    EnumerateDirect3D();
    EXPECT_EQ(DeviceList().GetCount(), 0);
}

// A window that takes or refuses full-screen modes.
class CModeWindow final : public NullWindow {
public:
    // Records the request before answering, so refused modes appear in asked as well. Only a width
    // of 800 is accepted.
    bool SetExclusiveDisplayMode(int width, int height, int bitDepth) override
    {
        asked.push_back({width, height, bitDepth});
        return width == 800;
    }
    void RestoreDisplayMode() override { ++restored; }
    std::vector<std::vector<int>> asked;
    int restored = 0;
};

// A full-screen mode is asked of the window; one that was set is given up with the Direct3D
// object, once.
TEST_F(DeviceEnumerationTest, AnExclusiveDisplayModeIsGivenUpWithTheDirect3DObject)
{
    // The window is destroyed before TearDown releases Direct3D once more, so the releases in this
    // test must already have dropped the renderer's hold on it.
    CModeWindow window;
    EXPECT_FALSE(SetExclusiveDisplayMode(window, 1024, 768, 16));
    ReleaseDirect3D();
    EXPECT_EQ(window.restored, 0) << "a refused mode holds nothing";
    EXPECT_TRUE(SetExclusiveDisplayMode(window, 800, 600, 32));
    EXPECT_EQ(window.asked, (std::vector<std::vector<int>>{{1024, 768, 16}, {800, 600, 32}}));
    ReleaseDirect3D();
    ReleaseDirect3D();
    EXPECT_EQ(window.restored, 1);
}

TEST(D3D8Adapters, WindowSizesAreTheDisplaysAndTheUsualOnesThatFit)
{
    using S = std::pair<int, int>;
    // The empty 0 x 0 entry is dropped, and 1024 x 768 appears once although it is both a display
    // and a usual size. On the 700 x 500 display below, 640 x 480 still fits but 800 x 600 does
    // not.
    EXPECT_THAT(d3d8::AdapterSizes({{1024, 768}, {0, 0}}, 1024, 768),
                ::testing::ElementsAre(S{640, 480}, S{800, 600}, S{1024, 768}));
    EXPECT_THAT(d3d8::AdapterSizes({{700, 500}}, 700, 500), ::testing::ElementsAre(S{640, 480}, S{700, 500}));
}

TEST(D3D8Adapters, TheDisplaysGiveStablyNamedAdaptersAt16And32Bits)
{
    std::unique_ptr<d3d8::IAdapterList> adapters = d3d8::CreateAdapterList();
    ASSERT_GE(adapters->GetAdapterCount(), 1u);
    d3d8::SAdapterIdentifier identifier;
    ASSERT_EQ(adapters->GetAdapterIdentifier(0, &identifier), d3d8::kOk);
    EXPECT_EQ(identifier.description, "Torvane Display Adapter");
    EXPECT_EQ(adapters->GetAdapterMonitor(0), 1);
    EXPECT_EQ(adapters->CheckDeviceTypeAvailable(0, d3d8::kDevHardware), d3d8::kOk);
    EXPECT_NE(adapters->CheckDeviceTypeAvailable(0, d3d8::kDevReference), d3d8::kOk);
    bool found16 = false, found32 = false;
    for (uint32_t i = 0; i < adapters->GetAdapterModeCount(0); ++i) {
        SDisplayModeInfo mode;
        ASSERT_EQ(adapters->EnumAdapterModes(0, i, &mode), d3d8::kOk);
        EXPECT_EQ(mode.refreshRate, 0u);
        if (mode.width == 640 && mode.height == 480) {
            // The same size is listed once per format, so the flags gather over the whole loop
            // instead of being decided by one entry.
            found16 |= mode.format == d3d8::kFmtR5G6B5;
            found32 |= mode.format == d3d8::kFmtX8R8G8B8;
        }
    }
    EXPECT_TRUE(found16);
    EXPECT_TRUE(found32);
    // An index past the end has to be refused before the output is written, since the pointer
    // passed here is null.
    EXPECT_NE(adapters->EnumAdapterModes(0, 100000, nullptr), d3d8::kOk);
}

} // namespace
} // namespace rendertest
