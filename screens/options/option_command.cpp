/*
 * Turns one text line into a change of a live setting. SetOptionCommand takes the first two
 * tokens, reads the second as both an int and a float, and passes them to the first entry of
 * kOptions whose key matches. The handlers write straight into the global state of scene, cameras,
 * interface, sound, input, profiles or key bindings. Those that need more fields scan the whole
 * line again and check what they read before they write. The handler's 1 or 0 travels back
 * unchanged to the console, which gets in through SetOptionHandler.
 */
#include "screens/options/option_command.h"

#include "audio/engine/sound_engine.h"
#include "audio/music/music_control.h"
#include "core/console/console.h"
#include "core/text/name_hash.h"
#include "interface/controller/options/interface_options.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "interface/session/order_session.h"
#include "players/profiles/profiles.h"
#include "players/race_table.h"
#include "render/camera/views.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "scene/scene_graphics.h"
#include "scene/terrain/terrain_scene.h"
#include "screens/options/key_bindings.h"
#include "screens/options/options_store.h"
#include "ui/input.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The longest token the command takes (the rest of a longer one would be lost).
constexpr size_t kMaxToken = 255;

// Reads a line as the scanf conversions "%s", "%d" and "%f" do: each skips white space and reads
// as far as its form goes; the next one starts where the last stopped.
class CLineScanner {
public:
    // Keeps the pointer and copies nothing, so the line must be non-null, end in a zero and
    // outlive the scanner.
    explicit CLineScanner(const char* line) : m_at(line) {}

    bool Word(std::string* out)
    {
        Skip();
        const char* start = m_at;
        // The cast matters: isspace is undefined for negative values, which a plain char above 127
        // can have.
        while (*m_at != 0 && std::isspace(static_cast<unsigned char>(*m_at)) == 0)
            ++m_at;
        // A token of 255 characters passes and one of 256 fails. On failure *out keeps its old
        // value.
        if (m_at == start || size_t(m_at - start) > kMaxToken)
            return false;
        out->assign(start, m_at);
        return true;
    }
    // Reads a decimal number and stops at the first character that does not fit: "12abc" gives 12,
    // and "1.5" gives 1 and leaves ".5" for the next read. Without any digits it returns false and
    // leaves both *out and the position after the white space alone.
    bool Int(int32_t* out)
    {
        Skip();
        char* end = nullptr;
        // Read as a wider type so that large numbers can be limited instead of wrapping:
        // "3000000000" becomes 2147483647. Beyond the range of long long, strtoll itself returns
        // the nearest limit.
        const long long value = std::strtoll(m_at, &end, 10);
        if (end == m_at)
            return false;
        m_at = end;
        *out = int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
        return true;
    }
    // strtof also accepts "inf" and "nan" and gives infinity for a number too large, so a
    // successful read is not yet a usable value. Callers test for that with Finite or
    // std::isfinite.
    bool Float(float* out)
    {
        Skip();
        char* end = nullptr;
        const float value = std::strtof(m_at, &end);
        if (end == m_at)
            return false;
        m_at = end;
        *out = value;
        return true;
    }

private:
    void Skip()
    {
        while (*m_at != 0 && std::isspace(static_cast<unsigned char>(*m_at)) != 0)
            ++m_at;
    }
    // The next unread character. It does not pass the closing zero, so once the line is used up
    // further reads fail.
    const char* m_at;
};

// What an option's handler gets: the whole line, the value token and its two readings.
struct SOptionValue {
    // Starts at the key itself, so a handler that scans it again must first read one word to get
    // past the key.
    const char* line;
    // Refers to a local string of SetOptionCommand; a handler may use it during the call but must
    // not keep the reference or its c_str().
    const std::string& token;
    // Stays 0 when the token does not begin with a number, so "DrawRain on" switches the rain off,
    // while "DrawRain 1" switches it on.
    int32_t i;
    float f;
};

using OptionHandler = int (*)(const SOptionValue& v);

// A float option refuses what is not a number a setting can hold.
bool Finite(const SOptionValue& v) { return std::isfinite(v.f); }

// Negative volumes become 0 and those above the limit become kMaxVolume; an out-of-range volume is
// not refused.
int32_t ClampVolume(int32_t value) { return std::clamp(value, 0, OptionBounds::kMaxVolume); }

CTerrainScene& Scene() { return TerrainScene(); }

// Any nonzero value means on. The result is a constant 1, so a handler can return the call
// directly.
int DrawFeature(int32_t feature, int32_t on)
{
    if (on != 0)
        Scene().EnableSceneOption(feature);
    else
        Scene().DisableSceneOption(feature);
    return 1;
}

// The component is 0 for red, 1 for green and 2 for blue; it indexes the array below unchecked, so
// it must stay in that range.
int Gamma(const SOptionValue& v, int component)
{
    if (!Finite(v))
        return 0;
    SRenderState& state = RenderState();
    float* values[3] = {&state.gammaRed, &state.gammaGreen, &state.gammaBlue};
    *values[component] = v.f;
    // The value is kept in the render state even when gamma is not supported. The renderer takes
    // the three components together, so "GammaG 1.2" sends the new green along with the current
    // red and blue.
    if (state.gammaSupported != 0 && RendererTable().SetGamma != nullptr)
        RendererTable().SetGamma(state.gammaRed, state.gammaGreen, state.gammaBlue);
    return 1;
}

// Changes just the bits of the given flag: with flags 5, turning flag 4 off leaves 1, and turning
// flag 2 on gives 7.
void SetInterfaceFlag(uint32_t flag, int32_t on)
{
    uint32_t& flags = InterfaceState().flags;
    flags = on != 0 ? flags | flag : flags & ~flag;
}

// The sound engine's variables; an option of the sound is recognised without an engine too.
int Sound(void (*set)(SSoundVariables&, const SOptionValue&), const SOptionValue& v)
{
    // Without an engine the value is dropped, not kept for later, and the command still reports
    // success.
    if (CSoundEngine* engine = SoundEngine())
        set(engine->Variables(), v);
    return 1;
}

// Does nothing without an engine, just as Sound does, so the two can be called one after the other
// without a test between them.
void RefreshMusic(int32_t source)
{
    if (CSoundEngine* engine = SoundEngine())
        engine->RefreshMusicLevel(source);
}

// The counterpart of Sound for the input object: no input, no change, but the option still counts
// as recognised.
int Input(void (*set)(CInput&, const SOptionValue&), const SOptionValue& v)
{
    if (CInput* input = InterfaceInput())
        set(*input, v);
    return 1;
}

// Stores the number as it is, without limits and without reducing it to 0 or 1: a value of 5 is
// kept as 5.
int Word(int32_t& target, const SOptionValue& v)
{
    target = v.i;
    return 1;
}

struct SOption {
    const char* key;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get their
    // data through v. Many of them end in ", 1": the comma operator runs the setter first and then
    // makes 1 the result.
    OptionHandler handler;
};

// The keys in the order they are matched.
const SOption kOptions[] = {
    {"DetailsLevel", [](const SOptionValue& v) { return SetDetailsLevel(v.i), 1; }},
    {"WhiteFog", [](const SOptionValue& v) { return Scene().SetFogMode(v.i != 0 ? eFogWhite : eFogBlack), 1; }},
    {"DrawTunnels", [](const SOptionValue& v) { return DrawFeature(7, v.i); }},
    {"TransparentTunnels", [](const SOptionValue& v) { return DrawFeature(8, v.i); }},
    {"DrawRain", [](const SOptionValue& v) { return DrawFeature(0, v.i); }},
    {"DrawSnow", [](const SOptionValue& v) { return DrawFeature(1, v.i); }},
    {"AtmosphericFog", [](const SOptionValue& v) { return DrawFeature(9, v.i); }},
    {"LowResTextures", [](const SOptionValue& v) { return DrawFeature(13, v.i); }},
    {"ShinningSideColor", [](const SOptionValue& v) { return SceneGraphics().shiningSideColour = v.i != 0, 1; }},
    {"TerrainShadows", [](const SOptionValue& v) { return DrawFeature(10, v.i); }},
    {"MeshShadows", [](const SOptionValue& v) { return SceneGraphics().meshShadow = v.i != 0, 1; }},
    {"MeshSpots", [](const SOptionValue& v) { return SceneGraphics().meshSpots = v.i != 0, 1; }},
    {"GammaR", [](const SOptionValue& v) { return Gamma(v, 0); }},
    {"GammaG", [](const SOptionValue& v) { return Gamma(v, 1); }},
    {"GammaB", [](const SOptionValue& v) { return Gamma(v, 2); }},
    {"TunnelAmbientLevel",
     [](const SOptionValue& v) {
         if (!Finite(v))
             return 0;
         // One number fills the three components, so the ambient light set here has no tint.
         Scene().environment.tunnelAmbient = {v.f, v.f, v.f};
         return 1;
     }},
    {"MinDrawDistance",
     [](const SOptionValue& v) {
         if (!Finite(v))
             return 0;
         // Setting the minimum also puts drawDistance back to 0.5, whatever it was before.
         Scene().settings.drawDistance = 0.5f;
         Scene().settings.minDrawDistance = v.f;
         return 1;
     }},
    {"MaxZoom", [](const SOptionValue& v) { return Finite(v) ? (Cameras().settings.zoomMax = v.f, 1) : 0; }},
    {"DisableRotationAndZoom", [](const SOptionValue& v) { return SetInterfaceFlag(kInterfaceNoRotation, v.i), 1; }},
    {"AutoZoom",
     [](const SOptionValue& v) {
         // The flag and the camera profile change together: any nonzero value selects profile 1,
         // and 0 selects profile 0.
         SetInterfaceFlag(kInterfaceAutoZoom, v.i);
         Cameras().ApplyCameraProfile(v.i != 0 ? 1 : 0);
         return 1;
     }},
    {"InterfaceScheme",
     [](const SOptionValue& v) {
         CLineScanner scan(v.line);
         std::string name;
         int32_t bottom = 0, variant = 0, flag = 0;
         // The fields are read in the order of the line and the first one missing stops the chain,
         // so the layout is set with three values or not at all.
         if (!scan.Word(&name) || !scan.Int(&bottom) || !scan.Int(&variant) || !scan.Int(&flag))
             return 0;
         SetInterfaceLayoutOptions(bottom, variant, flag);
         return 1;
     }},
    {"OutputLines", [](const SOptionValue& v) { return Word(InterfaceState().outputLines, v); }},
    {"OutputTime", [](const SOptionValue& v) { return Word(InterfaceState().outputTime, v); }},
    {"ShowCompass", [](const SOptionValue& v) { return SetInterfaceFlag(kInterfaceCompass, v.i), 1; }},
    {"SetAutoZoom",
     [](const SOptionValue& v) {
         CLineScanner scan(v.line);
         std::string name;
         int32_t automatic = 0;
         float zoom = 0, angle = 0, limit = 0;
         // The first field is an int and the next three are floats, as in "SetAutoZoom 1 20 45
         // 60".
         if (!scan.Word(&name) || !scan.Int(&automatic) || !scan.Float(&zoom) || !scan.Float(&angle) ||
             !scan.Float(&limit))
             return 0;
         // Checked here because v.f is a reading of the first value alone and says nothing about
         // these three. The test comes before the first write, so a bad field leaves the camera
         // settings whole.
         if (!std::isfinite(zoom) || !std::isfinite(angle) || !std::isfinite(limit))
             return 0;
         SCameraSettings& camera = Cameras().settings;
         camera.viewAngleAuto = automatic;
         camera.zoomA = zoom;
         camera.viewAngleA = angle;
         camera.limit = limit;
         return 1;
     }},
    {"Interface", [](const SOptionValue& v) { return Profiles().SetModeProfileRecord(v.token.c_str(), -1), 1; }},
    {"InterfaceForType",
     [](const SOptionValue& v) {
         // The type is the second value on the line, while v.i would be a reading of the scheme
         // name, so the line is scanned again.
         CLineScanner scan(v.line);
         std::string name, scheme;
         int32_t type = 0;
         if (!scan.Word(&name) || !scan.Word(&scheme) || !scan.Int(&type))
             return 0;
         // -1 the default scheme, 0 type 0, 1 and up a race of the race table; others are ignored.
         if (type == -1 || type == 0 || (type > 0 && RaceTable().GetRecord(type) != nullptr))
             Profiles().SetProfileRecordForType(scheme.c_str(), type);
         // An ignored type still counts as a recognised option and gives 1; 0 is left for a line
         // with missing fields.
         return 1;
     }},
    {"SetSelections",
     [](const SOptionValue& v) {
         CLineScanner scan(v.line);
         std::string name;
         // Collected here first: a line with five numbers fails at the sixth before any selection
         // setting has changed.
         int32_t values[6] = {};
         if (!scan.Word(&name))
             return 0;
         for (int32_t& value : values)
             if (!scan.Int(&value))
                 return 0;
         SSceneGraphics& g = SceneGraphics();
         // The order of the pointers is the order of the fields on the line: "SetSelections 1 0 0
         // 0 0 1" turns on the first target, selectionShowHP, and the last, selectionShowDamaged.
         int32_t* targets[6] = {&g.selectionShowHP,   &g.selectionShowShield,     &g.selectionShowElectronics,
                                &g.selectionShowAmmo, &g.selectionShowExperience, &g.selectionShowDamaged};
         for (int i = 0; i < 6; ++i)
             *targets[i] = values[i];
         return 1;
     }},
    {"SelectionType", [](const SOptionValue& v) { return SetSelectionType(v.i), 1; }},
    {"DynamicSelection", [](const SOptionValue& v) { return SceneGraphics().dynamicSelection = v.i != 0, 1; }},
    {"ShowCommandTooltips", [](const SOptionValue& v) { return Word(PanelOptions().showCommandTooltips, v); }},
    {"OnlyRequiredTooltips", [](const SOptionValue& v) { return Word(PanelOptions().onlyRequiredTooltips, v); }},
    {"ShowDescriptionsAsTooltips",
     [](const SOptionValue& v) { return Word(PanelOptions().showDescriptionsAsTooltips, v); }},
    {"PauseInConstructionDialog", [](const SOptionValue& v) { return SetPauseInConstructionDialog(v.i), 1; }},
    {"PauseInResearchDialog", [](const SOptionValue& v) { return SetPauseInResearchDialog(v.i), 1; }},
    {"PauseInUpgradeDialog", [](const SOptionValue& v) { return SetPauseInUpgradeDialog(v.i), 1; }},
    {"ShowClock", [](const SOptionValue& v) { return SetShowClock(v.i), 1; }},
    {"UseAutosave", [](const SOptionValue& v) { return Word(AutoSaveSettings().enabled, v); }},
    {"AutosaveTime", [](const SOptionValue& v) { return AutoSaveSettings().minutes = v.i < 1 ? 5 : v.i, 1; }},
    {"ShowHPProgress", [](const SOptionValue& v) { return Word(PanelOptions().showHPProgress, v); }},
    {"ShowShieldProgress", [](const SOptionValue& v) { return Word(PanelOptions().showShieldProgress, v); }},
    {"ShowBuildingTooltips", [](const SOptionValue& v) { return SetShowBuildingTooltips(v.i), 1; }},
    {"ShowBuildBuildingTooltipsEx",
     [](const SOptionValue& v) { return Word(PanelOptions().showBuildBuildingTooltipsEx, v); }},
    {"ShowResearchTooltipsEx", [](const SOptionValue& v) { return Word(PanelOptions().showResearchTooltipsEx, v); }},
    {"ShowConstructorTooltipsEx",
     [](const SOptionValue& v) { return Word(PanelOptions().showConstructorTooltipsEx, v); }},
    {"ShowGroupsDialog", [](const SOptionValue& v) { return Word(PanelOptions().showGroupsDialog, v); }},
    {"GameRate",
     [](const SOptionValue& v) {
         // A rate of 0 or less has no tick period: refused.
         if (v.i < 1)
             return 0;
         // In a network game the rate stays as it is, yet the command returns 1 as if it had been
         // set.
         if (GameRecord().state != eGameNetwork)
             GameServices().pacing->SetGameRate(uint32_t(v.i));
         return 1;
     }},
    {"MouseScroll", [](const SOptionValue& v) { return Finite(v) ? (InterfaceState().mouseScroll = v.f, 1) : 0; }},
    {"KbdScroll", [](const SOptionValue& v) { return Finite(v) ? (InterfaceState().kbdScroll = v.f, 1) : 0; }},
    {"Sensitive",
     [](const SOptionValue& v) {
         // The inner lambda becomes a function pointer too and cannot see v, so Input hands the
         // value on as o. The finite test stands outside it, so a bad number is refused even
         // without an input object.
         return Finite(v) ? Input([](CInput& in, const SOptionValue& o) { in.m_sensitivity = o.f; }, v) : 0;
     }},
    {"ReverseMouse",
     [](const SOptionValue& v) {
         return Input([](CInput& in, const SOptionValue& o) { in.m_reverseMouse = o.i; }, v);
     }},
    {"GeneralVolume",
     [](const SOptionValue& v) {
         return Sound([](SSoundVariables& s, const SOptionValue& o) { s.generalVolume = ClampVolume(o.i); }, v);
     }},
    {"TrackVolume",
     [](const SOptionValue& v) {
         // The volume is written before the refresh, so the music level is worked out with the new
         // value in place. The result of Sound is not needed, as it is 1 in either case.
         Sound([](SSoundVariables& s, const SOptionValue& o) { s.trackVolume = ClampVolume(o.i); }, v);
         RefreshMusic(eMusicGameTrack);
         return 1;
     }},
    {"TrackMovieVolume",
     [](const SOptionValue& v) {
         Sound([](SSoundVariables& s, const SOptionValue& o) { s.movieVolume = ClampVolume(o.i); }, v);
         RefreshMusic(eMusicVideoTrack);
         return 1;
     }},
    {"TrackInterfaceVolume",
     [](const SOptionValue& v) {
         // This is the volume of the interface music; the key "InterfaceVolume" further down
         // writes another variable, interfaceSoundVolume, and refreshes no music.
         Sound([](SSoundVariables& s, const SOptionValue& o) { s.interfaceVolume = ClampVolume(o.i); }, v);
         RefreshMusic(eMusicInterface);
         return 1;
     }},
    {"FXVolume",
     [](const SOptionValue& v) {
         return Sound([](SSoundVariables& s, const SOptionValue& o) { s.fxVolume = ClampVolume(o.i); }, v);
     }},
    {"UnitsVolume",
     [](const SOptionValue& v) {
         return Sound([](SSoundVariables& s, const SOptionValue& o) { s.unitsVolume = ClampVolume(o.i); }, v);
     }},
    {"BuildingsVolume",
     [](const SOptionValue& v) {
         return Sound([](SSoundVariables& s, const SOptionValue& o) { s.buildingsVolume = ClampVolume(o.i); }, v);
     }},
    {"InterfaceVolume",
     [](const SOptionValue& v) {
         return Sound([](SSoundVariables& s, const SOptionValue& o) { s.interfaceSoundVolume = ClampVolume(o.i); },
                      v);
     }},
    {"BriefingsVolume",
     [](const SOptionValue& v) {
         return Sound([](SSoundVariables& s, const SOptionValue& o) { s.briefingsVolume = ClampVolume(o.i); }, v);
     }},
    {"EnviromentVolume",
     [](const SOptionValue& v) {
         return Sound([](SSoundVariables& s, const SOptionValue& o) { s.environmentVolume = ClampVolume(o.i); }, v);
     }},
    {"UseEAX",
     [](const SOptionValue& v) {
         // Any nonzero value is reduced to 1 here, unlike options that keep the number as given.
         return Sound([](SSoundVariables& s, const SOptionValue& o) { s.useEax = o.i != 0 ? 1 : 0; }, v);
     }},
    {"PlayTrack", [](const SOptionValue& v) { return MusicControl().SetPlayMusic(v.i), 1; }},
    {"SwapChannels",
     [](const SOptionValue& v) {
         return Sound(
             [](SSoundVariables& s, const SOptionValue& o) {
                 // Only the sign carries the choice and the size of the factor is kept: 0.8
                 // becomes -0.8 for a value of 0 and 0.8 again for 1. Taking the absolute value
                 // first makes repeated commands harmless, where a plain negation would flip the
                 // channels each time.
                 s.panFactor = o.i != 0 ? std::fabs(s.panFactor) : -std::fabs(s.panFactor);
             },
             v);
     }},
    {"NoProductionSpeech",
     [](const SOptionValue& v) {
         return Sound([](SSoundVariables& s, const SOptionValue& o) { s.noProductionSpeech = o.i; }, v);
     }},
    {"ShowMessagesOnConsole", [](const SOptionValue& v) { return SetShowMessagesOnConsole(v.i), 1; }},
    {"UseNetVoice", [](const SOptionValue& v) { return OrderSession().SetUseNetVoice(v.i), 1; }},
    {"KeyBinding",
     [](const SOptionValue& v) {
         CLineScanner scan(v.line);
         std::string name;
         int32_t action = 0, key = 0, modifier = 0;
         if (!scan.Word(&name) || !scan.Int(&action) || !scan.Int(&key) || !scan.Int(&modifier))
             return 0;
         // The action must be checked before it is used as an index below, and a negative one
         // would turn into a huge size_t.
         if (action < 0 || action >= kShortcutActionCount || key < 0 || key > 255 || modifier < 0 || modifier > 255)
             return 0;
         // Writes the binding as given, without the conflict rules of the keyboard page, so two
         // actions may end up with the same key. "KeyBinding 5 30 0" gives action 5 the key 30
         // with modifier 0.
         KeyBindings()[size_t(action)] = SKeyBinding{uint32_t(key), uint32_t(modifier)};
         return 1;
     }},
    {"EnableCampaign", [](const SOptionValue& v) { return Profiles().AddCampaignName(v.token.c_str()), 1; }},
    {"DisableCampaign", [](const SOptionValue& v) { return Profiles().AddDisabledCampaignName(v.token.c_str()), 1; }},
};

int32_t SetOptionHandler(const char* line) { return SetOptionCommand(line); }

} // namespace

int32_t SetOptionCommand(const char* line)
{
    if (line == nullptr)
        return 0;
    CLineScanner scan(line);
    std::string name, token;
    // Two tokens are required before the key is even looked up, so a known key without a value
    // gives 0.
    if (!scan.Word(&name) || !scan.Word(&token))
        return 0;
    // Scans the token instead of the line, so the readings cannot run on into later fields. A
    // failed read is no error here: i and f keep their 0, as text options such as "Interface"
    // need.
    CLineScanner value(token.c_str());
    int32_t i = 0;
    float f = 0;
    value.Int(&i);
    // A fresh scanner, because the first one has moved on: from "1.75" it took 1 and stands at
    // ".75". Starting again gives i = 1 and f = 1.75.
    CLineScanner value2(token.c_str());
    value2.Float(&f);
    const SOptionValue v{line, token, i, f};
    // The first matching key ends the search even when its handler returns 0, so a second entry
    // with the same key would not be reached.
    for (const SOption& option : kOptions)
        if (EqualsNoCaseText(option.key, name.c_str()) != 0)
            return option.handler(v);
    return 0;
}

int RegisterSetOptionCommand(CConsole& console)
{
    return CConsoleEntry().MakeIntCommandString(&SetOptionHandler, "interface.SetOption").Register(console);
}
