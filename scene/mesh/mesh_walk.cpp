/*
 * Steps through a mesh's parts in list order and keeps the renderer's shared modelTransform in
 * step with their nesting. The constructor applies the root's shift; each Next call then closes
 * the levels a part ends, opens one if the part is nested, and hands the part back. A caller has
 * to go on until Next returns null, because that last call takes the remaining levels off the
 * shared stack. The next level is built on modelTransform as the caller leaves it.
 */
#include "scene/mesh/mesh_walk.h"

#include <cmath>
#include <cstring>

#include "core/containers/tables.h"
#include "render/render_state.h"
#include "render/camera/views.h"
#include "scene/mesh/mesh.h"

namespace {

constexpr float kByteToRadians = 0.024543673f; // 2 pi / 256

SMatrix44 FromRows(const float r0[3], const float r1[3], const float r2[3])
{
    SMatrix44 x;
    for (int c = 0; c < 3; ++c) {
        x.m[0][c] = r0[c];
        x.m[1][c] = r1[c];
        x.m[2][c] = r2[c];
    }
    return x;
}

void Translate(SMatrix44& m, const float p[3])
{
    // The offset runs along the matrix's own axes, so it goes through the three rows before it
    // reaches the translation row.
    for (int c = 0; c < 3; ++c)
        m.m[3][c] += p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c];
}

// Turns the part's x axis towards the viewer: the camera's direction against the object's.
void FaceViewer(SMatrix44& m)
{
    const CCamera& camera = Cameras().current;
    // Both angles are taken less a quarter turn: a yaw difference of 64 and a view angle of 64
    // give 0 and 0, and the rows become (0, -1, 0), (1, 0, 0), (0, 0, 1).
    const float a1 = static_cast<float>(camera.alphaByte - RenderState().modelYaw) * kByteToRadians - 1.570795f;
    const float a2 = static_cast<float>(camera.viewAngleByte) * kByteToRadians - 1.570795f;
    const float s1 = std::sin(a1), c1 = std::cos(a1), s2 = std::sin(a2), c2 = std::cos(a2);
    const float r0[3] = {c2 * s1, -c1 * c2, -s2};
    const float r1[3] = {c1, s1, 0};
    const float r2[3] = {s2 * s1, -s2 * c1, c2};
    m.Multiply(FromRows(r0, r1, r2));
}

void RaiseBarrel(SMatrix44& m)
{
    // Negated so that a positive tilt lifts the x axis: 64 gives a sine of -1 and turns x onto +z.
    const float t = static_cast<float>(-RenderState().modelTilt) * kByteToRadians;
    const float c = std::cos(t), s = std::sin(t);
    const float r0[3] = {c, 0, -s};
    const float r1[3] = {0, 1, 0};
    const float r2[3] = {s, 0, c};
    m.Multiply(FromRows(r0, r1, r2));
}

// Two rotor parts of one mesh turn in opposite senses: the angle is negated after each.
void SpinRotor(SMatrix44& m)
{
    int32_t& angle = RenderState().modelRotorAngle;
    const float s = SinTable[static_cast<size_t>(angle & 0xFF)];
    const float c = CosTable[static_cast<size_t>(angle & 0xFF)];
    for (int col = 0; col < 4; ++col) {
        const float r0 = m.m[0][col], r1 = m.m[1][col];
        m.m[0][col] = s * r0 - c * r1;
        m.m[1][col] = s * r1 + c * r0;
    }
    // The mask keeps the angle in 0 to 255: 10 becomes 246, and the next rotor part brings it back
    // to 10.
    angle = -angle & 0xFF;
}

} // namespace

void FaceViewerMatrix(SMatrix44& m) { FaceViewer(m); }

CMeshWalk::CMeshWalk(const CMesh& mesh)
    : m_mesh(mesh), m_next(&mesh.Root()), m_baseDepth(RenderState().modelTransformDepth)
{
    SRenderState& rs = RenderState();
    const CMeshPart& root = mesh.Root();
    rs.effectAnimation = mesh.currentFrames[0];
    // This shift goes straight into the translation row and is not pushed, so it is still in
    // modelTransform when the walk ends.
    if (const SMeshKeyVector* key = MeshKeyAt<SMeshKeyVector>(root.translationKeys, mesh.currentFrames[1]))
        for (int c = 0; c < 3; ++c)
            rs.modelTransform.m[3][c] += key->value[c];
    rs.effectAnimation = mesh.currentFrames[root.animationIndex & 3];
}

void CMeshWalk::Close(int32_t levels)
{
    SRenderState& rs = RenderState();
    for (; levels > 0 && m_depth > 0; --levels, --m_depth) {
        // Skipped levels are the innermost, so they close first: with three levels open and one of
        // them skipped, Close(2) drops the skipped one and pops one matrix.
        if (m_skipped > 0)
            --m_skipped;
        else if (rs.modelTransformDepth > m_baseDepth)
            rs.modelTransform = rs.modelTransformStack[--rs.modelTransformDepth];
    }
}

void CMeshWalk::Open(const CMeshPart& part)
{
    SRenderState& rs = RenderState();
    ++m_depth;
    // Levels inside a skipped one are only counted, which keeps later closes matched to their
    // opens.
    if (m_skipped > 0 || rs.modelTransformDepth >= kModelTransformStackDepth) {
        ++m_skipped;
        return;
    }
    rs.modelTransformStack[rs.modelTransformDepth++] = rs.modelTransform;
    SMatrix44& m = rs.modelTransform;
    const int32_t frame = m_mesh.currentFrames[part.animationIndex & 3];
    if ((part.flags & kPartFacesViewer) != 0) {
        Translate(m, part.position);
        FaceViewer(m);
    } else {
        const SMeshKeyVector* move = MeshKeyAt<SMeshKeyVector>(part.translationKeys, frame);
        Translate(m, move != nullptr ? move->value : part.position);
        if ((part.flags & kPartBarrel) != 0)
            RaiseBarrel(m);
        if ((part.flags & kPartRotor) != 0)
            SpinRotor(m);
        if (const SMeshKeyMatrix* turn = MeshKeyAt<SMeshKeyMatrix>(part.rotationKeys, frame)) {
            SMatrix44 x;
            std::memcpy(x.m, turn->value, sizeof x.m);
            m.Multiply(x);
        }
    }
    // Row 3 is left out, so scaling does not move the part's origin.
    if (const SMeshKeyVector* scale = MeshKeyAt<SMeshKeyVector>(part.scaleKeys, frame))
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m.m[r][c] *= scale->value[r];
    rs.effectAnimation = frame;
}

const CMeshPart* CMeshWalk::Next()
{
    while (!m_done) {
        const CMeshPart* part = m_next;
        if (part == nullptr) {
            Close(m_mesh.closingCount - 1);
            // A mesh whose closes do not match its levels still leaves the stack as it was.
            SRenderState& rs = RenderState();
            while (rs.modelTransformDepth > m_baseDepth)
                rs.modelTransform = rs.modelTransformStack[--rs.modelTransformDepth];
            m_done = true;
            break;
        }
        m_next = part->next;
        if (part != &m_mesh.Root()) {
            // Closing first lets a sibling start from the parent's matrix: at depth 1, a nested
            // part with a close count of 1 goes to depth 0 and back to 1.
            Close(static_cast<int32_t>(part->flags & kPartCloseMask));
            if ((part->flags & kPartNested) != 0)
                Open(*part);
        }
        if (m_skipped == 0)
            return part;
    }
    return nullptr;
}
