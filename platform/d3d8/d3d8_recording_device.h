#pragma once
// The recording Direct3D 8 device: no drawing, every call and state kept in memory for tests.
// Its system answers from a capability set that a test fills (formats each check accepts, the
// capability bits, failures of device creation and of the capability query), and its device has
// hooks for a lost and a not-reset device, failing resets and scenes, limited texture memory and
// row padding on every lock, so that code that ignores the pitch shows it.
//
// Draw calls are kept resolved: each holds the corners of its triangles in drawing order, read
// through the indices from the memory the call named, with the render states in force.

#include "platform/d3d8/d3d8_device.h"

#include <vector>

namespace d3d8 {

// The renderer's 32-byte screen vertex as the recording device reads it.
struct SRecordedVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

struct SCapabilitySet {
    SDisplayModeInfo desktop{1024, 768, 60, kFmtX8R8G8B8};
    // Back-buffer formats a full-screen device accepts, depth formats, texture formats.
    std::vector<EFormat> backBufferFormats{kFmtX8R8G8B8, kFmtR5G6B5};
    std::vector<EFormat> depthFormats{kFmtD16, kFmtD24S8, kFmtD24X8, kFmtD32};
    std::vector<EFormat> textureFormats{kFmtA8R8G8B8, kFmtX8R8G8B8, kFmtR5G6B5, kFmtA1R5G5B5, kFmtX1R5G5B5,
                                        kFmtA4R4G4B4, kFmtX4R4G4B4, kFmtR8G8B8, kFmtA8R3G3B2};
    SCaps caps{kCaps2FullScreenGamma, kBlendCapsOne, kCmpCapsAlways, kRasterCapsFogVertex, kTexOpCapsDotProduct3};
    bool createFails = false;
    bool capsFail = false;
    // Bytes of texture memory; textures beyond it are refused.
    uint64_t textureMemory = ~uint64_t(0);
    // Extra bytes at the end of every locked row.
    int32_t pitchPadding = 0;
};

struct SDrawCall {
    enum EKind { kUserPointer, kIndexedUserPointer, kIndexedBuffer } kind = kUserPointer;
    uint32_t primitiveCount = 0;
    // Indexed buffer draws: where in the buffers the call started.
    uint32_t minIndex = 0, startIndex = 0;
    std::vector<SRecordedVertex> corners; // three per triangle
    const ITexture* texture = nullptr;
    uint32_t alphaBlend = 0, srcBlend = 0, destBlend = 0, zFunc = 0, zWrite = 0, fog = 0;
};

struct SBufferLock {
    bool vertices;
    uint32_t offset, size, flags;
};

class CRecordingDevice;

class CRecordingSystem final : public ISystem {
public:
    SCapabilitySet set;
    // The last device made, owned by its creator.
    CRecordingDevice* lastDevice = nullptr;
    SPresentParameters lastParameters;
    int createCount = 0;

    Result GetAdapterDisplayMode(uint32_t adapter, SDisplayModeInfo* out) override;
    Result CheckDeviceType(uint32_t adapter, EDeviceType type, EFormat displayFormat, EFormat backBufferFormat,
                           bool windowed) override;
    Result CheckDeviceFormat(uint32_t adapter, EDeviceType type, EFormat adapterFormat, uint32_t usage,
                             EResourceType resource, EFormat format) override;
    Result GetDeviceCaps(uint32_t adapter, EDeviceType type, SCaps* out) override;
    Result CreateDevice(uint32_t adapter, EDeviceType type, const SPresentParameters& parameters,
                        std::unique_ptr<IDevice>* out) override;
};

class CRecordingDevice final : public IDevice {
public:
    CRecordingDevice(const SCapabilitySet& set, const SPresentParameters& parameters);

    // --- hooks ---
    Result cooperativeLevel = kOk;
    Result resetResult = kOk;
    Result beginSceneResult = kOk;
    Result lockBackBufferResult = kOk;
    // What ValidateDevice answers for a set-up that uses stage 2, and for any other.
    Result validateThreeStages = kOk;
    Result validateResult = kOk;
    int validateCount = 0;

    // --- what was recorded ---
    // Off: draw calls are only counted (drawCalls, drawnTriangles), nothing is kept.
    bool keepDraws = true;
    uint64_t drawCalls = 0, drawnTriangles = 0;
    std::vector<SDrawCall> draws;
    std::vector<SBufferLock> bufferLocks;
    uint32_t renderStates[kRenderStateCount] = {};
    uint32_t stageStates[kTextureStages][kTextureStageStateCount] = {};
    const ITexture* textures[kTextureStages] = {};
    SViewport viewport;
    uint32_t vertexShader = 0;
    int resetCount = 0, beginCount = 0, endCount = 0, presentCount = 0, clearCount = 0;
    uint32_t lastClearColor = 0;
    uint32_t lastClearFlags = 0;
    SGammaRamp gamma{};
    int gammaSetCount = 0;
    int32_t cursorX = 0, cursorY = 0;
    // Bytes of texture memory in use (shared with the textures, which may outlive the device).
    std::shared_ptr<uint64_t> textureBytes = std::make_shared<uint64_t>(0);

    // The back buffer's memory (rows of pitch bytes).
    std::vector<uint8_t> backBuffer;
    int32_t backBufferPitch = 0;
    uint32_t width = 0, height = 0;
    EFormat format = kFmtUnknown;

    Result TestCooperativeLevel() override { return cooperativeLevel; }
    Result Reset(const SPresentParameters& parameters) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result Clear(const SRect& rect, uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Result SetRenderState(ERenderState state, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, ETextureStageState type, uint32_t value) override;
    Result SetTexture(uint32_t stage, ITexture* texture) override;
    Result ValidateDevice(uint32_t* passes) override;
    Result SetViewport(const SViewport& v) override;
    Result SetVertexShader(uint32_t fvf) override;
    Result DrawPrimitiveUP(EPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;
    Result DrawIndexedPrimitiveUP(EPrimitive type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                                  const uint16_t* indices, const void* vertices, uint32_t stride) override;
    Result CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, EPool pool,
                              std::unique_ptr<IBuffer>* out) override;
    Result CreateIndexBuffer(uint32_t bytes, uint32_t usage, EFormat format, EPool pool,
                             std::unique_ptr<IBuffer>* out) override;
    Result SetStreamSource(uint32_t stream, IBuffer* buffer, uint32_t stride) override;
    Result SetIndices(IBuffer* buffer, uint32_t baseVertex) override;
    Result DrawIndexedPrimitive(EPrimitive type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                uint32_t primitiveCount) override;
    Result CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, EFormat fmt, EPool pool,
                         std::unique_ptr<ITexture>* out) override;
    EFormat BackBufferFormat() const override { return format; }
    Result LockBackBuffer(const SRect& rect, SLockedRect* out, uint32_t flags) override;
    Result UnlockBackBuffer() override;
    Result GetGammaRamp(SGammaRamp* out) override;
    Result SetGammaRamp(uint32_t flags, const SGammaRamp& ramp) override;
    Result SetCursorPosition(int32_t x, int32_t y, uint32_t flags) override;

    // Triangles drawn in all (every call).
    uint32_t TriangleCount() const;

private:
    friend class CRecordingBuffer;
    friend class CRecordingTexture;
    void SizeBackBuffer(const SPresentParameters& parameters);
    SDrawCall NewCall(SDrawCall::EKind kind, uint32_t primitiveCount) const;

    SCapabilitySet m_set;
    IBuffer* m_stream = nullptr;
    IBuffer* m_indices = nullptr;
    uint32_t m_baseVertex = 0;
    bool m_backBufferLocked = false;
};

} // namespace d3d8
