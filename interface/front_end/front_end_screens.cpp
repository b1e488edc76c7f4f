#include "interface/front_end/front_end_screens.h"

namespace {

IFrontEndScreens* g_screens = nullptr;

} // namespace

IFrontEndScreens& FrontEndScreens()
{
    static IFrontEndScreens none;
    return g_screens != nullptr ? *g_screens : none;
}

void SetFrontEndScreens(IFrontEndScreens* screens) { g_screens = screens; }
