#pragma once
// File operations that keep the file system's tables in step with the disk: deleting and
// copying registered files. Both work on the program's file system unless one is given.
//
// Only files in the output folder are ever changed on the disk: deleting a name whose file lies
// elsewhere (a data folder, an archive) only unregisters it, and copies are written to the output
// folder under names that must stay inside it (IsSafeOutputName).

class CFileSystem;

// 1 when the name was registered (its loose file in the output folder deleted from the disk, the
// name unregistered), else 0.
int DeleteRegisteredFile(const char* name, CFileSystem* fileSystem = nullptr);

// Copies a registered file to destinationName in the output folder and registers the copy.
// A loose file is copied as it is; an archive member whose stored form is its stand-alone form
// is copied byte for byte; any other member is decompressed and written as its flags ask
// (compressed when the member's stand-alone form is, in text mode when it was written so).
// 1 on success, else 0 (an existing destination stays as it was).
int CopyRegisteredFile(const char* destinationName, const char* sourceName, CFileSystem* fileSystem = nullptr);
