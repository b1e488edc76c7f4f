#include "interface/session/order_session.h"

#include "world/services/object_id_registry.h"

namespace {

IOrderSession& DefaultSession()
{
    static IOrderSession session;
    return session;
}

} // namespace

namespace {
const TServiceSlot<IOrderSession> g_orderSessionSlot{"IOrderSession", &DefaultSession()};
} // namespace

IOrderSession& OrderSession() { return g_orderSessionSlot.Get(); }

// The object id registry is filled exactly while orders name objects by id, so both follow the
// same session flags.
bool IsSessionOrderMode() { return IsObjectIdRegistryActive(); }
