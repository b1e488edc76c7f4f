#pragma once
// The two limiters of expensive movement requests. Each counts the requests it allowed over a
// sliding window of the last 20 game ticks and refuses a request once the current tick or the
// window is full. The route limiter serves route searches and make-way requests for a unit's own
// tile (5 a tick, 50 a window), the detour limiter detours (1 a tick, 4 a window).
//
// A request that is refused is made again after a wait. Were every refused request to wait the
// same time, requests refused together would come back together, and of many units given an
// order in one tick only the limit of one tick would start in each wait. The limiter therefore
// gives each refused request its turn: the first later tick whose limits, with the turns already
// given, still have room (TurnOfRefused), so that the requests come back at the rate the limits
// allow. A turn is held for the request it was given to: until it is taken, given back or its
// tick passes, other requests find its room taken (the tick's and the window's), so that a
// request made anew every few ticks (a moving unit's next search) cannot take the room of one that
// waits for its turn, and requests are served in the order they were first refused. With no turn
// given, the limits are the plain counts above.
//
// Both belong to the game session and are used on the game thread only, by one unit at a time. The game flow
// resets them when a game starts and advances them once per game tick, before the players' ticks
// (BindUnitServices installs both through the world's unit counters).

#include <cstdint>

class CMoveLimiter {
public:
    static constexpr int kWindow = 20;
    // The farthest turn a refused request is given.
    static constexpr int kLongestTurn = 40;

    CMoveLimiter(int perTick, int perWindow) : m_perTick(perTick), m_perWindow(perWindow) {}

    // 1 when the request is allowed (and counted in the tick and the window), 0 when refused.
    // The room of the turns held for this tick and the next ones of the window is not free.
    int Request();
    // The request of the holder of a turn due in the current tick (Now() equals the tick it was
    // given for): it takes that turn; a plain Request when no turn is left in this tick.
    int RequestOnTurn();
    // For a request just refused: the ticks to wait (1 to `longest`, at most kLongestTurn) until
    // the first tick with room for it, counting the turns given before; that turn is held for it
    // (*held true). `longest`, with no turn held, when no tick up to then has room.
    int TurnOfRefused(int longest, bool* held = nullptr);
    // Counts `extra` more requests in the current tick and the window (the work of an allowed
    // request that did more than one request's worth).
    void Charge(int extra);
    // Gives back the turn held `ticksAhead` ticks ahead (1 to kLongestTurn) for a request that
    // was served otherwise: its room is free for other requests and turns.
    void ReleaseTurn(int ticksAhead);
    // Starts a new tick: the oldest tick leaves the window, the turns come one tick nearer (a
    // turn of the tick that ends and was not taken is dropped).
    void Advance();
    void Reset();
    // Ticks since the last Reset: the clock of the turns.
    int32_t Now() const { return m_now; }

    int GetTickCount() const { return m_counts[0]; }
    int GetWindowTotal() const { return m_total; }

private:
    int m_perTick;
    int m_perWindow;
    int m_counts[kWindow] = {}; // [0] is the current tick
    int m_total = 0;
    int m_turns[kLongestTurn + 1] = {}; // [k]: turns held for k ticks ahead
    int32_t m_now = 0;
    int32_t m_firstRoom = 0; // no tick before this one (on the clock of Now) has room for a turn
};

CMoveLimiter& RouteLimiter();
CMoveLimiter& DetourLimiter();
// Routes that take the rest of a plan an earlier search made for the same goal (a group ordered to
// one place, world/path/unit_route.h) search no region graph: the route limiter does not count
// them. They still search tiles, so that many at once are spread over ticks by a limiter of their
// own, which keeps a tick with thousands of them short: of a group of 5,000 given one order every
// unit has its route within 40 ticks. The limiter counts shares of a route's work, kSharedRouteShares
// to a request: a request takes one share; a route that searched tiles is charged the rest of
// its request and one request more for each kSharedRouteTilesPerCharge tiles its tile searches
// took (a route through a crowd searches many more tiles than one through open land), so that the
// limit bounds the work of a tick. A route traced on the labels of another mover's search (movers
// of one region on one plan, world/path/unit_route.cpp) searches no tiles and keeps to its share.
constexpr int kSharedRouteShares = 8;
constexpr int kSharedRoutesPerTick = 250;
constexpr int kSharedRoutesPerWindow = 5000;
constexpr uint32_t kSharedRouteTilesPerCharge = 512;
// Make-way requests of units that follow routes are charged to it as well, one request for each
// kSharedRouteMakeWaysPerCharge units they evaluate.
constexpr uint32_t kSharedRouteMakeWaysPerCharge = 64;
// The flow of a place that units refused their own searches head for (world/path/region_flows.h)
// is charged to it as this many requests: a region search over the whole graph.
constexpr int kSharedRouteFlowCharge = 64;
CMoveLimiter& SharedRouteLimiter();
// A unit refused a route search towards a place that others head for as well (a group given one
// order) keeps its turn of the route limiter but looks this often whether a shared plan serves it
// before then: the searches of the others make the region flows of that place.
constexpr int kFlowLookTicks = 2;
// The first unit refused its way to a place looks less often: most such are on their own.
constexpr int kFirstFlowLookTicks = 8;
// A unit refused its route search whose turn is this many ticks away or more takes its plan from
// the flow of its goal when that flow leads from its region, however short the plan (a route
// search takes a flow's plan only when it is long, world/path/unit_route.cpp): near the goal of a
// group's order a unit would otherwise wait long for its turn, while most of those refused
// before it took the flow and left their turns unused. It gives its own turn back.
constexpr int kFarTurnTicks = 10;

// Both limiters with zeroed counters (a game is initialised).
void ResetMoveLimiters();
// Once per game tick.
void AdvanceMoveLimiters();
