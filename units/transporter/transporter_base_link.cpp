#include "units/transporter/transporter_base_link.h"

#include "core/app/service_seam.h"

namespace {

CTransporterBaseLink g_noLink;
CTransporterBaseLink* g_link = nullptr;

} // namespace

void TransporterBaseLink::Set(CTransporterBaseLink* link) { g_link = link; }

CTransporterBaseLink& TransporterBaseLink::Get() { return g_link != nullptr ? *g_link : g_noLink; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_transporterBaseLinkSeam{"CTransporterBaseLink",
                                             [] { return IsRealService(&TransporterBaseLink::Get()); }};
} // namespace
