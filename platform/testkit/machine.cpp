/*
 * Gives a test a machine of its own: a new temporary folder named by WINPLAT_ROOT, and settings
 * handed over as WINPLAT_ variables of the process environment. The constructor, the destructor,
 * Set and Unset each change the environment first and call winplat::ReloadMachine last, so that
 * the layer works with the new values. The environment belongs to the whole process, so two
 * ScopedMachine objects alive at once would overwrite each other's settings. Beside this stand
 * small helpers for text, build folders and host files, and a reader that lists the names a 64-bit
 * shared object exports.
 */
#include <testkit/machine.hpp>

#include <winplat/machine.hpp>
#include <winplat/text.hpp>

#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testkit {
namespace {

// The constructor and the destructor unset exactly these. A key passed to Set that is not listed
// here stays in the environment after the object has gone.
const char* const kIdentityKeys[] = {"user",   "user_sid", "computer",    "lcid",   "acp",
                                     "oemcp",  "country",  "measure",     "geo_id", "ui_language",
                                     "winver", "platform", "csd_version", "image",  "image_version",
                                     "admin",  "tz_bias",  "clock"};

// Puts the upper-cased key behind the prefix: "user_sid" becomes "WINPLAT_USER_SID".
std::string EnvName(const std::string& key) {
    std::string env = "WINPLAT_";
    // toupper is undefined for negative char values, hence the cast to unsigned char.
    for (char c : key)
        env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return env;
}

} // namespace

std::u16string W(std::string_view utf8) {
    return winplat::Utf8ToUtf16(utf8);
}
std::string U8(std::u16string_view text) {
    return winplat::Utf16ToUtf8(text);
}

ScopedMachine::ScopedMachine() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "wdrx7t-machine-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with a
    // terminating zero.
    buf.push_back(0);
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("cannot create a temporary machine folder");
    root_ = buf.data();
    ::setenv("WINPLAT_ROOT", root_.c_str(), 1);
    // Settings inherited from the caller's environment or left by an earlier test would otherwise
    // show in this machine.
    for (const char* key : kIdentityKeys)
        ::unsetenv(EnvName(key).c_str());
    winplat::ReloadMachine();
}

// Works with error codes throughout, since an exception that leaves a destructor ends the program.
ScopedMachine::~ScopedMachine() {
    std::error_code ec;
    // A test may have taken rights away from folders, and removing what a folder holds needs write
    // and search rights on it.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    // The iterator stands on a folder before it descends into it, so the rights are back by the
    // time increment opens that folder.
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
    for (const char* key : kIdentityKeys)
        ::unsetenv(EnvName(key).c_str());
    ::unsetenv("WINPLAT_ROOT");
    // The layer must not keep using the folder just removed: later tests of the same process get the default
    // machine again.
    winplat::ReloadMachine();
}

void ScopedMachine::Set(const std::string& key, const std::string& value) {
    ::setenv(EnvName(key).c_str(), value.c_str(), 1);
    winplat::ReloadMachine();
}

void ScopedMachine::Unset(const std::string& key) {
    ::unsetenv(EnvName(key).c_str());
    winplat::ReloadMachine();
}

// An empty string means that the path has no place on the host.
std::string ScopedMachine::Host(std::u16string_view windowsPath) const {
    auto host = winplat::HostPath(windowsPath);
    return host ? *host : std::string();
}

// The folder is a macro fixed when the kit is built, as in the three functions that follow.
std::string DriverDir() {
    return WDRX7T_DRIVER_DIR;
}
std::string TestLibDir() {
    return WDRX7T_TESTLIB_DIR;
}
std::string SourceDir() {
    return WDRX7T_SOURCE_DIR;
}
std::string BinaryDir() {
    return WDRX7T_BINARY_DIR;
}
std::u16string WinPath(const std::string& hostPath) {
    return winplat::WindowsPath(hostPath);
}

// Walks the section table to the dynamic symbols and their string table. Any failure gives an
// empty list and a reason in `error`; success leaves `error` as it was, so an empty list alone may
// also mean a library without exports.
std::vector<std::string> ElfExports(const std::string& path, std::string* error) {
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return std::vector<std::string>{};
    };
    std::string data = ReadHostFile(path);
    // ReadHostFile returns nothing for a file it cannot open, so a missing file ends here too.
    if (data.size() < sizeof(Elf64_Ehdr))
        return fail("file too short for an ELF header");
    Elf64_Ehdr eh;
    std::memcpy(&eh, data.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return fail("not a 64-bit ELF file");
    if (eh.e_type != ET_DYN)
        return fail("not a shared object");
    // The entry size must match because the table is copied below in one piece as an array of
    // Elf64_Shdr.
    if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
        eh.e_shoff + uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr) > data.size())
        return fail("bad section header table");
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    std::memcpy(sections.data(), data.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
    std::vector<std::string> names;
    for (const auto& sh : sections) {
        if (sh.sh_type != SHT_DYNSYM)
            continue;
        if (sh.sh_link >= sections.size() || sh.sh_offset + sh.sh_size > data.size())
            return fail("bad dynamic symbol table");
        // For a symbol table, sh_link is the index of the section that holds its names.
        const Elf64_Shdr& strtab = sections[sh.sh_link];
        if (strtab.sh_offset + strtab.sh_size > data.size())
            return fail("bad string table");
        size_t count = sh.sh_size / sizeof(Elf64_Sym);
        // Entry 0 of an ELF symbol table is reserved and names nothing.
        for (size_t i = 1; i < count; ++i) {
            Elf64_Sym sym;
            std::memcpy(&sym, data.data() + sh.sh_offset + i * sizeof(Elf64_Sym), sizeof sym);
            // An undefined symbol is one the library imports.
            if (sym.st_shndx == SHN_UNDEF)
                continue;
            int bind = ELF64_ST_BIND(sym.st_info);
            int visibility = ELF64_ST_VISIBILITY(sym.st_other);
            if ((bind != STB_GLOBAL && bind != STB_WEAK) || visibility != STV_DEFAULT)
                continue;
            if (sym.st_name >= strtab.sh_size)
                return fail("bad symbol name");
            const char* name = data.data() + strtab.sh_offset + sym.st_name;
            // strnlen stops at the end of the string table even when the last name has no
            // terminator.
            names.emplace_back(name, strnlen(name, strtab.sh_size - sym.st_name));
        }
    }
    return names;
}

// Replaces an existing target; the target's folder must exist already.
bool CopyHostFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

// An unreadable file and an empty one both give an empty string.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace testkit
