#pragma once
// Sound output: a driver makes devices; a device has one primary buffer, whose format is the
// format of what is heard, and any number of secondary buffers. A secondary buffer holds signed
// 16-bit PCM (one or two channels) and, while it plays, is read at its play cursor, scaled by its
// volume and pan and summed with the other playing buffers into the output; a looping buffer
// starts again at its beginning, a one-shot buffer stops at its end. Whoever fills a buffer locks
// a range of it (one part, or two when the range wraps round the end) and writes there.
//
// Two drivers: the SDL one (an SDL2 audio device opened when the primary buffer gets its format,
// read by SDL's audio thread; SDL_AUDIODRIVER=dummy or disk in tests) and the memory driver
// (memory_sound_driver.h), whose buffers advance only when a test says so and whose output is
// recorded. Both sum the buffers with the same code, so what a test hears is what a player hears.
//
// Volumes are hundredths of a decibel of attenuation (0 full, -10000 silent); a pan of -10000 is
// fully left (the right channel attenuated by 100 dB) and 10000 fully right.

#include <cstdint>
#include <memory>

// Device capability flags.
constexpr uint32_t kSoundCapsPrimaryMono = 0x1;
constexpr uint32_t kSoundCapsPrimaryStereo = 0x2;
constexpr uint32_t kSoundCapsPrimary8Bit = 0x4;
constexpr uint32_t kSoundCapsPrimary16Bit = 0x8;
constexpr uint32_t kSoundCapsContinuousRate = 0x10;
constexpr uint32_t kSoundCapsEmulatedDriver = 0x20;
constexpr uint32_t kSoundCapsCertified = 0x40;
constexpr uint32_t kSoundCapsSecondaryMono = 0x100;
constexpr uint32_t kSoundCapsSecondaryStereo = 0x200;
constexpr uint32_t kSoundCapsSecondary8Bit = 0x400;
constexpr uint32_t kSoundCapsSecondary16Bit = 0x800;

// Buffer creation flags.
constexpr uint32_t kSoundBufferPrimary = 0x1;
constexpr uint32_t kSoundBufferCtrlPan = 0x40;
constexpr uint32_t kSoundBufferCtrlVolume = 0x80;
constexpr uint32_t kSoundBufferGetCurrentPosition2 = 0x10000;

// Play flags, lock flags and status bits.
constexpr uint32_t kSoundPlayLooping = 0x1;
constexpr uint32_t kSoundLockEntireBuffer = 0x2;
constexpr uint32_t kSoundStatusPlaying = 0x1;
constexpr uint32_t kSoundStatusLooping = 0x4;

constexpr int32_t kSoundVolumeSilent = -10000;
constexpr int32_t kSoundPanLeft = -10000;
constexpr int32_t kSoundPanRight = 10000;

struct SSoundCaps {
    uint32_t flags = 0;
    uint32_t minSecondaryRate = 0;
    uint32_t maxSecondaryRate = 0;
    uint32_t freeHardwareStaticBuffers = 0;
    uint32_t freeHardwareStreamingBuffers = 0;
    uint32_t softwarePlayCpuOverhead = 0; // percent of the processor a software buffer costs
};

// Signed 16-bit PCM.
struct SSoundFormat {
    uint16_t channels = 2;
    uint32_t rate = 22050;
    uint16_t bitsPerSample = 16;
    uint32_t BlockAlign() const { return channels * bitsPerSample / 8u; }
    uint32_t BytesPerSecond() const { return rate * BlockAlign(); }
};

struct SSoundBufferDesc {
    uint32_t flags = 0;
    uint32_t bytes = 0; // 0 for the primary buffer
    SSoundFormat format;
};

// The parts of a locked range: the second is empty unless the range wraps round the end.
struct SSoundLockedParts {
    void* first = nullptr;
    uint32_t firstBytes = 0;
    void* second = nullptr;
    uint32_t secondBytes = 0;
};

class ISoundBuffer {
public:
    virtual ~ISoundBuffer() = default;
    // Primary buffer: the format of the output. False when the output cannot take it.
    virtual bool SetFormat(const SSoundFormat& format) = 0;
    // The play cursor (the next byte to be heard) and the write cursor (the first byte that may
    // be written safely), in bytes.
    virtual bool GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    // bytes from offset, or the whole buffer with kSoundLockEntireBuffer. False for a range
    // outside the buffer or a buffer that is locked already.
    virtual bool Lock(uint32_t offset, uint32_t bytes, uint32_t flags, SSoundLockedParts* parts) = 0;
    virtual bool Unlock(const SSoundLockedParts& parts) = 0;
    // Plays from the play cursor (kSoundPlayLooping: round and round).
    virtual bool Play(uint32_t flags) = 0;
    // Stops, keeping the play cursor.
    virtual bool Stop() = 0;
    virtual uint32_t GetStatus() = 0;
    virtual bool SetVolume(int32_t volume) = 0;
    virtual bool SetPan(int32_t pan) = 0;
};

class ISoundDevice {
public:
    virtual ~ISoundDevice() = default;
    virtual bool GetCaps(SSoundCaps* caps) = 0;
    // The program asks for priority use of the device (it sets the primary format).
    virtual bool SetPriorityLevel() = 0;
    // Null when the buffer cannot be made (no format for a secondary buffer, a size of 0, a
    // second primary buffer, no room).
    virtual std::unique_ptr<ISoundBuffer> CreateBuffer(const SSoundBufferDesc& desc) = 0;
};

class ISoundDriver {
public:
    virtual ~ISoundDriver() = default;
    // The default output device; null when there is none.
    virtual std::unique_ptr<ISoundDevice> CreateDevice() = 0;
};

// The system's sound output through SDL2 (the driver SDL_AUDIODRIVER names, or SDL's choice).
std::unique_ptr<ISoundDriver> CreateSdlSoundDriver();
