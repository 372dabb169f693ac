// The process-wide table of kernel handles (files, find handles, events, mutexes, threads, tokens, ...).
#pragma once

#include <memory>

#include <windef.h>

namespace winplat {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Waitable objects override these. Wait returns WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
    virtual bool Waitable() const { return false; }
    virtual DWORD Wait(DWORD milliseconds);
};

// Inserts an object and returns its new handle (never NULL nor INVALID_HANDLE_VALUE).
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object of a handle, or null (the caller sets ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes a handle; the object ends when its last reference goes. False for an unknown handle.
bool RemoveHandle(HANDLE handle);

} // namespace winplat
