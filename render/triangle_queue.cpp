/*
 * Holds the shared queue of texture keys, its fill count and the clip records, and keeps the
 * texture reference counts right as keys are replaced or cleared.
 */
#include "render/triangle_queue.h"

#include "render/textures/texture.h"

void STriangleQueueKeyElement::Release(STriangleQueueKey* slot)
{
    if (slot->texture != nullptr)
        slot->texture->Release();
    *slot = {};
}

CTriangleQueueKeys& TriangleQueueKeys()
{
    static CTriangleQueueKeys keys;
    return keys;
}

int32_t& TriangleQueueCount()
{
    static int32_t count = 0;
    return count;
}

void SetTriangleQueueKey(int32_t index, CTexture* texture, int32_t frameSelector)
{
    STriangleQueueKey& key = TriangleQueueKeys()[index];
    // The new reference is taken before the old one is released, so storing the same texture again
    // cannot free it.
    if (texture != nullptr)
        texture->AddRef();
    CTexture* old = key.texture;
    key.texture = texture;
    key.frameSelector = frameSelector;
    if (old != nullptr)
        old->Release();
}

void ClearTriangleQueueTextures()
{
    for (STriangleQueueKey& key : TriangleQueueKeys()) {
        CTexture* texture = key.texture;
        // Cleared before the release so the key does not point at a freed texture. The queue count
        // is not changed.
        key.texture = nullptr;
        if (texture != nullptr)
            texture->Release();
    }
}

CDynArray<SVertexClip>& VertexClips()
{
    static CDynArray<SVertexClip> clips;
    return clips;
}
