#pragma once
// The transform walk over a mesh's part list: what every mesh operation that needs a part's
// current transform runs (drawing, skin preparation, animated slot positions). The walk keeps
// the renderer state's modelTransform and its stack of saved transforms: a nested part pushes the
// current transform and composes its own (position or translation key, viewer facing, barrel
// elevation, rotor spin, rotation and scale keys); a part's close count pops levels first; after
// the last part the mesh's closing count closes the rest.
//
// The stack is never left deeper or shallower than the walk found it: a level that does not fit
// the stack (a mesh drawn while mounted on another one) is not opened, and the parts inside it
// are not visited; closes never pop below the level the walk started at.

#include <cstdint>

#include "render/matrix44.h"

class CMesh;
class CMeshPart;

// Turns a transform's x axis towards the current camera's eye (a viewer-facing part, a flare).
void FaceViewerMatrix(SMatrix44& m);

class CMeshWalk {
public:
    // Starts the walk: the root's translation key of animation 1 and effectAnimation.
    explicit CMeshWalk(const CMesh& mesh);
    // The next part with modelTransform set to its transform (effectAnimation to its animation's
    // frame), or null after the final closes.
    const CMeshPart* Next();
    // Nesting depth of the part Next returned (0 at the root level).
    int32_t Depth() const { return m_depth; }

private:
    void Close(int32_t levels);
    void Open(const CMeshPart& part);

    const CMesh& m_mesh;
    const CMeshPart* m_next;
    int32_t m_baseDepth;
    int32_t m_depth = 0;
    // Levels opened in the mesh but not on the stack (it was full); their parts are skipped.
    int32_t m_skipped = 0;
    bool m_done = false;
};

// The key of frame f of a key list, the last key for frames past its end; null for no keys.
template <class T, class List>
const T* MeshKeyAt(const List& keys, int32_t frame)
{
    const int32_t count = keys.GetCount();
    if (count == 0)
        return nullptr;
    return &keys[frame < 0 ? 0 : (frame < count ? frame : count - 1)];
}
