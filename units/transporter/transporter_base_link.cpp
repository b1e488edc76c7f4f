#include "units/transporter/transporter_base_link.h"

namespace {

CTransporterBaseLink g_noLink;
CTransporterBaseLink* g_link = nullptr;

} // namespace

void TransporterBaseLink::Set(CTransporterBaseLink* link) { g_link = link; }

CTransporterBaseLink& TransporterBaseLink::Get() { return g_link != nullptr ? *g_link : g_noLink; }
