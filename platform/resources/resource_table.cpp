// Reading the resource data of a module: the ".rsrc" section of its ELF file holds the .res stream that
// the resource compiler wrote (a sequence of resource headers, each followed by its data).
#include <winplat/machine.hpp>
#include <winplat/modules.hpp>
#include <winplat/pathwatch.hpp>
#include <winplat/resources.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <elf.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace winplat {
namespace {

// Reads the resources of a module from its ELF file and finds entries by type, name and language.
// FindModuleResource maps the module to a host path, and ResourcesOfFile reads the ".rsrc"
// section, parses it into a table and caches the result per path. FindResourceEntry then picks the
// best language among the matching entries. One lock guards the cache and the list of replaced
// tables. Tables stay in one of the two, so entry pointers handed to callers remain valid after a
// file changes on disk.
WORD Word(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
DWORD Dword(const BYTE* p) {
    return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24));
}

// Folds ASCII letters alone. Keys are folded both when read from a file and when built from a
// caller's string, so operator== can compare names exactly.
char16_t Upper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

// Reads a type or name field (0xFFFF + ordinal, or a NUL-terminated UTF-16 string) within [p, end).
bool ReadKey(const BYTE*& p, const BYTE* end, ResourceKey& key) {
    if (end - p < 2)
        return false;
    // The marker and the ordinal take 4 bytes: FF FF 10 00 is the ordinal 16. Otherwise the same
    // first unit is read again below as the start of the string.
    if (Word(p) == 0xFFFF) {
        if (end - p < 4)
            return false;
        key.isOrdinal = true;
        key.ordinal = Word(p + 2);
        p += 4;
        return true;
    }
    key.isOrdinal = false;
    key.name.clear();
    while (true) {
        // The terminator must lie within the header; a string that runs to its end fails.
        if (end - p < 2)
            return false;
        WORD c = Word(p);
        p += 2;
        if (c == 0)
            break;
        key.name.push_back(Upper(static_cast<char16_t>(c)));
    }
    return true;
}

// Copies the bytes out, so offset needs no alignment. ok is set to false on failure but not to
// true on success, so a caller can make several reads and test it once.
template <class T> T ReadStruct(const std::vector<BYTE>& file, size_t offset, bool& ok) {
    T v{};
    // Comparing offset first keeps the subtraction from wrapping, and no sum is formed that could
    // overflow.
    if (offset > file.size() || file.size() - offset < sizeof(T)) {
        ok = false;
        return v;
    }
    std::memcpy(&v, file.data() + offset, sizeof(T));
    return v;
}

struct CachedFile {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec mtime {};
    off_t size = 0;
    uint64_t version = pathwatch::kUnwatched; // the file's change count when it was last looked at
    std::shared_ptr<const ResourceTable> table;
};

// Guards Cache() and Retired(). Like those two, the mutex is allocated once and not freed, so it
// remains usable while other static objects are destroyed at exit.
std::mutex& CacheLock() {
    static auto* m = new std::mutex();
    return *m;
}

std::vector<std::shared_ptr<const ResourceTable>>* Retired() {
    static auto* retired = new std::vector<std::shared_ptr<const ResourceTable>>();
    return retired;
}

std::map<std::string, CachedFile>& Cache() {
    static auto* c = new std::map<std::string, CachedFile>();
    return *c;
}

// Keeps the list free of duplicates; the first, most preferred position of a language stands.
void AddCandidate(std::vector<WORD>& list, WORD lang) {
    for (WORD l : list)
        if (l == lang)
            return;
    list.push_back(lang);
}

} // namespace

ResourceKey ResourceKey::From(LPCWSTR typeOrName) {
    ResourceKey key;
    // A value that fits in 16 bits is an ordinal and not a pointer, so it must not be
    // dereferenced. Null would become ordinal 0 here; FindModuleResource rejects it beforehand.
    if (IS_INTRESOURCE(typeOrName)) {
        key.isOrdinal = true;
        key.ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(typeOrName));
        return key;
    }
    // "#123" names the ordinal 123, as in Windows.
    if (typeOrName[0] == u'#') {
        unsigned value = 0;
        const WCHAR* s = typeOrName + 1;
        bool digits = *s != 0;
        for (; *s; ++s) {
            // Testing value before the next digit is added keeps it at 655359 or less, so it
            // cannot overflow. "#16" gives ordinal 16, while "#65536", "#12x" and a lone "#" are
            // treated as ordinary names.
            if (*s < u'0' || *s > u'9' || value > 0xFFFF) {
                digits = false;
                break;
            }
            value = value * 10 + static_cast<unsigned>(*s - u'0');
        }
        if (digits && value <= 0xFFFF) {
            key.isOrdinal = true;
            key.ordinal = static_cast<WORD>(value);
            return key;
        }
    }
    key.isOrdinal = false;
    for (const WCHAR* s = typeOrName; *s; ++s)
        key.name.push_back(Upper(*s));
    return key;
}

bool ResourceKey::operator==(const ResourceKey& other) const {
    if (isOrdinal != other.isOrdinal)
        return false;
    return isOrdinal ? ordinal == other.ordinal : name == other.name;
}

// Parses the whole stream or returns false at the first malformed record. Entries read before the
// failure remain in out, so the caller has to discard it.
bool ParseResData(const BYTE* data, size_t size, ResourceTable& out) {
    out.entries.clear();
    size_t pos = 0;
    while (pos < size) {
        // A tail of 1 to 7 bytes cannot hold the two size fields and fails the parse.
        if (size - pos < 8)
            return size - pos == 0;
        DWORD dataSize = Dword(data + pos);
        DWORD headerSize = Dword(data + pos + 4);
        // headerSize includes the two size fields. The tests run in this order so that neither
        // subtraction can wrap below zero.
        if (headerSize < 24 || headerSize > size - pos || dataSize > size - pos - headerSize)
            return false;
        const BYTE* p = data + pos + 8;
        const BYTE* headerEnd = data + pos + headerSize;
        ResourceEntry entry;
        if (!ReadKey(p, headerEnd, entry.type) || !ReadKey(p, headerEnd, entry.name))
            return false;
        size_t off = static_cast<size_t>(p - data);
        // The fixed fields start at a multiple of 4 from the start of the data. With pos 0, a type
        // "AB" (6 bytes) and an ordinal name (4 bytes) end at 18, so the fields start at 20.
        off = (off + 3) & ~size_t(3);
        // DataVersion (4), MemoryFlags (2), LanguageId (2), Version (4), Characteristics (4).
        if (off + 16 > pos + headerSize)
            return false;
        entry.language = Word(data + off + 6);
        const BYTE* body = data + pos + headerSize;
        // A .res file starts with an empty record, both keys ordinal 0 and no data, which marks
        // the format and is not a resource.
        bool placeholder = entry.type.isOrdinal && entry.type.ordinal == 0 && entry.name.isOrdinal &&
                           entry.name.ordinal == 0 && dataSize == 0;
        if (!placeholder) {
            entry.data.assign(body, body + dataSize);
            out.entries.push_back(std::move(entry));
        }
        size_t next = pos + headerSize + dataSize;
        // Records are padded to 4 bytes: a 32-byte header with 5 bytes of data ends at 37, and the
        // next record starts at 40. After the last record this may pass size, which simply ends
        // the loop.
        next = (next + 3) & ~size_t(3);
        // Guards against a sum that wraps around, which would make the loop go back.
        if (next <= pos)
            return false;
        pos = next;
    }
    return true;
}

// Loads the whole file and returns a copy of the section's bytes. A file that cannot be read, is
// not 64-bit ELF or lacks the section gives nullopt, with no distinction between them.
std::optional<std::vector<BYTE>> ReadElfSection(const std::string& hostPath, const char* sectionName) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    if (length < 0)
        return std::nullopt;
    std::vector<BYTE> file(static_cast<size_t>(length));
    if (!file.empty() && !in.read(reinterpret_cast<char*>(file.data()), length))
        return std::nullopt;
    bool ok = true;
    auto eh = ReadStruct<Elf64_Ehdr>(file, 0, ok);
    // The entry size must equal the struct, since the table is indexed by sizeof. e_shstrndx must
    // name an existing section, because that one holds the section names.
    if (!ok || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum)
        return std::nullopt;
    auto section = [&](size_t i) {
        return ReadStruct<Elf64_Shdr>(file, eh.e_shoff + i * sizeof(Elf64_Shdr), ok);
    };
    Elf64_Shdr strtab = section(eh.e_shstrndx);
    if (!ok || strtab.sh_offset > file.size() || strtab.sh_size > file.size() - strtab.sh_offset)
        return std::nullopt;
    size_t want = std::strlen(sectionName);
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh = section(i);
        if (!ok)
            return std::nullopt;
        if (sh.sh_name >= strtab.sh_size || strtab.sh_size - sh.sh_name < want + 1)
            continue;
        const char* name = reinterpret_cast<const char*>(file.data() + strtab.sh_offset + sh.sh_name);
        // The comparison includes the terminating NUL, so ".rsrc" does not match ".rsrc1". The
        // length check above makes sure that those bytes lie within the name table.
        if (std::memcmp(name, sectionName, want + 1) != 0)
            continue;
        // A SHT_NOBITS section takes no space in the file, so its offset and size describe nothing
        // that could be copied.
        if (sh.sh_type == SHT_NOBITS || sh.sh_offset > file.size() || sh.sh_size > file.size() - sh.sh_offset)
            return std::nullopt;
        return std::vector<BYTE>(file.begin() + static_cast<ptrdiff_t>(sh.sh_offset),
                                 file.begin() + static_cast<ptrdiff_t>(sh.sh_offset + sh.sh_size));
    }
    return std::nullopt;
}

std::shared_ptr<const ResourceTable> ResourcesOfFile(const std::string& hostPath) {
    // The file is looked at again only when a change to it was reported since (or no watch could be set).
    const uint64_t version = pathwatch::FileVersion(hostPath);
    if (version != pathwatch::kUnwatched) {
        std::lock_guard lock(CacheLock());
        auto it = Cache().find(hostPath);
        if (it != Cache().end() && it->second.version == version)
            return it->second.table;
    }
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0)
        return nullptr;
    std::lock_guard lock(CacheLock());
    auto it = Cache().find(hostPath);
    if (it != Cache().end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
        it->second.mtime.tv_sec == st.st_mtim.tv_sec && it->second.mtime.tv_nsec == st.st_mtim.tv_nsec &&
        it->second.size == st.st_size) {
        it->second.version = version;
        return it->second.table;
    }
    auto table = std::make_shared<ResourceTable>();
    if (auto section = ReadElfSection(hostPath, ".rsrc")) {
        if (!ParseResData(section->data(), section->size(), *table))
            table = nullptr;
    }
    if (table)
        IndexResources(*table);
    // A replaced file gets a new table; the old one stays alive so that pointers into it stay valid.
    auto* retired = Retired();
    if (it != Cache().end() && it->second.table)
        retired->push_back(it->second.table);
    Cache()[hostPath] = CachedFile{st.st_dev, st.st_ino, st.st_mtim, st.st_size, version, table};
    return table;
}

namespace {
// One string for a type and a name: an ordinal as a mark and its value, a name as another mark and its
// text ended by a NUL (which no name holds).
std::u16string IndexKey(const ResourceKey& type, const ResourceKey& name) {
    std::u16string key;
    for (const ResourceKey* k : {&type, &name}) {
        if (k->isOrdinal) {
            key += u'\x01';
            key += static_cast<char16_t>(k->ordinal);
        } else {
            key += u'\x02';
            key += k->name;
            key += u'\0';
        }
    }
    return key;
}
} // namespace

void IndexResources(ResourceTable& table) {
    table.byKey.clear();
    for (size_t i = 0; i < table.entries.size(); ++i)
        table.byKey[IndexKey(table.entries[i].type, table.entries[i].name)].push_back(
            static_cast<uint32_t>(i));
    table.indexed = true;
}

const ResourceEntry* FindResourceEntry(const ResourceTable& table, const ResourceKey& type,
                                       const ResourceKey& name, WORD language) {
    std::vector<const ResourceEntry*> matches;
    if (table.indexed) {
        auto found = table.byKey.find(IndexKey(type, name));
        if (found != table.byKey.end())
            for (uint32_t i : found->second)
                matches.push_back(&table.entries[i]);
    } else {
        for (const auto& e : table.entries)
            if (e.type == type && e.name == name)
                matches.push_back(&e);
    }
    if (matches.empty())
        return nullptr;
    std::vector<WORD> order;
    const Identity& id = CurrentIdentity();
    if (PRIMARYLANGID(language) != LANG_NEUTRAL) {
        AddCandidate(order, language);
        AddCandidate(order, MAKELANGID(PRIMARYLANGID(language), SUBLANG_NEUTRAL));
    }
    AddCandidate(order, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    for (WORD lang : {id.uiLanguage, static_cast<WORD>(LANGIDFROMLCID(id.lcid))}) {
        AddCandidate(order, lang);
        AddCandidate(order, MAKELANGID(PRIMARYLANGID(lang), SUBLANG_NEUTRAL));
    }
    AddCandidate(order, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    AddCandidate(order, MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL));
    for (WORD lang : order)
        for (const ResourceEntry* e : matches)
            if (e->language == lang)
                return e;
    // Nothing of the preferred languages: the first language present (the lowest id, as the directory
    // of a module is sorted).
    const ResourceEntry* best = matches.front();
    for (const ResourceEntry* e : matches)
        if (e->language < best->language)
            best = e;
    return best;
}

// The result stays valid after the local table pointer goes, because the cache or the retired list
// still holds the table.
const ResourceEntry* FindModuleResource(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto host = ModuleHostPath(module);
    if (!host) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto table = ResourcesOfFile(*host);
    if (!table || table->entries.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    ResourceKey t = ResourceKey::From(type);
    ResourceKey n = ResourceKey::From(name);
    // This pass serves the error code: it tells a missing type from a missing name.
    bool typeFound = false;
    for (const auto& e : table->entries)
        if (e.type == t) {
            typeFound = true;
            break;
        }
    if (!typeFound) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const ResourceEntry* e = FindResourceEntry(*table, t, n, language);
    if (!e)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return e;
}

// The version block of a file for GetFileVersionInfoW.
bool ReadVersionResource(const std::string& hostPath, std::vector<BYTE>& block) {
    auto table = ResourcesOfFile(hostPath);
    if (!table)
        return false;
    ResourceKey type;
    // Just the ordinal is assigned, so the lookup relies on a new ResourceKey having isOrdinal
    // set.
    type.ordinal = 16; // RT_VERSION
    ResourceKey name;
    name.ordinal = 1;
    const ResourceEntry* e = FindResourceEntry(*table, type, name, 0);
    if (!e)
        return false;
    // Copied, so the caller's block does not depend on the table.
    block = e->data;
    return true;
}

// Gives the bytes from p to the end of the resource that contains it, or 0 if p lies in no known
// resource: 40 bytes into a 100-byte resource, it returns 60.
size_t ResourceExtent(const void* p) {
    auto inside = [p](const ResourceTable& t) -> size_t {
        for (const auto& e : t.entries) {
            auto* b = e.data.data();
            auto* q = static_cast<const BYTE*>(p);
            if (!e.data.empty() && q >= b && q < b + e.data.size())
                return static_cast<size_t>(b + e.data.size() - q);
        }
        return 0;
    };
    std::lock_guard lock(CacheLock());
    for (const auto& [path, file] : Cache())
        if (file.table)
            if (size_t n = inside(*file.table))
                return n;
    // Pointers into replaced tables are still in callers' hands, so these are searched as well.
    for (const auto& t : *Retired())
        if (size_t n = inside(*t))
            return n;
    return 0;
}

} // namespace winplat
