#pragma once
// Data files the game wanted and could not use, named once each on the terminal (stderr), with
// what stands in for them: "Data file Terrains\Teren1.tex is missing; Textures\Default.tex stands
// in for it." A file the file system knows is called damaged, one it does not know missing. The
// same file (names compared without regard to case) is not named again in the run.

// replacement: what is used instead (null: nothing, the file's part is left out).
void ReportUnusableDataFile(const char* name, const char* replacement);
// Forgets the files named so far (tests).
void ForgetReportedDataFiles();
