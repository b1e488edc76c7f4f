#include "objects/parameters/parameter_record.h"

#include "core/io/streams/stream.h"

int32_t SParameterRecord::GetValue(int index) const
{
    if (index < 0 || index >= GetValueCount() || values[index].IsText())
        return 0;
    return values[index].number;
}

const char* SParameterRecord::GetText(int index) const
{
    if (index < 0 || index >= GetValueCount() || !values[index].IsText() || !values[index].text)
        return nullptr;
    return values[index].text->c_str();
}

void SParameterRecord::SetNumber(int index, int32_t number)
{
    if (index < 0 || index >= GetValueCount())
        return;
    values[index] = SParameterValue{0, number, std::nullopt};
}

namespace {

// The fewest bytes an element takes in the stream: a text its length, a value its kind and a
// number or a text length, a record its name length, link count and value count, a table its
// race, category and record count, a research entry its five numbers, three text lengths, two
// numbers and its count of required names.
constexpr int64_t kMinTextBytes = 4;
constexpr int64_t kMinValueBytes = 5;
constexpr int64_t kMinRecordBytes = 12;
constexpr int64_t kMinTableBytes = 12;
constexpr int64_t kMinResearchBytes = 5 * 4 + 3 * 4 + 2 * 4 + 4;

// Reads fail softly: the first failure puts the stream into kStreamRefused and every later read is a
// no-op, so the callers check the stream once per element. What a count declares is charged
// against the memory limit when the count is read, and the element arrays are made that size at
// once (no growth doubles them past what was charged).
class CParameterReader {
public:
    CParameterReader(CStream& stream, size_t memoryLimit) : m_stream(stream), m_memoryLeft(memoryLimit) {}

    bool Good() const { return m_stream.GetError() == kStreamGood; }

    // Counts what the content read so far takes in memory; past the limit the file is refused
    // before more is made.
    void Charge(size_t bytes)
    {
        if (bytes > m_memoryLeft) {
            m_memoryLeft = 0;
            Fail();
            return;
        }
        m_memoryLeft -= bytes;
    }

    int32_t Int()
    {
        int32_t v = 0;
        if (Good())
            m_stream.Read(&v, 4);
        return Good() ? v : 0;
    }
    uint8_t Byte()
    {
        char c = 0;
        if (Good())
            m_stream.GetByte(&c);
        return static_cast<uint8_t>(c);
    }
    // A count of elements that each take at least `minBytes` of the stream and `memory` bytes
    // once read. The count is refused, before anything is read (or inflated) for its elements,
    // when the stream cannot hold that many or their memory would pass the limit.
    int32_t Count(int64_t minBytes, size_t memory)
    {
        const int32_t n = Int();
        const int64_t left = Good() ? m_stream.GetMaxBytesLeft() : -1;
        if (n < 0 || n > kMaxParameterCount || (left >= 0 && int64_t(n) * minBytes > left)) {
            Fail();
            return 0;
        }
        Charge(size_t(n) * memory);
        return Good() ? n : 0;
    }
    ParameterText Text()
    {
        return Good() ? ReadParameterText(m_stream, kMaxParameterText, &m_memoryLeft) : std::nullopt;
    }
    void Entry(SResearchRecord& entry)
    {
        if (Good())
            entry.Read(m_stream, &m_memoryLeft);
    }
    std::vector<ParameterText> Texts()
    {
        std::vector<ParameterText> out;
        const int32_t n = Count(kMinTextBytes, sizeof(ParameterText) + sizeof(int32_t));
        out.reserve(size_t(n));
        for (int32_t i = 0; i < n && Good(); ++i)
            out.push_back(Text());
        return out;
    }
    void Fail()
    {
        if (Good())
            m_stream.SetError(kStreamRefused);
    }

private:
    CStream& m_stream;
    size_t m_memoryLeft;
};

void WriteInt(CStream& stream, int32_t v) { stream.Write(&v, 4); }

void WriteText(CStream& stream, const ParameterText& text) { WriteParameterText(stream, text); }

void WriteTexts(CStream& stream, const std::vector<ParameterText>& texts)
{
    WriteInt(stream, static_cast<int32_t>(texts.size()));
    for (const ParameterText& t : texts)
        WriteText(stream, t);
}

SParameterRecord ReadRecord(CParameterReader& in)
{
    SParameterRecord record;
    record.name = in.Text();
    record.researchLinkNames = in.Texts();
    record.researchLinks.assign(record.researchLinkNames.size(), -1);
    const int32_t count = in.Count(kMinValueBytes, sizeof(SParameterValue));
    record.values.reserve(size_t(count));
    for (int32_t i = 0; i < count && in.Good(); ++i)
        record.values.push_back(SParameterValue{in.Byte(), 0, std::nullopt});
    for (SParameterValue& value : record.values) {
        if (!in.Good())
            break;
        if (value.IsText())
            value.text = in.Text();
        else
            value.number = in.Int();
    }
    return record;
}

} // namespace

EParameterRead ReadParameterContent(CStream& stream, SParameterFile* out, size_t memoryLimit)
{
    *out = SParameterFile{};
    CParameterReader in(stream, memoryLimit);
    if (static_cast<uint32_t>(in.Int()) != kParameterMagic || !in.Good())
        return EParameterRead::WrongMagic;
    if ((static_cast<uint32_t>(in.Int()) & 0xFFFF) != kParameterVersion || !in.Good())
        return EParameterRead::WrongVersion;

    const int32_t tableCount = in.Count(kMinTableBytes, sizeof(SParameterTable));
    out->tableGrowStep = in.Int();
    out->tables.reserve(size_t(tableCount));
    for (int32_t t = 0; t < tableCount && in.Good(); ++t) {
        SParameterTable table;
        table.race = in.Int();
        table.category = in.Int();
        const int32_t records = in.Count(kMinRecordBytes, sizeof(SParameterRecord));
        table.records.reserve(size_t(records));
        for (int32_t r = 0; r < records && in.Good(); ++r)
            table.records.push_back(ReadRecord(in));
        out->tables.push_back(std::move(table));
    }
    const int32_t entryCount = in.Count(kMinResearchBytes, sizeof(SResearchRecord));
    out->researchGrowStep = in.Int();
    out->research.reserve(size_t(entryCount));
    for (int32_t e = 0; e < entryCount && in.Good(); ++e)
        in.Entry(out->research.emplace_back());

    if (!in.Good()) {
        *out = SParameterFile{};
        return EParameterRead::Damaged;
    }
    return EParameterRead::Ok;
}

bool WriteParameterContent(CStream& stream, const SParameterFile& file, uint32_t version)
{
    WriteInt(stream, static_cast<int32_t>(kParameterMagic));
    WriteInt(stream, static_cast<int32_t>(version));
    WriteInt(stream, static_cast<int32_t>(file.tables.size()));
    WriteInt(stream, file.tableGrowStep);
    for (const SParameterTable& table : file.tables) {
        WriteInt(stream, table.race);
        WriteInt(stream, table.category);
        WriteInt(stream, static_cast<int32_t>(table.records.size()));
        for (const SParameterRecord& record : table.records) {
            WriteText(stream, record.name);
            WriteTexts(stream, record.researchLinkNames);
            WriteInt(stream, static_cast<int32_t>(record.values.size()));
            for (const SParameterValue& value : record.values)
                stream.PutByte(static_cast<char>(value.kind));
            for (const SParameterValue& value : record.values) {
                if (value.IsText())
                    WriteText(stream, value.text);
                else
                    WriteInt(stream, value.number);
            }
        }
    }
    WriteInt(stream, static_cast<int32_t>(file.research.size()));
    WriteInt(stream, file.researchGrowStep);
    for (const SResearchRecord& entry : file.research)
        entry.Write(stream);
    return stream.GetError() == kStreamGood;
}
