/*
 * Hands out the installed base link, falling back on g_noLink's do-nothing answers otherwise.
 */
#include "units/transporter/transporter_base_link.h"

namespace {

CTransporterBaseLink g_noLink;
const TServiceSlot<CTransporterBaseLink> g_linkSlot{"CTransporterBaseLink", &g_noLink};

} // namespace

CTransporterBaseLink& TransporterBaseLink::Get() { return g_linkSlot.Get(); }
