/*
 * Builds records, tables and whole files from short literals, turns them into bytes with the real
 * writer, and serves those bytes back as streams. A test usually nests Record or Template in
 * Table, passes the file to Write, and stores the result in CFakeFiles under the number it later
 * gives to Key.
 */
#pragma once
// Small parameter files built in memory for the database tests.

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "objects/parameters/parameter_database.h"

namespace partest {

using Bytes = std::vector<uint8_t>;
using Value = std::variant<int32_t, const char*>; // a text value of nullptr has no text

inline SParameterRecord Record(const char* name, std::vector<Value> values, std::vector<const char*> research = {})
{
    SParameterRecord r;
    if (name != nullptr)
        r.name = name;
    // A number becomes kind 0 and a text kind 1. A null text is still kind 1, which is how a link
    // without a name is made.
    for (const Value& v : values) {
        if (const int32_t* n = std::get_if<int32_t>(&v))
            r.values.push_back({0, *n, std::nullopt});
        else if (const char* t = std::get<const char*>(v))
            r.values.push_back({1, 0, std::string(t)});
        else
            r.values.push_back({1, 0, std::nullopt});
    }
    for (const char* n : research) {
        r.researchLinkNames.push_back(std::string(n));
        // Each link name gets an unresolved index, so both lists have the same length before
        // linking.
        r.researchLinks.push_back(-1);
    }
    return r;
}

// A template of class `classId` with `count` values (all 0 but the class id).
inline SParameterRecord Template(const char* name, uint32_t classId, int count)
{
    std::vector<Value> values(static_cast<size_t>(count), Value(int32_t{0}));
    // The count must be at least 1, because the class id is written to value 0. Ids such as
    // 0x80000000 become negative numbers with the same bits.
    values[0] = static_cast<int32_t>(classId);
    return Record(name, values);
}

inline SParameterTable Table(int32_t race, int32_t category, std::vector<SParameterRecord> records)
{
    // The initializer follows the member order race, category, records; changing that order in the
    // struct would swap numbers here without an error.
    return SParameterTable{race, category, std::move(records)};
}

inline Bytes Write(const SParameterFile& file, uint32_t version = kParameterVersion)
{
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream stream(&block, &length, kStreamWrite);
        WriteParameterContent(stream, file, version);
    }
    Bytes out(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + length);
    std::free(block);
    return out;
}

// A read stream over its own copy of the bytes.
class CBytesStream : public CMemoryStream {
public:
    explicit CBytesStream(Bytes bytes) : m_bytes(std::move(bytes))
    {
        // The stream is opened on pointers to this object's own members, so the bytes must be in
        // place first and the object must stay where it is.
        m_data = m_bytes.data();
        m_length = static_cast<int>(m_bytes.size());
        Open(&m_data, &m_length, kStreamRead);
    }
    // Members are destroyed before the base class destructor runs, so the stream is closed here
    // while its bytes still exist.
    ~CBytesStream() override { Close(); }

private:
    Bytes m_bytes;
    void* m_data = nullptr;
    int m_length = 0;
};

inline SKey16 Key(uint8_t n)
{
    SKey16 k{};
    // Only the first byte differs between test keys, so Key(0) equals the empty key.
    k.bytes[0] = n;
    return k;
}

// Files by key; counts how often each was opened.
class CFakeFiles : public CParameterFileSource {
public:
    std::map<uint8_t, Bytes> files;
    std::map<uint8_t, int> opened;

    std::unique_ptr<CStream> OpenParameterFile(const SKey16& key) override
    {
        auto it = files.find(key.bytes[0]);
        if (it == files.end())
            return nullptr;
        // Counted only when the file exists; asking for an unknown key leaves no entry.
        ++opened[key.bytes[0]];
        // Each open gets its own copy and starts at the beginning, so one file can be read several
        // times.
        return std::make_unique<CBytesStream>(it->second);
    }
    int TotalOpens() const
    {
        int n = 0;
        for (const auto& [k, v] : opened)
            n += v;
        return n;
    }
};

} // namespace partest
