// The command lists that the interface builds for what the player selects on the sample level:
// the selection code asks the selected objects through the order state's services, as a click
// on a unit or a building does, and the captions come from the sample language file.
#include "saved_game_reader.h"

#include "buildings/building.h"
#include "core/text/ref_string.h"
#include "core/text/translate_callback.h"
#include "core/text/translation.h"
#include "interface/cursor/cursor_object_queries.h"
#include "objects/commands/command_list.h"
#include "support/temp_dir.h"
#include "units/unit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

// "command:caption" of every entry, in the panel's order.
std::string Describe(const CCommandList& list)
{
    std::string out;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        CRefString caption;
        list[i].caption.ToNarrow(caption);
        out += (out.empty() ? "" : ", ") + std::to_string(list[i].command) + ":" + caption.GetText();
    }
    return out;
}

TEST(SampleCommandLists, SelectingUnitsAndBuildingsGivesTheInterfaceTheirCommands)
{
    testsupport::TempDir dir;
    const std::string output = dir.File("output");
    std::filesystem::create_directories(output);
    std::set<std::string> lists;
    ITranslator* const previous = ProgramContext().Bind<ITranslator>(nullptr);
    bool languageLoaded = false;
    ASSERT_TRUE(apptest::VisitSampleGame(output, nullptr, [&](CGameObject& object, int ownerIndex) {
        if (!languageLoaded)
            languageLoaded = LoadLanguageFiles() == 1;
        if (ownerIndex != 0)
            return;
        CBuilding* building = CBuilding::From(&object);
        CUnit* unit = dynamic_cast<CUnit*>(&object);
        if (building == nullptr && unit == nullptr)
            return;
        CObjectRefArray selection;
        selection.Add(&object);
        CCommandList list;
        CursorObjectQueries().BuildCommandList(list, selection);
        lists.insert((building != nullptr ? "building " + std::to_string(building->GetKind()) : "unit") + ": " +
                     Describe(list));
    }));
    ProgramContext().Bind<ITranslator>(previous);
    Translations().Clear();
    ASSERT_TRUE(languageLoaded);
    // Whether a list of the kind holds every one of the entries.
    const auto has = [&](const std::string& kind, std::initializer_list<const char*> entries) {
        for (const std::string& list : lists) {
            if (list.rfind(kind + ": ", 0) != 0)
                continue;
            bool all = true;
            for (const char* entry : entries)
                all = all && list.find(entry) != std::string::npos;
            if (all)
                return true;
        }
        return false;
    };
    std::string all;
    for (const std::string& list : lists)
        all += list + "\n";
    EXPECT_TRUE(has("building 1", {"301:Self-destruct"})) << all;
    EXPECT_TRUE(has("building 16", {"309:Gate automatic, 301:Self-destruct"})) << all;
    EXPECT_TRUE(has("unit", {"5:Stop", "7:Move"})) << all;
}

} // namespace
