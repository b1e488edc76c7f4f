#pragma once
// Reads a game that the program saved back into the test process, with the world bound the way
// the program binds it, so that a test of the running program can look at what its play left.

#include <gtest/gtest.h>

#include <functional>
#include <string>

class CGameObject;
class CUnit;

namespace apptest {

// Mounts the build's sample data and the run's output folder, binds the services as the program
// does, starts the sample level "First" and loads the saved game (a file-system name such as
// "Saves\\Moved.sav") over it; calls visit for every live unit of world 0 with the index of its
// owner (-1 for none); then takes it all down again. Fails, saying which step did, when the
// script runtime or the level did not start or the game did not load.
::testing::AssertionResult ReadSavedGame(const std::string& outputFolder, const char* save,
                                         const std::function<void(CUnit& unit, int ownerIndex)>& visit);
// The same for every live object of world 0, units or not; with a null save, on the sample level
// as it starts.
::testing::AssertionResult VisitSampleGame(const std::string& outputFolder, const char* save,
                                           const std::function<void(CGameObject& object, int ownerIndex)>& visit);

} // namespace apptest
