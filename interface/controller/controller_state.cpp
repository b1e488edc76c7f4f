/*
 * Derives the playable tile rectangle of the shown world.
 */
#include "interface/controller/controller_state.h"

#include "world/world_list.h"
#include "world/world.h"

STileRect SControllerPlayer::PlayableRect() const
{
    const CWorld* world = GetWorldSlot(currentWorld & 3);
    if (world == nullptr)
        return STileRect{};
    // With margin 7 the border is 8, so a rectangle from 0 to 144 becomes 8 to 136.
    const int32_t border = world->margin + 1;
    STileRect r{world->rect.left + border, world->rect.top + border, world->rect.right - border,
                world->rect.bottom - border};
    // A world too small for its borders collapses to zero size instead of turning inside out.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}
