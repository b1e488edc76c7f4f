#pragma once
// File operations that keep the file system's tables in step with the disk: deleting and
// copying registered files. Both work on the program's file system unless one is given.
//
// Only files in the output folder are ever changed on the disk: deleting a name whose file lies
// elsewhere (a data folder, an archive) only unregisters it, and copies are written to the output
// folder under names that must stay inside it (IsSafeOutputName).

#include <cstdint>
#include <vector>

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

// The whole registered file as a file of its own on the disk would hold it: a loose file's bytes
// as they are, header and all; an archive member with the common header rebuilt from its
// directory entry (name, value, key and flags) in front of its body, compressed when the
// member's stand-alone form is. *compressed tells whether the body is stored compressed. 1, or
// 0 when the name is not registered or the file cannot be read whole.
int ReadStandaloneFile(const char* name, std::vector<uint8_t>* out, bool* compressed,
                       CFileSystem* fileSystem = nullptr);
