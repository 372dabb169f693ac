// SetupAPI: the device information sets over the emulated device tree, which lies in the registry under
// HKLM\SYSTEM\CurrentControlSet\Enum\<enumerator>\<device>\<instance> as on Windows.
#pragma once

#include <windows.h>

WINPLAT_BEGIN_C

typedef PVOID HDEVINFO;

typedef struct _SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;

#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

#define SPDRP_DEVICEDESC 0x00000000
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_ENUMERATOR_NAME 0x00000016

#define DICS_FLAG_GLOBAL 0x00000001
#define DICS_FLAG_CONFIGSPECIFIC 0x00000002
#define DIREG_DEV 0x00000001
#define DIREG_DRV 0x00000002

// Every device instance of the tree (DIGCF_ALLCLASSES; a class GUID filter is not supported and yields an
// empty set). INVALID_HANDLE_VALUE on failure.
WINBASEAPI HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent,
                                                DWORD Flags);
// FALSE with ERROR_NO_MORE_ITEMS past the last device.
WINBASEAPI BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                             PSP_DEVINFO_DATA DeviceInfoData);
// SPDRP_ENUMERATOR_NAME (REG_SZ, the first part of the instance path), SPDRP_DEVICEDESC and SPDRP_HARDWAREID
// (values "DeviceDesc" and "HardwareID" of the instance key). FALSE with ERROR_INSUFFICIENT_BUFFER and the
// size needed in *RequiredSize when the buffer is too small; ERROR_INVALID_DATA for a property the device
// lacks.
WINBASEAPI BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet,
                                                         PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                                         PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                                         DWORD PropertyBufferSize, PDWORD RequiredSize);
// DIREG_DEV opens the instance's "Device Parameters" key; DIREG_DRV is not supported. INVALID_HANDLE_VALUE
// (as a key) on failure.
WINBASEAPI HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                            DWORD Scope, DWORD HwProfile, DWORD KeyType, REGSAM samDesired);
WINBASEAPI BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

#define SetupDiGetClassDevs SetupDiGetClassDevsW
#define SetupDiGetDeviceRegistryProperty SetupDiGetDeviceRegistryPropertyW

WINPLAT_END_C
