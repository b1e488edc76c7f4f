#include "render/mesh_part.h"

#include "render/textures/texture.h"

CMeshPart::~CMeshPart()
{
    DropNext();
    SetTexture(nullptr);
}

void CMeshPart::SetTexture(CTexture* newTexture)
{
    if (texture != nullptr)
        texture->Release();
    texture = newTexture;
}

CMeshPart* CMeshPart::Append(CMeshPart* part)
{
    DropNext();
    next = part;
    return part;
}

void CMeshPart::DropNext()
{
    // Unlink each part before deleting it so that no destructor walks the rest of the list.
    CMeshPart* part = next;
    next = nullptr;
    while (part != nullptr) {
        CMeshPart* following = part->next;
        part->next = nullptr;
        delete part;
        part = following;
    }
}
