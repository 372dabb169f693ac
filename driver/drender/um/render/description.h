// The device description of the rendering core: the capability record and the built-in default settings,
// loaded once per process and shared by every device context.
//
// The records are reference-counted: the library entry point holds one reference from process attach to
// process detach, and every enabled device context holds one more. The count and the load or free that a
// change of it triggers are one step under one process-wide lock, so contexts may be enabled and disabled on
// any thread. Readers use the records only while they hold a reference.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>
#include <xpdfile.h>

#include <cstddef>

// The file name of the device description; it lies beside this module.
#define RD_DESCRIPTION_FILE TEXT("WDRX7T_D.XPD")

// The module whose folder holds the description and the other files of the driver (stored at process
// attach). Until it is set the folder is that of the process image.
VOID RdSetModuleHandle(HINSTANCE hModule);
HINSTANCE RdGetModuleHandle();

// The full path of a file beside this module: the module's path cut after its last backslash, then
// pszFile. FALSE with ERROR_INSUFFICIENT_BUFFER when the result does not fit cchPath characters (with the
// NUL), or with the error of GetModuleFileNameW.
BOOL RdGetModuleRelativePath(LPCWSTR pszFile, LPWSTR pszPath, DWORD cchPath);

// Takes one reference on the description, loading it when no reference is held: TRUE when it is loaded.
// A load makes the capability record and the installable-option table, completes the default settings
// (the default paper that the procedure library names or the PaperSize default, the output method of job
// retention), and reads the vendor name, the cipher settings, the stamp texts and the watermark fonts.
// A failed load (the file missing or unreadable, the record or the option table not made) takes no
// reference and keeps nothing.
BOOL RdLoadDescription();
// Releases one reference; the last one frees the records. A call without a reference is ignored.
VOID RdUnloadDescription();

// The number of references held (for diagnostics and tests).
DWORD RdGetDescriptionRefCount();

// The capability record, null when the description is not loaded.
PCMNDCDATA RdGetCmnDevCap();

// The built-in default private settings of the job (with the description's values once a load has
// completed them); valid for the life of the module.
const OEMDEV* RdGetDefaultOemDev();

// The description's default paper id, -1 until a load has found it.
SHORT RdGetDefaultPaperId();

// The table of installable device options (section DeviceOption), null when the description is not loaded.
// Read only while a reference is held.
const DEVOPTITEM* RdGetDeviceOptionTable();

// Puts the built-in values back into the records that a load completes (default settings, default paper
// id, stamp texts, watermark fonts, separator texts). The loaded records are not touched. For tests.
VOID RdResetDescriptionDefaults();

// ---- The default paper of the user interface's procedure library ------------------------------------------

// The library beside this module that knows the locale's default paper, and its export.
#define RD_UIPROC_LIBRARY TEXT("WDRX7T_U.DLL")
#define RD_UIPROC_DEFAULTPAPERKEY "Prc_GetDefaultInPaperKey"

// Copies the ASCII key of the locale's default paper into pszKey (cbKey bytes, cut and terminated) and
// returns the length it needs with the NUL; 0 when there is none.
typedef INT(WINAPI* PFN_PRC_GETDEFAULTINPAPERKEY)(LPSTR pszKey, INT cbKey, PXPDFILE pFile);

// ---- Copy-protect stamp texts and watermark fonts
// -----------------------------------------------------------

#define RD_CPSTRING_MARK 32515u
#define RD_CPSTRING_ROWS 10u // nine stamp rows and the empty row that ends them
#define RD_CPSTRING_TEXT 48u // code units of a stamp text, without the terminator
#define RD_WMFONT_ROWS 32u
#define RD_ENTRYTEXT_CPSTRING 51 // RdReadEntryText: the entry's display text into a stamp row

#pragma pack(push, 1)
// One copy-protect stamp text (146 bytes). A row with an empty key ends the table.
struct RDCPSTRING {
    DWORD cbSize;                       // 0   146
    CHAR szKey[32];                     // 4
    LONG nId;                           // 36
    DWORD dwReserved40;                 // 40
    WORD wMark;                         // 44  RD_CPSTRING_MARK
    WORD wPad46;                        // 46
    WCHAR szText[RD_CPSTRING_TEXT + 1]; // 48  the display text of the description's entry
};
#pragma pack(pop)
static_assert(sizeof(RDCPSTRING) == 146);
static_assert(offsetof(RDCPSTRING, nId) == 36 && offsetof(RDCPSTRING, wMark) == 44 &&
              offsetof(RDCPSTRING, szText) == 48);

// The stamp table: at first the rows "CPDE_String1" to "CPDE_String8" (ids 1 to 8) and "CPDE_Custom" (id 100)
// with empty texts; a load of a description whose CopyProtect feature is "Driver" keeps only the rows that
// its CPDE_String section names, in the section's order, with their texts. Valid for the life of the module.
const RDCPSTRING* RdGetCopyProtectStrings();

// The watermark font names (RD_WMFONT_ROWS rows; an empty row ends the list): at first "Arial" alone, then
// the entries of the description's WM_Font section. Valid for the life of the module.
const WCHAR (*RdGetWatermarkFonts())[32];

// Orders a table of rows (row size cbRow, key at byte 4) by the entries of a section: the table keeps only
// the rows the section names, in its order, each with its entry text read by RdReadEntryText; rows the
// section does not name are dropped. A section the file lacks leaves the table as it is. Then fills the
// watermark font list from section WM_Font and makes its default entry the default copy-protect font.
// Always TRUE. Called at load, under the lock of the records.
BOOL RdOrderTableBySection(PXPDFILE pFile, LPCSTR pszSection, BYTE* pbTable, DWORD cbRow, LONG nKind);

// Copies an entry's display text into a table row; TRUE when nKind is RD_ENTRYTEXT_CPSTRING.
BOOL RdReadEntryText(PXPDFILE pFile, const XPDENTRY* pEntry, BYTE* pbRow, LONG nKind);

// Orders the stamp table when the description's CopyProtect feature is "Driver" (256).
VOID RdLoadCopyProtectStrings(PXPDFILE pFile, PCMNDCDATA pCmnDc);

// ---- Installable options and the custom paper range -------------------------------------------------------

// TRUE when the job's options select the installed value of the hard disk ("OpHDD" set to "EnaOpHDD") or of
// the memory card ("OpMemoryCard1" set to "EnaOpMemoryCard1COK"); keys compared without regard to case.
// FALSE without a table or options, when the table lacks the item, or the selection is not a value of it.
BOOL RdIsHddEnabled(const DEVOPTITEM* pTable, const DEVOPTION* pDevOption);
BOOL RdIsMemoryCardEnabled(const DEVOPTITEM* pTable, const DEVOPTION* pDevOption);

// For every item keyed pszItemKey (exact compare), selects its value keyed pszValueKey (exact compare; the
// last such value wins). TRUE when an index was set. Items beyond the DEVOPTION's index array are skipped.
BOOL RdSelectDeviceOption(DEVOPTION* pDevOption, const DEVOPTITEM* pTable, LPCSTR pszItemKey,
                          LPCSTR pszValueKey);
// Sets the selected index of every item keyed pszItemKey (exact compare) to nValue.
VOID RdSetDeviceOptionIndex(LONG nValue, DEVOPTION* pDevOption, const DEVOPTITEM* pTable, LPCSTR pszItemKey);

// The range of user-defined paper sizes in 0.1 mm (cx the width, cy the length): the description's user
// paper range, widened to the long-length range when the printer takes long paper, its length limited by
// the installable options, then bounded by the limits of the UserPaper record. Either output may be null.
// FALSE (outputs untouched) without a capability record.
BOOL RdGetCustomPaperRange(const DEVOPTION* pDevOption, const CMNDCDATA* pCmnDc, SIZEL* pMin, SIZEL* pMax);

// ---- Separator page texts
// -----------------------------------------------------------------------------------

#define RD_SEPTEXT_RECORDS 7u // six texts and a zero record

#pragma pack(push, 1)
// One text of the separator pages (132 bytes): 0 the start title, 1 the end title, 2 the user line (its face
// and size serve every information line), 3 the host line, 4 the access-number line, 5 the sheet-count line.
struct RDSEPTEXT {
    WCHAR szLabel[32]; // 0
    CHAR szLabelA[32]; // 64  the same label, narrow
    CHAR szFace[32];   // 96  font face, narrow
    LONG nPointSize;   // 128
};
#pragma pack(pop)
static_assert(sizeof(RDSEPTEXT) == 132);
static_assert(offsetof(RDSEPTEXT, szLabelA) == 64 && offsetof(RDSEPTEXT, szFace) == 96 &&
              offsetof(RDSEPTEXT, nPointSize) == 128);

// Copies the separator text table (RD_SEPTEXT_RECORDS records): the built-in texts until a device context
// is enabled with a description that has section SeparatorPage, then that section's texts. The copy is
// taken under the lock of the records, so it is never half refilled.
VOID RdGetSeparatorTexts(RDSEPTEXT* pTexts);

// ---- Colour-setting command tables of a device context --------------------------------------------------

struct RDPDEV;

// One item of a colour group: the job header's item key and the value it writes. Texts of at most 31
// characters, terminated; an item with an empty key ends its group.
struct COLORCMDITEM {
    CHAR szKey[32];
    CHAR szValue[32];
};

// One group of section ColorSettingCommand (a colour setting) with its items (null when they could not be
// kept); a group with an empty name ends the table.
struct COLORSETTINGGROUP {
    CHAR szName[32];
    COLORCMDITEM* pItems;
};

// Reads section ColorSettingCommand of the description into the context's group table
// (pColorSettingGroups); without the file or the section the context has no table (null). Refills the
// separator text table from section SeparatorPage when the description has it.
VOID RdLoadColorSettingTables(RDPDEV* pdev);
// Frees the context's group table and every item list; the pointer is null afterwards.
VOID RdFreeColorSettingTables(RDPDEV* pdev);
