/*
 * Keeps one generator for all callers, built on the first call.
 */
#include "render/render_random.h"

CRenderRandom& RenderRandom()
{
    static CRenderRandom random;
    return random;
}
