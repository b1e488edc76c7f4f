#pragma once
// CLayoutRegistry: the record structures compiled into the program. Value i of a parameter record
// is the 32-bit word at byte offset 4 * i of its structure. Each structure has a size and the
// positions of its name links (a value holding another record's name and the value behind it that
// receives that record's template reference). Object-template structures are keyed by class id
// and apply to every template whose class contains it; the others by their table's category.

#include <cstdint>
#include <string>
#include <vector>

class CParameterDatabase;
struct SParameterRecord;
struct SParameterTable;

enum class ELayoutKind : uint8_t {
    ObjectTemplate = 0, // keyed by class id
    Data = 1,           // keyed by category code
};

class CLayoutRegistry {
public:
    struct SSizeEntry {
        ELayoutKind kind;
        uint32_t key;
        int32_t size; // bytes
    };
    struct SLinkEntry {
        ELayoutKind kind;
        uint32_t key;
        int32_t nameOffset; // bytes
        int32_t referenceOffset;
    };

    void RegisterRecordLayout(uint32_t classId, int32_t size);
    void RegisterDataClass(const char* layoutName, int32_t category, int32_t size);
    void RegisterRecordLink(uint32_t classId, int32_t nameOffset, int32_t referenceOffset);
    void RegisterDataClassLink(const char* layoutName, int32_t category, int32_t nameOffset, int32_t referenceOffset);

    // Checks every loaded record against the registered sizes and resolves every registered name
    // link. Records shorter than a layout they must match are padded with zero numbers up to its
    // size, so that no reader goes past their end. True when every size matched and every name
    // was found; the failures are appended to *report when given.
    bool ValidateAndLinkRecords(CParameterDatabase& database, std::vector<std::string>* report = nullptr) const;

    const std::vector<SSizeEntry>& GetSizes() const { return m_sizes; }
    const std::vector<SLinkEntry>& GetLinks() const { return m_links; }
    // The size in bytes registered for a class id or category, or -1.
    int32_t GetSize(ELayoutKind kind, uint32_t key) const;

private:
    void PadTo(const SParameterTable& table, SParameterRecord& record, int32_t count) const;

    std::vector<SSizeEntry> m_sizes;
    std::vector<SLinkEntry> m_links;
};

// The registry with every compiled record structure.
const CLayoutRegistry& GetLayoutRegistry();
