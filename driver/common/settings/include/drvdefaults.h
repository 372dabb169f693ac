// Device settings defaults, the built-in default document settings, the fixed settings of a printer, the
// installable-option lookups, the user paper limits and the field map of OEMDEV.
//
// The built-in default OEMDEV is one block per process as well: its compile-time content is completed once
// at start-up from the description (BuildDefaultOEMDev); afterwards only SetDefaultPaperByLocale (and the
// start-up's own font-face copy) write it.
//
// The built-in default DEVOPTION is one block per process: its compile-time content is completed once at
// start-up from the device description (BuildDefaultDevOption) and only read afterwards. The printer's
// administrator default ("DefaultDevOption") replaces it when it is stored with the right size.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>
#include <xpdfile.h>

// Printer data values.
#define PRINTERDATA_DEFAULTDEVOPTION TEXT("DefaultDevOption")
#define PRINTERDATA_FIXSETTING TEXT("DD-FixSetting")

// ---- Built-in default DEVOPTION and DEVDMODE
// --------------------------------------------------------------- The built-in default DEVOPTION (read-only
// for its users).
const DEVOPTION* GetBuiltinDefaultDevOption(void);
// Puts the compile-time content back (start-up runs it before BuildDefaultDevOption; tests between cases).
void ResetBuiltinDefaultDevOption(void);
// Completes the built-in default from the description: the locale paper (pszLocalePaperKey, or the
// PaperSize default), the media defaults of every tray, the switches AutoAcquisition, EMFSpool,
// EncryptionKey and ConfirmFaxNumber, and Overlay_Shared when pCmnDc has that feature. A null file leaves
// the block as it is; a null pCmnDc skips the feature-dependent value.
void BuildDefaultDevOption(PXPDFILE pFile, LPCSTR pszLocalePaperKey, const CMNDCDATA* pCmnDc);
// Gives the built-in default the installable options' default selection that the last
// CreateDeviceOptionTable recorded (its item count and each item's default value), so that a printer's
// first record says what the description installs; start-up runs it once the option table is built.
void SetDefaultDevOptionSelection(void);
// Copies the built-in default into pDevOption (DEVOPTION_SIZE bytes). FALSE for a null buffer.
BOOL ResetDevOption(PDEVOPTION pDevOption);
// Zeroes the record and writes the header words, the printer's COLORINFO and the built-in default DEVOPTION.
BOOL ResetDevDMode(PDEVDMODE pDevDMode);
// TRUE when the printer data "DefaultDevOption" reads as exactly DEVOPTION_SIZE bytes; the record is copied
// to pDevOption when given. FALSE otherwise (pDevOption untouched) or without a printer handle.
BOOL ReadDefaultDevOption(HANDLE hPrinter, PDEVOPTION pDevOption);
// The printer's default DEVOPTION into pDevOption: "DefaultDevOption" when stored with the right size, else
// the built-in default. FALSE only for a null buffer. (A sheet's form, LoadDefaultDevOption, lives with the
// sheet accessors of the UI procedure library.)
BOOL FillDefaultDevOption(HANDLE hPrinter, PDEVOPTION pDevOption);

// ---- Description readers ---------------------------------------------------------------------------------
// The id word of a section's default entry (the word at +12 of its record; PaperSize +16). FALSE when the
// section or its default entry is missing.
BOOL GetSectionDefaultValue(PXPDFILE pFile, LPCSTR pszSection, DWORD* pdwValue);
// The id of the PaperSize entry whose key equals pszKey (without regard to case), else of the section's
// default entry. FALSE without the section or a usable entry.
BOOL GetPaperIdByKey(PXPDFILE pFile, LPCSTR pszKey, DWORD* pdwPaperId);

// ---- Fixed settings ("DD-FixSetting") --------------------------------------------------------------------
// TRUE when the printer data reads as exactly FIXSETTING_SIZE bytes. The record is zeroed first, so on
// FALSE its dwCount is 0. A null record gives FALSE.
BOOL ReadFixSetting(HANDLE hPrinter, PFIXSETTING pFixSetting);
// TRUE when one of the first dwCount (at most 7) keys equals pszKey without regard to case.
BOOL IsFixSettingKey(const FIXSETTING* pFixSetting, LPCSTR pszKey);

// ---- Installable-option lookups --------------------------------------------------------------------------
// TRUE when the item pszOptionKey (exact compare) has a value pszValueKey whose position equals the item's
// selected index in pDevOption.
BOOL IsDeviceOptionSelected(const DEVOPTION* pDevOption, const DEVOPTITEM* pTable, LPCSTR pszOptionKey,
                            LPCSTR pszValueKey);
// The selected index of the item pszOptionKey (exact compare), -1 when the table has no such item.
INT GetDeviceOptionIndexByKey(const LONG* pnOptionIndex, const DEVOPTITEM* pTable, LPCSTR pszOptionKey);

// ---- User paper limits (0.1 mm) ------------------------------------------------------------------------
// A pair: the width in the low 32 bits, the length in the high 32 bits.
#define USERPAPER_PAIR(width, length) ((static_cast<ULONGLONG>(length) << 32) | static_cast<DWORD>(width))
#define USERPAPER_WIDTH(pair) static_cast<DWORD>((pair)&0xFFFFFFFFu)
#define USERPAPER_LENGTH(pair) static_cast<DWORD>((pair) >> 32)
#define USERPAPER_A3UNIT_MAXLENGTH 3556u

// The table that the limits consult for the option OpA3Unit (null: no installable options).
void SetUserPaperOptionTable(const DEVOPTITEM* pTable);
DWORD GetUserPaperMaxLength(const DEVOPTION* pDevOption, const CMNDCDATA* pCmnDc);
BOOL GetUserPaperFullLimits(const CMNDCDATA* pCmnDc, ULONGLONG* pMin, ULONGLONG* pMax);
BOOL GetUserPaperLimits(const DEVOPTION* pDevOption, const CMNDCDATA* pCmnDc, ULONGLONG* pMin,
                        ULONGLONG* pMax);
BOOL GetUserPaperLargeLimits(const DEVOPTION* pDevOption, const CMNDCDATA* pCmnDc, ULONGLONG* pMin,
                             ULONGLONG* pMax);
// 0 outside, 1 normal only, 2 long-length (when enabled), 3 large only (when enabled).
INT GetUserPaperKind(const CMNDCDATA* pCmnDc, DWORD dwWidth, DWORD dwLength);

// ---- Installable-option table ----------------------------------------------------------------------------
// The secure-print forcing mode: 1 the printer reports it (DEVOPTION.nSecurePrintForced), 2 the installable
// option OpFixSecurePrint, any other value never forced. The caller passes the capability record's mode.
#define SECUREPRINT_FORCE_BY_DEVICE 1
#define SECUREPRINT_FORCE_BY_OPTION 2

// The table of section DeviceOption (items with their value arrays), allocated zero-filled on the process
// heap and ended by an item with an empty key; null without the section, when a value section is missing or
// an allocation fails (nothing is left allocated). Records the default selection (see below).
PDEVOPTITEM CreateDeviceOptionTable(PXPDFILE pFile, const CMNDCDATA* pCmnDc, INT nSecurePrintMode);
void DeleteDeviceOptionTable(PDEVOPTITEM pTable);
// The value array of option pszOptionKey (its own section), or null. *pnDefault (when given) receives the
// position of the section's default value, and stays as it is when that value is not in the array.
POPTLISTITEM CreateDeviceOptionValues(PXPDFILE pFile, const CMNDCDATA* pCmnDc, INT nSecurePrintMode,
                                      LPCSTR pszOptionKey, LONG* pnDefault);
// The default selection that the last CreateDeviceOptionTable recorded: its count (at most 64) and the
// value indexes (DEVOPTION_MAX_OPTIONS entries).
DWORD GetDeviceOptionDefaults(LONG* pnIndexes);
// The items a stored selection does not cover (at or past its nOptionCount, as in the factory settings a
// new printer stores) take that default selection, and the selection then covers the whole table; items
// it covers keep their values. Nothing changes without a recorded default selection or a null record.
void CompleteDeviceOptionSelection(PDEVOPTION pDevOption);

BOOL IsSecurePrintForced(INT nSecurePrintMode, const DEVOPTION* pDevOption, const DEVOPTITEM* pTable);
BOOL IsSecurePrintForcedUnfixed(INT nSecurePrintMode, const DEVOPTION* pDevOption, const DEVOPTITEM* pTable,
                                const FIXSETTING* pFixSetting);
BOOL IsSecurePrintForcedOnPrinter(INT nSecurePrintMode, const DEVOPTION* pDevOption, const DEVOPTITEM* pTable,
                                  HANDLE hPrinter);

// ---- Media-type list -------------------------------------------------------------------------------------
#define MEDIATYPELIST_UNKNOWN_ID (-1)
#define MEDIATYPELIST_HOLE_UNKNOWN_ID 255

// The six lists that turn the stored tray paper ids into texts, each an array of OPTLISTITEMs in locked
// global memory ended by an empty item; the unknown item of each list is present when the description holds
// its text. Null when an argument is null or an allocation fails (nothing stays allocated).
PMEDIATYPELIST CreateMediaTypeList(PXPDFILE pFile, const CMNDCDATA* pCmnDc);
void DeleteMediaTypeList(PMEDIATYPELIST pList);
// TRUE when section pszSection has an entry pszKey (without regard to case) with a non-empty text, copied
// (at most cchBuf - 1 characters) into pszBuf, which is cleared first.
BOOL GetListEntryText(PXPDFILE pFile, LPCSTR pszSection, LPCSTR pszKey, LPWSTR pszBuf, DWORD cchBuf);
void InitOptListItem(POPTLISTITEM pItem);
void SetOptListItem(POPTLISTITEM pItem, const CMNDCITEMHEAD* pSource, LPCWSTR pszText);
INT IsMediaWeightEnabled(const CMNDCDATA* pCmnDc);
INT IsMediaColorEnabled(const CMNDCDATA* pCmnDc);
INT IsMediaPrePunchedEnabled(const CMNDCDATA* pCmnDc);

// ---- Locale paper and stored default document settings ---------------------------------------------------
#define PRINTERDATA_DEFAULTOEMDEV TEXT("DefaultOEMDEV")
#define PRINTERDATA_DEFAULTEXCELJOBCTRL TEXT("DefaultExcelJobCtrl")

// The user's country code is GetUserCountryCode of the capability record's library (cmndcdata.h).
// 1 when LOCALE_IMEASURE of the user default locale is 1 (U.S. units), else 0.
INT IsInchLocale(void);
// The paper id of the first paper entry whose country list holds nCountry; -1 when none (a country code of
// 0, "unknown", matches no entry).
INT FindPaperIdByCountry(INT nCountry, const CMNDCDATA* pCmnDc);
// The id of the PaperSize default entry when it is positive, else -1.
INT GetFirstPaperSizeId(PXPDFILE pFile);
// The key of the locale paper: by the user's country, else the PaperSize default; the empty text when
// neither names a paper of the capability record. Points into the record's paper table or to a static text.
LPCSTR GetLocaleDefaultPaperKey(const CMNDCDATA* pCmnDc, PXPDFILE pFile);
// The default of a range section; FALSE when the section is missing.
BOOL GetRangeDefault(PXPDFILE pFile, LPCSTR pszSection, LONG* pnDefault);
// TRUE when "DefaultOEMDEV" reads as exactly OEMDEV_SIZE bytes (copied to pOemDev when given).
BOOL ReadDefaultOEMDev(HANDLE hPrinter, POEMDEV pOemDev);
// 0 or 1 from the printer data DWORD "DefaultExcelJobCtrl", else the description's default kept in the
// capability record (0 without one).
INT GetDefaultExcelJobCtrl(HANDLE hPrinter, const CMNDCDATA* pCmnDc);
// The capability record's ExcelJobCtrl default: 1, or the value of the default entry of section ExcelJobCtrl
// when the section has one.
void SetExcelJobCtrlDefault(PXPDFILE pFile, PCMNDCDATA pCmnDc);

// ---- Document settings filled from the capability record -------------------------------------------------
// A user size in 0.1 mm in the unit of the inch fields: 1/1000 inch on models with the paper-figure flag,
// else 1/100 inch, rounded as (value * k + 127) / 254.
LONG UserSizeToInch(LONG nValue, const CMNDCDATA* pCmnDc);
// Records 0..9 of PTInfoEach from the input trays of the capability record other than the automatic tray
// (id 7): key, tray id, nMediaType and the weight, colour and pre-punched ids of PTInfoAuto. Records without
// a tray are left as they are.
void FillTrayPaperDefaults(const CMNDCDATA* pCmnDc, POEMDEV pOemDev);
// The locale paper into a document record: the capability record's paper with exactly the key of
// GetLocaleDefaultPaperKey gives nPaperSize, sizPaper and rcMargin (kept when no paper has the key); the
// user sizes become sizPaper with their inch forms; the four unit bytes become IsInchLocale(), which
// *pbUnit also receives when given. Returns the paper id (nPaperSize).
INT ApplyLocalePaper(const CMNDCDATA* pCmnDc, PXPDFILE pFile, POEMDEV pOemDev, BYTE* pbUnit);

// ---- Built-in default document settings (OEMDEV) ----------------------------------------------------------
#define DESCRIPTION_FILE_NAME TEXT("WDRX7T_D.XPD")
#define DEVFONT_LIBRARY_NAME TEXT("WDRX7T_F.DLL")
#define WATERMARK_FONT_COUNT 32u
#define WATERMARK_FONT_CHARS 32u

// The built-in default OEMDEV of the process. Written only by the start-up (BuildDefaultOEMDev, the copy
// of the default font face into szCPFontName) and by SetDefaultPaperByLocale; everybody else reads it.
POEMDEV GetBuiltinDefaultOEMDev(void);
// Puts the compile-time content back (also clears the watermark font list and the locale paper id).
void ResetBuiltinDefaultOEMDev(void);
// The compile-time content into pOemDev (OEMDEV_SIZE bytes). FALSE for a null buffer.
BOOL MakeCompiledDefaultOEMDev(POEMDEV pOemDev);

// Completes the built-in default from the description and the capability record, in the order of its
// steps: the paper of pszLocalePaperKey (or the PaperSize default), output paper, media, copies, every
// option default, the font substitution table (the device-font library pszFontLibrary, null: WDRX7T_F.DLL,
// in hModule's folder, else the built-in rows), the tray papers, covers, paper arrangement and the watermark
// font list. A missing section, default entry or unmatched key leaves the compile-time value. Also sets the
// capability record's ExcelJobCtrl default. A null file or record does nothing.
void BuildDefaultOEMDev(PXPDFILE pFile, PCMNDCDATA pCmnDc, LPCSTR pszLocalePaperKey, HMODULE hModule,
                        LPCWSTR pszFontLibrary);

// TRUE when the description has a PaperSize section whose entry pszKey (without regard to case; null or
// empty: none) or else whose default entry can be read: its id into *pnPaperId, its 1,136-byte record into
// *pRecord (either may be null). FALSE without the section or a readable entry (outputs untouched).
BOOL GetPaperSizeByName(PXPDFILE pFile, LPCSTR pszKey, SHORT* pnPaperId, PXPDPAPERRECORD pRecord);
// The tray id of the default key of special-tray section pszSection (FCoverTray, BCoverTray,
// SeparatePageTray, OHPIntTray, ...) through the capability library's tray-name table. FALSE (nothing
// stored) when the section has no default entry or the key names no tray.
BOOL GetSpecialTrayDefault(PXPDFILE pFile, LPCSTR pszSection, SHORT* pnTrayId);
// TRUE when the default key of section pszSection equals (without regard to case) the key of an item of
// pItems, an array of cbItem-byte items that begin like CMNDCITEMHEAD / OPTLISTITEM (key at +4, id at +36)
// and end with an empty key; the item's id into *pbValue / *pnValue. The Short form also copies the item's
// text (UTF-16 at +48, at most 40 characters and a NUL) into pszText when it is given.
BOOL GetOptionDefaultByte(PXPDFILE pFile, LPCSTR pszSection, LPCVOID pItems, DWORD cbItem, BYTE* pbValue);
BOOL GetOptionDefaultShort(PXPDFILE pFile, LPCSTR pszSection, LPCVOID pItems, DWORD cbItem, SHORT* pnValue,
                           LPWSTR pszText);
// The default key of pszSection matched against the location table pTable: "OvlForm_Location" sets
// dwOvlSrcType, "Prof_Location" the dwSrcType of the five profile references; any other section changes
// nothing. TRUE when the key matched.
BOOL SetLocationDefault(PXPDFILE pFile, LPCSTR pszSection, const CMNDCLONGOPTION* pTable, POEMDEV pOemDev);
// nOutputMethod of the built-in default from section JobRetention, when the JobRetention feature is 1, the
// capability record has its list and the default is above 0.
void SetDefaultOutputMethod(PXPDFILE pFile, const CMNDCDATA* pCmnDc);
// nFrontCoverMode / nBackCoverMode: 1 when the FCoverPrint / BCoverPrint feature is on, else 4. (Which of
// the two cover option lists the pages show follows the same features.)
void SetCoverDefaults(const CMNDCDATA* pCmnDc, POEMDEV pOemDev);
// bPaperArrangement of pOemDev from section PaperArrangement when that feature is 1, the capability record
// has its list and the default is non-zero.
void SetPaperArrangementDefault(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV pOemDev);
// The substitution table of pOemDev from section XLFontSubList and the device fonts of the library
// pszFontLibrary (null: WDRX7T_F.DLL) in hModule's folder. Without the library, one of its four exports or a
// successful InitXLFontData the table stays as it is. TRUE when the table was rebuilt.
BOOL LoadDeviceFontSubstitution(HMODULE hModule, PXPDFILE pFile, LPCWSTR pszFontLibrary, POEMDEV pOemDev);
// The byte sum of the 32 bytes of each SubTTFontName row, for min(SubFontEntryNum, 27) rows; the keys of
// the other rows become 0.
void SetSubFontKeys(POEMDEV pOemDev);

// The watermark font list (WM_Font, at most 32 faces of WATERMARK_FONT_CHARS units) that BuildDefaultOEMDev
// filled; *pdwCount receives the number of faces (0 without the section).
const WCHAR (*GetWatermarkFontList(DWORD* pdwCount))[WATERMARK_FONT_CHARS];

// The locale paper into the built-in default (ApplyLocalePaper): returns its paper id, which is also
// recorded for the tab-paper defaults (GetLocaleDefaultPaperId); *pbUnit gets the unit when given.
INT SetDefaultPaperByLocale(const CMNDCDATA* pCmnDc, BYTE* pbUnit, PXPDFILE pFile);
// The paper id that the last SetDefaultPaperByLocale recorded; -1 before the first.
INT GetLocaleDefaultPaperId(void);

// The printer's default document settings into pDefaultBuffer (the sheet's default buffer, OEMDEV_SIZE
// bytes): "DefaultOEMDEV" of hPrinter when it reads as exactly OEMDEV_SIZE bytes, taken as it is; else the
// built-in default after SetDefaultPaperByLocale, with the mono defaults of the printer. Returns the buffer,
// null when pDefaultBuffer is null.
POEMDEV LoadDefaultOEMDev(const CMNDCDATA* pCmnDc, POEMDEV pDefaultBuffer, HANDLE hPrinter, PXPDFILE pFile);
// LoadDefaultOEMDev with WDRX7T_D.XPD of hModule's folder (opened and closed here; a file that cannot be
// opened gives a null description). The UI framework's sheet accessors resolve the sheet's default buffer
// and printer handle for the pages.
POEMDEV GetDefaultOEMDev(HMODULE hModule, const CMNDCDATA* pCmnDc, POEMDEV pDefaultBuffer, HANDLE hPrinter);

// ---- Monochrome drivers ----------------------------------------------------------------------------------
// 1 when the name of the printer's driver (DRIVER_INFO_1) ends with "Mono" (compared with case). Without a
// handle the printer pszPrinterName is opened for the query; with neither, or when the query fails, 0.
INT IsMonoDriver(HANDLE hPrinter, LPCWSTR pszPrinterName);
// The colour fields of pOemDev set to black when IsMonoDriver gives 1: nColorMode, nCPE_CP_Color,
// nCPE_SS_Color, DateTimePageNo.nDT_Color, DateTimePageNo.nPN_PrintNumColor, nHFE_TextColor (1 each) and
// the two device-overlay colours (2).
void SetMonoDefaults(POEMDEV pOemDev, HANDLE hPrinter, LPCWSTR pszPrinterName);

// ---- Field map of OEMDEV ---------------------------------------------------------------------------------
// Every named field of OEMDEV by the name under which the settings files store it and the constraint
// engine binds it ("nCopies", "PTInfoAuto.nPaperType2", "rcMargin.left", "PTInfoEach[3].szKey",
// "SubTTFontName[26]"). Reserved bytes have no name.
typedef enum _OEMDEVFIELDTYPE {
    OEMDEVFIELD_U8 = 1,
    OEMDEVFIELD_I8,
    OEMDEVFIELD_U16,
    OEMDEVFIELD_I16,
    OEMDEVFIELD_U32,
    OEMDEVFIELD_I32,
    OEMDEVFIELD_ANSI,   // char[n], NUL-terminated, at most n-1 characters
    OEMDEVFIELD_WIDE,   // WCHAR[n], NUL-terminated, at most n-1 characters
    OEMDEVFIELD_BYTES,  // raw bytes (cipher text, the signature)
    OEMDEVFIELD_HANDLE, // a 64-bit handle, meaningless once stored
} OEMDEVFIELDTYPE;

// One row of the map. An array field has nCount elements cbStride bytes apart, and its name holds "[]"
// where the element index goes ("PTInfoEach[].szKey").
typedef struct _OEMDEVFIELD {
    LPCSTR pszName;
    WORD wOffset; // of element 0
    WORD cbSize;  // of one element (bytes; a text's buffer size)
    WORD wType;   // OEMDEVFIELDTYPE
    WORD nCount;  // 1 for a plain field
    WORD cbStride;
} OEMDEVFIELD;

// One element of the map, as FindOemDevField resolves it.
typedef struct _OEMDEVFIELDINFO {
    DWORD dwOffset;
    DWORD cbSize;
    DWORD dwType; // OEMDEVFIELDTYPE
} OEMDEVFIELDINFO;

// The rows of the map, in record order; *pdwCount receives their number.
const OEMDEVFIELD* GetOemDevFieldTable(DWORD* pdwCount);
// The field named pszName (without regard to case; an array element with its index, "PTInfoEach[3].szKey",
// the index decimal without leading zeros and below the row's count). FALSE for an unknown name.
BOOL FindOemDevField(LPCSTR pszName, OEMDEVFIELDINFO* pInfo);

// ---- My Tab permissions ----------------------------------------------------------------------------------
// Merges what the printer reported (DEVOPTION bShowMyTab, bShareMyTab, bAllowMyTabEdit) into the model's My
// Tab permissions of the capability record: with My Tab management, each display permission whose description
// value is 1 takes bShowMyTab; sharing gives the other users and the clients bShowMyTab as well, the
// administrator's edit permission bAllowMyTabEdit and the others' edit permissions 0; without sharing all
// three edit permissions take bAllowMyTabEdit. FALSE (nothing changed) without a record or device settings.
BOOL Udc_ApplyMyTabPermission(PCMNDCDATA pCmnDc, const DEVOPTION* pDevOption);
// The display permission of the record's access kind (0 administrator, 1 other user, 2 client; any other kind
// counts as another user) after the merge: 0 hidden, 1 with the other pages, 2 My Tab only. The printer name
// is not read. FALSE without a record or an out byte.
BOOL Udc_GetMyTabPermission(LPCWSTR pszPrinterName, const DEVOPTION* pDevOption, PCMNDCDATA pCmnDc,
                            BYTE* pbPermission);
