/*
 * Turns arbitrary bytes into the resource section of a minimal ELF module, writes that module to a
 * fixed path and loads it as data. For each resource type it first collects the names, then loads
 * and briefly uses what they name. A module that will not load is a normal outcome, whereas a
 * string that breaks the loader's contract aborts the process. The file path and the load counter
 * are shared by all calls, so inputs have to run one after another.
 */
#include "resdata_fuzz.hpp"

#include <windows.h>

#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kModule = u"C:\\Temp\\fuzzres.dll";
constexpr size_t kMostNames = 64; // names tried of each type
size_t g_loaded = 0;

// A 64-bit ELF file of no code whose only sections are the section names and ".rsrc" with the bytes.
std::vector<uint8_t> ModuleFile(const uint8_t* data, size_t size) {
    // Section names are offsets into this table: 0 is the empty name, 1 is .shstrtab, and .rsrc
    // follows at 1 + 9 + 1 = 11.
    static const char kNames[] = "\0.shstrtab\0.rsrc";
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_DYN;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_ehsize = sizeof(Elf64_Ehdr);
    eh.e_shentsize = sizeof(Elf64_Shdr);
    // Three headers, as index 0 is the null section that ELF requires; it stays all zero.
    eh.e_shnum = 3;
    eh.e_shstrndx = 1;
    const size_t namesAt = sizeof(Elf64_Ehdr);
    const size_t dataAt = namesAt + sizeof(kNames);
    // Rounds the header table up to a multiple of 8: the data starts at 64 + 17 = 81, so 10 bytes
    // end at 91 and the table goes to 96.
    eh.e_shoff = (dataAt + size + 7) & ~size_t{7};
    Elf64_Shdr sh[3]{};
    sh[1].sh_name = 1;
    sh[1].sh_type = SHT_STRTAB;
    sh[1].sh_offset = namesAt;
    sh[1].sh_size = sizeof(kNames);
    sh[2].sh_name = 11;
    sh[2].sh_type = SHT_PROGBITS;
    sh[2].sh_offset = dataAt;
    sh[2].sh_size = size;
    std::vector<uint8_t> file(eh.e_shoff + sizeof(sh), 0);
    std::memcpy(file.data(), &eh, sizeof(eh));
    std::memcpy(file.data() + namesAt, kNames, sizeof(kNames));
    // An empty input may come with a null pointer, which memcpy does not allow even for zero
    // bytes.
    if (size != 0) {
        std::memcpy(file.data() + dataAt, data, size);
    }
    std::memcpy(file.data() + eh.e_shoff, sh, sizeof(sh));
    return file;
}

// Writes the module; each write gets a time of its own, so that no reader takes it for the one before.
bool WriteModule(const std::vector<uint8_t>& file) {
    static ULONGLONG s_stamp = 0;
    CreateDirectoryW(u"C:\\Temp", nullptr);
    // CREATE_ALWAYS cuts the old file to nothing, so a shorter module keeps no tail of the one
    // before.
    HANDLE h = CreateFileW(kModule, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr) &&
              written == file.size();
    ULONGLONG t = 132000000000000000ull + ++s_stamp * 10000000ull; // one second apart
    FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    // The time is set after the write, which would otherwise change it again. The call stands left
    // of && so that it runs even when the write failed.
    ok = SetFileTime(h, nullptr, nullptr, &ft) && ok;
    CloseHandle(h);
    return ok;
}

// The names of one type in the module, ordinals as themselves, strings copied.
struct Names {
    std::vector<std::u16string> strings;
    std::vector<WORD> ordinals;
};
BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
    auto* names = reinterpret_cast<Names*>(param);
    if (IS_INTRESOURCE(name)) {
        names->ordinals.push_back(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
    } else {
        names->strings.emplace_back(name);
    }
    // Returning false ends the enumeration, here right after the 64th name, which bounds the work
    // that one input can cause.
    return names->ordinals.size() + names->strings.size() < kMostNames;
}
// Loading starts after the enumeration has ended, so no resource is loaded from inside the
// callback. String names are passed with id 0.
template <typename Each> void ForEachName(HMODULE module, LPCWSTR type, Each each) {
    Names names;
    EnumResourceNamesW(module, type, AddName, reinterpret_cast<LONG_PTR>(&names));
    for (WORD id : names.ordinals) {
        each(MAKEINTRESOURCEW(id), id);
    }
    for (const std::u16string& name : names.strings) {
        each(name.c_str(), WORD{0});
    }
}

void LoadStrings(HMODULE module, WORD block) {
    // Block numbers start at 1. Zero stands for a string name or a bad ordinal, and the unsigned
    // subtraction below would wrap.
    if (block == 0) {
        return;
    }
    for (UINT i = 0; i < 16; ++i) {
        UINT id = (static_cast<UINT>(block) - 1) * 16 + i;
        WCHAR buffer[40];
        // The filler makes a missing terminator visible: buffer[n] would still be 0x5555.
        std::memset(buffer, 0x55, sizeof(buffer));
        int n = LoadStringW(module, id, buffer, 40);
        g_loaded += n > 0 ? 1 : 0;
        // The range of n is tested first, so buffer[n] is read only inside the 40 units.
        if (n < 0 || n >= 40 || (n > 0 && buffer[n] != 0)) {
            std::abort();
        }
        const WCHAR* text = nullptr;
        // With a buffer size of 0, LoadStringW stores a pointer to the text in the module and
        // returns its full length. A string of 100 units gives n = 39 and whole = 100, so whole
        // below n is a contradiction.
        int whole = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
        if (whole > 0 && (text == nullptr || whole < n)) {
            std::abort();
        }
    }
}

} // namespace

size_t ResDataFuzzLoaded() {
    return g_loaded;
}

int ResDataFuzzOne(const uint8_t* data, size_t size) {
    g_loaded = 0;
    // A failed write is a fault of the test's surroundings and not of the input, so it must not
    // pass quietly.
    if (!WriteModule(ModuleFile(data, size))) {
        std::abort();
    }
    HMODULE module = LoadLibraryExW(kModule, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        return 0;
    }
    ForEachName(module, RT_STRING, [&](LPCWSTR, WORD id) { LoadStrings(module, id); });
    ForEachName(module, RT_MENU, [&](LPCWSTR name, WORD) {
        if (HMENU menu = LoadMenuW(module, name)) {
            ++g_loaded;
            GetMenuItemCount(menu);
            DestroyMenu(menu);
        }
    });
    HDC dc = CreateCompatibleDC(nullptr);
    ForEachName(module, RT_BITMAP, [&](LPCWSTR name, WORD) {
        if (HBITMAP bitmap = LoadBitmapW(module, name)) {
            ++g_loaded;
            BITMAP info{};
            GetObjectW(bitmap, sizeof(info), &info);
            HGDIOBJ old = SelectObject(dc, bitmap);
            GetPixel(dc, 0, 0);
            // A bitmap still selected into a device context cannot be deleted, so the old one goes
            // back first.
            SelectObject(dc, old);
            DeleteObject(bitmap);
        }
    });
    ForEachName(module, RT_GROUP_ICON, [&](LPCWSTR name, WORD) {
        // Size 0 goes with LR_DEFAULTSIZE and takes the system's icon size; 16 and 48 make the
        // loader choose or scale an image.
        for (int cx : {0, 16, 48}) {
            if (HANDLE icon = LoadImageW(module, name, IMAGE_ICON, cx, cx, cx == 0 ? LR_DEFAULTSIZE : 0)) {
                ++g_loaded;
                DrawIconEx(dc, 0, 0, static_cast<HICON>(icon), 0, 0, 0, nullptr, DI_NORMAL);
                DestroyIcon(static_cast<HICON>(icon));
            }
        }
    });
    ForEachName(module, RT_GROUP_CURSOR, [&](LPCWSTR name, WORD) {
        if (HCURSOR cursor = LoadCursorW(module, name)) {
            ++g_loaded;
            DestroyCursor(cursor);
        }
    });
    DeleteDC(dc);
    FreeLibrary(module);
    return 0;
}
