// The process-wide handle table.
#include <winplat/handles.hpp>

#include <windows.h>

#include <mutex>
#include <unordered_map>

namespace winplat {
namespace {
// Maps numeric handle values to shared kernel objects for the whole process. InsertHandle,
// LookupHandle and RemoveHandle each take g_mutex around the table and pass objects on as
// shared_ptr, so an object outlives the removal of its handle while someone still holds a
// reference. CloseHandle and DuplicateHandle sit on top as the Windows entry points and turn
// failures into last-error codes.
std::mutex g_mutex;
std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>& Table() {
    // Allocated once and not deleted, so other statics can still close handles while they are
    // destroyed at exit.
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>();
    return *table;
}
// Guarded by g_mutex. Values run 0x100, 0x104, 0x108; removing a handle does not move the counter
// back.
uintptr_t g_next = 0x100;
} // namespace

DWORD KernelObject::Wait(DWORD) {
    return WAIT_FAILED;
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard lock(g_mutex);
    uintptr_t value = g_next;
    g_next += 4;
    Table().emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    std::lock_guard lock(g_mutex);
    auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    return it == Table().end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard lock(g_mutex);
        auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
        if (it == Table().end())
            return false;
        object = std::move(it->second);
        Table().erase(it);
    }
    // The object ends here, outside the table's lock, when this was its last reference.
    return true;
}

} // namespace winplat

extern "C" {

BOOL WINAPI CloseHandle(HANDLE hObject) {
    if (!winplat::RemoveHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE, HANDLE hSourceHandle, HANDLE, LPHANDLE lpTargetHandle, DWORD, BOOL,
                            DWORD dwOptions) {
    // Both handles end up naming the same object, so closing one leaves the other usable.
    auto object = winplat::LookupHandle(hSourceHandle);
    if (!object || !lpTargetHandle) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpTargetHandle = winplat::InsertHandle(object);
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        winplat::RemoveHandle(hSourceHandle);
    return TRUE;
}
}
