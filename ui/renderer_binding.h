#pragma once
// CRendererToolkit: the toolkit's renderer interface answered by the renderer core: the lit
// screen rectangle and the state switches through the renderer's function table (slots left
// empty by the open renderer do nothing), screen size, the interface depth and its setting from the
// render state, textures by name through the texture manager (kept in its retained list), and
// the toolkit's in-memory images (glyph pages) copied into renderer textures whenever they
// changed, just before they are bound.

#include "ui/toolkit_renderer.h"

class CRendererToolkit final : public IToolkitRenderer {
public:
    float GetScreenWidth() const override;
    float GetScreenHeight() const override;
    bool GetDepthTestForInterface() const override;
    // The back of the current depth range: what the toolkit draws just in front of it with the
    // depth test off (an animated button's clearing rectangle) takes back the depth that the
    // interface's quads and the world wrote there, so the button's model is drawn over them.
    float GetInterfaceDepth() const override;
    CToolkitTexture* GetTexture(const char* name) override;
    void BindTexture(CToolkitTexture* texture, int32_t image) override;
    void DrawScreenRectLit(float left, float right, float top, float bottom, float leftU, float rightU, float topV,
                           float bottomV, uint32_t argb, float depth) override;
    void SetDither(bool on) override;
    void SetBlendAlpha() override;
    void SetBlendOff() override;
    void SetTextureFilter(bool smooth, bool mipmap) override;
    void SetDepthTest(bool on) override;
    void EnableTexturing(bool on) override;
};

// Copies the texture's changed images into its renderer texture (made on first use). Returns
// the renderer texture, or null when none can be made.
CTexture* UpdateDeviceTexture(CToolkitTexture& texture);
