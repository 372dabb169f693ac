// SetupAPI device information sets. A set is a snapshot of the instance paths under the Enum key taken when
// it is made; the properties and keys of a member are read from the registry when they are asked for.
#include <setupapi.h>

#include <new>
#include <string>
#include <vector>

namespace {

// Lists the devices recorded in the registry under the Enum key and answers questions about them.
// SetupDiGetClassDevsW walks three key levels (enumerator, device, instance) and stores the paths
// in a heap object whose address serves as the handle. SetupDiEnumDeviceInfo then writes a
// member's index into DevInst, and the property and key calls use that index to find the path
// again through MemberOf. An SP_DEVINFO_DATA therefore has meaning only with the set that filled
// it, and the set must be released with SetupDiDestroyDeviceInfoList.
constexpr WCHAR kEnumKey[] = u"SYSTEM\\CurrentControlSet\\Enum";
constexpr DWORD kSetMagic = 0x53444931; // "SDI1"

struct DeviceInstance {
    std::u16string enumerator; // first part of the instance path ("USBPRINT")
    std::u16string path;       // "<enumerator>\<device>\<instance>"
};

// The vector is filled while the set is built and not changed afterwards, so indexes and pointers
// to its elements hold until the set is destroyed.
struct DeviceInfoSet {
    DWORD magic = kSetMagic;
    std::vector<DeviceInstance> devices;
};

// Turns a handle back into its set. Null and INVALID_HANDLE_VALUE are ruled out before the magic
// is read, because neither can be dereferenced.
DeviceInfoSet* SetOf(HDEVINFO h) {
    auto* p = static_cast<DeviceInfoSet*>(h);
    return p != nullptr && h != INVALID_HANDLE_VALUE && p->magic == kSetMagic ? p : nullptr;
}

// Collects all names before the caller opens any of them. Enumeration ends at the first result
// other than success, which is normally the end of the list; cch is reset on each pass because the
// call overwrites it with the name's length.
std::vector<std::u16string> SubKeys(HKEY hKey) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR szName[256];
        DWORD cch = ARRAYSIZE(szName);
        if (RegEnumKeyExW(hKey, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(szName, cch);
    }
    return names;
}

// The member of the set that a SP_DEVINFO_DATA names, or null (last error set).
const DeviceInstance* MemberOf(HDEVINFO h, PSP_DEVINFO_DATA pData) {
    DeviceInfoSet* pSet = SetOf(h);
    if (pSet == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (pData == nullptr || pData->cbSize != sizeof(SP_DEVINFO_DATA) ||
        pData->DevInst >= pSet->devices.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return &pSet->devices[pData->DevInst];
}

// Returns null on failure without setting the last error, so each caller picks its own code. An
// opened key belongs to the caller. pszSub, when given, names a key below the instance.
HKEY OpenInstanceKey(const DeviceInstance& device, LPCWSTR pszSub, REGSAM sam) {
    std::u16string path = std::u16string(kEnumKey) + u"\\" + device.path;
    if (pszSub != nullptr) {
        path += u"\\";
        path += pszSub;
    }
    HKEY hKey = nullptr;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, sam, &hKey) == ERROR_SUCCESS ? hKey : nullptr;
}

// Size and type are reported even when the buffer is missing or short, so a caller can ask once
// with no buffer, allocate cbRequired bytes and ask again.
BOOL ReturnProperty(DWORD dwType, const BYTE* pData, DWORD cbData, PDWORD pType, PBYTE pBuffer,
                    DWORD cbBuffer, PDWORD pcbRequired) {
    if (pcbRequired != nullptr) {
        *pcbRequired = cbData;
    }
    if (pType != nullptr) {
        *pType = dwType;
    }
    if (pBuffer == nullptr || cbBuffer < cbData) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(pBuffer, pData, cbData);
    return TRUE;
}

} // namespace

extern "C" {

HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
    auto* pSet = new (std::nothrow) DeviceInfoSet;
    if (pSet == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // A class GUID without DIGCF_ALLCLASSES yields a valid but empty set. The caller still has to
    // destroy it, and its first enumeration reports ERROR_NO_MORE_ITEMS.
    if ((Flags & DIGCF_ALLCLASSES) == 0 && ClassGuid != nullptr) {
        return pSet; // class filters are not kept in this device tree
    }
    HKEY hEnum = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnumKey, 0, KEY_READ, &hEnum) != ERROR_SUCCESS) {
        // A missing Enum key also counts as no devices rather than as an error.
        return pSet;
    }
    for (const std::u16string& enumerator : SubKeys(hEnum)) {
        // The optional enumerator filter ignores case, so usbprint finds USBPRINT.
        if (Enumerator != nullptr && lstrcmpiW(Enumerator, enumerator.c_str()) != 0) {
            continue;
        }
        HKEY hEnumerator = nullptr;
        // A key that cannot be opened is skipped, and the rest of the tree is still listed.
        if (RegOpenKeyExW(hEnum, enumerator.c_str(), 0, KEY_READ, &hEnumerator) != ERROR_SUCCESS) {
            continue;
        }
        for (const std::u16string& device : SubKeys(hEnumerator)) {
            HKEY hDevice = nullptr;
            if (RegOpenKeyExW(hEnumerator, device.c_str(), 0, KEY_READ, &hDevice) != ERROR_SUCCESS) {
                continue;
            }
            for (const std::u16string& instance : SubKeys(hDevice)) {
                pSet->devices.push_back({enumerator, enumerator + u"\\" + device + u"\\" + instance});
            }
            RegCloseKey(hDevice);
        }
        RegCloseKey(hEnumerator);
    }
    RegCloseKey(hEnum);
    return pSet;
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                  PSP_DEVINFO_DATA DeviceInfoData) {
    // The parameter has the same name as the type and hides it, so the struct keyword is needed to
    // name the type.
    struct DeviceInfoSet* pSet = SetOf(DeviceInfoSet);
    if (pSet == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // cbSize must be filled in by the caller beforehand; it shows that both sides agree on the
    // structure's layout.
    if (DeviceInfoData == nullptr || DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (MemberIndex >= pSet->devices.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    // Sets keep no class information, so the GUID is reported as zero.
    memset(&DeviceInfoData->ClassGuid, 0, sizeof(DeviceInfoData->ClassGuid));
    // This index is the whole link between the structure and its device; MemberOf checks it
    // against the set's size on each use.
    DeviceInfoData->DevInst = MemberIndex;
    DeviceInfoData->Reserved = 0;
    return TRUE;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                              DWORD Property, PDWORD PropertyRegDataType,
                                              PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                              PDWORD RequiredSize) {
    const DeviceInstance* pDevice = MemberOf(DeviceInfoSet, DeviceInfoData);
    if (pDevice == nullptr) {
        return FALSE;
    }
    // The enumerator name comes from the stored path and needs no registry access. Its size counts
    // the NUL: USBPRINT is 8 characters, so 18 bytes.
    if (Property == SPDRP_ENUMERATOR_NAME) {
        const auto* p = reinterpret_cast<const BYTE*>(pDevice->enumerator.c_str());
        return ReturnProperty(REG_SZ, p, static_cast<DWORD>((pDevice->enumerator.size() + 1) * sizeof(WCHAR)),
                              PropertyRegDataType, PropertyBuffer, PropertyBufferSize, RequiredSize);
    }
    LPCWSTR pszValue = Property == SPDRP_DEVICEDESC   ? u"DeviceDesc"
                       : Property == SPDRP_HARDWAREID ? u"HardwareID"
                                                      : nullptr;
    // An unsupported property leaves the key null as well, so it ends in the same
    // ERROR_INVALID_DATA as an instance key that cannot be opened.
    HKEY hKey = pszValue != nullptr ? OpenInstanceKey(*pDevice, nullptr, KEY_READ) : nullptr;
    if (hKey == nullptr) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    DWORD dwType = 0;
    DWORD cb = 0;
    // The first query obtains only the size, the second the data. An empty value skips the second
    // and is returned with length zero.
    LSTATUS status = RegQueryValueExW(hKey, pszValue, nullptr, &dwType, nullptr, &cb);
    std::vector<BYTE> data(cb);
    if (status == ERROR_SUCCESS && cb != 0) {
        status = RegQueryValueExW(hKey, pszValue, nullptr, &dwType, data.data(), &cb);
    }
    RegCloseKey(hKey);
    if (status != ERROR_SUCCESS) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return ReturnProperty(dwType, data.data(), cb, PropertyRegDataType, PropertyBuffer, PropertyBufferSize,
                          RequiredSize);
}

HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD,
                                 DWORD KeyType, REGSAM samDesired) {
    const DeviceInstance* pDevice = MemberOf(DeviceInfoSet, DeviceInfoData);
    if (pDevice == nullptr) {
        return static_cast<HKEY>(INVALID_HANDLE_VALUE);
    }
    // Only the global device key is served; other scopes and driver keys are refused.
    if (Scope != DICS_FLAG_GLOBAL || KeyType != DIREG_DEV) {
        SetLastError(ERROR_INVALID_FLAGS);
        return static_cast<HKEY>(INVALID_HANDLE_VALUE);
    }
    // The key must already exist, as it is opened and not created. The caller closes it with
    // RegCloseKey. Failure is INVALID_HANDLE_VALUE, not null, so callers must compare with that.
    HKEY hKey = OpenInstanceKey(*pDevice, u"Device Parameters", samDesired);
    if (hKey == nullptr) {
        SetLastError(ERROR_KEY_DOES_NOT_EXIST);
        return static_cast<HKEY>(INVALID_HANDLE_VALUE);
    }
    return hKey;
}

// Frees the set with all its paths. Keys opened through SetupDiOpenDevRegKey are separate and stay
// open.
BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    struct DeviceInfoSet* pSet = SetOf(DeviceInfoSet);
    if (pSet == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    pSet->magic = 0;
    delete pSet;
    return TRUE;
}

} // extern "C"
