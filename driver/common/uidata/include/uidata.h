// Values of the device description that the user interface keeps for its stored data, read the same way by
// the UI core, the UI procedure library and the rendering core: the vendor name of the per-user registry
// paths and the settings of the stored-password cipher. Both are read when the description is loaded and
// only read afterwards, by holders of a description reference.
#pragma once

#include <windows.h>

#include <xpdfile.h>

// The company part of "Software\<vendor>\<driver>\<printer>" when the description names none.
#define UDC_DEFAULT_VENDOR_NAME TEXT("ORVANTE")
// Characters of the vendor name, with the terminator.
#define UDC_VENDOR_NAME_CHARS 128u

// Sets the vendor name from section RegistryKeySetting: the value of the last record keyed
// "RegistryKeyVendorName" when it is not empty, else that of the last record keyed "VendorName" when it is
// not empty, else UDC_DEFAULT_VENDOR_NAME. Keys are compared whole, without regard to case; values are
// widened from the ANSI code page and cut to UDC_VENDOR_NAME_CHARS - 1 characters.
VOID Udc_LoadVendorName(PXPDFILE pFile);
// The vendor name (UDC_DEFAULT_VENDOR_NAME until a description has been loaded).
LPCWSTR Udc_GetVendorName();

// How the user interface enciphers the secrets it stores.
#define UICRYPT_MODE_NONE 0
#define UICRYPT_MODE_DES 1
#define UICRYPT_MODE_AES 2
#define UICRYPT_DEFAULT_KEYID 1
#define UICRYPT_DEFAULT_MODELID 0

struct UICRYPTSETTINGS {
    INT nMode;      // UICRYPT_MODE_*
    INT nKeyId;     // row of the key file's tables; never 0
    INT nModelId;   // 0: the key id's first row
    BOOL fOwnKeyId; // the description named the key id; otherwise the ciphers take the key file's default
};

// Reads section UI_Encryption: "Encryption" "AES" or "DES" (whole words, any letter case) chooses the
// cipher, any other value none; "EncKeyID" and "ModelID" (decimal) replace the key id and model id when
// greater than 0. Records apply in file order, later ones win. Without the section: no cipher, key id
// UICRYPT_DEFAULT_KEYID, model id UICRYPT_DEFAULT_MODELID.
VOID UiCrypt_LoadSettings(PXPDFILE pFile);
VOID UiCrypt_GetSettings(UICRYPTSETTINGS* pSettings);

// Replaces the settings as a description would. For tests.
VOID UiCrypt_SetSettings(const UICRYPTSETTINGS* pSettings);
// Puts the values of a process without a description back. For tests.
VOID UdcResetDescriptionValues();
