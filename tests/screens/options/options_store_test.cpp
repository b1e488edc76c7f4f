// The options store: the block's layout, gathering and applying (a round trip through the live
// settings), the defaults and "player_init.con", the details presets, the checks every field gets
// before it is applied, the speed request that a network game keeps out, and the block's way
// through the profile stream.

#include "tests/screens/options/options_fixture.h"

#include "audio/music/music_control.h"
#include "interface/controller/options/interface_options.h"
#include "players/profiles/profiles.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "scene/scene_graphics.h"
#include "scene/terrain/terrain_scene.h"
#include "core/io/streams/memory_stream.h"
#include "support/owned_stream.h"
#include "world/game/game_record.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace optionstest {
namespace {

// A block of values that all lie within bounds and differ from the defaults.
SOptionsBlock Varied()
{
    SOptionsBlock b;
    b.generalFlags = OptionsGeneral::Music | OptionsGeneral::Autosave;
    b.masterVolume = 200;
    b.detailsLevel = 2;
    b.gamma[0] = 1.25f;
    b.gamma[1] = 0.75f;
    b.gamma[2] = 2.0f;
    b.tunnelAmbient = 0.5f;
    b.gameSpeed = 35;
    b.autosavePeriod = 9;
    b.interfaceFlags = OptionsInterface::SquareSelection | OptionsInterface::MouseReversed |
                       OptionsInterface::BarAtBottom;
    b.SetSchemeName("Default");
    b.mouseScroll = 1.5f;
    b.keyboardScroll = 0.5f;
    b.sensitivity = 2.5f;
    b.bindings = DefaultKeyBindings();
    b.bindings[115] = SKeyBinding{0x25, 0x1D};
    b.stereoFlags = 1;
    b.musicVolume = 10;
    b.effectsVolume = 11;
    b.unitVolume = 12;
    b.buildingVolume = 13;
    b.interfaceVolume = 14;
    b.environmentVolume = 15;
    b.movieVolume = 16;
    b.interfaceTrackVolume = 17;
    b.briefingVolume = 18;
    return b;
}

// The offset of the first byte in which two records differ, -1 when none.
int FirstDifference(const SOptionsRecord& a, const SOptionsRecord& b)
{
    for (int at = 0; at < kOptionsRecordSize; ++at)
        if (a[size_t(at)] != b[size_t(at)])
            return at;
    return -1;
}

uint32_t WordAt(const SOptionsRecord& r, int at)
{
    uint32_t v;
    std::memcpy(&v, r.data() + at, 4);
    return v;
}

using OptionsStoreTest = OptionsTest;

TEST_F(OptionsStoreTest, TheRecordKeepsEveryFieldAtItsOffset)
{
    const SOptionsBlock b = Varied();
    const SOptionsRecord r = EncodeOptionsRecord(b);
    EXPECT_EQ(WordAt(r, 0), b.generalFlags);
    EXPECT_EQ(WordAt(r, 4), 200u);
    EXPECT_EQ(WordAt(r, 28), 35u);
    EXPECT_EQ(WordAt(r, 36), b.interfaceFlags);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 40)), "Default");
    EXPECT_EQ(WordAt(r, 180 + 8 * 115), 0x25u);
    EXPECT_EQ(WordAt(r, 180 + 8 * 115 + 4), 0x1Du);
    EXPECT_EQ(WordAt(r, 1692), 1u);
    EXPECT_EQ(WordAt(r, 1696), 10u);
    EXPECT_EQ(WordAt(r, 1728), 18u);
    float gamma;
    std::memcpy(&gamma, r.data() + 16, 4);
    EXPECT_EQ(gamma, 0.75f);
    for (int at = 1740; at < kOptionsRecordSize; ++at)
        ASSERT_EQ(r[size_t(at)], 0) << at;
    const SOptionsBlock back = DecodeOptionsRecord(r);
    EXPECT_EQ(EncodeOptionsRecord(back), r);
}

TEST_F(OptionsStoreTest, AnAppliedBlockIsGatheredBack)
{
    // The scheme is the current mode's (before a mode is set, the game's, which applying a block
    // leaves as it is).
    Profiles().Current().gameInterfaceScheme = "Default";
    SOptionsBlock applied = Varied();
    applied.interfaceFlags |= OptionsInterface::SchemeChanged;
    ApplyOptions(applied);
    EXPECT_EQ(applied.interfaceFlags & (OptionsInterface::BarMoved | OptionsInterface::SchemeChanged), 0u)
        << "the requests are done";
    SOptionsBlock gathered;
    GatherOptions(&gathered);
    EXPECT_EQ(FirstDifference(EncodeOptionsRecord(gathered), EncodeOptionsRecord(applied)), -1);
    // The live settings themselves.
    EXPECT_EQ(Sound().generalVolume, 200);
    EXPECT_GT(Sound().panFactor, 0);
    EXPECT_EQ(pacing.rates, std::vector<uint32_t>{35});
    EXPECT_EQ(GetSelectionType(), 0);
    EXPECT_EQ(input.m_reverseMouse, 1);
    EXPECT_EQ(input.m_sensitivity, 2.5f);
    EXPECT_EQ(KeyBindings()[115], (SKeyBinding{0x25, 0x1D}));
    EXPECT_EQ(RenderState().gammaBlue, 2.0f);
    EXPECT_EQ(AutoSaveSettings().minutes, 9);
    EXPECT_EQ(MusicControl().IsMusicOn(), 1);
    // Gather and apply again changes nothing.
    SOptionsBlock again = gathered;
    ApplyOptions(again);
    SOptionsBlock third;
    GatherOptions(&third);
    EXPECT_EQ(FirstDifference(EncodeOptionsRecord(third), EncodeOptionsRecord(gathered)), -1);
}

TEST_F(OptionsStoreTest, DefaultsThenThePlayersConsoleFile)
{
    SOptionsBlock changed = Varied();
    ApplyOptions(changed);
    PutFile("Players\\player_init.con", "interface.SetOption TrackVolume 55\ninterface.SetOption KeyBinding 0 30 0\n");
    ResetOptionsToDefaults();
    SOptionsBlock b;
    GatherOptions(&b);
    EXPECT_EQ(b.generalFlags, OptionsGeneral::Music | OptionsGeneral::LockedCamera | OptionsGeneral::Autosave |
                                  OptionsGeneral::AutoZoom);
    EXPECT_EQ(b.masterVolume, 128);
    EXPECT_EQ(b.detailsLevel, 1);
    EXPECT_EQ(b.gamma[0], 1.0f);
    EXPECT_EQ(b.tunnelAmbient, 0.3f);
    EXPECT_EQ(b.gameSpeed, 20);
    EXPECT_EQ(b.autosavePeriod, 5);
    EXPECT_EQ(b.interfaceFlags, OptionsInterface::BarAtBottom) << "bar at the bottom, isometric, not reversed";
    EXPECT_EQ(b.mouseScroll, 1.0f);
    EXPECT_EQ(b.sensitivity, 1.0f);
    EXPECT_EQ(b.stereoFlags, 0u);
    EXPECT_EQ(b.effectsVolume, 204);
    EXPECT_EQ(b.unitVolume, 127);
    EXPECT_EQ(b.movieVolume, 127);
    EXPECT_EQ(b.interfaceTrackVolume, 127);
    EXPECT_EQ(b.briefingVolume, 204);
    EXPECT_EQ(b.voiceFlags, 0u);
    // The console file ran last.
    EXPECT_EQ(b.musicVolume, 55);
    EXPECT_EQ(b.bindings[0], (SKeyBinding{30, 0}));
    for (int i = 1; i < kShortcutActionCount; ++i)
        ASSERT_EQ(b.bindings[size_t(i)], DefaultKeyBindings()[size_t(i)]) << i;
    EXPECT_EQ(EffectiveMusicVolume(eMusicGameTrack, 128, 102, 127, 127), 25);
    EXPECT_EQ(EffectiveMusicVolume(eMusicVideoTrack, 128, 102, 127, 127), 31);
    EXPECT_EQ(EffectiveMusicVolume(eMusicInterface, 128, 102, 127, 127), 31);
}

TEST_F(OptionsStoreTest, DetailsPresets)
{
    struct SCase {
        int32_t level;
        int32_t meshShadow, lowRes, rain, fog;
        float distance;
        int32_t spots;
        uint32_t lighting;
    } cases[] = {
        {0, 0, 1, 0, eFogBlack, 225.0f, 0, 0},
        {2, 1, 0, 1, eFogWhite, 625.0f, 1, 1}, // bit 1 only with a multi-pass renderer
        {1, 1, 0, 1, eFogWhite, 361.0f, 1, 0},
    };
    CTerrainScene& scene = TerrainScene();
    for (const SCase& c : cases) {
        SetDetailsLevel(c.level);
        EXPECT_EQ(OptionsState().detailsLevel, c.level);
        EXPECT_EQ(SceneGraphics().meshShadow, c.meshShadow) << c.level;
        EXPECT_EQ(int32_t(GraphicsVariables().mipMapLevel), c.lowRes) << c.level;
        EXPECT_EQ(scene.settings.rain, c.rain) << c.level;
        EXPECT_EQ(scene.settings.snow, c.rain) << c.level;
        EXPECT_EQ(scene.GetFogMode(), c.fog) << c.level;
        EXPECT_EQ(SceneGraphics().lowResDistance, c.distance) << c.level;
        EXPECT_EQ(SceneGraphics().meshSpots, c.spots) << c.level;
        EXPECT_EQ(SceneGraphics().meshLighting, c.lighting) << c.level;
    }
    SetDetailsLevel(5);
    EXPECT_EQ(OptionsState().detailsLevel, 5);
    EXPECT_EQ(SceneGraphics().lowResDistance, 361.0f) << "another level changes no drawing setting";
    SetDetailsLevel(1);
}

// Every field is checked before it acts: a damaged or hand-made block cannot set a rate without
// a tick period, volumes beyond the mixer's range, a details level without a preset, a scheme
// name that runs past its field, or settings that are not numbers.
TEST_F(OptionsStoreTest, EveryFieldIsCheckedBeforeItIsApplied)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SOptionsBlock b = Varied();
    b.gameSpeed = 0;
    b.masterVolume = -3;
    b.musicVolume = 999;
    b.briefingVolume = 256;
    b.detailsLevel = 7;
    b.gamma[0] = nan;
    b.gamma[1] = 0.0f;
    b.tunnelAmbient = std::numeric_limits<float>::infinity();
    b.mouseScroll = nan;
    b.sensitivity = -4.0f;
    b.autosavePeriod = -2;
    b.bindings[3] = SKeyBinding{0x1000, 0};
    b.bindings[4] = SKeyBinding{0x20, 0x900};
    b.scheme.fill('x');
    b.interfaceFlags |= OptionsInterface::SchemeChanged;
    Profiles().Current().gameInterfaceScheme = "Kept";
    ApplyOptions(b);
    SOptionsBlock g;
    GatherOptions(&g);
    EXPECT_EQ(pacing.rates, std::vector<uint32_t>{5});
    EXPECT_EQ(g.masterVolume, 0);
    EXPECT_EQ(g.musicVolume, 255);
    EXPECT_EQ(g.briefingVolume, 255);
    EXPECT_EQ(g.detailsLevel, 2);
    EXPECT_EQ(g.gamma[0], 1.0f);
    EXPECT_EQ(g.gamma[1], OptionBounds::kMinGamma);
    EXPECT_EQ(g.tunnelAmbient, 0.3f);
    EXPECT_EQ(g.mouseScroll, 1.0f);
    EXPECT_EQ(g.sensitivity, OptionBounds::kMinSpeedFactor);
    EXPECT_EQ(g.autosavePeriod, 5);
    EXPECT_EQ(g.bindings[3], SKeyBinding{});
    EXPECT_EQ(g.bindings[4], SKeyBinding{});
    EXPECT_STREQ(Profiles().Current().gameInterfaceScheme.GetText(), "Kept") << "an unterminated name is not applied";
    // A profile made on the front end before any scheme was chosen stores an empty name: the
    // scheme in use stays (an empty one would lay the interface out with no scheme at all).
    b.scheme.fill(0);
    b.interfaceFlags |= OptionsInterface::SchemeChanged;
    ApplyOptions(b);
    EXPECT_STREQ(Profiles().Current().gameInterfaceScheme.GetText(), "Kept");
    b.gameSpeed = 1000;
    ApplyOptions(b);
    EXPECT_EQ(pacing.rates.back(), 50u);
}

// The game speed goes through the speed request: a network game keeps the rate its peers agreed.
TEST_F(OptionsStoreTest, ANetworkGameKeepsItsRate)
{
    GameRecord().state = eGameNetwork;
    SOptionsBlock b = Varied();
    ApplyOptions(b);
    ResetOptionsToDefaults();
    EXPECT_TRUE(pacing.rates.empty());
    GameRecord().state = eGameSingle;
    ResetOptionsToDefaults();
    EXPECT_EQ(pacing.rates, std::vector<uint32_t>{20});
}

TEST_F(OptionsStoreTest, TheProfileStreamCarriesTheBlock)
{
    SOptionsBlock b = Varied();
    ApplyOptions(b);
    std::string written;
    {
        testsupport::SStreamBlock block;
        CMemoryStream stream(&block.data, &block.length, kStreamWrite);
        ASSERT_EQ(WriteProfileOptions(stream), 1);
        stream.Close();
        written.assign(static_cast<const char*>(block.data), size_t(block.length));
    }
    ASSERT_EQ(written.size(), size_t(kOptionsRecordSize));
    SOptionsRecord gathered;
    std::memcpy(gathered.data(), written.data(), written.size());
    SOptionsBlock g;
    GatherOptions(&g);
    EXPECT_EQ(gathered, EncodeOptionsRecord(g));

    // A short block applies nothing; a whole one re-applies the toolbar position.
    ResetOptionsToDefaults();
    state.flags &= ~kInterfaceBarAtBottom;
    testsupport::COwnedStream shortStream(written.substr(0, 2000));
    EXPECT_EQ(ReadProfileOptions(shortStream), 0);
    EXPECT_EQ(Sound().generalVolume, 128);
    testsupport::COwnedStream whole(written);
    EXPECT_EQ(ReadProfileOptions(whole), 1);
    EXPECT_EQ(Sound().generalVolume, 200);
    EXPECT_TRUE(state.Has(kInterfaceBarAtBottom)) << "the stored toolbar position is applied again";
}

} // namespace
} // namespace optionstest
