// Functions shared by the modules come from their one library: the linker's map of each module that uses
// them names one definition of each, taken from the shared library's object, and the module's symbol table
// holds no second copy of the same name (not even one of internal linkage).
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the linker's map and the ELF symbol table of a built module to check that each shared
// function is defined once and comes from the expected library object. MapDefinitions turns the
// map's text into pairs of name and object, ElfFunctions lists the functions in the module file,
// and Names matches both against a plain function name. ExpectOneDefinition runs them in that
// order for each entry of the table. The two parsers write the error string only on failure, so it
// must be empty when passed in.
struct Definition {
    std::string name;   // as the map writes it (demangled)
    std::string object; // the input file, "archive(member)" for an archive member
};

// The symbols the map lists under their input sections, with the object each one came from.
std::vector<Definition> MapDefinitions(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "no map " + path;
        return {};
    }
    // Matches an optional section name, address, size and input file. " .text 0x1000 0x20 a.o"
    // gives "a.o"; the name may be missing because the map can put a long one on a line of its
    // own.
    static const std::regex section(R"(^ ?\S*\s+0x[0-9a-f]+\s+0x[0-9a-f]+\s+(\S.*)$)");
    // Matches an address followed by a name, so "  0x1000  Foo(int)" gives "Foo(int)". The name
    // may not begin with 0, which keeps out lines where a second hexadecimal number follows.
    static const std::regex symbol(R"(^\s+0x[0-9a-f]+\s+([^0\s].*)$)");
    std::vector<Definition> out;
    std::string line, object;
    bool inMemoryMap = false;
    while (std::getline(in, line)) {
        if (!inMemoryMap) {
            // Nothing before this heading is parsed; if it never appears, an error is reported
            // instead of an empty result that looks valid.
            inMemoryMap = line.rfind("Linker script and memory map", 0) == 0;
            continue;
        }
        std::smatch m;
        if (std::regex_match(line, m, section))
            object = m[1];
        else if (std::regex_match(line, m, symbol))
            out.push_back({m[1], object});
    }
    if (!inMemoryMap)
        *error = "no memory map in " + path;
    return out;
}

std::string Demangle(const char* name) {
    int status = 0;
    // The demangler returns memory from malloc, hence the deleter free.
    std::unique_ptr<char, decltype(&std::free)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                  &std::free);
    // A name that cannot be demangled, such as one with C linkage, is returned unchanged.
    return status == 0 && d ? std::string(d.get()) : std::string(name);
}

// Every function of the module's full symbol table (.symtab), any binding, demangled.
std::vector<std::string> ElfFunctions(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string data = ss.str();
    Elf64_Ehdr eh;
    // A file that could not be opened leaves data empty and ends up here too.
    if (data.size() < sizeof eh) {
        *error = "no module " + path;
        return {};
    }
    // Headers and symbols are copied out with memcpy, as the bytes of the string need not be
    // aligned for these structures.
    std::memcpy(&eh, data.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr) ||
        eh.e_shoff + uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr) > data.size()) {
        *error = "not a 64-bit ELF file with sections: " + path;
        return {};
    }
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    std::memcpy(sections.data(), data.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
    std::vector<std::string> out;
    bool found = false;
    for (const auto& sh : sections) {
        if (sh.sh_type != SHT_SYMTAB)
            continue;
        found = true;
        if (sh.sh_link >= sections.size() || sh.sh_offset + sh.sh_size > data.size() ||
            sections[sh.sh_link].sh_offset + sections[sh.sh_link].sh_size > data.size()) {
            *error = "bad symbol table in " + path;
            return {};
        }
        // In a symbol table's header, sh_link is the index of the string table that holds its
        // names.
        const Elf64_Shdr& strtab = sections[sh.sh_link];
        // Entry 0 of an ELF symbol table is reserved and names nothing.
        for (size_t i = 1; i < sh.sh_size / sizeof(Elf64_Sym); ++i) {
            Elf64_Sym sym;
            std::memcpy(&sym, data.data() + sh.sh_offset + i * sizeof sym, sizeof sym);
            // Undefined symbols are references to functions defined elsewhere, so they are not
            // counted as copies.
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF ||
                sym.st_name >= strtab.sh_size)
                continue;
            const char* name = data.data() + strtab.sh_offset + sym.st_name;
            // strnlen stops at the end of the string table even if the last name has no
            // terminator.
            out.push_back(Demangle(std::string(name, strnlen(name, strtab.sh_size - sym.st_name)).c_str()));
        }
    }
    if (!found)
        *error = "no symbol table in " + path + " (stripped?)";
    return out;
}

// "Fn", "Fn(...)" or "ns::Fn(...)", but not "Fn2(...)" nor "OtherFn(...)".
bool Names(const std::string& symbol, const std::string& function) {
    size_t at = symbol.find(function);
    while (at != std::string::npos) {
        bool start = at == 0 || symbol.compare(at - 2, 2, "::") == 0;
        size_t end = at + function.size();
        if (start && (end == symbol.size() || symbol[end] == '('))
            return true;
        // The text may occur again later in the same symbol, so the search resumes one character
        // further on.
        at = symbol.find(function, at + 1);
    }
    return false;
}

struct Shared {
    const char* function;
    const char* object; // the shared library's object that alone defines it
};

// Each entry is checked in both modules; a function added here extends both tests.
constexpr Shared kMyTabPermission[] = {
    {"Udc_ApplyMyTabPermission", "libwdrx7t_settings.a(mytab_permission.cpp.o)"},
    {"Udc_GetMyTabPermission", "libwdrx7t_settings.a(mytab_permission.cpp.o)"},
};

void ExpectOneDefinition(const char* module, const char* map, const char* file) {
    SCOPED_TRACE(module);
    std::string error;
    const std::vector<Definition> defs = MapDefinitions(map, &error);
    // Stops here on a parse error, which would otherwise show up as missing definitions.
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<std::string> functions = ElfFunctions(file, &error);
    ASSERT_TRUE(error.empty()) << error;
    for (const Shared& s : kMyTabPermission) {
        SCOPED_TRACE(s.function);
        std::vector<Definition> found;
        for (const Definition& d : defs)
            if (Names(d.name, s.function))
                found.push_back(d);
        std::string where;
        for (const Definition& d : found)
            where += "\n  " + d.name + " from " + d.object;
        // Zero means the module does not link the function, two or more that it has another copy;
        // the message lists where each came from. The check also guards found[0] below.
        ASSERT_EQ(found.size(), 1u) << where;
        const std::string& object = found[0].object;
        // Only the end is compared, because the map may write a directory before the archive:
        // "lib/" in front of the expected text still passes.
        EXPECT_TRUE(object.size() >= std::strlen(s.object) &&
                    object.compare(object.size() - std::strlen(s.object), std::string::npos, s.object) == 0)
            << object;
        // This count comes from the module file itself and includes local functions, so a private
        // copy is found as well.
        size_t copies = 0;
        for (const std::string& f : functions)
            copies += Names(f, s.function) ? 1 : 0;
        EXPECT_EQ(copies, 1u);
    }
}

TEST(LinkMaps, TheUiCoreLinksTheSharedMyTabPermission) {
    ExpectOneDefinition("WDRX7T_C", LINKMAP_C_MAP, LINKMAP_C_FILE);
}

TEST(LinkMaps, TheUiProcedureLibraryLinksTheSharedMyTabPermission) {
    ExpectOneDefinition("WDRX7T_U", LINKMAP_U_MAP, LINKMAP_U_FILE);
}

} // namespace
