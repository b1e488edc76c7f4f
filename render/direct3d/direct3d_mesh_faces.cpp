// Drawing and hit-testing the faces of the transformed-vertex array: faces of the asked pass
// that face the viewer and have no clipped corner are drawn at once, or queued for the sorted
// pass when their texture asks for it.

#include "render/direct3d/direct3d_renderer.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "render/triangle_queue.h"

using namespace d3d8;

namespace {

// Twice the signed area on the screen (y downwards): 0 or below faces the viewer.
float Facing(const SD3DVertex& a, const SD3DVertex& b, const SD3DVertex& c)
{
    // With y downwards, a (0,0), b (0,10), c (10,0) gives 0 * -10 - 10 * 10 = -100, which faces
    // the viewer. Swapping two corners changes the sign.
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// Tells on which side of the line from a to b the point lies, with the sign convention of Facing.
// For that same triangle and the point (3,3) the three edges give -30, -40 and -30, all negative,
// so it is inside.
float Edge(const SD3DVertex& a, const SD3DVertex& b, float px, float py)
{
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

} // namespace

// Relies on the screen points and clip marks left by the last transform. All three indices are
// checked against both arrays before any corner is read, and a single clipped corner rejects the
// whole face, as nothing is cut at the screen border here.
bool CDirect3DRenderer::FaceVisible(const SMeshFace& face) const
{
    const CDynArray<SVertexClip>& clips = VertexClips();
    const size_t limit = std::min(vertices.size(), static_cast<size_t>(clips.GetCount()));
    for (uint16_t index : face.index)
        if (index >= limit || clips[index].clipped != 0)
            return false;
    return Facing(vertices[face.index[0]], vertices[face.index[1]], vertices[face.index[2]]) <= 0.0f;
}

void CDirect3DRenderer::DrawMeshFaces(CTexture* texture, const SFaceList* faces, int32_t mask)
{
    SRenderState& rs = RenderState();
    const int32_t count = faces != nullptr ? faces->GetCount() : 0;
    // Counts faces of other passes and hidden ones too; trianglesDrawn grows by what is really
    // sent to the device.
    rs.trianglesSubmitted += count;
    if (count == 0)
        return;
    // Sorted faces are not drawn here. Their corners are copied out, because the next transform
    // overwrites the shared vertex array before the queue is drawn.
    if (texture != nullptr && texture->IsSorted()) {
        CTriangleQueueKeys& keys = TriangleQueueKeys();
        int32_t& queued = TriangleQueueCount();
        for (int32_t i = 0; i < count; ++i) {
            const SMeshFace& face = (*faces)[i];
            // One common bit is enough: a passMask of 6 takes part in a pass with mask 2 but not
            // in one with mask 1.
            if ((face.passMask & mask) == 0 || !FaceVisible(face))
                continue;
            // A full queue drops the face; the frame view grows the queue between views.
            if (queued >= keys.GetCount() || static_cast<size_t>(queued + 1) * 3 > queueVertices.size())
                break;
            // The key and the corners share one slot number: slot 4 owns queue vertices 12 to 14.
            // The count goes up after both are written.
            SetTriangleQueueKey(queued, texture, static_cast<int32_t>(rs.textureFrameSelector));
            for (int k = 0; k < 3; ++k)
                queueVertices[static_cast<size_t>(queued) * 3 + k] = vertices[face.index[k]];
            ++queued;
        }
        return;
    }
    m_indexScratch.clear();
    // Starts inverted so that the first index sets both ends. If no face passes, the range stays
    // inverted, and DrawIndexed returns on zero triangles before using it.
    uint16_t low = 0xFFFF, high = 0;
    for (int32_t i = 0; i < count; ++i) {
        const SMeshFace& face = (*faces)[i];
        if ((face.passMask & mask) == 0 || !FaceVisible(face))
            continue;
        // Corners first, third, second, as every triangle of this renderer.
        for (int k : {0, 2, 1}) {
            m_indexScratch.push_back(face.index[k]);
            low = std::min(low, face.index[k]);
            high = std::max(high, face.index[k]);
        }
    }
    const uint32_t drawn = static_cast<uint32_t>(m_indexScratch.size() / 3);
    // Must agree with PerPixel in the mesh transforms, which decides whether the vertex colours
    // hold light or encoded vectors. If the two differed, vectors would be drawn as colours.
    const bool perPixel = texture != nullptr && texture->GetVariantDMask() != 0 && (rs.rendererFeatures & 2) != 0;
    if (!perPixel) {
        if (texture != nullptr)
            texture->Bind(rs.textureFrameSelector, kFullDetail);
        rs.trianglesDrawn += static_cast<int32_t>(drawn);
        DrawIndexed(drawn, low, high);
        return;
    }
    // Normal-mapped: light from the normal map, the constant light, the colour image, the
    // specular highlight from the normal map and the fog, each pass over the same faces.
    const uint32_t normalMap = rs.textureFrameSelector | 0x10000;
    // The order matters because each pass blends with what the earlier ones left: light is
    // gathered first, then multiplied by the image, then the highlight is added and fog laid over
    // all. The two passes without a bind take their colour from the texture factor and do not
    // sample the texture.
    const struct {
        uint32_t selector;
        bool bind;
        EStageSetup setup;
    } passes[5] = {{normalMap, true, kStagesNormalLight},
                   {normalMap, false, kStagesLightConstant},
                   {rs.textureFrameSelector, true, kStagesColour},
                   {normalMap, true, kStagesSpecular2},
                   {normalMap, false, kStagesFogOverlay}};
    for (const auto& pass : passes) {
        if (pass.bind)
            texture->Bind(pass.selector, kFullDetail);
        if (pass.setup == kStagesSpecular2)
            SpecularStageSetup();
        else
            ApplyStageSetup(pass.setup);
        // Counted once per pass, so ten faces add fifty.
        rs.trianglesDrawn += static_cast<int32_t>(drawn);
        DrawIndexed(drawn, low, high);
    }
    // Later single-pass drawing expects plain modulation without blending; the fog overlay's blend
    // would otherwise stay on.
    ApplyStageSetup(kStagesDefault);
}

void CDirect3DRenderer::DrawIndexed(uint32_t triangles, uint16_t low, uint16_t high)
{
    if (triangles == 0 || !m_device)
        return;
    // The device is told which part of the vertex array is used: indices 4 to 9 give a minimum of
    // 4 and a count of 6. Data is read straight from memory, and the call clears stream 0 and the
    // index buffer setting, so a draw from device buffers has to set them again.
    Track(m_device->DrawIndexedPrimitiveUP(kTriangleList, low, static_cast<uint32_t>(high - low + 1), triangles,
                                           m_indexScratch.data(), vertices.data(), sizeof(SD3DVertex)));
}

namespace {

// A colour of the 0..1 scale as the texture factor word (alpha 0).
uint32_t Factor(const SColor3& c, float scale)
{
    // The scale brings a component to 0..255: 255 for light colours, 1 for the fog colour, which
    // is there already. Red 1, green 0, blue 1 at scale 255 gives 0xFF00FF.
    auto byte = [scale](float v) { return ColourByte(v * scale); };
    return byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

} // namespace

void CDirect3DRenderer::ApplyStageSetup(EStageSetup setup)
{
    if (!m_device)
        return;
    IDevice& d = *m_device;
    const SRenderState& rs = RenderState();
    auto stage = [&d](uint32_t index, uint32_t colourOp, uint32_t colour1, uint32_t colour2, uint32_t alphaOp,
                      uint32_t alpha1, uint32_t alpha2) {
        d.SetTextureStageState(index, kTssColorOp, colourOp);
        d.SetTextureStageState(index, kTssColorArg1, colour1);
        d.SetTextureStageState(index, kTssColorArg2, colour2);
        d.SetTextureStageState(index, kTssAlphaOp, alphaOp);
        d.SetTextureStageState(index, kTssAlphaArg1, alpha1);
        d.SetTextureStageState(index, kTssAlphaArg2, alpha2);
    };
    // A disabled colour operation also ends the chain, so later stages have no effect.
    auto off = [&d](uint32_t index) {
        d.SetTextureStageState(index, kTssColorOp, kTopDisable);
        d.SetTextureStageState(index, kTssAlphaOp, kTopDisable);
    };
    // The pixel becomes source * first factor + destination * second factor.
    auto blend = [&d](uint32_t source, uint32_t destination) {
        d.SetRenderState(kRsAlphaBlendEnable, 1);
        d.SetRenderState(kRsSrcBlend, source);
        d.SetRenderState(kRsDestBlend, destination);
    };
    const SColor3 fog = fogColour; // already on the 0..255 scale
    const uint32_t fogWord = Factor(fog, 1.0f);
    switch (setup) {
    // At stage 0 the current colour is the vertex's diffuse colour, so this is texture times
    // vertex light.
    case kStagesDefault:
        d.SetRenderState(kRsFogEnable, 1);
        stage(0, kTopModulate, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaCurrent);
        off(1);
        off(2);
        d.SetRenderState(kRsAlphaBlendEnable, 0);
        break;
    // The diffuse colour holds the encoded light vector, and its dot product with the normal map
    // gives the light per pixel, which stage 1 tints with the directional colour. Specular is
    // switched off because that colour carries the half vector and would be added to the picture.
    // Blending is off, so this pass replaces what was there.
    case kStagesNormalLight:
        d.SetRenderState(kRsSpecularEnable, 0);
        d.SetRenderState(kRsFogEnable, 0);
        d.SetRenderState(kRsTextureFactor, Factor(rs.sceneLight.directional, 255.0f));
        stage(0, kTopDotProduct3, kTaTexture, kTaCurrent, kTopDotProduct3, kTaTexture, kTaCurrent);
        stage(1, kTopModulate, kTaCurrent, kTaTFactor, kTopModulate, kTaCurrent, kTaTFactor);
        off(2);
        d.SetRenderState(kRsAlphaBlendEnable, 0);
        break;
    // Adds the constant light, scaled by ppAmbient, on top of the first pass.
    case kStagesLightConstant: {
        const float ambient = GraphicsVariables().ppAmbient;
        const SColor3& c = rs.sceneLight.constant;
        d.SetRenderState(kRsTextureFactor,
                         Factor(SColor3{c.red * ambient, c.green * ambient, c.blue * ambient}, 255.0f));
        stage(0, kTopSelectArg1, kTaTFactor, kTaCurrent, kTopSelectArg1, kTaTFactor, kTaCurrent);
        off(1);
        blend(kBlendOne, kBlendOne);
        break;
    }
    // The two factors give source * destination twice over, so gathered light of 0.5 shows the
    // image at its own brightness and more light makes it brighter.
    case kStagesColour:
        d.SetRenderState(kRsFogColor, 0);
        d.SetRenderState(kRsTextureFactor, 0xFFFFFFFFu);
        stage(0, kTopModulate, kTaTexture, kTaTFactor, kTopModulate, kTaTexture, kTaTFactor);
        off(1);
        blend(kBlendDestColor, kBlendSrcColor);
        break;
    // The dot product with the half vector is squared by stage 1, again by stage 2 if that is
    // used, and once more by the blend, which multiplies the source by itself. A dot product of
    // 0.9 adds about 0.66 with two stages and 0.43 with three, so the longer set-up gives a
    // tighter highlight.
    case kStagesSpecular2:
    case kStagesSpecular3:
        d.SetRenderState(kRsFogColor, fogWord);
        d.SetRenderState(kRsFogEnable, 0);
        stage(0, kTopDotProduct3, kTaTexture, kTaSpecular, kTopDotProduct3, kTaTexture, kTaSpecular);
        stage(1, kTopModulate, kTaCurrent, kTaCurrent, kTopModulate, kTaCurrent, kTaCurrent);
        if (setup == kStagesSpecular3)
            stage(2, kTopModulate, kTaCurrent, kTaCurrent, kTopModulate, kTaCurrent, kTaCurrent);
        else
            off(2);
        blend(kBlendSrcColor, kBlendOne);
        break;
    // The colour is the fog and the alpha is the vertex's diffuse alpha, where
    // EncodeSurfaceVectors put the fog factor. Alpha 1 leaves the picture unchanged, and 0.75
    // mixes in a quarter of fog.
    case kStagesFogOverlay:
        d.SetRenderState(kRsFogEnable, 0);
        d.SetRenderState(kRsTextureFactor, fogWord);
        stage(0, kTopSelectArg1, kTaTFactor, kTaCurrent, kTopSelectArg1, kTaCurrent, kTaCurrent);
        off(1);
        blend(kBlendInvSrcAlpha, kBlendSrcAlpha);
        break;
    }
}

void CDirect3DRenderer::SpecularStageSetup()
{
    // Zero means undecided; 2 or 3 is the stage count the device accepted. Open sets it back to 0,
    // while a device reset keeps the choice.
    if (m_specularStages != 0 || !m_device) {
        ApplyStageSetup(m_specularStages == 2 ? kStagesSpecular2 : kStagesSpecular3);
        return;
    }
    uint32_t passes = 0;
    // ValidateDevice judges the states now set, so a set-up is applied before it is asked about.
    // On success that set-up is already in place for the draw.
    ApplyStageSetup(kStagesSpecular3);
    if (m_device->ValidateDevice(&passes) == kOk) {
        m_specularStages = 3;
        return;
    }
    ApplyStageSetup(kStagesDefault);
    ApplyStageSetup(kStagesSpecular2);
    if (m_device->ValidateDevice(&passes) == kOk)
        m_specularStages = 2;
    // Neither accepted: the pass draws with the two-stage set-up and the choice is tried again.
}

int32_t CDirect3DRenderer::HitTestFaces(const SFaceList* faces) const
{
    const SRenderState& rs = RenderState();
    const int32_t count = faces != nullptr ? faces->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const SMeshFace& face = (*faces)[i];
        // Faces of every pass are tested, as no mask is applied. A face without area passes
        // FaceVisible but cannot be hit, because its three edge values add up to zero and so
        // cannot all be negative.
        if (!FaceVisible(face))
            continue;
        const SD3DVertex& a = vertices[face.index[0]];
        const SD3DVertex& b = vertices[face.index[1]];
        const SD3DVertex& c = vertices[face.index[2]];
        // Strictly inside: every edge on the same side as the (viewer-facing) triangle.
        if (Edge(a, b, rs.hitTestX, rs.hitTestY) < 0.0f && Edge(b, c, rs.hitTestX, rs.hitTestY) < 0.0f &&
            Edge(c, a, rs.hitTestX, rs.hitTestY) < 0.0f)
            return 1;
    }
    return 0;
}
