#pragma once
// The Direct3D 8 layer: the operations of a Direct3D 8 device that the Direct3D renderer uses,
// with the numbers (formats, states, capability bits, result codes) that its drawing code relies
// on kept as constants. Two back ends implement it:
//   - the OpenGL device (d3d8_gl_device.cpp), drawing through platform/gl on the SDL window:
//     pre-transformed vertices through an orthographic projection, per-vertex fog from the
//     specular alpha through the fog coordinate, the specular colour through the secondary
//     colour, back-buffer locks through pixel read-back, gamma through SDL;
//   - the recording device (d3d8_recording_device.h), which keeps every call and state in
//     memory, with a capability set that tests vary and hooks for a lost or not-reset device.
// A device reports only pixel formats whose pixels it stores exactly.
//
// Ownership: buffers, textures and devices are plain C++ objects owned by whoever created them
// (std::unique_ptr); a device outlives the buffers and textures made from it.

#include <cstdint>
#include <memory>

class IWindowSystem;

namespace d3d8 {

using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kFail = static_cast<Result>(0x80004005);
constexpr Result kInvalidCall = static_cast<Result>(0x8876086C);
constexpr Result kNotAvailable = static_cast<Result>(0x8876086A);
constexpr Result kOutOfVideoMemory = static_cast<Result>(0x8876017C);
constexpr Result kDeviceLost = static_cast<Result>(0x88760868);
constexpr Result kDeviceNotReset = static_cast<Result>(0x88760869);

enum EFormat : uint32_t {
    kFmtUnknown = 0,
    kFmtR8G8B8 = 20,
    kFmtA8R8G8B8 = 21,
    kFmtX8R8G8B8 = 22,
    kFmtR5G6B5 = 23,
    kFmtX1R5G5B5 = 24,
    kFmtA1R5G5B5 = 25,
    kFmtA4R4G4B4 = 26,
    kFmtR3G3B2 = 27,
    kFmtA8 = 28,
    kFmtA8R3G3B2 = 29,
    kFmtX4R4G4B4 = 30,
    kFmtD16Lockable = 70,
    kFmtD32 = 71,
    kFmtD15S1 = 73,
    kFmtD24S8 = 75,
    kFmtD24X8 = 77,
    kFmtD24X4S4 = 79,
    kFmtD16 = 80,
    kFmtIndex16 = 101,
};

// Bits per pixel of a colour format (0 for depth and unknown formats).
int FormatBits(EFormat format);

enum EDeviceType : uint32_t { kDevHardware = 1, kDevReference = 2 };
enum EResourceType : uint32_t { kResSurface = 1, kResTexture = 3 };

// Usage and pool values.
constexpr uint32_t kUsageDepthStencil = 0x2;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;
enum EPool : uint32_t { kPoolDefault = 0, kPoolManaged = 1 };

// Lock flags.
constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockDiscard = 0x2000;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockNoDirtyUpdate = 0x8000;

// The one vertex layout of the renderer: x, y, z, rhw, diffuse, specular, u, v (32 bytes).
constexpr uint32_t kFvfScreenVertex = 0x1C4;

enum EPrimitive : uint32_t { kTriangleList = 4 };

enum ERenderState : uint32_t {
    kRsZEnable = 7,
    kRsZWriteEnable = 14,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22,
    kRsZFunc = 23,
    kRsDitherEnable = 26,
    kRsAlphaBlendEnable = 27,
    kRsFogEnable = 28,
    kRsSpecularEnable = 29,
    kRsFogColor = 34,
    kRsTextureFactor = 60,
    kRsLighting = 137,
    kRenderStateCount = 256,
};

enum ETextureStageState : uint32_t {
    kTssColorOp = 1,
    kTssColorArg1 = 2,
    kTssColorArg2 = 3,
    kTssAlphaOp = 4,
    kTssAlphaArg1 = 5,
    kTssAlphaArg2 = 6,
    kTssAddressU = 13,
    kTssAddressV = 14,
    kTssMagFilter = 16,
    kTssMinFilter = 17,
    kTssMipFilter = 18,
    kTextureStageStateCount = 32,
};
constexpr int kTextureStages = 4;

// Values of the states above.
constexpr uint32_t kBlendZero = 1, kBlendOne = 2, kBlendSrcColor = 3, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6,
                   kBlendDestColor = 9;
constexpr uint32_t kCmpLessEqual = 4, kCmpAlways = 8;
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2;
constexpr uint32_t kAddressWrap = 1, kAddressClamp = 3;
constexpr uint32_t kTopDisable = 1, kTopSelectArg1 = 2, kTopSelectArg2 = 3, kTopModulate = 4, kTopModulate2x = 5,
                   kTopAdd = 7, kTopDotProduct3 = 24;
constexpr uint32_t kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2, kTaTFactor = 3, kTaSpecular = 4;

// Clear flags.
constexpr uint32_t kClearTarget = 1, kClearZBuffer = 2;

// Capability bits the renderer reads.
constexpr uint32_t kCaps2FullScreenGamma = 0x20000;
constexpr uint32_t kBlendCapsOne = 0x2;
constexpr uint32_t kCmpCapsAlways = 0x80;
constexpr uint32_t kRasterCapsFogVertex = 0x80;
constexpr uint32_t kTexOpCapsDotProduct3 = 0x800000;

struct SCaps {
    uint32_t caps2 = 0;
    uint32_t destBlendCaps = 0;
    uint32_t zCmpCaps = 0;
    uint32_t rasterCaps = 0;
    uint32_t textureOpCaps = 0;
};

struct SDisplayModeInfo {
    uint32_t width = 0, height = 0, refreshRate = 0;
    EFormat format = kFmtUnknown;
};

constexpr uint32_t kPresentLockableBackBuffer = 0x1;

struct SPresentParameters {
    uint32_t backBufferWidth = 0, backBufferHeight = 0; // 0 in a window: the client area
    EFormat backBufferFormat = kFmtUnknown;
    uint32_t backBufferCount = 0;
    bool windowed = true;
    bool enableAutoDepthStencil = true;
    EFormat autoDepthStencilFormat = kFmtUnknown;
    uint32_t flags = 0;
    uint32_t refreshRate = 0;
};

struct SViewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0, maxZ = 1;
};

// A rectangle of pixels: right and bottom exclusive.
struct SRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct SLockedRect {
    int32_t pitch = 0; // bytes from one row to the next
    uint8_t* bits = nullptr;
};

struct SGammaRamp {
    uint16_t red[256], green[256], blue[256];
};
constexpr uint32_t kGammaNoCalibration = 0;

class IBuffer {
public:
    virtual ~IBuffer() = default;
    // Locks size bytes from offset (size 0: to the end).
    virtual Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual uint32_t Size() const = 0;
};

class ITexture {
public:
    virtual ~ITexture() = default;
    virtual uint32_t LevelCount() const = 0;
    virtual EFormat Format() const = 0;
    // The whole level.
    virtual Result LockRect(uint32_t level, SLockedRect* out, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
};

class IDevice {
public:
    virtual ~IDevice() = default;

    virtual Result TestCooperativeLevel() = 0;
    virtual Result Reset(const SPresentParameters& parameters) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Present() = 0;
    virtual Result Clear(const SRect& rect, uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;

    virtual Result SetRenderState(ERenderState state, uint32_t value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, ETextureStageState type, uint32_t value) = 0;
    // Whether the device can draw with the current texture stages in one pass; devices that
    // take every set-up accept it.
    virtual Result ValidateDevice(uint32_t* passes)
    {
        if (passes != nullptr)
            *passes = 1;
        return kOk;
    }
    virtual Result SetTexture(uint32_t stage, ITexture* texture) = 0;
    virtual Result SetViewport(const SViewport& viewport) = 0;
    virtual Result SetVertexShader(uint32_t fvf) = 0;

    virtual Result DrawPrimitiveUP(EPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride) = 0;
    virtual Result DrawIndexedPrimitiveUP(EPrimitive type, uint32_t minIndex, uint32_t vertexCount,
                                          uint32_t primitiveCount, const uint16_t* indices, const void* vertices,
                                          uint32_t stride) = 0;

    virtual Result CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, EPool pool,
                                      std::unique_ptr<IBuffer>* out) = 0;
    virtual Result CreateIndexBuffer(uint32_t bytes, uint32_t usage, EFormat format, EPool pool,
                                     std::unique_ptr<IBuffer>* out) = 0;
    virtual Result SetStreamSource(uint32_t stream, IBuffer* buffer, uint32_t stride) = 0;
    virtual Result SetIndices(IBuffer* buffer, uint32_t baseVertex) = 0;
    virtual Result DrawIndexedPrimitive(EPrimitive type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                        uint32_t primitiveCount) = 0;

    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, EFormat format,
                                 EPool pool, std::unique_ptr<ITexture>* out) = 0;

    // The back buffer: its format and a lock of a rectangle of it.
    virtual EFormat BackBufferFormat() const = 0;
    virtual Result LockBackBuffer(const SRect& rect, SLockedRect* out, uint32_t flags) = 0;
    virtual Result UnlockBackBuffer() = 0;

    virtual Result GetGammaRamp(SGammaRamp* out) = 0;
    virtual Result SetGammaRamp(uint32_t flags, const SGammaRamp& ramp) = 0;
    virtual Result SetCursorPosition(int32_t x, int32_t y, uint32_t flags) = 0;
};

// The Direct3D object: what the adapter offers, and device creation.
class ISystem {
public:
    virtual ~ISystem() = default;
    virtual Result GetAdapterDisplayMode(uint32_t adapter, SDisplayModeInfo* out) = 0;
    virtual Result CheckDeviceType(uint32_t adapter, EDeviceType type, EFormat displayFormat, EFormat backBufferFormat,
                                   bool windowed) = 0;
    virtual Result CheckDeviceFormat(uint32_t adapter, EDeviceType type, EFormat adapterFormat, uint32_t usage,
                                     EResourceType resource, EFormat format) = 0;
    virtual Result GetDeviceCaps(uint32_t adapter, EDeviceType type, SCaps* out) = 0;
    virtual Result CreateDevice(uint32_t adapter, EDeviceType type, const SPresentParameters& parameters,
                                std::unique_ptr<IDevice>* out) = 0;
};

// The system of the running program: devices are OpenGL contexts on the window system's main
// window.
std::unique_ptr<ISystem> CreateGLSystem(IWindowSystem& window);

} // namespace d3d8
