/*
 * Carries the options between a plain block and the places where the running game keeps them:
 * interface state, input, sound engine, render state, terrain scene, music control and order
 * session. Gathering starts from an empty block and reads each owner; applying checks a copy of
 * the block first and writes the copy's values out, touching the caller's block only to clear its
 * request bits. The profile functions put the record encoding around these two steps. The sound
 * engine and the input may be absent, so their use is guarded by a null test. The details level is
 * remembered here, because the drawing settings it spreads into are not read back.
 */
#include "screens/options/options_store.h"

#include "audio/engine/sound_engine.h"
#include "audio/music/music_control.h"
#include "core/console/console.h"
#include "core/io/streams/stream.h"
#include "core/text/resource_path.h"
#include "interface/controller/game_interface.h"
#include "interface/controller/options/interface_options.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "interface/session/order_session.h"
#include "players/profiles/profiles.h"
#include "render/camera/views.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "scene/scene_graphics.h"
#include "scene/terrain/terrain_scene.h"
#include "ui/input.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <algorithm>
#include <cmath>

namespace {

// String resources of the defaults' console file: "Players" and "player_init.con".
constexpr uint32_t kPlayerInitString = 6919;
// The interface layout variant options use.
constexpr int kLayoutVariant = 1;
// The draw features of the details presets.
constexpr int32_t kFeatureRain = 0;
constexpr int32_t kFeatureSnow = 1;
constexpr int32_t kFeatureLowResolution = 13;
constexpr uint32_t kMeshLightingBits = 0x3;

// The sound engine's variables, or their defaults when there is no engine.
SSoundVariables SoundValues()
{
    CSoundEngine* engine = SoundEngine();
    // The result is a copy: GatherOptions reads one snapshot and cannot change the engine through
    // it.
    return engine != nullptr ? engine->Variables() : SSoundVariables{};
}

int32_t ClampVolume(int32_t v) { return std::clamp(v, 0, OptionBounds::kMaxVolume); }

// Has to run before a clamp: every comparison with a NaN is false, so std::clamp would hand a NaN
// straight through.
float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

float ClampFactor(float v)
{
    return std::clamp(FiniteOr(v, 1.0f), OptionBounds::kMinSpeedFactor, OptionBounds::kMaxSpeedFactor);
}

void SetInterfaceFlag(uint32_t flag, bool on)
{
    // Changes one flag in the shared word and leaves the others as they are.
    uint32_t& flags = InterfaceState().flags;
    flags = on ? flags | flag : flags & ~flag;
}

// Picks the profile from the live auto zoom flag, so the flag must be set before this is called.
void SelectCameraPreset() { Cameras().ApplyCameraProfile(InterfaceState().Has(kInterfaceAutoZoom) ? 1 : 0); }

// The speed request: the tick rate, except in a network game, whose peers keep the rate they
// agreed on.
void RequestGameRate(int32_t rate)
{
    // The test for a positive rate also guards the cast: a negative rate would turn into a huge
    // unsigned one.
    if (GameRecord().state != eGameNetwork && rate > 0)
        GameServices().pacing->SetGameRate(uint32_t(rate));
}

// The music volumes of one source follow the volumes again when that source plays.
void RefreshMusic(int32_t source)
{
    if (CSoundEngine* engine = SoundEngine())
        engine->RefreshMusicLevel(source);
}

void ApplyVoice(bool on)
{
    IOrderSession& session = OrderSession();
    const bool was = session.UseNetVoice() != 0;
    if (was != on)
        session.SetUseNetVoice(on ? 1 : 0);
    auto* controller = dynamic_cast<CGameInterface*>(GameRecord().interface);
    // The session's setting has been stored by now; only the message is held back when the state
    // is eGameFrontEnd or later, or the current interface is not a CGameInterface.
    if (GameRecord().state >= eGameFrontEnd || controller == nullptr)
        return;
    if (!on)
        session.UpdateVoicePlayers(0);
    controller->SendVoiceState(on ? 1 : 0);
}

} // namespace

SOptionsState& OptionsState()
{
    // Built on the first call, so the details level reads 1 until SetDetailsLevel stores another.
    static SOptionsState state;
    return state;
}

// Only the default case, the game music, depends on the master volume; the other two use a fixed
// 128 in its place. Master 128 and music 102 give 13056 / 510 = 25, a movie volume of 127 gives
// 16256 / 510 = 31, and the division drops the fraction.
int32_t EffectiveMusicVolume(int32_t source, int32_t masterVolume, int32_t musicVolume, int32_t movieVolume,
                             int32_t interfaceTrackVolume)
{
    switch (source) {
    case eMusicVideoTrack:
        return movieVolume * 128 / 510;
    case eMusicInterface:
        return interfaceTrackVolume * 128 / 510;
    default:
        return masterVolume * musicVolume / 510;
    }
}

SOptionsBlock SanitizeOptions(const SOptionsBlock& in)
{
    using namespace OptionBounds;
    // Works on a copy, and what is not checked below passes through unchanged: the flag words, the
    // scheme bytes and the network frequency.
    SOptionsBlock b = in;
    b.detailsLevel = std::clamp(b.detailsLevel, 0, kMaxDetailsLevel);
    for (float& g : b.gamma)
        g = std::clamp(FiniteOr(g, 1.0f), kMinGamma, kMaxGamma);
    b.tunnelAmbient = std::clamp(FiniteOr(b.tunnelAmbient, 0.3f), 0.0f, 1.0f);
    b.gameSpeed = std::clamp(b.gameSpeed, kMinGameSpeed, kMaxGameSpeed);
    // Zero and negative periods become the default of 5, not the nearest legal value, 1.
    if (b.autosavePeriod < 1)
        b.autosavePeriod = 5;
    b.mouseScroll = ClampFactor(b.mouseScroll);
    b.keyboardScroll = ClampFactor(b.keyboardScroll);
    b.sensitivity = ClampFactor(b.sensitivity);
    // One bad half discards the whole binding: key 300 with modifier 0 loses both, so no half of a
    // broken pair stays in use.
    for (SKeyBinding& binding : b.bindings)
        if (binding.key > 255 || binding.modifier > 255)
            binding = SKeyBinding{};
    for (int32_t* volume : {&b.masterVolume, &b.musicVolume, &b.effectsVolume, &b.unitVolume, &b.buildingVolume,
                            &b.interfaceVolume, &b.environmentVolume, &b.movieVolume, &b.interfaceTrackVolume,
                            &b.briefingVolume})
        *volume = ClampVolume(*volume);
    return b;
}

void SetLiveGamma(float red, float green, float blue)
{
    // The values are stored even when the renderer cannot show them, so GatherOptions still finds
    // the player's gamma and a save keeps it.
    SRenderState& state = RenderState();
    state.gammaRed = red;
    state.gammaGreen = green;
    state.gammaBlue = blue;
    if (state.gammaSupported != 0 && RendererTable().SetGamma != nullptr)
        RendererTable().SetGamma(red, green, blue);
}

void SetLiveTunnelLight(float light) { TerrainScene().environment.tunnelAmbient = {light, light, light}; }

void SetLiveMouseSensitivity(float sensitivity)
{
    if (CInput* input = InterfaceInput())
        input->m_sensitivity = sensitivity;
}

void SetLiveMusicVolume(int32_t volume)
{
    if (CSoundEngine* engine = SoundEngine()) {
        // The variable is written first, since the refresh is given only the source and no volume.
        engine->Variables().trackVolume = volume;
        engine->RefreshMusicLevel(eMusicGameTrack);
    }
}

void SetDetailsLevel(int32_t level)
{
    OptionsState().detailsLevel = level;
    // The level indexes a table of three entries below, so it must be 0 to 2 from here on; another
    // value leaves the drawing settings alone.
    if (level < 0 || level > OptionBounds::kMaxDetailsLevel)
        return;
    SSceneGraphics& graphics = SceneGraphics();
    CTerrainScene& scene = TerrainScene();
    graphics.meshShadow = level == 0 ? 0 : 1;
    // Levels 1 and 2 share the second branch; what separates them is the low resolution distance
    // and the mesh lighting further down.
    if (level == 0) {
        scene.EnableSceneOption(kFeatureLowResolution);
        scene.DisableSceneOption(kFeatureRain);
        scene.DisableSceneOption(kFeatureSnow);
        scene.SetFogMode(eFogBlack);
    } else {
        scene.DisableSceneOption(kFeatureLowResolution);
        scene.EnableSceneOption(kFeatureRain);
        scene.EnableSceneOption(kFeatureSnow);
        scene.SetFogMode(eFogWhite);
    }
    static constexpr float kLowResDistances[3] = {225.0f, 361.0f, 625.0f};
    graphics.lowResDistance = kLowResDistances[level];
    graphics.meshSpots = level == 0 ? 0 : 1;
    // Only the two low bits belong to the preset: levels 0 and 1 clear both, and the other bits of
    // meshLighting keep their values.
    if (level < 2) {
        graphics.meshLighting &= ~kMeshLightingBits;
    } else {
        graphics.meshLighting |= 0x1;
        // The second lighting bit needs a renderer that draws meshes in several passes.
        if (RenderState().multiPassCapable != 0)
            graphics.meshLighting |= 0x2;
    }
}

void GatherOptions(SOptionsBlock* block)
{
    SOptionsBlock& b = *block;
    // The flag words are only added to below, so a reused block has to be emptied first or its old
    // bits would survive. The request bits and the network frequency are not filled in, so a
    // gathered block asks for no toolbar or scheme change.
    b = SOptionsBlock{};
    const SInterfaceState& s = InterfaceState();
    const SSoundVariables sound = SoundValues();
    const CInput* input = InterfaceInput();
    if (MusicControl().IsMusicOn() != 0)
        b.generalFlags |= OptionsGeneral::Music;
    if (s.Has(kInterfaceNoRotation))
        b.generalFlags |= OptionsGeneral::LockedCamera;
    if (AutoSaveSettings().enabled != 0)
        b.generalFlags |= OptionsGeneral::Autosave;
    if (s.Has(kInterfaceAutoZoom))
        b.generalFlags |= OptionsGeneral::AutoZoom;
    b.masterVolume = sound.generalVolume;
    b.detailsLevel = OptionsState().detailsLevel;
    const SRenderState& render = RenderState();
    b.gamma[0] = render.gammaRed;
    b.gamma[1] = render.gammaGreen;
    b.gamma[2] = render.gammaBlue;
    // One component is enough, because SetLiveTunnelLight and the defaults write the same value to
    // all three.
    b.tunnelAmbient = TerrainScene().environment.tunnelAmbient.red;
    b.gameSpeed = int32_t(GameServices().pacing->GameRate());
    b.autosavePeriod = AutoSaveSettings().minutes;
    if (s.Has(kInterfaceBarAtBottom))
        b.interfaceFlags |= OptionsInterface::BarAtBottom;
    if (GetSelectionType() == 0)
        b.interfaceFlags |= OptionsInterface::SquareSelection;
    if (input != nullptr && input->m_reverseMouse != 0)
        b.interfaceFlags |= OptionsInterface::MouseReversed;
    b.SetSchemeName(Profiles().GetModeProfileRecord(-1).GetText());
    b.mouseScroll = s.mouseScroll;
    b.keyboardScroll = s.kbdScroll;
    b.sensitivity = input != nullptr ? input->m_sensitivity : 1.0f;
    b.bindings = KeyBindings();
    // The sign of the pan factor holds the channel swap: above zero means swapped. Its size is not
    // stored.
    if (sound.panFactor > 0)
        b.stereoFlags |= 1;
    b.musicVolume = sound.trackVolume;
    b.effectsVolume = sound.fxVolume;
    b.unitVolume = sound.unitsVolume;
    b.buildingVolume = sound.buildingsVolume;
    // The names cross over: the block's interfaceVolume is the engine's interfaceSoundVolume,
    // while the engine's interfaceVolume is the music track's level and goes to
    // interfaceTrackVolume. ApplyOptions crosses them back the same way.
    b.interfaceVolume = sound.interfaceSoundVolume;
    b.environmentVolume = sound.environmentVolume;
    b.movieVolume = sound.movieVolume;
    b.interfaceTrackVolume = sound.interfaceVolume;
    b.briefingVolume = sound.briefingsVolume;
    if (OrderSession().UseNetVoice() != 0)
        b.voiceFlags |= 1;
}

void ApplyOptions(SOptionsBlock& block)
{
    // Values come from the checked copy, but the two request bits are tested and cleared in the
    // caller's block, so applying the same block again does not repeat the layout or the scheme
    // change.
    const SOptionsBlock b = SanitizeOptions(block);
    CSoundEngine* engine = SoundEngine();
    CInput* input = InterfaceInput();
    // 1 to 3: music, camera, autosave and the master volume.
    MusicControl().SetPlayMusic((b.generalFlags & OptionsGeneral::Music) != 0 ? 1 : 0);
    SetInterfaceFlag(kInterfaceNoRotation, (b.generalFlags & OptionsGeneral::LockedCamera) != 0);
    SetInterfaceFlag(kInterfaceAutoZoom, (b.generalFlags & OptionsGeneral::AutoZoom) != 0);
    // Comes after the auto zoom flag is set, because the preset is chosen from that flag.
    SelectCameraPreset();
    AutoSaveSettings().enabled = (b.generalFlags & OptionsGeneral::Autosave) != 0 ? 1 : 0;
    if (engine != nullptr)
        engine->Variables().generalVolume = b.masterVolume;
    // 4 to 8: drawing, the game speed and the autosave period.
    SetDetailsLevel(b.detailsLevel);
    SetLiveGamma(b.gamma[0], b.gamma[1], b.gamma[2]);
    SetLiveTunnelLight(b.tunnelAmbient);
    RequestGameRate(b.gameSpeed);
    AutoSaveSettings().minutes = b.autosavePeriod;
    // 9 to 11: the toolbar position, the selection, the mouse and the scheme.
    if ((block.interfaceFlags & OptionsInterface::BarMoved) != 0) {
        SetInterfaceLayoutOptions((b.interfaceFlags & OptionsInterface::BarAtBottom) != 0 ? 1 : 0, kLayoutVariant, 0);
        block.interfaceFlags &= ~OptionsInterface::BarMoved;
    }
    SetSelectionType((b.interfaceFlags & OptionsInterface::SquareSelection) != 0 ? 0 : 1);
    if (input != nullptr)
        input->m_reverseMouse = (b.interfaceFlags & OptionsInterface::MouseReversed) != 0 ? 1 : 0;
    const char* scheme = nullptr;
    if ((block.interfaceFlags & OptionsInterface::SchemeChanged) != 0) {
        // A profile made before any scheme was chosen stores none: the current scheme stays.
        if (b.SchemeName(&scheme) && scheme[0] != 0)
            Profiles().SetModeProfileRecord(scheme, -1);
        // Cleared even when the name was empty or had no NUL: the request counts as handled either
        // way.
        block.interfaceFlags &= ~OptionsInterface::SchemeChanged;
    }
    // 12 and 13: scroll speeds, sensitivity and the bindings.
    SInterfaceState& s = InterfaceState();
    s.mouseScroll = b.mouseScroll;
    s.kbdScroll = b.keyboardScroll;
    if (input != nullptr)
        input->m_sensitivity = b.sensitivity;
    KeyBindings() = b.bindings;
    // 14 to 16: the sound.
    if (engine != nullptr) {
        SSoundVariables& v = engine->Variables();
        // Taking the absolute value first makes this repeatable: a factor of 0.5 or -0.5 becomes
        // 0.5 when swapped and -0.5 when not, however often the block is applied.
        v.panFactor = (b.stereoFlags & 1) != 0 ? std::fabs(v.panFactor) : -std::fabs(v.panFactor);
        v.trackVolume = b.musicVolume;
        // Each refresh follows the write of its own volume, and the master volume was set further
        // up, so the new values are in place when the level is worked out.
        RefreshMusic(eMusicGameTrack);
        v.movieVolume = b.movieVolume;
        RefreshMusic(eMusicVideoTrack);
        v.interfaceVolume = b.interfaceTrackVolume;
        RefreshMusic(eMusicInterface);
        v.fxVolume = b.effectsVolume;
        v.unitsVolume = b.unitVolume;
        v.buildingsVolume = b.buildingVolume;
        v.interfaceSoundVolume = b.interfaceVolume;
        v.briefingsVolume = b.briefingVolume;
        v.environmentVolume = b.environmentVolume;
    }
    // 17: voice chat.
    const bool voice = (b.voiceFlags & 1) != 0;
    // Tested here because ApplyVoice sends the voice state even when nothing changed; an unchanged
    // choice sends nothing.
    if (voice != (OrderSession().UseNetVoice() != 0))
        ApplyVoice(voice);
}

// Writes the live settings directly, without a block, so no request bit is involved and the
// toolbar is laid out again every time. The scheme is left alone by the assignments here.
void ResetOptionsToDefaults()
{
    CSoundEngine* engine = SoundEngine();
    MusicControl().SetPlayMusic(1);
    SetInterfaceFlag(kInterfaceNoRotation, true);
    SetInterfaceFlag(kInterfaceAutoZoom, true);
    SelectCameraPreset();
    AutoSaveSettings().enabled = 1;
    if (engine != nullptr)
        engine->Variables().generalVolume = 128;
    SetDetailsLevel(1);
    SetLiveGamma(1.0f, 1.0f, 1.0f);
    TerrainScene().environment.tunnelAmbient = {0.3f, 0.3f, 0.3f};
    RequestGameRate(20);
    AutoSaveSettings().minutes = 5;
    SetInterfaceLayoutOptions(1, kLayoutVariant, 0);
    SetSelectionType(1);
    CInput* input = InterfaceInput();
    if (input != nullptr)
        input->m_reverseMouse = 0;
    SInterfaceState& s = InterfaceState();
    s.mouseScroll = 1.0f;
    s.kbdScroll = 1.0f;
    if (input != nullptr)
        input->m_sensitivity = 1.0f;
    KeyBindings() = DefaultKeyBindings();
    if (engine != nullptr) {
        SSoundVariables& v = engine->Variables();
        // A negative factor means the channels are not swapped.
        v.panFactor = -std::fabs(v.panFactor);
        v.trackVolume = 102;
        v.movieVolume = 127;
        v.interfaceVolume = 127;
        for (int32_t source : {eMusicGameTrack, eMusicVideoTrack, eMusicInterface})
            RefreshMusic(source);
        v.unitsVolume = 127;
        v.buildingsVolume = 127;
        v.interfaceSoundVolume = 127;
        v.environmentVolume = 127;
        v.fxVolume = 204;
        v.briefingsVolume = 204;
    }
    OrderSession().SetUseNetVoice(0);
    auto* controller = dynamic_cast<CGameInterface*>(GameRecord().interface);
    // Unlike ApplyOptions, this sends the off state even if voice chat was off already.
    if (GameRecord().state < eGameFrontEnd && controller != nullptr)
        controller->SendVoiceState(0);
    // Runs last, so that whatever the console file sets stands over the defaults above.
    CRefString path;
    FormatResourcePath(&path, kPlayerInitString, nullptr);
    CRefString line("@");
    line += path.GetText();
    ExecuteConsoleLine(line.GetText(), 0);
}

int WriteProfileOptions(CStream& stream)
{
    SOptionsBlock block;
    GatherOptions(&block);
    const SOptionsRecord record = EncodeOptionsRecord(block);
    return stream.Write(record.data(), kOptionsRecordSize).IsGood() ? 1 : 0;
}

int ReadProfileOptions(CStream& stream)
{
    SOptionsRecord record{};
    if (!stream.Read(record.data(), kOptionsRecordSize).IsGood())
        return 0;
    SOptionsBlock block = DecodeOptionsRecord(record);
    // Without these bits ApplyOptions would pass over the stored toolbar position and scheme.
    block.interfaceFlags |= OptionsInterface::BarMoved | OptionsInterface::SchemeChanged;
    ApplyOptions(block);
    return 1;
}

void CProfileOptionsService::BuildOptionsRecord(SOptionsRecord* record)
{
    SOptionsBlock block;
    GatherOptions(&block);
    *record = EncodeOptionsRecord(block);
}

void CProfileOptionsService::ApplyOptionsRecord(const SOptionsRecord& record)
{
    // Adds no request bits, unlike ReadProfileOptions: the toolbar and the scheme follow only if
    // the record carries them. Clearing happens in this local block, so the caller's record stays
    // as it was.
    SOptionsBlock block = DecodeOptionsRecord(record);
    ApplyOptions(block);
}

void CProfileOptionsService::ResetOptions(CProfiles& /*profiles*/) { ResetOptionsToDefaults(); }
