#include "audio/video/video_decoder.h"

#include "audio/video/inverse_dct.h"
#include "audio/video/video_codes.h"
#include "core/io/streams/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr int32_t kInputSize = 2048;
// Whole 8-byte reads may look past the filled part of the input buffer.
constexpr int32_t kInputSlack = 8;

// A decoded code: its value and its length in bits (0: no such code).
struct SLookup {
    int16_t value = 0;
    uint8_t length = 0;
};

// One entry of the coefficient table, indexed by the next 16 bits: run and level magnitude, the
// code length without the sign bit (0: no code starts so). Runs kEndOfBlock and kEscape mark
// those codes.
struct SCoefficientEntry {
    uint8_t run = 0;
    uint8_t level = 0;
    uint8_t length = 0;
};
// A block has 64 positions, so no usable run exceeds 63 and the values from 64 on are free to act
// as markers.
constexpr uint8_t kEndOfBlock = 64;
constexpr uint8_t kEscape = 65;

template <size_t Bits>
struct TLookupTable {
    SLookup entries[size_t(1) << Bits];
    // Every index that begins with the code gets the same entry, so one peek of Bits bits finds it
    // whatever follows. In an 11-bit table a 4-bit code fills 2^7 = 128 entries. The code must not
    // be longer than Bits, or the shift count goes negative.
    void Add(const char* text, int32_t value)
    {
        const SCodeWord code = ParseCode(text);
        const int32_t spare = static_cast<int32_t>(Bits) - code.length;
        const uint32_t first = code.bits << spare;
        for (uint32_t i = 0; i < (1u << spare); ++i)
            entries[first + i] = {static_cast<int16_t>(value), static_cast<uint8_t>(code.length)};
    }
};

// The decoder's lookup tables, built once from video_codes.h and never changed.
struct SDecoderTables {
    TLookupTable<11> addressIncrement;
    TLookupTable<6> predictedType;
    TLookupTable<9> blockPattern;
    TLookupTable<11> motion; // signed codes: magnitude code and sign bit
    TLookupTable<7> lumaDcSize;
    TLookupTable<8> chromaDcSize;
    SCoefficientEntry coefficients[65536];
    uint8_t intraMatrix[64];

    SDecoderTables()
    {
        for (const SVideoCode& c : kAddressIncrementCodes)
            addressIncrement.Add(c.bits, c.value);
        for (const SVideoCode& c : kPredictedMacroblockTypes)
            predictedType.Add(c.bits, c.value);
        for (const SVideoCode& c : kBlockPatternCodes)
            blockPattern.Add(c.bits, c.value);
        // Zero has no sign bit, so it is added by itself; the other codes go in twice, once for
        // each sign.
        motion.Add("1", 0);
        for (const SVideoCode& c : kMotionCodes) {
            const std::string_view bits(c.bits);
            motion.Add((std::string(bits) + "0").c_str(), c.value);
            motion.Add((std::string(bits) + "1").c_str(), -c.value);
        }
        for (const SVideoCode& c : kLumaDcSizeCodes)
            lumaDcSize.Add(c.bits, c.value);
        for (const SVideoCode& c : kChromaDcSizeCodes)
            chromaDcSize.Add(c.bits, c.value);
        auto addCoefficient = [this](const char* text, uint8_t run, uint8_t level) {
            const SCodeWord code = ParseCode(text);
            const int32_t spare = 16 - code.length;
            const uint32_t first = code.bits << spare;
            for (uint32_t i = 0; i < (1u << spare); ++i)
                coefficients[first + i] = {run, level, static_cast<uint8_t>(code.length)};
        };
        for (const SCoefficientCode& c : kCoefficientCodes)
            addCoefficient(c.bits, c.run, c.level);
        addCoefficient(kEndOfBlockCode, kEndOfBlock, 0);
        addCoefficient(kCoefficientEscapeCode, kEscape, 0);
        std::memcpy(intraMatrix, kDefaultIntraMatrix, sizeof intraMatrix);
    }
};

// Built on the first call, which C++ makes safe between threads. Open calls it so that the cost
// does not fall on the first picture.
const SDecoderTables& Tables()
{
    static const SDecoderTables tables;
    return tables;
}

inline int16_t ClampCoefficient(int32_t v) { return static_cast<int16_t>(std::clamp(v, -2048, 2047)); }
inline uint8_t ClampSample(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Stores an 8 x 8 block of intra samples (around 0) into a plane.
void StoreIntra(const int16_t* samples, uint8_t* dst, int32_t pitch)
{
    // Intra samples are coded around 0, so 128 moves them to the 0 to 255 range before clamping.
    for (int y = 0; y < 8; ++y, dst += pitch)
        for (int x = 0; x < 8; ++x)
            dst[x] = ClampSample(samples[y * 8 + x] + 128);
}

// Adds an 8 x 8 block of residuals to the predicted samples in a plane.
void AddResidual(const int16_t* residual, uint8_t* dst, int32_t pitch)
{
    for (int y = 0; y < 8; ++y, dst += pitch)
        for (int x = 0; x < 8; ++x)
            dst[x] = ClampSample(dst[x] + residual[y * 8 + x]);
}

// Copies a size x size prediction from the reference (with half-sample averaging) into dst.
void Predict(const uint8_t* src, int32_t pitch, int size, bool halfX, bool halfY, uint8_t* dst)
{
    // Halves round up: 10 and 11 average to 11. A half step reads one column or row beyond the
    // block, which the caller must have checked to lie inside the plane.
    for (int y = 0; y < size; ++y, src += pitch, dst += pitch) {
        const uint8_t* below = src + pitch;
        if (!halfX && !halfY) {
            std::memcpy(dst, src, static_cast<size_t>(size));
        } else if (halfX && !halfY) {
            for (int x = 0; x < size; ++x)
                dst[x] = static_cast<uint8_t>((src[x] + src[x + 1] + 1) >> 1);
        } else if (!halfX) {
            for (int x = 0; x < size; ++x)
                dst[x] = static_cast<uint8_t>((src[x] + below[x] + 1) >> 1);
        } else {
            for (int x = 0; x < size; ++x)
                dst[x] = static_cast<uint8_t>((src[x] + src[x + 1] + below[x] + below[x + 1] + 2) >> 2);
        }
    }
}

} // namespace

// One set of planes (Y, Cb, Cr), 32-byte aligned.
struct CVideoDecoder::SPlaneBuffer {
    // Memory from the aligned operator new must go back through the delete with the same
    // alignment, which the default deleter would not use.
    struct SFree {
        void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(32)); }
    };
    std::unique_ptr<uint8_t[], SFree> planes[3];

    bool Allocate(size_t lumaSize)
    {
        // Chroma planes have half the width and half the height, hence a quarter of the samples.
        const size_t sizes[3] = {lumaSize, lumaSize / 4, lumaSize / 4};
        for (int i = 0; i < 3; ++i) {
            planes[i].reset(static_cast<uint8_t*>(::operator new[](sizes[i], std::align_val_t(32), std::nothrow)));
            if (!planes[i])
                return false;
            // A picture whose slices are missing shows black, not what the memory held.
            std::memset(planes[i].get(), i == 0 ? 0 : 128, sizes[i]);
        }
        return true;
    }
};

CVideoDecoder::CVideoDecoder() : m_input(new uint8_t[kInputSize + kInputSlack])
{
    std::memset(m_blocks, 0, sizeof m_blocks);
}

CVideoDecoder::~CVideoDecoder() { Close(); }

// Takes ownership of the stream and returns 1, or 0 on failure. A null stream leaves an already
// open one untouched, while a bad picture size closes the new one.
int CVideoDecoder::Open(std::unique_ptr<CStream> stream)
{
    if (!stream)
        return 0;
    Close();
    Tables();
    m_stream = std::move(stream);
    m_inputPos = m_inputEnd = 0;
    m_inputEnded = false;
    m_word = 0;
    m_count = 0;
    m_error = false;
    m_pictureType = m_fullPel = m_forwardCode = 0;
    m_quantiser = 0;
    // DecodePicture flips this before use, so the first picture goes into set 0.
    m_currentSet = 1;
    Refill();
    Get(32);
    Get(32);
    const uint32_t width = Get(32);
    const uint32_t height = Get(32);
    m_pictureRate = Get(32);
    // Checked while still unsigned, before the values are narrowed and used for plane sizes.
    if (width == 0 || height == 0 || width > kMaxWidth || height > kMaxHeight) {
        Close();
        return 0;
    }
    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    // Sizes are rounded up to whole macroblocks: a width of 100 gives 7 columns and planes 112
    // samples wide.
    m_columns = (m_width + 15) / 16;
    m_rows = (m_height + 15) / 16;
    m_lumaWidth = m_columns * 16;
    m_lumaHeight = m_rows * 16;
    return 1;
}

// The plane pointers point into the sets and are cleared along with them. It does no harm when
// nothing is open, so Open and the destructor call it unconditionally.
void CVideoDecoder::Close()
{
    for (auto& set : m_sets)
        set.reset();
    for (int i = 0; i < 3; ++i)
        m_current[i] = m_reference[i] = nullptr;
    if (m_stream) {
        m_stream->Close();
        m_stream.reset();
    }
}

// ---- Bit reader ----

void CVideoDecoder::FillInput()
{
    m_inputPos = 0;
    int32_t got = 0;
    if (!m_inputEnded && m_stream && m_stream->IsGood()) {
        int n = 0;
        m_stream->ReadCounted(m_input.get(), kInputSize, &n);
        got = std::max(n, 0);
    }
    // A read that comes up short counts as the end of the stream, and no further read is tried.
    if (got < kInputSize) {
        // The end of the file reads as sequence end codes for ever, so every search ends.
        m_inputEnded = true;
        // Rounding up to 4 makes the end codes finish exactly at the end of the buffer and run on
        // unbroken into the next one. With 5 bytes read, three zeros follow and the first end code
        // starts at byte 8.
        const int32_t padded = (got + 3) & ~3;
        std::memset(m_input.get() + got, 0, static_cast<size_t>(padded - got));
        static constexpr uint8_t kEnd[4] = {0x00, 0x00, 0x01, 0xB7};
        for (int32_t i = padded; i < kInputSize; ++i)
            m_input[static_cast<size_t>(i)] = kEnd[(i - padded) & 3];
    }
    m_inputEnd = kInputSize;
}

void CVideoDecoder::RefillSlow()
{
    // Takes single bytes, so it can cross from one buffer to the next, until more than 56 bits are
    // held.
    while (m_count <= 56) {
        if (m_inputPos >= m_inputEnd)
            FillInput();
        m_word |= uint64_t(m_input[static_cast<size_t>(m_inputPos++)]) << (56 - m_count);
        m_count += 8;
    }
}

void CVideoDecoder::Refill()
{
    if (m_inputEnd - m_inputPos < 8) {
        RefillSlow();
        return;
    }
    // Loads eight bytes, most significant first, and places them below the m_count bits already
    // held. With 13 bits held, six whole bytes fit and 3 bits are spare: those belong to a byte
    // not yet consumed and are masked off, and the count becomes 61. m_count must be below 64,
    // since a 64-bit shift by 64 is undefined.
    const uint8_t* p = m_input.get() + m_inputPos;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    const int32_t bytes = (64 - m_count) >> 3;
    const int32_t spare = 64 - m_count - bytes * 8;
    uint64_t placed = v >> m_count;
    if (spare > 0)
        placed &= ~((uint64_t(1) << spare) - 1);
    m_word |= placed;
    m_count += bytes * 8;
    m_inputPos += bytes;
}

void CVideoDecoder::NextStartCode()
{
    // Input arrives in whole bytes, so m_count modulo 8 is what remains of a partly read byte;
    // dropping it aligns the reader.
    Skip(m_count & 7);
    // The prefix is only peeked at, so the caller can read it and the code byte as one 32-bit
    // word.
    while (Peek(24) != 1)
        Skip(8);
}

// ---- Pictures ----

void CVideoDecoder::ReadPictureHeader()
{
    m_pictureType = static_cast<int32_t>(Get(3));
    if (m_pictureType == kPredictedPicture) {
        m_fullPel = static_cast<int32_t>(Get(1));
        m_forwardCode = static_cast<int32_t>(Get(3));
    }
}

// Allocates both sets or neither, because DecodePicture looks only at the first to tell whether
// they exist.
bool CVideoDecoder::AllocatePictures()
{
    const size_t lumaSize = static_cast<size_t>(m_lumaWidth) * static_cast<size_t>(m_lumaHeight);
    for (auto& set : m_sets) {
        set = std::make_unique<SPlaneBuffer>();
        if (!set->Allocate(lumaSize)) {
            for (auto& s : m_sets)
                s.reset();
            return false;
        }
    }
    return true;
}

int CVideoDecoder::DecodePicture()
{
    if (!m_stream)
        return 0;
    // Other start codes, such as slices left over from a skipped picture, are passed over here.
    for (;;) {
        NextStartCode();
        const uint32_t code = Get(32);
        if (code == kSequenceEndCode)
            return 0;
        if (code == kPictureStartCode)
            break;
    }
    ReadPictureHeader();
    if (!m_sets[0] && !AllocatePictures())
        return 0;
    // The set written last becomes the reference. This comes after the allocation, so a failed one
    // leaves the roles unchanged.
    m_currentSet ^= 1;
    for (int i = 0; i < 3; ++i) {
        m_current[i] = m_sets[m_currentSet]->planes[i].get();
        m_reference[i] = m_sets[m_currentSet ^ 1]->planes[i].get();
    }
    if (m_pictureType != kIntraPicture && m_pictureType != kPredictedPicture) {
        // Its slices are stepped over by the next search: the picture keeps what the planes held.
        std::fputs("GetMacroblockType(): unrecognized picture coding type\n", stdout);
        return 1;
    }
    // The result is ignored on purpose of recovery: after a broken slice, the next call searches
    // for the next start code, and the picture still counts as decoded.
    for (int32_t row = 0; row < m_rows; ++row)
        DecodeSlice(row);
    return 1;
}

// Leaves the planes and their roles alone, so a later P picture predicts from the last picture
// decoded, not from the skipped one. The slices are passed over by the next search.
int CVideoDecoder::SkipPicture()
{
    if (!m_stream)
        return 0;
    for (;;) {
        NextStartCode();
        const uint32_t code = Get(32);
        if (code == kSequenceEndCode)
            return 0;
        if (code == kPictureStartCode)
            break;
    }
    ReadPictureHeader();
    return 1;
}

// ---- Slices and macroblocks ----

bool CVideoDecoder::ReadAddressIncrement(int32_t* increment)
{
    const int32_t total = m_columns * m_rows;
    int32_t escaped = 0;
    for (int32_t step = 0;; ++step) {
        // Eleven bits cover both special codes: escape reads as 8 and adds 33, stuffing reads as
        // 15 and adds nothing. One escape followed by a single 1 bit gives 33 + 1 = 34.
        const uint32_t bits = Peek(11);
        if (bits >= 24)
            break;
        // Stuffing, escapes, or zero bits: more than a picture's worth of them is not a stream.
        if (step > total + 64)
            return false;
        if (bits == 8)
            escaped += kAddressEscapeStep;
        Skip(11);
    }
    if (Peek(1) != 0) {
        Skip(1);
        *increment = escaped + 1;
        return true;
    }
    const SLookup& e = Tables().addressIncrement.entries[Peek(11)];
    if (e.length == 0)
        return false;
    Skip(e.length);
    *increment = escaped + e.value;
    return true;
}

bool CVideoDecoder::DecodeSlice(int32_t row)
{
    NextStartCode();
    // Peeked first, so that a start code which is no slice, such as that of the next picture,
    // stays in place for whoever searches next.
    const uint32_t code = Peek(32);
    if (code < kFirstSliceStartCode || code > kLastSliceStartCode)
        return false;
    Skip(32);
    m_quantiser = static_cast<int32_t>(Get(5));
    // Prediction restarts with each slice, so damage in one does not spread through the predictors
    // to the next.
    m_dcPredictor[0] = m_dcPredictor[1] = m_dcPredictor[2] = 0;
    m_motionPredictor = {};
    const int32_t total = m_columns * m_rows;
    int32_t increment = 0;
    if (!ReadAddressIncrement(&increment))
        return false;
    // The first increment only sets the starting place and creates no skipped macroblocks. In row
    // 2 of a picture 20 columns wide, an increment of 1 gives address 40.
    int32_t address = row * m_columns + increment - 1;
    m_error = false;
    if (address >= total)
        return false;
    int32_t left = 1;
    int32_t type = 0;
    for (;;) {
        if (left == 0) {
            // 23 zero bits are the beginning of a start code prefix and end the slice. A bad
            // coefficient code ends it too, but only after its macroblock has been reconstructed
            // from what was read.
            if (Peek(23) == 0 || m_error) {
                m_error = false;
                return true;
            }
            // An increment of 3 makes two skipped macroblocks, at left 3 and 2, and then a coded
            // one at left 1.
            if (!ReadAddressIncrement(&left))
                return false;
        }
        SMotion motion;
        if (left == 1) {
            if (!DecodeMacroblock(&type, &motion))
                return false;
        } else {
            // A skipped macroblock: no residual, the reference at the same place in P pictures.
            std::memset(m_rowMasks, 0, sizeof m_rowMasks);
            m_dcPredictor[0] = m_dcPredictor[1] = m_dcPredictor[2] = 0;
            if (m_pictureType == kPredictedPicture)
                m_motionPredictor = {};
            // The type of the last coded macroblock carries over; without the intra bit,
            // reconstruction predicts instead of storing blank blocks.
            type &= ~kMacroblockIntra;
        }
        if (!ReconstructMacroblock(address, type, motion))
            return false;
        ++address;
        --left;
        // Also reached after the last macroblock of a complete picture, so false does not always
        // mean an error.
        if (address >= total)
            return false;
    }
}

bool CVideoDecoder::ReadMotionComponent(int32_t* predictor)
{
    const SLookup& e = Tables().motion.entries[Peek(11)];
    if (e.length == 0)
        return false;
    Skip(e.length);
    const int32_t code = e.value;
    // The caller has made sure that m_forwardCode is at least 1. With 2, f is 2: code 3 and
    // residual 1 give a delta of 2 x 2 + 1 + 1 = 6.
    const int32_t f = 1 << (m_forwardCode - 1);
    int32_t residual = 0;
    if (f > 1 && code != 0)
        residual = static_cast<int32_t>(Get(m_forwardCode - 1));
    int32_t delta = 0;
    if (code > 0)
        delta = (code - 1) * f + residual + 1;
    else if (code < 0)
        delta = (code + 1) * f - residual - 1;
    // The predictor is kept in half samples, so full-sample vectors are halved for the sum and
    // doubled again after it. The sum wraps into -16f to 16f - 1: with f = 2, 30 + 6 = 36 becomes
    // -28.
    int32_t value = (m_fullPel != 0 ? *predictor / 2 : *predictor) + delta;
    if (value >= 16 * f)
        value -= 32 * f;
    else if (value < -16 * f)
        value += 32 * f;
    *predictor = m_fullPel != 0 ? value * 2 : value;
    return true;
}

bool CVideoDecoder::DecodeMacroblock(int32_t* typeOut, SMotion* motion)
{
    const SDecoderTables& tables = Tables();
    int32_t type = 0;
    if (m_pictureType == kIntraPicture) {
        if (Get(1) != 0) {
            type = kMacroblockIntra;
        } else {
            Skip(1);
            type = kMacroblockIntra | kMacroblockQuantiser;
        }
    } else {
        const SLookup& e = tables.predictedType.entries[Peek(6)];
        if (e.length == 0)
            return false;
        Skip(e.length);
        type = e.value;
    }
    // The new quantiser stays in force for the macroblocks after this one, until another replaces
    // it or a slice begins.
    if ((type & kMacroblockQuantiser) != 0)
        m_quantiser = static_cast<int32_t>(Get(5));
    if ((type & kMacroblockForward) != 0) {
        if (m_forwardCode < 1)
            return false;
        if (!ReadMotionComponent(&m_motionPredictor.x) || !ReadMotionComponent(&m_motionPredictor.y))
            return false;
        *motion = m_motionPredictor;
    }
    int32_t pattern = 0;
    if ((type & kMacroblockPattern) != 0) {
        const SLookup& e = tables.blockPattern.entries[Peek(9)];
        if (e.length == 0)
            return false;
        Skip(e.length);
        pattern = e.value;
    } else if ((type & kMacroblockIntra) != 0) {
        pattern = 63;
    }
    const bool intra = (type & kMacroblockIntra) != 0;
    for (int32_t block = 0; block < 6; ++block) {
        m_rowMasks[block] = 0;
        // The block decoders write only the coefficients they meet, so leftovers of the previous
        // macroblock must go first.
        std::memset(m_blocks[block], 0, sizeof m_blocks[block]);
        // The highest of the six bits is block 0: pattern 36, binary 100100, codes blocks 0 and 3.
        if ((pattern & (32 >> block)) == 0)
            continue;
        if (intra) {
            if (!DecodeIntraBlock(block))
                return false;
        } else {
            DecodeNonIntraBlock(block);
        }
    }
    // An intra macroblock breaks the chain of motion vectors and a non-intra one the chain of DC
    // values, so the other kind's predictor restarts.
    if (!intra)
        m_dcPredictor[0] = m_dcPredictor[1] = m_dcPredictor[2] = 0;
    else
        m_motionPredictor = {};
    if (m_pictureType == kPredictedPicture && !intra && (type & kMacroblockForward) == 0)
        m_motionPredictor = {};
    *typeOut = type;
    return true;
}

bool CVideoDecoder::DecodeIntraBlock(int32_t block)
{
    const SDecoderTables& tables = Tables();
    int16_t* out = m_blocks[block];
    uint32_t rows = 0;
    // The DC value: a size, then that many bits of difference to the predictor of the component.
    const int32_t component = block < 4 ? 0 : block - 3;
    // The four luma blocks share one DC predictor; Cb and Cr have their own and use the chroma
    // size table.
    const SLookup& sizeCode =
        component == 0 ? tables.lumaDcSize.entries[Peek(7)] : tables.chromaDcSize.entries[Peek(8)];
    if (sizeCode.length == 0)
        return false;
    Skip(sizeCode.length);
    const int32_t size = sizeCode.value;
    if (size > 0) {
        // A leading 0 bit marks a negative difference. With size 3, the bits 101 give 5, while 010
        // gives 2 - 8 + 1 = -5.
        int32_t diff = static_cast<int32_t>(Get(size));
        if ((diff >> (size - 1)) == 0)
            diff = diff - (1 << size) + 1;
        m_dcPredictor[component] += diff;
    }
    const int32_t dc = m_dcPredictor[component];
    if (dc < -128 || dc > 127)
        return false;
    // The transform divides a lone first coefficient by 8, so this factor keeps the scale: a DC of
    // 10 becomes 80 and comes out as 10, stored as 138.
    out[0] = static_cast<int16_t>(dc * 8);
    if (dc != 0)
        rows = 1;
    for (int32_t position = 1;;) {
        const uint32_t bits = Peek(24);
        const SCoefficientEntry& e = tables.coefficients[bits >> 8];
        if (e.length == 0) {
            m_error = true;
            break;
        }
        int32_t run = e.run;
        int32_t level = 0;
        if (run == kEndOfBlock) {
            Skip(e.length);
            break;
        }
        if (run == kEscape) {
            Skip(e.length);
            run = static_cast<int32_t>(Get(kEscapeRunBits));
            const int32_t first = static_cast<int32_t>(Get(8));
            // One byte covers levels up to 127 either way; 0 and 128 announce a second byte for
            // larger ones. 200 is coded as 0, 200 and -200 as 128, 56.
            if (first == 0)
                level = static_cast<int32_t>(Get(8));
            else if (first == 128)
                level = static_cast<int32_t>(Get(8)) - 256;
            else
                level = static_cast<int8_t>(first);
        } else {
            // The sign is the bit right after the code: for a 5-bit code, bit 18 of the 24 peeked.
            const bool negative = ((bits >> (23 - e.length)) & 1) != 0;
            Skip(e.length + 1);
            level = negative ? -e.level : e.level;
        }
        position += run;
        if (position > 63) {
            m_error = true;
            break;
        }
        const int32_t natural = kZigzagScan[position];
        const int32_t magnitude = level < 0 ? -level : level;
        // Level 3 with matrix entry 16 and quantiser 5 gives 240 >> 3 = 30. Even results move one
        // towards zero, here to 29, while m > 7 keeps a zero from turning into -1.
        const int32_t m = magnitude * tables.intraMatrix[natural] * m_quantiser;
        int32_t v = m >> 3;
        if (m > 7 && (v & 1) == 0)
            v -= 1;
        out[natural] = ClampCoefficient(level < 0 ? -v : v);
        // Marked only when the stored value is not zero, since the transform skips unmarked rows.
        if (out[natural] != 0)
            rows |= 1u << (natural >> 3);
        ++position;
    }
    m_rowMasks[block] = rows;
    return true;
}

void CVideoDecoder::DecodeNonIntraBlock(int32_t block)
{
    const SDecoderTables& tables = Tables();
    int16_t* out = m_blocks[block];
    uint32_t rows = 0;
    for (int32_t position = 0, first = 1;; first = 0) {
        const uint32_t bits = Peek(24);
        int32_t run = 0;
        int32_t level = 0;
        // A coded block has at least one coefficient, so end of block cannot come first and a
        // leading 1 is free for the short code.
        if (first != 0 && (bits >> 23) != 0) {
            // The first coefficient's short code: run 0, level 1.
            level = ((bits >> 22) & 1) != 0 ? -1 : 1;
            Skip(2);
        } else {
            const SCoefficientEntry& e = tables.coefficients[bits >> 8];
            if (e.length == 0) {
                m_error = true;
                break;
            }
            run = e.run;
            if (run == kEndOfBlock) {
                Skip(e.length);
                break;
            }
            if (run == kEscape) {
                Skip(e.length);
                run = static_cast<int32_t>(Get(kEscapeRunBits));
                const int32_t byte = static_cast<int32_t>(Get(8));
                if (byte == 0)
                    level = static_cast<int32_t>(Get(8));
                else if (byte == 128)
                    level = static_cast<int32_t>(Get(8)) - 256;
                else
                    level = static_cast<int8_t>(byte);
            } else {
                const bool negative = ((bits >> (23 - e.length)) & 1) != 0;
                Skip(e.length + 1);
                level = negative ? -e.level : e.level;
            }
        }
        // The first coefficient lands on its run, later ones one past the previous: runs 2 and 0
        // give positions 2 and 3.
        position += first != 0 ? run : run + 1;
        if (position > 63) {
            m_error = true;
            break;
        }
        const int32_t natural = kZigzagScan[position];
        const int32_t magnitude = level < 0 ? -level : level;
        // No matrix is applied here. Level 1 gives 15 with quantiser 5, and with quantiser 4 it
        // gives 12, made odd as 11.
        int32_t v = (2 * magnitude + 1) * m_quantiser;
        if (v != 0 && (v & 1) == 0)
            v -= 1;
        out[natural] = ClampCoefficient(level < 0 ? -v : v);
        if (out[natural] != 0)
            rows |= 1u << (natural >> 3);
    }
    m_rowMasks[block] = rows;
}

bool CVideoDecoder::PredictMacroblock(int32_t x, int32_t y, const SMotion& motion, uint8_t* luma, uint8_t* cb,
                                      uint8_t* cr)
{
    const int32_t lumaPitch = m_lumaWidth;
    // The shift rounds down, so that the half bit is always added: -3 is -2 whole samples plus a
    // half, which makes -1.5.
    const int32_t dx = motion.x >> 1, dy = motion.y >> 1;
    const bool hx = (motion.x & 1) != 0, hy = (motion.y & 1) != 0;
    const int32_t sx = x + dx, sy = y + dy;
    // Vectors may not reach outside the planes, and a half step needs one more column or row. Both
    // this check and the chroma one come before any sample is written.
    if (sx < 0 || sy < 0 || sx + 16 + (hx ? 1 : 0) > m_lumaWidth || sy + 16 + (hy ? 1 : 0) > m_lumaHeight)
        return false;
    // This division rounds towards zero, unlike the shift: a luma vector of -3 becomes -1, half a
    // chroma sample to the left.
    const int32_t cmx = motion.x / 2, cmy = motion.y / 2;
    const int32_t cdx = cmx >> 1, cdy = cmy >> 1;
    const bool chx = (cmx & 1) != 0, chy = (cmy & 1) != 0;
    const int32_t chromaPitch = m_lumaWidth / 2, chromaHeight = m_lumaHeight / 2;
    const int32_t csx = x / 2 + cdx, csy = y / 2 + cdy;
    if (csx < 0 || csy < 0 || csx + 8 + (chx ? 1 : 0) > chromaPitch || csy + 8 + (chy ? 1 : 0) > chromaHeight)
        return false;
    Predict(m_reference[0] + static_cast<ptrdiff_t>(sy) * lumaPitch + sx, lumaPitch, 16, hx, hy, luma);
    const ptrdiff_t chromaAt = static_cast<ptrdiff_t>(csy) * chromaPitch + csx;
    Predict(m_reference[1] + chromaAt, chromaPitch, 8, chx, chy, cb);
    Predict(m_reference[2] + chromaAt, chromaPitch, 8, chx, chy, cr);
    return true;
}

bool CVideoDecoder::ReconstructMacroblock(int32_t address, int32_t type, const SMotion& motion)
{
    // With 20 columns, address 45 is column 5 of row 2, so x = 80 and y = 32.
    const int32_t x = (address % m_columns) * 16;
    const int32_t y = (address / m_columns) * 16;
    const int32_t lumaPitch = m_lumaWidth, chromaPitch = m_lumaWidth / 2;
    uint8_t* luma = m_current[0] + static_cast<ptrdiff_t>(y) * lumaPitch + x;
    const ptrdiff_t chromaAt = static_cast<ptrdiff_t>(y / 2) * chromaPitch + x / 2;
    uint8_t* cb = m_current[1] + chromaAt;
    uint8_t* cr = m_current[2] + chromaAt;
    const bool intra = (type & kMacroblockIntra) != 0;
    // The prediction goes straight into the current planes, where the residuals are then added.
    if (!intra && ((type & kMacroblockForward) != 0 || m_pictureType == kPredictedPicture)) {
        if (!PredictMacroblock(x, y, motion, luma, cb, cr))
            return false;
    }
    uint8_t* const destinations[6] = {luma, luma + 8, luma + 8 * lumaPitch, luma + 8 * lumaPitch + 8, cb, cr};
    alignas(16) int16_t samples[64];
    for (int32_t block = 0; block < 6; ++block) {
        const int32_t pitch = block < 4 ? lumaPitch : chromaPitch;
        // Intra blocks are stored even with an empty mask, because their flat 128 must replace the
        // older picture in these planes.
        if (!intra && m_rowMasks[block] == 0)
            continue; // nothing to add to the prediction
        InverseDct8x8Rows(m_blocks[block], samples, m_rowMasks[block]);
        if (intra)
            StoreIntra(samples, destinations[block], pitch);
        else
            AddResidual(samples, destinations[block], pitch);
    }
    return true;
}
