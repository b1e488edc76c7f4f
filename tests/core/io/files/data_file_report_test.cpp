// Unusable data files are named once each on the terminal, as missing or damaged.
#include "core/io/files/data_file_report.h"

#include "core/io/files/file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(DataFileReport, EachFileIsNamedOnceAsMissingOrDamaged)
{
    // Only Broken.tex is on the disk and mounted, so its report says damaged; the two unmounted
    // names are reported as missing.
    testsupport::TempDir dir;
    dir.Write("Terrains/Broken.tex", "not a texture");
    FileSystem().Reset();
    FileSystem().MountPattern(dir.File("").c_str(), ">");
    // The names already reported outlive one test, so they are cleared here and again at the end.
    ForgetReportedDataFiles();
    testing::internal::CaptureStderr();
    ReportUnusableDataFile("Terrains\\Gone.tex", "Textures\\Default.tex");
    // The same name in another case prints nothing.
    ReportUnusableDataFile("TERRAINS\\gone.TEX", "Textures\\Default.tex");
    ReportUnusableDataFile("Terrains\\Broken.tex", "Textures\\Default.tex");
    ReportUnusableDataFile("Meshes\\Tank.msh", nullptr);
    ReportUnusableDataFile("Terrains\\Broken.tex", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Data file Terrains\\Gone.tex is missing; Textures\\Default.tex stands in for it.\n"
              "Data file Terrains\\Broken.tex is damaged; Textures\\Default.tex stands in for it.\n"
              "Data file Meshes\\Tank.msh is missing; it is left out.\n");
    ForgetReportedDataFiles();
    FileSystem().Reset();
}

} // namespace
