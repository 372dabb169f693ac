// Device settings defaults, the fixed settings of a printer, the installable-option lookups and the user
// paper limits.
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
// Copies the built-in default into pDevOption (DEVOPTION_SIZE bytes). FALSE for a null buffer.
BOOL ResetDevOption(PDEVOPTION pDevOption);
// Zeroes the record and writes the header words, the printer's COLORINFO and the built-in default DEVOPTION.
BOOL ResetDevDMode(PDEVDMODE pDevDMode);
// TRUE when the printer data "DefaultDevOption" reads as exactly DEVOPTION_SIZE bytes; the record is copied
// to pDevOption when given. FALSE otherwise (pDevOption untouched) or without a printer handle.
BOOL ReadDefaultDevOption(HANDLE hPrinter, PDEVOPTION pDevOption);
// The printer's default DEVOPTION into pDevOption: "DefaultDevOption" when stored with the right size, else
// the built-in default. FALSE only for a null buffer.
BOOL LoadDefaultDevOption(HANDLE hPrinter, PDEVOPTION pDevOption);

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
