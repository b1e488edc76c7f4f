// The long-range strikes of buildings: silos that a ballistic control fires in turn, each
// launching the missile it holds and waiting empty for the next one, and bombing controls that
// charge together with the other bombing controls of their type and then send an air strike (or
// a spy flight) through their owner's air-strike launch, warning the players near the target.
// The silo's load comes from the supply (StartSiloLoading).

#include "buildings/building.h"

#include "buildings/copula/copula_frames.h"
#include "objects/active/active_services.h"
#include "objects/sight/fog_planes.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "weapons/projectiles/projectile.h"
#include "world/game/game_record.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <algorithm>
#include <cstdlib>

namespace {

using copula::EAnimation;

// Played in two parts: SiloLaunching steps it up to half its frames, SiloClosing runs the rest and
// sets it back to frame 0.
constexpr EAnimation kLaunchAnimation = copula::kOpening;  // animation A
constexpr EAnimation kFlightAnimation = copula::kBuilding; // animation B

namespace State {
// SiloTick moves a silo from Ready through Launching, Cooling and Closing to Empty, and from
// Loading back to Ready. It has no step out of Empty, so the change to Loading has to come from
// outside the tick.
constexpr int32_t SiloReady = 9;
constexpr int32_t SiloEmpty = 10;
constexpr int32_t SiloLaunching = 11;
constexpr int32_t SiloCooling = 12;
constexpr int32_t SiloClosing = 13;
constexpr int32_t SiloLoading = 14;
// Charging leads to Ready in BombingControlTick, and Ready to Flying in StartAirStrike. Flying
// ends in Charging when the strike started and in Ready when it did not.
constexpr int32_t Charging = 25;
constexpr int32_t Ready = 26;
constexpr int32_t Flying = 27;
} // namespace State

constexpr int32_t kCoolingTicks = 40;
// The value read from this column is a percentage added to the missile's damage, while the range
// column below is added as a plain amount.
constexpr int kDamageBonusColumn = 3;
constexpr int kRangeBonusColumn = 6;
// Talk events below this number are the player's reports (the others are not spoken).
constexpr int kTalkEvents = 23;
constexpr int kAlertHeight = 2048;
constexpr uint8_t kLaunchMark = 1;

int TileDistance(int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    // Approximates the straight distance without a square root: for (6, -4) it gives 6 + 4 / 2 =
    // 8, where the true length is about 7.2. Range checks for silos and air strikes both use it,
    // so they agree on what is in reach.
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

int GroundAltitude(int tileX, int tileY)
{
    // The plane is indexed only after the tile check, and a tile outside it counts as height 0.
    // The mask keeps the low 13 bits of the stored value, so the upper bits must not be read as
    // height.
    return IsPlaneTile(tileX, tileY) ? Planes().groundHeight[TileIndex(tileX, tileY)] & 0x1FFF : 0;
}

// "Counts down to 0": true on the tick whose value before the decrement was 1 or less.
bool CountDown(int32_t& timer) { return timer-- <= 1; }

int32_t RecordValue(int32_t templateRef, int index)
{
    // A reference without a record yields 0, so a silo with no valid missile template still gets
    // usable sums for range and damage.
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record != nullptr ? record->GetValue(index) : 0;
}

// The point of mesh slot 4 (where missiles leave and launch effects show) at the building's heading.
SMapPosition LaunchPoint(CBuilding& building)
{
    SMapPosition at = building.GetPosition();
    SMapOffset offset{};
    // Without a mesh, or when the slot has no position, the building's own position is the launch
    // point.
    if (const IObjectMesh* mesh = building.GetMesh())
        if (mesh->GetSlotPositionAt(BuildingSlot::SiloLaunch, building.GetHeading(), &offset)) {
            at.x = uint16_t(at.x + offset.x);
            at.y = uint16_t(at.y + offset.y);
            at.z = uint16_t(at.z + offset.z);
        }
    return at;
}

// The players present in the 3 x 3 cells around a target tile, inside the world.
uint16_t PresenceAround(CBuilding& building, int tileX, int tileY)
{
    CWorldPlayer* owner = building.GetOwner();
    const CWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    if (world == nullptr)
        return 0;
    // The right and bottom edges of the rectangle are exclusive, hence the - 1 in the cell limits
    // below.
    const STileRect& r = world->rect;
    uint16_t mask = 0;
    // A cell is 4 x 4 tiles. Tile row 21 lies in cell row 5, so rows 4 to 6 are read, which covers
    // tiles 16 to 27; at the world's edge the range is cut to the cells inside.
    for (int cy = std::max((tileY >> 2) - 1, r.top >> 2); cy <= std::min((tileY >> 2) + 1, (r.bottom - 1) >> 2); ++cy)
        for (int cx = std::max((tileX >> 2) - 1, r.left >> 2); cx <= std::min((tileX >> 2) + 1, (r.right - 1) >> 2);
             ++cx)
            mask |= Planes().playerMask[CellIndex(cx, cy)];
    return mask;
}

// Calls f for every other live building of the owner with the same template reference.
template <class F>
void ForEachSameType(CBuilding& building, F f)
{
    CWorldPlayer* owner = building.GetOwner();
    if (owner == nullptr)
        return;
    CObjectRefArray** list = owner->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CBuilding* other = CBuilding::From((**list)[i]);
        if (other != nullptr && other != &building && other->GetTemplateRef() == building.GetTemplateRef())
            f(*other);
    }
}

// The damages of the weapons mounted on the building, summed.
int WeaponSum(CBuilding& building, bool electric)
{
    CActiveWorld& weapons = ActiveServices::Get();
    int sum = 0;
    for (int slot = 0; slot < CActive::kMountSlots; ++slot)
        if (CGameObject* mounted = building.GetMountedObject(slot, 0))
            sum += electric ? weapons.GetWeaponElectricDamage(mounted) : weapons.GetWeaponDamage(mounted);
    return sum;
}

} // namespace

// --- silos -----------------------------------------------------------------------------------------

int CBuilding::GetStrikeRange()
{
    // A silo's reach also includes the Fire value of the missile template, so it changes with the
    // missile type. A bombing control uses its template range with no bonus.
    switch (m_data.kind) {
    case eBuildingSilo:
        return GetTypeValue(kRangeBonusColumn) + GetTemplateValue(BuildingValue::MissileRange) +
               RecordValue(m_data.missileTemplate, ProjectileValue::Fire);
    case eBuildingBombingControl:
        return GetTemplateValue(BuildingValue::MissileRange);
    default:
        return 0;
    }
}

int CBuilding::GetDamage()
{
    if (m_data.kind != eBuildingSilo)
        return WeaponSum(*this, false);
    const int value = RecordValue(m_data.missileTemplate, ProjectileValue::HPHit);
    // The bonus is a percentage and the division drops the fraction: 150 with a bonus of 15 gives
    // 150 + 22 = 172. SiloTick passes the same bonus part to the missile.
    return value + value * GetTypeValue(kDamageBonusColumn) / 100;
}

int CBuilding::GetElectricDamage()
{
    if (m_data.kind != eBuildingSilo)
        return WeaponSum(*this, true);
    const int value = RecordValue(m_data.missileTemplate, ProjectileValue::ELHit);
    return value + value * GetTypeValue(kDamageBonusColumn) / 100;
}

int CBuilding::IsSiloReady() const
{
    // A loading silo counts as ready too, because a target given to it now is kept and fired at
    // once the loading countdown has ended.
    return m_data.state == State::SiloReady || (m_data.kind == eBuildingSilo && m_data.state == State::SiloLoading);
}

// Only stores the target; the launch itself starts in SiloTick when the state is SiloReady.
// Returns 0 and leaves the old target alone when the tile is out of range; a distance equal to the
// range is accepted.
int CBuilding::SiloTakeTarget(int tileX, int tileY)
{
    if (TileDistance(tileX - GetTileX(), tileY - GetTileY()) > GetStrikeRange())
        return 0;
    m_data.targetSet = 1;
    // Stored as map coordinates of the tile's centre with the ground height, ready for the
    // missile's Start. The air strike uses the same field for plain tile numbers.
    m_data.target =
        SMapPosition{uint16_t(TileCentre(tileX)), uint16_t(TileCentre(tileY)), uint16_t(GroundAltitude(tileX, tileY))};
    return 1;
}

void CBuilding::MoveSiloToEnd(CBuilding* silo)
{
    // A silo that is not in the list, or is already last, needs no move.
    const int32_t index = m_extensions.IndexOf(silo);
    if (index < 0 || index == m_extensions.GetCount() - 1)
        return;
    // The extra reference keeps the silo alive between leaving the list and being added again, in
    // case the list held the last one.
    silo->AddRef();
    // With silos A, B, C, moving A leaves B, C, A, so the next order goes to B.
    m_extensions.RemoveAt(index, 1);
    m_extensions.Add(silo);
    silo->Release();
}

void CBuilding::SuperAttack(int tileX, int tileY, int /*height*/)
{
    if (m_data.kind == eBuildingBallisticControl) {
        // Only the front silo is asked. If the target is out of its range nothing is launched and
        // the order stays, so the same silo is asked next time.
        CBuilding* first = m_extensions.GetCount() > 0 ? From(m_extensions.LiveAt(0)) : nullptr;
        if (first != nullptr && first->SiloTakeTarget(tileX, tileY))
            MoveSiloToEnd(first);
    } else if (m_data.kind == eBuildingSilo && m_parent != nullptr) {
        // A silo ordered directly also goes to the end of its control's list, so the control's
        // next order prefers a silo that has not just been used.
        if (SiloTakeTarget(tileX, tileY))
            m_parent->MoveSiloToEnd(this);
    }
}

void CBuilding::SiloTick()
{
    SBuildingData& d = m_data;
    switch (d.state) {
    case State::SiloReady: {
        if (d.targetSet == 0)
            return;
        copula::SetFrame(*this, kLaunchAnimation, 0);
        // The state changes before the missile is created. If its template fails, the silo does
        // not try again on each tick but runs through opening, cooling and closing, and the target
        // is cleared on the way.
        d.state = State::SiloLaunching;
        auto* missile = new CProjectile;
        if (!missile->InitFromTemplate(d.missileTemplate)) {
            missile->Release();
            return;
        }
        // The silo must take its reference before the creating one is released, since the calls
        // below still use the missile.
        SetMissile(missile);
        missile->Release(); // the silo holds it until it is let go
        const SMapPosition target = d.target;
        // The missile is made visible to those who see the silo and also to the players present
        // around the target.
        missile->SetSeenMask(uint16_t(GetVisibility() | PresenceAround(*this, target.TileX(), target.TileY())));
        const int bonus = GetTypeValue(kDamageBonusColumn);
        // Launch receives the bonus amounts, not the totals: an HPHit of 200 with a bonus of 15
        // passes 30. The range passed leaves out the missile's own Fire value, which
        // GetStrikeRange adds.
        missile->Launch(bonus * missile->GetTemplateValue(ProjectileValue::HPHit) / 100,
                        bonus * missile->GetTemplateValue(ProjectileValue::ELHit) / 100,
                        GetTypeValue(kRangeBonusColumn) + GetTemplateValue(BuildingValue::MissileRange), this, -1, 0);
        missile->SetPosition(LaunchPoint(*this), SDirection{0, 64, 0}, 1);
        missile->Start(target);
        // The missile has its target but waits in the silo until SiloLaunching calls
        // ReleaseLaunch.
        missile->HoldLaunch();
        return;
    }
    case State::SiloLaunching: {
        const int frames = copula::FrameCount(*this, kLaunchAnimation);
        int frame = copula::Frame(*this, kLaunchAnimation);
        // One frame per tick, never past the last. With 20 frames the missile leaves on the tenth
        // tick of this state, at frame 10; with one frame or none it leaves on the first tick.
        if (frame < frames - 1)
            copula::SetFrame(*this, kLaunchAnimation, ++frame);
        if (frame < frames / 2)
            return;
        // The cast gives null when no missile is held, and the rest of the launch then goes on
        // without one. ReleaseLaunch has to come before SetMissile(nullptr), which gives up the
        // silo's hold.
        if (auto* missile = dynamic_cast<CProjectile*>(m_missile))
            missile->ReleaseLaunch();
        SetMissile(nullptr);
        MarkStateFlags(kLaunchMark);
        const int32_t effect = GetTemplateValue(BuildingValue::LaunchEffect);
        // Both -1 and 0 mean that the template has no launch effect.
        if (effect != -1 && effect != 0)
            ObjectServices::World().StartAnimatedEffect(effect, LaunchPoint(*this), 0, GetVisibility());
        // Cleared only once the missile is gone. A target given from here on stays set through
        // cooling, closing and loading, and starts the next launch.
        d.targetSet = 0;
        d.state = State::SiloCooling;
        // CountDown succeeds on the call that sees 1, so a timer of 40 ends on the fortieth
        // cooling tick.
        d.timer = kCoolingTicks;
        return;
    }
    case State::SiloCooling:
        if (CountDown(d.timer))
            d.state = State::SiloClosing;
        return;
    case State::SiloClosing: {
        // Goes on from the frame where the launch stopped. With 20 frames that is frame 10: nine
        // ticks reach frame 19, and the tenth resets the animation and empties the silo.
        const int frame = copula::Frame(*this, kLaunchAnimation);
        if (frame >= copula::FrameCount(*this, kLaunchAnimation) - 1) {
            copula::SetFrame(*this, kLaunchAnimation, 0);
            d.state = State::SiloEmpty;
            // The owner is asked once, on the tick the silo becomes empty; later ticks in
            // SiloEmpty do nothing.
            if (CWorldPlayer* owner = GetOwner())
                owner->AssignUnitToBuilding(this, 0);
        } else {
            copula::SetFrame(*this, kLaunchAnimation, frame + 1);
        }
        return;
    }
    case State::SiloLoading:
        // The timer must have been set by whoever put the silo into SiloLoading. A waiting target
        // is fired at on the tick after this change.
        if (CountDown(d.timer))
            d.state = State::SiloReady;
        return;
    default:
        return;
    }
}

// --- bombing controls ------------------------------------------------------------------------------

void CBuilding::SetChargeState(int32_t timer, int32_t state)
{
    // A control in flight keeps its own state, so the shared charge cannot cut off a strike that
    // has begun.
    if (m_data.state == State::Flying)
        return;
    // The refresh is asked for only when the state changes; the timer alone changes on every
    // charging tick.
    if (m_data.state != state)
        SetFlagBits(BuildingObjectFlag::RefreshOffer);
    m_data.state = state;
    m_data.timer = timer;
}

int CBuilding::GetProgressValue() const
{
    if (m_data.kind != eBuildingBombingControl)
        return 0;
    // StartAirStrike sets the timer to 0, so a flying control would show no progress if it were
    // read here; Ready and Flying report the full charge instead.
    return m_data.state == State::Ready || m_data.state == State::Flying ? GetTemplateValue(BuildingValue::ChargeTime)
                                                                         : m_data.timer;
}

int CBuilding::GetProgressMax() const
{
    return m_data.kind == eBuildingBombingControl ? GetTemplateValue(BuildingValue::ChargeTime) : 0;
}

int CBuilding::GetChargePercent() const
{
    const int32_t charge = GetTemplateValue(BuildingValue::ChargeTime);
    // The product is taken in 64 bits because a timer above 21,474,836 would overflow 32 bits when
    // multiplied by 100. A timer of 450 out of 1800 gives 25; a charge time of 0 gives 0 instead
    // of a division by zero.
    return charge != 0 ? int(int64_t(m_data.timer) * 100 / charge) : 0;
}

void CBuilding::StartAirStrike(int tileX, int tileY, int height)
{
    SBuildingData& d = m_data;
    // Needs a full charge and a target on the ground level; any other height is refused without a
    // sign to the caller.
    if (d.state != State::Ready || height != 0)
        return;
    if (TileDistance(tileX - GetTileX(), tileY - GetTileY()) > GetStrikeRange())
        return;
    // These are tile numbers, not map coordinates. BombingControlTick hands them on as tiles, and
    // LaunchAircraft and AlertPlayers convert them to tile centres, so converting here would do it
    // twice.
    d.target = SMapPosition{uint16_t(tileX), uint16_t(tileY), 0};
    d.timer = 0;
    d.state = State::Flying;
    copula::SetFrame(*this, kFlightAnimation, 0);
    SetFlagBits(BuildingObjectFlag::RefreshOffer);
    // One strike restarts the charge of every bombing control of the type.
    ForEachSameType(*this, [](CBuilding& other) {
        // Another control that is already flying finishes its own strike and is not reset.
        if (other.m_data.state == State::Flying)
            return;
        if (other.m_data.state != State::Charging)
            other.SetFlagBits(BuildingObjectFlag::RefreshOffer);
        other.m_data.state = State::Charging;
        other.m_data.timer = 0;
    });
}

int CBuilding::LaunchAircraft(int tileX, int tileY, int /*height*/)
{
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return 0;
    // The template names a kind, from which a type is looked up for this owner. With -1 there is
    // none, and the 0 returned makes BombingControlTick give the charge back.
    const int32_t payload =
        ActiveServices::Get().FindTypeOfKind(owner, GetTemplateValue(BuildingValue::MissileTemplate));
    if (payload == -1)
        return 0;
    const SMapPosition target{uint16_t(TileCentre(tileX)), uint16_t(TileCentre(tileY)),
                              uint16_t(GroundAltitude(tileX, tileY))};
    return owner->BombingAttackFrom(GetPosition(), target, GetTemplateValue(BuildingValue::AircraftTemplate), payload,
                                    GetTemplateValue(BuildingValue::StrikeCount),
                                    GetTemplateValue(BuildingValue::StrikeSpread),
                                    GetTemplateValue(BuildingValue::StrikeDelay), 1);
}

void CBuilding::AlertPlayers(int notice, int tileX, int tileY, int upper)
{
    CWorldPlayer* owner = GetOwner();
    const CWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    // The tile check must come before the height planes are indexed below.
    if (world == nullptr || !IsPlaneTile(tileX, tileY))
        return;
    const int layer = upper != 0 ? 1 : 0;
    const int index = TileIndex(tileX, tileY);
    // The place reported to the players: a fixed height for the upper level, otherwise the higher
    // of the ground and the top height stored for the tile.
    const SMapPosition at{
        uint16_t(TileCentre(tileX)), uint16_t(TileCentre(tileY)),
        uint16_t(upper != 0 ? kAlertHeight
                            : std::max(Planes().groundHeight[index] & 0x1FFF, int(Planes().topHeight[layer][index])))};
    const STileRect& r = world->rect;
    // One bit per player and cell; with no plane for the layer, nothing is treated as hidden.
    const uint16_t* hidden = FogPlane(layer);
    uint16_t collected = 0;
    for (int cy = std::max((tileY >> 2) - 1, r.top >> 2); cy <= std::min((tileY >> 2) + 1, (r.bottom - 1) >> 2); ++cy)
        for (int cx = std::max((tileX >> 2) - 1, r.left >> 2); cx <= std::min((tileX >> 2) + 1, (r.right - 1) >> 2);
             ++cx) {
            const int cell = CellIndex(cx, cy);
            // Players count only in cells not hidden from them. With presence 0110 and hidden 0100
            // the cell adds 0010, so only player slot 1 is warned.
            collected |= uint16_t(Planes().playerMask[cell] & ~(hidden != nullptr ? hidden[cell] : 0));
        }
    for (int p = 0; p < kPlayerSlots; ++p) {
        if ((collected & (1u << p)) == 0)
            continue;
        const CPlayer* player = GetPlayerSlot(p);
        CWorldPlayer* other = player != nullptr ? player->GetWorldPlayer(owner->GetWorldIndex()) : nullptr;
        // The owner gets no warning of the strike, nor does a player whose world player is in
        // another world.
        if (other != nullptr && other != owner && other->GetWorld() == world)
            other->PlayTalkEvent(notice, &at, 0);
    }
}

void CBuilding::BombingControlTick()
{
    SBuildingData& d = m_data;
    const int32_t chargeTime = GetTemplateValue(BuildingValue::ChargeTime);
    if (d.state == State::Charging) {
        // Only the first working bombing control of the type charges; the others follow it.
        if (CWorldPlayer* owner = GetOwner()) {
            // The list order picks the leader: an earlier control of the same type that is on
            // makes this one return. If each of them counted, the shared timer would advance
            // several times per tick.
            CObjectRefArray** list = owner->GetBuildingList();
            for (int32_t i = -1; NextLiveObject(list, &i);) {
                CBuilding* other = From((**list)[i]);
                if (other == this)
                    break;
                if (other != nullptr && other->GetTemplateRef() == GetTemplateRef() && other->IsOn())
                    return;
            }
        }
        // With a charge time of 100 the hundredth counted tick makes the control ready. The timer
        // is then held at exactly the charge time.
        if (++d.timer >= chargeTime) {
            d.timer = chargeTime;
            d.state = State::Ready;
            SetFlagBits(BuildingObjectFlag::RefreshOffer);
            const int32_t notice = GetTemplateValue(BuildingValue::ReadyNotice);
            if (notice != -1 && notice < kTalkEvents)
                if (CWorldPlayer* owner = GetOwner())
                    owner->PlayTalkEvent(notice, &m_position, 0);
        }
        const int32_t timer = d.timer, state = d.state;
        // Timer and state are passed on every tick, so the followers become ready on the same tick
        // as the leader, and one of them can take over at the current count if the leader is
        // switched off.
        ForEachSameType(*this, [&](CBuilding& other) { other.SetChargeState(timer, state); });
        return;
    }
    if (d.state != State::Flying)
        return;
    const int frame = copula::Frame(*this, kFlightAnimation);
    // The strike starts only after the whole animation: with 10 frames, nine ticks step to the
    // last one and the tenth launches.
    if (frame < copula::FrameCount(*this, kFlightAnimation) - 1) {
        copula::SetFrame(*this, kFlightAnimation, frame + 1);
        return;
    }
    copula::SetFrame(*this, kFlightAnimation, 0);
    // Nonzero means the strike has begun; only then are the players near the target warned and the
    // charge used up.
    if (LaunchAircraft(d.target.x, d.target.y, d.target.z) != 0) {
        const int32_t notice = GetTemplateValue(BuildingValue::AttackNotice);
        if (notice != -1 && notice < kTalkEvents)
            AlertPlayers(notice, d.target.x, d.target.y, d.target.z);
        // This zero lasts only until an earlier working control of the type charges again, which
        // then writes its own timer here.
        d.timer = 0;
        d.state = State::Charging;
        return;
    }
    // A strike that cannot start keeps the charge: ready again, with every other control of the type.
    d.timer = chargeTime;
    d.state = State::Ready;
    ForEachSameType(*this, [&](CBuilding& other) {
        // Controls in flight are left out here as well, since their strikes are still to come.
        if (other.m_data.state == State::Flying)
            return;
        if (other.m_data.state != State::Ready)
            other.SetFlagBits(BuildingObjectFlag::RefreshOffer);
        other.m_data.state = State::Ready;
        other.m_data.timer = chargeTime;
    });
    SetFlagBits(BuildingObjectFlag::RefreshOffer);
}
