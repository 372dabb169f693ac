// The resource tables of modules: standard .res data carried in the ".rsrc" section of a module's ELF
// file, read once per file and kept for the life of the process (so the bytes that LockResource hands
// out stay valid while the module is loaded).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <windef.h>

namespace winplat {

// A resource type or name: a 16-bit ordinal or a string (compared without regard to case, stored in
// capitals as Windows does).
struct ResourceKey {
    bool isOrdinal = true;
    WORD ordinal = 0;
    std::u16string name;

    static ResourceKey From(LPCWSTR typeOrName);
    bool operator==(const ResourceKey& other) const;
};

struct ResourceEntry {
    ResourceKey type;
    ResourceKey name;
    WORD language = 0;
    std::vector<BYTE> data;
};

struct ResourceTable {
    std::vector<ResourceEntry> entries;
    // The entries of each type and name, in table order (filled by IndexResources; a table that was not
    // indexed is searched entry by entry).
    std::unordered_map<std::u16string, std::vector<uint32_t>> byKey;
    bool indexed = false;
};

// Fills the table's index (the tables of files are indexed once when they are read).
void IndexResources(ResourceTable& table);

// The table of a host file (a module with a ".rsrc" section); an empty table for a file without one,
// nullptr for a file that cannot be read or whose resource data is malformed.
std::shared_ptr<const ResourceTable> ResourcesOfFile(const std::string& hostPath);

// Parses .res data (as windres writes it). Returns false for malformed data.
bool ParseResData(const BYTE* data, size_t size, ResourceTable& out);

// Reads a named section of an ELF file. nullopt when the file cannot be read, has no such section or
// is not ELF.
std::optional<std::vector<BYTE>> ReadElfSection(const std::string& hostPath, const char* sectionName);

// The language search of FindResource: the asked language, its neutral sub-language, neutral, the
// thread's and user's UI languages, the user's locale, English (1033), then the first language present.
const ResourceEntry* FindResourceEntry(const ResourceTable& table, const ResourceKey& type,
                                       const ResourceKey& name, WORD language);

// The resource of a module handle (NULL = the process image) found with the language search, with
// Windows' last errors on failure. The pointer stays valid for the life of the process.
const ResourceEntry* FindModuleResource(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);

// How many bytes of resource data lie from `p` to the end of the resource holding it; 0 when `p` is not
// inside the data of a loaded resource.
size_t ResourceExtent(const void* p);

} // namespace winplat
