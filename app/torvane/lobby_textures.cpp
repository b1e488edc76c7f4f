/*
 * Wraps textures from the renderer's store as lobby banners, each giving back its reference when
 * destroyed.
 */
#include "lobby_textures.h"

#include "render/textures/texture.h"

CRendererLobbyTexture::~CRendererLobbyTexture()
{
    if (m_texture != nullptr)
        m_texture->Release();
}

std::unique_ptr<ILobbyTexture> CRendererLobbyTextures::LoadTexture(const char* fileName)
{
    CTexture* texture = GetTexture(fileName, true);
    if (texture == nullptr)
        return nullptr;
    // The wrapper takes over the reference, so it is not released here.
    return std::make_unique<CRendererLobbyTexture>(texture);
}
