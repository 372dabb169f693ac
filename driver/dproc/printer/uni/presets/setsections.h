// Sections of the settings document: DriverInfo and EasySetName (where the settings came from and what the
// preset is called) and OEMDEV (the private document settings key by key).
#pragma once

#include <windows.h>

#include <drvdefaults.h>
#include <drvrecords.h>

#include "../devmode/devmode.h"
#include "setdoc.h"

#define SETDOC_SECTION_DRIVERINFO TEXT("DriverInfo")
#define SETDOC_SECTION_EASYSETNAME TEXT("EasySetName")
#define SETDOC_SECTION_OEMDEV TEXT("OEMDEV")
#define SETDOC_SECTION_DEVOPTION TEXT("DEVOPTION")
// The list sections: the host overlay forms, the two watermark lists and their order, the ten per-page lists
// ("PerPageList1".."PerPageList10") and the three colour-profile lists ("ColorProfile0".."ColorProfile2":
// RGB source, simulation, destination).
#define SETDOC_SECTION_FORMS TEXT("OverlayForms")
#define SETDOC_SECTION_WMPUBLIC TEXT("WatermarkPublic")
#define SETDOC_SECTION_WMUSER TEXT("WatermarkUser")
#define SETDOC_SECTION_WMORDER TEXT("WatermarkOrder")
#define SETDOC_SECTION_PERPAGE TEXT("PerPageList%d")
#define SETDOC_SECTION_PROFILES TEXT("ColorProfile%d")
// The printer's custom paper record.
#define SETDOC_SECTION_CUSTOMPAPER TEXT("CustomPaper")
#define SETDOC_PERPAGE_LISTS 10
#define SETDOC_PROFILE_KINDS 3
// No per-page list of a settings text holds more pages than the list store reads.
#define SETDOC_PERPAGE_MAX 4096u
// Overlay forms a settings text holds at most.
#define SETDOC_FORMS_MAX 999u

// Defaults of a preset list entry for a file without name or comment.
typedef struct _EASYSETDEFAULTS {
    LPCWSTR pszName;    // used up to 31 characters
    LPCWSTR pszComment; // used up to 255 characters
} EASYSETDEFAULTS;

// bWrite non-zero: the header's model, version, versionnum, system, language, name and comment into the
// document; 0: the document's non-empty values into the header (others unchanged), then the defaults for an
// empty name or comment (*pbDefaultsUsed 1 when one was taken). A failing key does not stop the others; the
// result is FALSE with that key's last error.
BOOL SetFile_TransferDriverInfo(INT bWrite, PSETDOC pDoc, const EASYSETDEFAULTS* pDefaults,
                                PEASYSETHEADER pHeader, INT* pbDefaultsUsed);

// Conditions of the OEMDEV keys.
typedef enum _OEMDEVKEYCOND {
    OEMDEVKEY_ALWAYS = 0,
    OEMDEVKEY_R0,       // read only with restore byte 0 (paper size and orientation)
    OEMDEVKEY_R1,       // read only with restore byte 1 (copies)
    OEMDEVKEY_R2,       // read only with restore byte 2 (tray paper types)
    OEMDEVKEY_PRESET,   // presets only (full-file flag 0)
    OEMDEVKEY_FULLFILE, // the full settings file only (full-file flag 1)
    OEMDEVKEY_TYPE2,    // only with the description's colour adjustment of type 2
    OEMDEVKEY_MEDIA,    // nMediaType: from the tray's paper type when trays are set per tray
    OEMDEVKEY_COLOR,    // nColorMode: kept when the printer pins "SelectColor"
} OEMDEVKEYCOND;

// One key (or array of keys) of the OEMDEV section.
typedef struct _OEMDEVKEY {
    LPCSTR pszKey; // an array's key holds "%d" where the index goes
    WORD nCount;   // 1, or the elements of an array
    WORD wType;    // OEMDEVFIELDTYPE: U8, I8, U16, I16, I32, ANSI, WIDE
    WORD cbWidth;  // bytes of one element (a text's whole buffer)
    WORD wOffset;  // of element 0
    WORD cbStride; // between elements
    WORD wCond;    // OEMDEVKEYCOND
} OEMDEVKEY;

// The keys in transfer order; *pdwCount their rows (an array is one row).
const OEMDEVKEY* SetFile_GetOemDevKeys(DWORD* pdwCount);
// The number of keys whose offset, width or type disagrees with the record's field map (0 when all agree).
// The transfer refuses to run (ERROR_INVALID_DATA) unless it is 0.
DWORD SetFile_CheckOemDevKeys(void);

// bWrite non-zero: the record into the document's OEMDEV section; 0: the section into the record, as the
// restore bytes (8, laid out as byRestoreItem) allow. bFullFile 1 for the full settings file, 0 for presets.
// pFix (reading only, optional): the printer's pinned settings. A write never changes the record. A failing
// key (a document operation, an ANSI text that does not fit its field) does not stop the others; the result
// is FALSE with that key's last error.
BOOL SetFile_TransferOEMDev(INT bWrite, PSETDOC pDoc, INT bFullFile, POEMDEV pOemDev, const BYTE* pbyRestore,
                            const FIXSETTING* pFix);

// bWrite non-zero: the device record's settings into the document's DEVOPTION section (the trays' records,
// the switches, the host address, the shared folder and the option items the count covers); 0: the
// section's keys into the record, the others unchanged, the count kept within the option table. The device
// password's cipher never has a key. A failing key leaves the record unchanged and the result FALSE with
// that key's last error.
BOOL SetFile_TransferDevOption(INT bWrite, PSETDOC pDoc, PDEVOPTION pDevOption);

// ---- List sections -------------------------------------------------------------------------------------
// Each list section holds its count ("nCount"; "ISPageListNum" for a per-page list) and, record by record,
// one key per field named "<record>[i].<field>" (the records "Form", "WmkInfo", "WmOrder", "Profile",
// "ISPerPage"). bWrite non-zero: *pdwCount records into the section (its old keys replaced). 0: the section
// into the array: every record the count covers starts zero-filled and takes the keys it has; a count below
// 0, above nRoom or above the section's entries (every record has at least one key) refuses the section
// (ERROR_INVALID_DATA). A failing key refuses it too, with that key's
// last error. A refused section or a document without it leaves the array and *pdwCount unchanged.

// One registered overlay form file of a settings text.
typedef struct _SETFILEFORM {
    WCHAR szPath[MAX_PATH];
} SETFILEFORM, *PSETFILEFORM;

BOOL SetFile_TransferForms(INT bWrite, PSETDOC pDoc, PSETFILEFORM pForms, DWORD* pdwCount, DWORD nRoom);
// bPublic non-zero: section WatermarkPublic, else WatermarkUser.
BOOL SetFile_TransferWatermarks(INT bWrite, PSETDOC pDoc, INT bPublic, WMINFO* pList, DWORD* pdwCount,
                                DWORD nRoom);
BOOL SetFile_TransferWmOrder(INT bWrite, PSETDOC pDoc, WMORDER* pList, DWORD* pdwCount, DWORD nRoom);
// nKind 0 to 2. The record's dwKind (what a printer reported for a resident profile) has no key.
BOOL SetFile_TransferProfiles(INT bWrite, PSETDOC pDoc, INT nKind, PROFILEITEM* pList, DWORD* pdwCount,
                              DWORD nRoom);
// nList 1 to 10. Besides the pages, the list's name ("InterSheetListName") and its tab paper settings
// ("TabSettingData.<field>"). Reading replaces the list's name, tab settings and pages (a GlobalAlloc'ed
// array, the old one freed) only when the whole section was read; at most SETDOC_PERPAGE_MAX pages.
BOOL SetFile_TransferPerPageList(INT bWrite, PSETDOC pDoc, INT nList, PINTERSHEETLIST pList);

// The custom paper record in section CustomPaper: its count ("nCount") and, for each paper the count covers,
// "Papers[i].<field>" (szName, nWidth, nLength, nImageLeft, nImageTop, nImageRight, nImageBottom, nPaperId,
// wUnit). bWrite non-zero: the record (normalised first) into the section, its old keys replaced. 0: the
// section into the record, which is then normalised; the section is refused (ERROR_INVALID_DATA, record
// unchanged) for a count below 0, above 10 or above its entries, a name longer than 35 characters, a width or
// length not above 0, or a paper id outside 512 to 522; a failing key refuses it with that key's last error.
// A document without the section leaves the record unchanged.
BOOL SetFile_TransferCustomPapers(INT bWrite, PSETDOC pDoc, PCUSTOMPAPERDATA pData);
