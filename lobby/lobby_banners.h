#pragma once
// Banner textures of the login answer. The client stores every banner file it receives in the
// output folder ("Banners\????????.tex", the names from the string table) and registers it, so
// that the file system knows its 16-byte key; at the next login the client sends the keys of the
// banners it has and the server may name one by key instead of sending it again.
//
// The textures themselves belong to the renderer, above this layer: the program binds an
// ILobbyTextures that makes them; without one the client keeps the files and no textures.

#include "core/text/ref_string.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CFileSystem;

// A banner texture the client holds; destroying it releases the texture.
class ILobbyTexture {
public:
    virtual ~ILobbyTexture() = default;
};

class ILobbyTextures {
public:
    virtual ~ILobbyTextures() = default;
    // The texture of a file the file system knows, or null when it cannot be read.
    virtual std::unique_ptr<ILobbyTexture> LoadTexture(const char* /*fileName*/) { return nullptr; }
};

using LobbyKey = std::array<uint8_t, 16>;

// "Banners\????????.tex" (string table entries 7424 and 7425).
CRefString BannerPattern();
// The keys of the banner files the file system knows, all-zero keys left out.
std::vector<LobbyKey> CollectBannerKeys(CFileSystem& files);
// Writes the bytes of a received banner under a new name of the pattern and registers it;
// false (out empty) when no name is free or the file cannot be written.
bool StoreBannerFile(CFileSystem& files, const uint8_t* data, uint32_t size, CRefString* out);
