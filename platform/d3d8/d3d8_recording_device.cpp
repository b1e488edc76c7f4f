/*
 * Stands in for a Direct3D 8 system and device by keeping calls and states in memory instead of
 * drawing. CRecordingSystem answers capability questions from its set and makes devices that hold
 * their own copy of that set. A device stores states as they are set, and each kept draw call
 * copies the states in force together with the vertices it names. Buffers and textures own plain
 * byte arrays; buffers report their locks to the device, while textures add their size to a byte
 * counter shared with it. Result fields on the device let a test choose how resets, scenes,
 * validation and back-buffer locks answer.
 */
#include "platform/d3d8/d3d8_recording_device.h"

#include <algorithm>
#include <cstring>

namespace d3d8 {

namespace {

bool Contains(const std::vector<EFormat>& list, EFormat format)
{
    return std::find(list.begin(), list.end(), format) != list.end();
}

} // namespace

// --- buffers and textures ------------------------------------------------------------------------

class CRecordingBuffer final : public IBuffer {
public:
    CRecordingBuffer(CRecordingDevice& device, bool vertices, uint32_t bytes)
        : m_device(&device), m_vertices(vertices), m_data(bytes)
    {
    }
    Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override
    {
        // The order of the tests matters: once offset is known to be within the buffer, the
        // subtraction cannot wrap, whereas offset + size could. With 96 bytes, offset 64 and size
        // 32 pass, and size 33 fails. A second lock before Unlock is refused, and a refused lock
        // is not recorded.
        if (m_locked || offset > m_data.size() || size > m_data.size() - offset)
            return kInvalidCall;
        // The flags are only written down; whatever they ask for, the buffer's contents stay as
        // they were.
        m_device->bufferLocks.push_back({m_vertices, offset, size, flags});
        m_locked = true;
        *data = m_data.data() + offset;
        return kOk;
    }
    Result Unlock() override
    {
        if (!m_locked)
            return kInvalidCall;
        m_locked = false;
        return kOk;
    }
    uint32_t Size() const override { return static_cast<uint32_t>(m_data.size()); }
    const uint8_t* Data() const { return m_data.data(); }

private:
    // Not owned. Each Lock writes into the device's bufferLocks, so the device must still exist
    // whenever a buffer is locked.
    CRecordingDevice* m_device;
    bool m_vertices;
    bool m_locked = false;
    std::vector<uint8_t> m_data;
};

class CRecordingTexture final : public ITexture {
public:
    // Builds the whole mip chain at once, halving each side per level but never going below 1. An
    // 8 x 2 texture with 4 levels gets 8 x 2, 4 x 1, 2 x 1 and 1 x 1; at 2 bytes per texel and 4
    // bytes of padding the pitches are 20, 12, 8 and 6, which makes 66 bytes in all.
    CRecordingTexture(uint32_t w, uint32_t h, uint32_t levels, EFormat format, int32_t padding,
                      std::shared_ptr<uint64_t> counter)
        : m_format(format), m_counter(std::move(counter))
    {
        // Formats reported as narrower than 8 bits still take one byte per texel, so this never
        // becomes zero.
        const int bytes = std::max(FormatBits(format), 8) / 8;
        for (uint32_t i = 0; i < levels; ++i) {
            SLevel level;
            level.width = std::max(1u, w >> i);
            level.height = std::max(1u, h >> i);
            level.pitch = static_cast<int32_t>(level.width) * bytes + padding;
            // Every byte starts as 0xCD, padding included, so texels nobody wrote do not read as
            // zero.
            level.data.assign(static_cast<size_t>(level.pitch) * level.height, 0xCD);
            m_bytes += level.data.size();
            m_levels.push_back(std::move(level));
        }
        *m_counter += m_bytes;
    }
    // Takes off exactly what the constructor added; m_bytes must not change in between or the
    // shared total drifts.
    ~CRecordingTexture() override { *m_counter -= m_bytes; }
    uint32_t LevelCount() const override { return static_cast<uint32_t>(m_levels.size()); }
    EFormat Format() const override { return m_format; }
    // Gives out the whole level and keeps no lock state, so locking a level again simply returns
    // the same memory.
    Result LockRect(uint32_t level, SLockedRect* out, uint32_t) override
    {
        if (level >= m_levels.size())
            return kInvalidCall;
        out->pitch = m_levels[level].pitch;
        out->bits = m_levels[level].data.data();
        return kOk;
    }
    Result UnlockRect(uint32_t level) override { return level < m_levels.size() ? kOk : kInvalidCall; }

    // Row r of a level, for tests.
    struct SLevel {
        uint32_t width = 0, height = 0;
        int32_t pitch = 0;
        std::vector<uint8_t> data;
    };
    const SLevel& Level(uint32_t i) const { return m_levels[i]; }

private:
    EFormat m_format;
    std::vector<SLevel> m_levels;
    uint64_t m_bytes = 0;
    std::shared_ptr<uint64_t> m_counter;
};

// --- system ----------------------------------------------------------------------------------------

Result CRecordingSystem::GetAdapterDisplayMode(uint32_t, SDisplayModeInfo* out)
{
    *out = set.desktop;
    return kOk;
}

// Accepts only equal display and back-buffer formats that the set lists; windowed and full-screen
// questions get the same answer.
Result CRecordingSystem::CheckDeviceType(uint32_t, EDeviceType, EFormat displayFormat, EFormat backBufferFormat, bool)
{
    return displayFormat == backBufferFormat && Contains(set.backBufferFormats, backBufferFormat) ? kOk : kNotAvailable;
}

Result CRecordingSystem::CheckDeviceFormat(uint32_t, EDeviceType, EFormat, uint32_t usage, EResourceType resource,
                                           EFormat format)
{
    // Depth usage is decided first, whatever the resource type, so a depth format is looked up
    // only in depthFormats and never among the texture formats.
    if (usage & kUsageDepthStencil)
        return Contains(set.depthFormats, format) ? kOk : kNotAvailable;
    if (resource == kResTexture)
        return Contains(set.textureFormats, format) ? kOk : kNotAvailable;
    return kNotAvailable;
}

Result CRecordingSystem::GetDeviceCaps(uint32_t, EDeviceType, SCaps* out)
{
    // On failure the caller's structure stays untouched.
    if (set.capsFail)
        return kNotAvailable;
    *out = set.caps;
    return kOk;
}

Result CRecordingSystem::CreateDevice(uint32_t, EDeviceType, const SPresentParameters& parameters,
                                      std::unique_ptr<IDevice>* out)
{
    // The count and the parameters are taken before the failure hook is looked at, so a test can
    // also see attempts that were refused.
    ++createCount;
    lastParameters = parameters;
    if (set.createFails)
        return kNotAvailable;
    auto device = std::make_unique<CRecordingDevice>(set, parameters);
    // Taken before the move; moving the unique_ptr leaves the device at the same address. The
    // pointer is good only as long as the caller keeps the device.
    lastDevice = device.get();
    *out = std::move(device);
    return kOk;
}

// --- device ----------------------------------------------------------------------------------------

CRecordingDevice::CRecordingDevice(const SCapabilitySet& set, const SPresentParameters& parameters) : m_set(set)
{
    // m_set is already copied here, and SizeBackBuffer reads it. Changes a test makes to the
    // system's set afterwards do not reach this device.
    SizeBackBuffer(parameters);
}

// Shared by the constructor and Reset. A size of 0 becomes 640 x 480, and a windowed device takes
// the desktop's format instead of the requested one. At 640 pixels of 4 bytes with 16 bytes of
// padding, the pitch is 2576.
void CRecordingDevice::SizeBackBuffer(const SPresentParameters& parameters)
{
    width = parameters.backBufferWidth != 0 ? parameters.backBufferWidth : 640;
    height = parameters.backBufferHeight != 0 ? parameters.backBufferHeight : 480;
    format = parameters.windowed ? m_set.desktop.format : parameters.backBufferFormat;
    const int bytes = std::max(FormatBits(format), 8) / 8;
    backBufferPitch = static_cast<int32_t>(width) * bytes + m_set.pitchPadding;
    // Clears the memory and may move it, so pointers from an earlier LockBackBuffer must not be
    // used after a reset.
    backBuffer.assign(static_cast<size_t>(backBufferPitch) * height, 0);
}

Result CRecordingDevice::Reset(const SPresentParameters& parameters)
{
    // Failed resets count too, but they leave the cooperative level and the back buffer alone. A
    // successful one ends a simulated device loss; recorded states, textures and draws are kept.
    ++resetCount;
    if (resetResult != kOk)
        return resetResult;
    cooperativeLevel = kOk;
    SizeBackBuffer(parameters);
    return kOk;
}

Result CRecordingDevice::BeginScene()
{
    ++beginCount;
    return beginSceneResult;
}

Result CRecordingDevice::EndScene()
{
    ++endCount;
    return kOk;
}

Result CRecordingDevice::Present()
{
    ++presentCount;
    return kOk;
}

Result CRecordingDevice::Clear(const SRect&, uint32_t flags, uint32_t color, float, uint32_t)
{
    ++clearCount;
    lastClearColor = color;
    lastClearFlags = flags;
    return kOk;
}

Result CRecordingDevice::SetRenderState(ERenderState state, uint32_t value)
{
    if (state >= kRenderStateCount)
        return kInvalidCall;
    renderStates[state] = value;
    return kOk;
}

Result CRecordingDevice::SetTextureStageState(uint32_t stage, ETextureStageState type, uint32_t value)
{
    if (stage >= kTextureStages || type >= kTextureStageStateCount)
        return kInvalidCall;
    stageStates[stage][type] = value;
    return kOk;
}

Result CRecordingDevice::ValidateDevice(uint32_t* passes)
{
    ++validateCount;
    if (passes != nullptr)
        *passes = 1;
    // A set-up counts as using stage 2 when its colour operation is above kTopDisable; a stage
    // never set still holds 0 and takes the other answer.
    return stageStates[2][kTssColorOp] > kTopDisable ? validateThreeStages : validateResult;
}

Result CRecordingDevice::SetTexture(uint32_t stage, ITexture* texture)
{
    if (stage >= kTextureStages)
        return kInvalidCall;
    textures[stage] = texture;
    return kOk;
}

Result CRecordingDevice::SetViewport(const SViewport& v)
{
    viewport = v;
    return kOk;
}

Result CRecordingDevice::SetVertexShader(uint32_t fvf)
{
    vertexShader = fvf;
    return kOk;
}

// Copies the states at the moment of the draw, so later state changes do not alter calls already
// kept. Only the texture of stage 0 is noted, as a pointer that does not keep the texture alive.
SDrawCall CRecordingDevice::NewCall(SDrawCall::EKind kind, uint32_t primitiveCount) const
{
    SDrawCall call;
    call.kind = kind;
    call.primitiveCount = primitiveCount;
    call.texture = textures[0];
    call.alphaBlend = renderStates[kRsAlphaBlendEnable];
    call.srcBlend = renderStates[kRsSrcBlend];
    call.destBlend = renderStates[kRsDestBlend];
    call.zFunc = renderStates[kRsZFunc];
    call.zWrite = renderStates[kRsZWriteEnable];
    call.fog = renderStates[kRsFogEnable];
    return call;
}

Result CRecordingDevice::DrawPrimitiveUP(EPrimitive type, uint32_t primitiveCount, const void* vertices,
                                         uint32_t stride)
{
    // Vertices are read as SRecordedVertex, so any other stride would misread them.
    if (type != kTriangleList || stride != sizeof(SRecordedVertex))
        return kInvalidCall;
    ++drawCalls;
    drawnTriangles += primitiveCount;
    if (!keepDraws)
        return kOk;
    SDrawCall call = NewCall(SDrawCall::kUserPointer, primitiveCount);
    // Three corners per triangle: 2 triangles copy 6 vertices, or 192 bytes.
    call.corners.resize(primitiveCount * 3u);
    std::memcpy(call.corners.data(), vertices, call.corners.size() * sizeof(SRecordedVertex));
    draws.push_back(std::move(call));
    return kOk;
}

Result CRecordingDevice::DrawIndexedPrimitiveUP(EPrimitive type, uint32_t minIndex, uint32_t vertexCount,
                                                uint32_t primitiveCount, const uint16_t* indices, const void* vertices,
                                                uint32_t stride)
{
    if (type != kTriangleList || stride != sizeof(SRecordedVertex))
        return kInvalidCall;
    ++drawCalls;
    drawnTriangles += primitiveCount;
    if (!keepDraws)
        return kOk;
    SDrawCall call = NewCall(SDrawCall::kIndexedUserPointer, primitiveCount);
    const auto* v = static_cast<const SRecordedVertex*>(vertices);
    for (uint32_t i = 0; i < primitiveCount * 3u; ++i) {
        // An index must lie in the range the caller declared: minIndex 4 with 4 vertices allows 4
        // to 7. Indices count from the start of the vertices pointer, not from minIndex. A failing
        // index leaves nothing in draws, since the call is added last.
        if (indices[i] < minIndex || indices[i] >= minIndex + vertexCount)
            return kInvalidCall;
        call.corners.push_back(v[indices[i]]);
    }
    draws.push_back(std::move(call));
    return kOk;
}

Result CRecordingDevice::CreateVertexBuffer(uint32_t bytes, uint32_t, uint32_t, EPool, std::unique_ptr<IBuffer>* out)
{
    *out = std::make_unique<CRecordingBuffer>(*this, true, bytes);
    return kOk;
}

Result CRecordingDevice::CreateIndexBuffer(uint32_t bytes, uint32_t, EFormat, EPool, std::unique_ptr<IBuffer>* out)
{
    *out = std::make_unique<CRecordingBuffer>(*this, false, bytes);
    return kOk;
}

Result CRecordingDevice::SetStreamSource(uint32_t, IBuffer* buffer, uint32_t stride)
{
    if (stride != sizeof(SRecordedVertex))
        return kInvalidCall;
    // Only one stream is kept, whatever its number, and it is not owned: the buffer must live
    // until the last draw that uses it.
    m_stream = buffer;
    return kOk;
}

Result CRecordingDevice::SetIndices(IBuffer* buffer, uint32_t baseVertex)
{
    m_indices = buffer;
    m_baseVertex = baseVertex;
    return kOk;
}

Result CRecordingDevice::DrawIndexedPrimitive(EPrimitive type, uint32_t minIndex, uint32_t vertexCount,
                                              uint32_t startIndex, uint32_t primitiveCount)
{
    // The casts rely on both buffers having come from this device's own create methods.
    auto* vb = static_cast<CRecordingBuffer*>(m_stream);
    auto* ib = static_cast<CRecordingBuffer*>(m_indices);
    if (type != kTriangleList || vb == nullptr || ib == nullptr)
        return kInvalidCall;
    const uint32_t indexCount = primitiveCount * 3u;
    // Indices are read as 16-bit values, two bytes each: start 6 with 2 triangles needs (6 + 6) *
    // 2 = 24 bytes.
    if ((startIndex + indexCount) * 2u > ib->Size())
        return kInvalidCall;
    ++drawCalls;
    drawnTriangles += primitiveCount;
    if (!keepDraws)
        return kOk;
    SDrawCall call = NewCall(SDrawCall::kIndexedBuffer, primitiveCount);
    call.minIndex = minIndex;
    call.startIndex = startIndex;
    const auto* indices = reinterpret_cast<const uint16_t*>(ib->Data()) + startIndex;
    for (uint32_t i = 0; i < indexCount; ++i) {
        const uint32_t index = indices[i] + m_baseVertex;
        if (index < minIndex || index >= minIndex + vertexCount || (index + 1u) * sizeof(SRecordedVertex) > vb->Size())
            return kInvalidCall;
        SRecordedVertex corner;
        // Copied out of the byte array at draw time, so a later lock that overwrites the buffer
        // does not change the recorded corners.
        std::memcpy(&corner, vb->Data() + index * sizeof(SRecordedVertex), sizeof corner);
        call.corners.push_back(corner);
    }
    draws.push_back(std::move(call));
    return kOk;
}

Result CRecordingDevice::CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t, EFormat fmt, EPool,
                                       std::unique_ptr<ITexture>* out)
{
    if (w == 0 || h == 0 || levels == 0 || !Contains(m_set.textureFormats, fmt))
        return kInvalidCall;
    // The constructor has already added the new texture's bytes, so the comparison below is with
    // the total including it. A total equal to the limit is still accepted.
    auto texture = std::make_unique<CRecordingTexture>(w, h, levels, fmt, m_set.pitchPadding, textureBytes);
    if (*textureBytes > m_set.textureMemory)
        return kOutOfVideoMemory; // the texture gives its bytes back as it goes
    *out = std::move(texture);
    return kOk;
}

Result CRecordingDevice::LockBackBuffer(const SRect& rect, SLockedRect* out, uint32_t)
{
    if (lockBackBufferResult != kOk)
        return lockBackBufferResult;
    // Right and bottom are exclusive, so the full back buffer is allowed while empty or reversed
    // rectangles are refused. Only one lock can be open at a time.
    if (m_backBufferLocked || rect.left < 0 || rect.top < 0 || rect.right > static_cast<int32_t>(width) ||
        rect.bottom > static_cast<int32_t>(height) || rect.left >= rect.right || rect.top >= rect.bottom)
        return kInvalidCall;
    const int bytes = std::max(FormatBits(format), 8) / 8;
    m_backBufferLocked = true;
    out->pitch = backBufferPitch;
    // Points at the rectangle's top left pixel, while the pitch stays that of the whole buffer.
    // With pitch 2576 and 4-byte pixels, top 2 and left 10 give 2 * 2576 + 40 = 5192.
    out->bits = backBuffer.data() + static_cast<size_t>(rect.top) * backBufferPitch + rect.left * bytes;
    return kOk;
}

Result CRecordingDevice::UnlockBackBuffer()
{
    if (!m_backBufferLocked)
        return kInvalidCall;
    m_backBufferLocked = false;
    return kOk;
}

Result CRecordingDevice::GetGammaRamp(SGammaRamp* out)
{
    *out = gamma;
    return kOk;
}

Result CRecordingDevice::SetGammaRamp(uint32_t, const SGammaRamp& ramp)
{
    gamma = ramp;
    ++gammaSetCount;
    return kOk;
}

Result CRecordingDevice::SetCursorPosition(int32_t x, int32_t y, uint32_t)
{
    cursorX = x;
    cursorY = y;
    return kOk;
}

uint32_t CRecordingDevice::TriangleCount() const
{
    // Sums the calls still in draws, so emptying that list restarts the count, while
    // drawnTriangles runs on and also covers calls made with keepDraws off.
    uint32_t n = 0;
    for (const SDrawCall& call : draws)
        n += call.primitiveCount;
    return n;
}

} // namespace d3d8
