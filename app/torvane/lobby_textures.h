#pragma once
// The lobby's banner textures, made by the renderer's texture store: the lobby (a lower layer)
// declares what it needs of textures, the program binds it here.

#include "lobby/lobby_banners.h"

class CTexture;

// A banner texture: one reference to the renderer's texture, released with it.
class CRendererLobbyTexture final : public ILobbyTexture {
public:
    explicit CRendererLobbyTexture(CTexture* texture) : m_texture(texture) {}
    ~CRendererLobbyTexture() override;
    CRendererLobbyTexture(const CRendererLobbyTexture&) = delete;
    CRendererLobbyTexture& operator=(const CRendererLobbyTexture&) = delete;
    CTexture* Get() const { return m_texture; }

private:
    CTexture* m_texture;
};

class CRendererLobbyTextures final : public ILobbyTextures {
public:
    // The texture of the file, or the default texture when it cannot be read.
    std::unique_ptr<ILobbyTexture> LoadTexture(const char* fileName) override;
};
