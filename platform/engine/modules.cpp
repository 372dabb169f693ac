// Font modules of the engine: EngLoadModule maps a module's file for its resources only (no code of it
// runs), EngFindResource finds a resource by integer id and type, EngFreeModule releases the mapping.
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

#include <winplat/engine.hpp>
#include <winplat/machine.hpp>
#include <winplat/resources.hpp>

namespace winplat::engine {
namespace {

struct Module {
    std::string hostPath;
    std::shared_ptr<const ResourceTable> resources; // kept alive: EngFindResource hands out its bytes
};

std::mutex& ModulesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<HANDLE, Module>& Modules() {
    static std::map<HANDLE, Module> modules;
    return modules;
}

HANDLE NewModuleHandle() {
    static ULONG_PTR next = 0;
    next += 4;
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7D000000) + next);
}

} // namespace
} // namespace winplat::engine

using namespace winplat;
using namespace winplat::engine;

extern "C" {

HANDLE APIENTRY EngLoadModule(LPWSTR pwsz) {
    if (pwsz == nullptr || *pwsz == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto host = HostPath(pwsz);
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto table = ResourcesOfFile(*host);
    if (table == nullptr) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(ModulesMutex());
    HANDLE handle = NewModuleHandle();
    Modules()[handle] = Module{*host, std::move(table)};
    return handle;
}

PVOID APIENTRY EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
    if (pulSize != nullptr) {
        *pulSize = 0;
    }
    std::shared_ptr<const ResourceTable> table;
    {
        std::lock_guard<std::mutex> lock(ModulesMutex());
        auto it = Modules().find(h);
        if (it == Modules().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        table = it->second.resources;
    }
    if (iName <= 0 || iName > 0xFFFF || iType <= 0 || iType > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ResourceKey type{true, static_cast<WORD>(iType), {}};
    ResourceKey name{true, static_cast<WORD>(iName), {}};
    const ResourceEntry* entry = FindResourceEntry(*table, type, name, 0);
    if (entry == nullptr) {
        bool typeFound = false;
        for (const ResourceEntry& e : table->entries) {
            typeFound = typeFound || e.type == type;
        }
        SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (entry->data.empty()) {
        return nullptr;
    }
    if (pulSize != nullptr) {
        *pulSize = static_cast<ULONG>(entry->data.size());
    }
    // The table lives as long as the process (ResourcesOfFile keeps it), so the bytes stay valid.
    return const_cast<BYTE*>(entry->data.data());
}

VOID APIENTRY EngFreeModule(HANDLE h) {
    std::lock_guard<std::mutex> lock(ModulesMutex());
    if (Modules().erase(h) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
}

} // extern "C"
