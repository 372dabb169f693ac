// The module loader: LoadLibrary over dlopen with the library entry point, reference counts and the
// loader lock; module names and paths in Windows form.
#include <winplat/machine.hpp>
#include <winplat/modules.hpp>
#include <winplat/pathwatch.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace winplat {
#if defined(WINPLAT_MODULES_STAY_MAPPED)
// The fuzz build: libFuzzer writes the coverage counters of every instrumented library ever loaded for each
// input, so the process holds one reference to every module it loads, as if it had loaded each once more:
// a module is never detached or unmapped, and a later load finds it as it was.
constexpr int kProcessReference = 1;
#else
constexpr int kProcessReference = 0;
#endif

namespace {

struct Module {
    std::string host;       // the host file
    std::u16string winPath; // its Windows path, as GetModuleFileName reports it
    void* dl = nullptr;     // dlopen handle; null for data-file loads and the process image
    int refs = 0;
    bool datafile = false;
    bool builtin = false;
    bool image = false;
    PDLL_MAIN_ENTRY entry = nullptr;
    std::unordered_map<std::string, void*> exports; // GetProcAddress's answers by name (null: none)
};

// GetProcAddress's answers for the system libraries, by "<library>!<name>"; bounded like a module's own.
constexpr size_t kKeptExports = 4096;
std::unordered_map<std::string, void*>& BuiltinExports() {
    static auto* exports = new std::unordered_map<std::string, void*>();
    return *exports;
}

// Names of the system's libraries; their exports are the layer's own functions.
const char16_t* const kSystemLibraries[] = {
    u"kernel32.dll", u"advapi32.dll", u"user32.dll",   u"gdi32.dll",    u"compstui.dll", u"winspool.drv",
    u"spoolss.dll",  u"shlwapi.dll",  u"uxtheme.dll",  u"netapi32.dll", u"wininet.dll",  u"comctl32.dll",
    u"version.dll",  u"shell32.dll",  u"comdlg32.dll", u"ole32.dll",    u"setupapi.dll", u"hhctrl.ocx",
    u"ntdll.dll",    u"msvcrt.dll",   u"imm32.dll",    u"winmm.dll",    u"ws2_32.dll",   u"oleaut32.dll",
};

std::recursive_mutex& LoaderLock() {
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

std::list<std::unique_ptr<Module>>& Modules() {
    static auto* modules = new std::list<std::unique_ptr<Module>>();
    return *modules;
}

// The process image. Its path follows the machine identity; the host file is mapped only when asked for.
Module& ImageModule() {
    static Module image;
    image.image = true;
    image.refs = 1;
    const std::u16string& path = CurrentIdentity().imagePath;
    if (image.winPath != path) {
        image.winPath = path;
        image.host.clear();
    }
    return image;
}

Module* Find(HMODULE h) {
    if (!h)
        return nullptr;
    if (reinterpret_cast<Module*>(h) == &ImageModule())
        return &ImageModule();
    for (auto& m : Modules())
        if (reinterpret_cast<HMODULE>(m.get()) == h)
            return m.get();
    return nullptr;
}

std::u16string BaseName(std::u16string_view path) {
    size_t slash = path.find_last_of(u"\\/");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

bool HasPath(std::u16string_view name) {
    return name.find_first_of(u"\\/:") != std::u16string_view::npos;
}

std::u16string WithDefaultExtension(std::u16string name) {
    // Windows appends ".dll" to a name without extension; a trailing dot means "no extension".
    if (!name.empty() && name.back() == u'.')
        name.pop_back();
    else if (BaseName(name).find(u'.') == std::u16string::npos)
        name += u".dll";
    return name;
}

const std::string& LayerLibraryPath() {
    static std::string path = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(&LoadLibraryW), &info);
        return std::string(info.dli_fname ? info.dli_fname : "");
    }();
    return path;
}

Module* FindLoadedByName(std::u16string_view name) {
    for (auto& m : Modules())
        if (!m->datafile && EqualsNoCase(BaseName(m->winPath), name))
            return m.get();
    return nullptr;
}

Module* FindLoadedByHost(const std::string& host, bool datafile) {
    for (auto& m : Modules())
        if (m->host == host && (!m->datafile || datafile))
            return m.get();
    return nullptr;
}

// Whether a symbol found by dlsym is defined in the library itself (dlsym also searches its dependencies,
// but a Windows module offers only its own exports).
bool OwnSymbol(void* dl, void* symbol) {
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return false;
    Dl_info info{};
    if (!dladdr(symbol, &info) || !info.dli_fname)
        return false;
    return std::strcmp(info.dli_fname, map->l_name) == 0;
}

Module* LoadBuiltin(const std::u16string& name) {
    for (auto& m : Modules())
        if (m->builtin && EqualsNoCase(BaseName(m->winPath), name)) {
            ++m->refs;
            return m.get();
        }
    void* dl = dlopen(LayerLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dl)
        return nullptr;
    auto m = std::make_unique<Module>();
    m->host = LayerLibraryPath();
    std::u16string lower = name;
    for (auto& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    m->winPath = SystemDirectory() + u"\\" + lower;
    m->dl = dl;
    m->refs = 1;
    m->builtin = true;
    Modules().push_back(std::move(m));
    return Modules().back().get();
}

std::optional<std::string> LookUpExisting(const std::u16string& winPath) {
    auto host = HostPath(winPath);
    struct stat st;
    if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    char resolved[PATH_MAX];
    if (::realpath(host->c_str(), resolved))
        return std::string(resolved);
    return host;
}

// A module file found, kept while no change is reported in its folder (or any folder above it): a file of
// the folder added, removed or replaced, or a folder on its path made, removed or renamed. Only files found
// without a link on their path are kept. At most kKeptFiles; a full table starts afresh.
constexpr size_t kKeptFiles = 64;
struct KeptFile {
    std::string host;
    uint64_t version = pathwatch::kUnwatched;
};

std::optional<std::string> Existing(const std::u16string& winPath) {
    static std::mutex mutex;
    static auto* kept = new std::unordered_map<std::u16string, KeptFile>();
    std::u16string key = Utf8ToUtf16(RootDir()) + u"|";
    for (char16_t c : winPath)
        key += FoldCase(c);
    {
        std::lock_guard lock(mutex);
        auto it = kept->find(key);
        if (it != kept->end()) {
            const std::string& host = it->second.host;
            if (pathwatch::FolderVersion(host.substr(0, host.rfind('/'))) == it->second.version)
                return host;
            kept->erase(it);
        }
    }
    auto found = LookUpExisting(winPath);
    if (!found || found->empty() || (*found)[0] != '/')
        return found;
    const uint64_t version = pathwatch::FolderVersion(found->substr(0, found->rfind('/')));
    // Looked up again after the watch is set: a change between the two looks is not kept.
    if (version == pathwatch::kUnwatched || HostPath(winPath) != found || LookUpExisting(winPath) != found)
        return found;
    std::lock_guard lock(mutex);
    if (kept->size() >= kKeptFiles)
        kept->clear();
    (*kept)[key] = KeptFile{*found, version};
    return found;
}

// Whether a file is a whole 64-bit ELF image: its header, its program and section header tables and every
// segment's bytes lie inside the file. A truncated image would otherwise be mapped and fault when the
// dynamic loader touches a page past its end. `why` says what is wrong.
bool WholeImage(const std::string& host, std::string& why) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot be opened";
        return false;
    }
    struct stat st {};
    Elf64_Ehdr eh{};
    bool headerRead =
        ::fstat(fd, &st) == 0 && ::pread(fd, &eh, sizeof eh, 0) == static_cast<ssize_t>(sizeof eh);
    auto size = static_cast<uint64_t>(st.st_size);
    auto inside = [size](uint64_t offset, uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    bool ok = false;
    if (!headerRead || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) {
        why = "is not an image (no ELF header)";
    } else if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_phentsize != sizeof(Elf64_Phdr) ||
               eh.e_phnum == 0) {
        why = "is not a 64-bit image";
    } else if (!inside(eh.e_phoff, uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr)) ||
               (eh.e_shoff != 0 && !inside(eh.e_shoff, uint64_t{eh.e_shnum} * eh.e_shentsize))) {
        why = "is truncated (its header tables end past the file's " + std::to_string(size) + " bytes)";
    } else {
        ok = true;
        for (unsigned i = 0; ok && i < eh.e_phnum; ++i) {
            Elf64_Phdr ph{};
            if (::pread(fd, &ph, sizeof ph, static_cast<off_t>(eh.e_phoff + i * sizeof ph)) !=
                static_cast<ssize_t>(sizeof ph)) {
                why = "cannot be read";
                ok = false;
            } else if (ph.p_filesz != 0 && !inside(ph.p_offset, ph.p_filesz)) {
                why = "is truncated (segment " + std::to_string(i) + " ends at byte " +
                      std::to_string(ph.p_offset + ph.p_filesz) + ", past the file's " +
                      std::to_string(size) + " bytes)";
                ok = false;
            }
        }
    }
    ::close(fd);
    return ok;
}

// A load failure in the process's debug output, naming the module.
void ReportLoadFailure(const std::u16string& winPath, const std::string& why) {
    std::u16string text = u"LoadLibrary: " + winPath + u" " + Utf8ToUtf16(why) + u"\n";
    OutputDebugStringW(reinterpret_cast<LPCWSTR>(text.c_str()));
}

void Unload(Module* m) {
    if (m->entry)
        m->entry(reinterpret_cast<HINSTANCE>(m), DLL_PROCESS_DETACH, nullptr);
    void* dl = m->dl;
    Modules().remove_if([m](const std::unique_ptr<Module>& p) { return p.get() == m; });
    if (dl)
        dlclose(dl);
}

HMODULE Load(LPCWSTR fileName, DWORD flags) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(LoaderLock());
    std::u16string name = WithDefaultExtension(std::u16string(fileName));
    bool datafile = flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                             LOAD_LIBRARY_AS_IMAGE_RESOURCE);

    // A system library, named bare or by its path in the system folder, is the layer's.
    std::u16string_view bare = name;
    if (HasPath(name)) {
        size_t slash = name.find_last_of(u"\\/");
        bool inSystem =
            slash != std::u16string::npos && EqualsNoCase(bare.substr(0, slash), SystemDirectory());
        bare = inSystem ? bare.substr(slash + 1) : std::u16string_view();
    }
    for (const char16_t* sys : kSystemLibraries)
        if (EqualsNoCase(bare, sys)) {
            Module* m = LoadBuiltin(std::u16string(bare));
            if (!m)
                SetLastError(ERROR_MOD_NOT_FOUND);
            return reinterpret_cast<HMODULE>(m);
        }

    std::optional<std::string> host;
    std::u16string winPath;
    if (!HasPath(name)) {
        if (Module* m = FindLoadedByName(name)) {
            ++m->refs;
            return reinterpret_cast<HMODULE>(m);
        }
        // The standard search: the image's folder, the system folder, the current folder.
        std::u16string imageDir = CurrentIdentity().imagePath;
        imageDir = imageDir.substr(0, imageDir.find_last_of(u'\\'));
        for (const std::u16string& dir : {imageDir, SystemDirectory(), CurrentDirectory()}) {
            if ((host = Existing(dir + u"\\" + name))) {
                winPath = dir + u"\\" + name;
                break;
            }
        }
    } else {
        host = Existing(name);
    }
    if (!host) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (Module* m = FindLoadedByHost(*host, datafile)) {
        ++m->refs;
        return reinterpret_cast<HMODULE>(m);
    }

    auto m = std::make_unique<Module>();
    m->host = *host;
    m->winPath = WindowsPath(*host);
    m->refs = 1;
    m->datafile = datafile;
    if (!datafile) {
        std::string why;
        if (!WholeImage(*host, why)) {
            ReportLoadFailure(m->winPath, why);
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        m->dl = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m->dl) {
            const char* error = dlerror();
            ReportLoadFailure(m->winPath,
                              std::string("cannot be loaded: ") + (error ? error : "unknown error"));
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        for (const char* entryName : {"DllMain", "DllInitialize"}) {
            void* sym = dlsym(m->dl, entryName);
            if (sym && OwnSymbol(m->dl, sym)) {
                m->entry = reinterpret_cast<PDLL_MAIN_ENTRY>(sym);
                break;
            }
        }
    }
    Module* raw = m.get();
    Modules().push_back(std::move(m));
    if (raw->entry && !raw->entry(reinterpret_cast<HINSTANCE>(raw), DLL_PROCESS_ATTACH, nullptr)) {
        Unload(raw);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    if (!raw->datafile) {
        raw->refs += kProcessReference;
    }
    return reinterpret_cast<HMODULE>(raw);
}

} // namespace

std::optional<std::string> ModuleHostPath(HMODULE module) {
    std::lock_guard lock(LoaderLock());
    Module* m = module ? Find(module) : &ImageModule();
    if (!m)
        return std::nullopt;
    if (m->image && m->host.empty()) {
        if (auto host = HostPath(m->winPath))
            m->host = *host;
    }
    return m->host;
}

__attribute__((weak)) bool ReadVersionResource(const std::string&, std::vector<BYTE>&) {
    return false;
}

} // namespace winplat

using namespace winplat;

extern "C" {

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
    return Load(lpLibFileName, 0);
}

HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE, DWORD dwFlags) {
    return Load(lpLibFileName, dwFlags);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    std::lock_guard lock(LoaderLock());
    Module* m = Find(hLibModule);
    if (!m || m->image) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (--m->refs > 0)
        return TRUE;
    if (m->builtin) {
        void* dl = m->dl;
        Modules().remove_if([m](const std::unique_ptr<Module>& p) { return p.get() == m; });
        dlclose(dl);
        return TRUE;
    }
    Unload(m);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    std::lock_guard lock(LoaderLock());
    Module* m = Find(hModule);
    if (!m || !m->dl) {
        SetLastError(m ? ERROR_PROC_NOT_FOUND : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!lpProcName || IS_INTRESOURCE(lpProcName)) {
        // Exports have names only.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // What a name resolved to is kept: a module's exports do not change while it is loaded, and the system
    // libraries are the layer's own, loaded for the life of the process.
    std::string stem;
    if (m->builtin) {
        stem = Utf16ToUtf8(BaseName(m->winPath));
        stem = stem.substr(0, stem.find('.'));
    }
    auto& resolved = m->builtin ? BuiltinExports() : m->exports;
    const std::string key = m->builtin ? stem + "!" + lpProcName : std::string(lpProcName);
    auto found = resolved.find(key);
    void* sym = nullptr;
    if (found != resolved.end()) {
        sym = found->second;
    } else {
        if (m->builtin) {
            // A system library's export whose name the C library also uses is the layer's
            // "winplat_<library>_<name>" (e.g. ws2_32.dll's "socket" is winplat_ws2_32_socket).
            sym = dlsym(m->dl, ("winplat_" + stem + "_" + lpProcName).c_str());
            if (sym && !OwnSymbol(m->dl, sym))
                sym = nullptr;
        }
        if (!sym)
            sym = dlsym(m->dl, lpProcName);
        if (sym && !OwnSymbol(m->dl, sym))
            sym = nullptr;
        if (resolved.size() < kKeptExports)
            resolved.emplace(key, sym);
    }
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    std::lock_guard lock(LoaderLock());
    if (!lpModuleName)
        return reinterpret_cast<HMODULE>(&ImageModule());
    std::u16string name = WithDefaultExtension(lpModuleName);
    if (EqualsNoCase(BaseName(name), BaseName(CurrentIdentity().imagePath)))
        return reinterpret_cast<HMODULE>(&ImageModule());
    for (auto& m : Modules()) {
        if (m->datafile)
            continue;
        if (HasPath(name) ? EqualsNoCase(FullWindowsPath(name), m->winPath)
                          : EqualsNoCase(BaseName(m->winPath), name))
            return reinterpret_cast<HMODULE>(m.get());
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::u16string path;
    {
        std::lock_guard lock(LoaderLock());
        Module* m = hModule ? Find(hModule) : &ImageModule();
        if (!m) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = m->image ? CurrentIdentity().imagePath : m->winPath;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    CopyOut(path, lpFilename, nSize);
    if (path.size() >= nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    return static_cast<DWORD>(path.size());
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
    std::lock_guard lock(LoaderLock());
    if (!Find(hLibModule)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
