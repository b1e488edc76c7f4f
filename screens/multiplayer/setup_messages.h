#pragma once
// The session setup messages (session message type 16, sub-type in the high half of the first
// word), little-endian and packed:
//
//   0x10010 slot        u8 slot, u8 race, u32 type, u32 occupant, 16-byte computer player key:
//                       30 bytes (the key is all zero unless the type is 2)
//   0x20010 settings    u32 mask, 16-byte game type key, 16-byte map key, u8 random positions,
//                       6 x i32 options: 65 bytes
//   0x30010 start       u32 seed, 15 x u32 types, 15 x u32 occupants, 15 x u32 races, 15 x 16-byte
//                       computer player keys: 428 bytes
//   0x40010 state       16-byte game type key, 16-byte map key, 6 x i8 options, 15 x u8 types,
//                       15 x u32 occupants, 15 x u8 races, u8 random positions, u16 readiness,
//                       15 x 16-byte computer player keys: 375 bytes
//   0x60010 hello       u32 n, 8 zero bytes, n bytes of key list {u32 count, u32 growth step,
//                       count x 16-byte keys}
//   0x70010 file request  16-byte key: 20 bytes
//   0x80010 ready       u32 player id, u32 ready: 12 bytes
//   0xA0010 countdown   u32 count (1 to 6): 8 bytes
//
// Humans are named by their session player id, computer players by the key of their script
// (every computer finds the script by its key and fetches it when it lacks it). The readers
// refuse a message of another size or with a field out of range.

#include "core/io/saved/file_header.h"

#include <array>
#include <cstdint>
#include <vector>

namespace SetupMsg {
constexpr uint32_t kSlot = 0x10010;
constexpr uint32_t kSettings = 0x20010;
constexpr uint32_t kStart = 0x30010;
constexpr uint32_t kState = 0x40010;
constexpr uint32_t kHello = 0x60010;
constexpr uint32_t kFileRequest = 0x70010;
constexpr uint32_t kReady = 0x80010;
constexpr uint32_t kCountdown = 0xA0010;
} // namespace SetupMsg

constexpr int kSetupSlots = 15;
constexpr int kSetupOptions = 6;

namespace SlotType {
constexpr int32_t kOpen = 0;
constexpr int32_t kClosed = 1;
constexpr int32_t kComputer = 2;
constexpr int32_t kHuman = 3;
} // namespace SlotType

namespace SettingsMask {
constexpr uint32_t kGameType = 0x1;
constexpr uint32_t kMap = 0x2;
constexpr uint32_t kOptions = 0x4;
constexpr uint32_t kRandomPositions = 0x8;
constexpr uint32_t kOptionBits = 0x3F0000;
constexpr uint32_t kComplete = 0x80000000;
constexpr uint32_t kAll = 0x803F000F;
} // namespace SettingsMask

struct SSlotMessage {
    uint8_t slot = 0;
    uint8_t race = 0;
    int32_t type = 0;
    uint32_t occupant = 0;
    FileKey computer{};
};

struct SSettingsMessage {
    uint32_t mask = 0;
    FileKey gameType{};
    FileKey map{};
    uint8_t randomPositions = 0;
    int32_t options[kSetupOptions] = {};
};

struct SSlotRecord {
    int32_t type = 0;
    uint32_t occupant = 0;
    int32_t race = 0;
    FileKey computer{};
};

struct SStartMessage {
    uint32_t seed = 0;
    SSlotRecord slots[kSetupSlots];
};

struct SStateMessage {
    FileKey gameType{};
    FileKey map{};
    int8_t options[kSetupOptions] = {};
    SSlotRecord slots[kSetupSlots];
    uint8_t randomPositions = 0;
    uint16_t readiness = 0;
};

std::vector<uint8_t> BuildSlotMessage(const SSlotMessage& m);
std::vector<uint8_t> BuildSettingsMessage(const SSettingsMessage& m);
std::vector<uint8_t> BuildStartMessage(const SStartMessage& m);
std::vector<uint8_t> BuildStateMessage(const SStateMessage& m);
std::vector<uint8_t> BuildHelloMessage(const std::vector<FileKey>& keys);
std::vector<uint8_t> BuildFileRequestMessage(const FileKey& key);
std::vector<uint8_t> BuildReadyMessage(uint32_t playerId, bool ready);
std::vector<uint8_t> BuildCountdownMessage(uint32_t count);

bool ReadSlotMessage(const uint8_t* data, uint32_t size, SSlotMessage* out);
bool ReadSettingsMessage(const uint8_t* data, uint32_t size, SSettingsMessage* out);
bool ReadStartMessage(const uint8_t* data, uint32_t size, SStartMessage* out);
bool ReadStateMessage(const uint8_t* data, uint32_t size, SStateMessage* out);
// At most kMaxHelloKeys keys.
constexpr uint32_t kMaxHelloKeys = 4096;
bool ReadHelloMessage(const uint8_t* data, uint32_t size, std::vector<FileKey>* out);
bool ReadFileRequestMessage(const uint8_t* data, uint32_t size, FileKey* out);
bool ReadReadyMessage(const uint8_t* data, uint32_t size, uint32_t* playerId, bool* ready);
bool ReadCountdownMessage(const uint8_t* data, uint32_t size, uint32_t* count);
