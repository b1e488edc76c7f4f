#include "interface/session/order_session.h"

#include "core/app/service_seam.h"
#include "world/services/object_id_registry.h"

namespace {

IOrderSession* g_session = nullptr;

IOrderSession& DefaultSession()
{
    static IOrderSession session;
    return session;
}

} // namespace

IOrderSession& OrderSession() { return g_session != nullptr ? *g_session : DefaultSession(); }
void SetOrderSession(IOrderSession* session) { g_session = session; }

// The object id registry is filled exactly while orders name objects by id, so both follow the
// same session flags.
bool IsSessionOrderMode() { return IsObjectIdRegistryActive(); }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_orderSessionSeam{"IOrderSession", [] { return IsRealService(&OrderSession()); }};
} // namespace
