/*
 * Hands out the bound front-end screens, or a default that has none.
 */
#include "interface/front_end/front_end_screens.h"

namespace {
IFrontEndScreens g_noFrontEndScreens;
const TServiceSlot<IFrontEndScreens> g_frontEndScreensSlot{"IFrontEndScreens", &g_noFrontEndScreens};
} // namespace

IFrontEndScreens& FrontEndScreens() { return g_frontEndScreensSlot.Get(); }
