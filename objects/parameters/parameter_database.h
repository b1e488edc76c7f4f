#pragma once
// CParameterDatabase: all static game data, loaded from one or more parameter files whose tables
// are appended in load order. Records are found by template reference ((table position << 16) |
// record position) or by name through a case-insensitive hash; research entries by index or name.
// After each load the records are checked against the compiled record layouts and their name
// links resolved (layout_registry.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/hash_map.h"
#include "objects/system/object_services.h"
#include "objects/parameters/parameter_record.h"

class CStream;

// Name hashing of the parameter database: h = h * 33 + c over the bytes taken as signed 8-bit
// values with only A-Z folded to lower case, 32-bit wrapping.
struct SParameterNameKey {
    static uint32_t Hash(const CRefString& key) { return Hash(key.GetText()); }
    static uint32_t Hash(const char* key);
    static bool Equals(const CRefString& a, const CRefString& b) { return EqualsNoCase(a, b.GetText()) != 0; }
    static bool Equals(const CRefString& a, const char* b) { return EqualsNoCase(a, b) != 0; }
};

// Opens the parameter file with a given 16-byte key for reading (the file system).
class CParameterFileSource {
public:
    virtual ~CParameterFileSource() = default;
    // A read stream, or null when no such file can be opened.
    virtual std::unique_ptr<CStream> OpenParameterFile(const SKey16& key) = 0;
};

// Movement kind of a template record: 1 for non-units; for units 2 for movement class 2, 3 for
// classes 3 to 5 (flying), else 1.
int UnitKindOfRecord(const CTemplateRecord* record);

constexpr int kExperienceLevels = 9;
constexpr int kExperienceValues = 7;
using ExperienceTable = int32_t[kExperienceLevels][kExperienceValues];

class CParameterDatabase : public CTemplateSource {
public:
    CParameterDatabase();
    ~CParameterDatabase() override;

    // Frees both bucket arrays and makes empty ones of these sizes (before anything is loaded).
    void InitNameHashes(int32_t recordBuckets, int32_t researchBuckets);

    // Loads exactly these files in order, unless they already are the loaded set (in any order).
    // Nonzero when the set was already loaded or at least one file was read.
    int LoadParameterFiles(const std::vector<SKey16>& keys, CParameterFileSource& files);
    // Reads one file and appends its tables and research entries; false (and nothing appended)
    // for a wrong magic or version and for a damaged or truncated file.
    bool ReadParameterFile(CStream& stream);
    // Writes the whole content as one parameter file.
    bool WriteParameterFile(CStream& stream) const;
    // Builds the hashes, checks and links the records, resolves research names, sets the
    // special-update base and runs the table hooks (the end of a load).
    void FinishLoad();
    void Clear();

    int32_t FindRecordByName(const char* name) const override;
    int32_t FindDataByName(const char* name) const override;
    const char* GetResearchName(int32_t index) const override;
    const CTemplateRecord* GetRecord(int32_t templateRef) const override;
    bool GetTableOf(int32_t templateRef, int32_t* category, int32_t* race) const override;
    int32_t GetTableRecordCount(int32_t templateRef) const override;
    SParameterRecord* GetMutableRecord(int32_t templateRef);

    // The template reference that special-update link n points to; -1 when there is no such link.
    int32_t GetSpecialUpdateLink(int32_t n) const;
    int32_t GetSpecialUpdateBase() const { return m_specialUpdateBase; }
    // Values 0 to 6 of the first nine records of the table that special-update link 3 points
    // into; false and an all-zero table when nothing is loaded, the link is missing or the table
    // has too few records or values.
    bool BuildExperienceTable(ExperienceTable out) const;

    // Called at the end of every load: once per table of category 10 with its race and first
    // record, and once with the experience table (zeroed when it cannot be built).
    using RaceHook = std::function<void(int32_t race, const SParameterRecord& record)>;
    using ExperienceHook = std::function<void(const ExperienceTable table, bool built)>;
    void SetTableHooks(RaceHook race, ExperienceHook experience);

    // The result of the last layout check: true when every size matched and every link resolved;
    // the failures are described one per line.
    bool GetLastCheckResult() const { return m_checkResult; }
    const std::vector<std::string>& GetLastCheckReport() const { return m_checkReport; }

    const std::vector<SParameterTable>& GetTables() const { return m_content.tables; }
    std::vector<SParameterTable>& GetTables() { return m_content.tables; }
    // The research table.
    const std::vector<SResearchRecord>& GetResearch() const { return m_content.research; }
    // Research entry `index`, or null outside the table.
    const SResearchRecord* GetResearchRecord(int32_t index) const
    {
        return index >= 0 && size_t(index) < m_content.research.size() ? &m_content.research[size_t(index)] : nullptr;
    }
    const std::vector<SKey16>& GetLoadedKeys() const { return m_loadedKeys; }
    int32_t GetRecordBucketCount() const { return m_recordNames.GetBucketCount(); }

    // Per template: 1 for non-units; for units 2 for movement class 2, 3 for 3 to 5, else 1.
    int UnitKindOfTemplate(int32_t templateRef) const;
    // Bits 3 to 5 of value 43 for unit templates, 0 for all others.
    int GetTemplateMovementClass(int32_t templateRef) const;

private:
    void BuildNameHashes();
    void ResolveResearchNames();

    SParameterFile m_content;
    std::vector<SKey16> m_loadedKeys;
    CHashMap<CRefString, int32_t, SParameterNameKey> m_recordNames;
    CHashMap<CRefString, int32_t, SParameterNameKey> m_researchNames;
    int32_t m_specialUpdateBase = -1;
    bool m_checkResult = true;
    std::vector<std::string> m_checkReport;
    RaceHook m_raceHook;
    ExperienceHook m_experienceHook;
};
