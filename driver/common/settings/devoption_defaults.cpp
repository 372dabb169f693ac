// The built-in default DEVOPTION, its completion from the description, the DEVDMODE reset and the
// printer's stored default.
#include "settings_internal.hpp"

#include <string.h>

#include <winspool.h>

namespace {

// Compile-time content of one tray record: A4 portrait, plain paper, printer-default weight and colour.
constexpr SRCTRAYSETTING kBuiltinTray = {{}, 0, 9, 1, 256, 257, 257, 0, 0};

DEVOPTION MakeBuiltinDevOption() {
    DEVOPTION d;
    // Every field not set below, including the option count and indexes, starts at 0.
    memset(&d, 0, sizeof(d));
    for (DWORD i = 0; i < DEVOPTION_TRAY_COUNT; ++i) {
        d.TraySetting[i] = kBuiltinTray;
    }
    d.nAutoAcquisition = 1;
    d.nDisplayConstMsg = 1;
    d.bShowMyTab = 1;
    d.bAllowMyTabEdit = 1;
    d.bShowMyTabGuide = 1;
    return d;
}

// The one default record that the functions below share. BuildDefaultDevOption and
// SetDefaultDevOptionSelection change it in place, ResetBuiltinDefaultDevOption restores the
// compile-time content, and ResetDevOption and ResetDevDMode copy whatever it holds at that
// moment. Nothing here locks it.
DEVOPTION g_DefaultDevOption = MakeBuiltinDevOption();

COLORINFO MakePrinterColorInfo() {
    COLORINFO c;
    memset(&c, 0, sizeof(c));
    c.Red = {6810, 3050, 0};
    c.Green = {2260, 6550, 0};
    c.Blue = {1810, 500, 0};
    c.Cyan = {2000, 2450, 65534};
    c.Magenta = {5210, 2100, 0};
    c.Yellow = {4750, 5100, 0};
    c.AlignmentWhite = {3324, 3474, 10000};
    c.RedGamma = 10000;
    c.GreenGamma = 10000;
    c.BlueGamma = 10000;
    c.MagentaInCyanDye = 1422;
    c.YellowInCyanDye = 952;
    c.CyanInMagentaDye = 787;
    c.YellowInMagentaDye = 495;
    c.CyanInYellowDye = 324;
    c.MagentaInYellowDye = 248;
    return c;
}

// The word at dwField of the record at dwEntry.
BOOL ReadEntryWord(PXPDFILE pFile, DWORD dwEntry, DWORD dwField, DWORD* pdwValue) {
    // Offset 0 means there is no record. The second test stops the sum from wrapping: with field
    // offset 16, entries above 0xFFFFFFEF are refused.
    if (dwEntry == 0 || dwEntry > 0xFFFFFFFFu - dwField) {
        return FALSE;
    }
    // Reading into a local leaves the caller's value untouched when fewer than four bytes arrive.
    DWORD dwValue = 0;
    if (XpdReadAt(pFile, &dwValue, sizeof(dwValue), dwEntry + dwField) != sizeof(dwValue)) {
        return FALSE;
    }
    *pdwValue = dwValue;
    return TRUE;
}

constexpr DWORD kEntryValueOffset = 12; // option id or value of the list kinds
constexpr DWORD kPaperIdOffset = 16;    // id of a paper record

} // namespace

BOOL GetSectionDefaultValue(PXPDFILE pFile, LPCSTR pszSection, DWORD* pdwValue) {
    if (pFile == NULL || pszSection == NULL || pdwValue == NULL) {
        return FALSE;
    }
    SectionList s;
    if (!OpenList(pFile, pszSection, &s)) {
        return FALSE;
    }
    // Paper records keep their id at offset 16, while the other lists keep the value at offset 12.
    DWORD dwOffset = XpdKeyEquals(pszSection, "PaperSize") ? kPaperIdOffset : kEntryValueOffset;
    return ReadEntryWord(pFile, s.list.dwDefault, dwOffset, pdwValue);
}

// Looks for the paper with the given key and falls back to the list's default paper when the key
// is null, empty or not found.
BOOL GetPaperIdByKey(PXPDFILE pFile, LPCSTR pszKey, DWORD* pdwPaperId) {
    if (pFile == NULL || pdwPaperId == NULL) {
        return FALSE;
    }
    SectionList s;
    if (!OpenList(pFile, "PaperSize", &s)) {
        return FALSE;
    }
    if (pszKey != NULL && pszKey[0] != 0) {
        for (DWORD i = 0; i < s.dwCount; ++i) {
            DWORD dwEntry = 0;
            // An unreadable list element ends the search, and the default paper is used; an entry
            // with an unreadable key is only skipped.
            if (!ReadListElement(pFile, s.list, i, &dwEntry)) {
                break;
            }
            XPDENTRY entry = {};
            CHAR szKey[XPD_TEXT_BUFFER] = {};
            if (dwEntry == 0 || !XpdReadEntry(pFile, dwEntry, &entry) || entry.dwKey == 0 ||
                !XpdReadStringExA(pFile, entry.dwKey, szKey, sizeof(szKey))) {
                continue;
            }
            if (XpdKeyEquals(szKey, pszKey)) {
                // Once the key matches, a failed read of the id is returned as FALSE, without
                // trying the default paper.
                return ReadEntryWord(pFile, dwEntry, kPaperIdOffset, pdwPaperId);
            }
        }
    }
    return ReadEntryWord(pFile, s.list.dwDefault, kPaperIdOffset, pdwPaperId);
}

// The pointer refers to the live record, so later changes to the defaults show through it.
const DEVOPTION* GetBuiltinDefaultDevOption(void) {
    return &g_DefaultDevOption;
}

void ResetBuiltinDefaultDevOption(void) {
    g_DefaultDevOption = MakeBuiltinDevOption();
}

// Works on top of the current record without resetting it first. What the description does not
// supply keeps its present value, so values from an earlier description remain unless
// ResetBuiltinDefaultDevOption is called before.
void BuildDefaultDevOption(PXPDFILE pFile, LPCSTR pszLocalePaperKey, const CMNDCDATA* pCmnDc) {
    if (pFile == NULL) {
        return;
    }
    DEVOPTION& d = g_DefaultDevOption;

    // For these five tray values 0 stands for "not supplied": a failed lookup and a stored default
    // of 0 both leave the tray field as it is.
    DWORD dwPaper = 0, dwType = 0, dwWeight = 0, dwColor = 0, dwPunched = 0;
    if (!GetPaperIdByKey(pFile, pszLocalePaperKey, &dwPaper)) {
        dwPaper = 0;
    }
    if (!GetSectionDefaultValue(pFile, "MediaType", &dwType)) {
        dwType = 0;
    }
    if (!GetSectionDefaultValue(pFile, "MediaWeight", &dwWeight)) {
        dwWeight = 0;
    }
    if (!GetSectionDefaultValue(pFile, "MediaColor", &dwColor)) {
        dwColor = 0;
    }
    if (!GetSectionDefaultValue(pFile, "MediaPrePunched", &dwPunched)) {
        dwPunched = 0;
    }
    // Every tray gets the same defaults. If only the paper lookup gave a value, say 8, each
    // nPaperSize becomes 8 and type, weight, colour and punching stay.
    for (DWORD i = 0; i < DEVOPTION_TRAY_COUNT; ++i) {
        if (dwPaper != 0) {
            d.TraySetting[i].nPaperSize = static_cast<WORD>(dwPaper);
        }
        if (dwType != 0) {
            d.TraySetting[i].nPaperType = static_cast<WORD>(dwType);
        }
        if (dwWeight != 0) {
            d.TraySetting[i].nPaperWeight = static_cast<WORD>(dwWeight);
        }
        if (dwColor != 0) {
            d.TraySetting[i].nPaperColor = static_cast<WORD>(dwColor);
        }
        if (dwPunched != 0) {
            d.TraySetting[i].nPaperPrePunched = static_cast<BYTE>(dwPunched);
        }
    }

    // Unlike the tray values, these options accept a default of 0, because the result of the
    // lookup decides and not the value.
    DWORD dwValue = 0;
    if (GetSectionDefaultValue(pFile, "AutoAcquisition", &dwValue)) {
        d.nAutoAcquisition = static_cast<SHORT>(dwValue);
    }
    if (GetSectionDefaultValue(pFile, "EMFSpool", &dwValue)) {
        d.nEmfSpool = static_cast<SHORT>(dwValue);
    }
    if (GetSectionDefaultValue(pFile, "EncryptionKey", &dwValue)) {
        d.nEncryptionKey = static_cast<SHORT>(dwValue);
    }
    if (GetSectionDefaultValue(pFile, "ConfirmFaxNumber", &dwValue)) {
        d.nConfirmFaxNumber = static_cast<SHORT>(dwValue);
    }
    // The shared overlay default is taken only when the caller passes command data with this
    // feature flag set to 1.
    if (pCmnDc != NULL && pCmnDc->Feature.fgOverlay_Shared == 1 &&
        GetSectionDefaultValue(pFile, "Overlay_Shared", &dwValue)) {
        d.nOverlayShared = static_cast<SHORT>(dwValue);
    }
}

void SetDefaultDevOptionSelection(void) {
    // Zeroed first, so index slots that the call does not fill are stored as 0 and no old
    // selection survives the copy.
    LONG anIndex[DEVOPTION_MAX_OPTIONS] = {};
    g_DefaultDevOption.nOptionCount = GetDeviceOptionDefaults(anIndex);
    memcpy(g_DefaultDevOption.nOptionIndex, anIndex, sizeof(g_DefaultDevOption.nOptionIndex));
}

BOOL ResetDevOption(PDEVOPTION pDevOption) {
    if (pDevOption == NULL) {
        return FALSE;
    }
    // Copies the current defaults, so they have to be completed from the description beforehand if
    // its values are wanted.
    memcpy(pDevOption, &g_DefaultDevOption, sizeof(DEVOPTION));
    return TRUE;
}

BOOL ResetDevDMode(PDEVDMODE pDevDMode) {
    if (pDevDMode == NULL) {
        return FALSE;
    }
    // Clears the whole record first; only the header words, the colour data and the device options
    // are then given values.
    memset(pDevDMode, 0, sizeof(DEVDMODE));
    pDevDMode->dwHeader1 = 2;
    pDevDMode->dwHeader2 = 7;
    pDevDMode->dwHeader3 = 0;
    COLORINFO colorInfo = MakePrinterColorInfo();
    memcpy(&pDevDMode->ColorInfo, &colorInfo, sizeof(colorInfo));
    memcpy(&pDevDMode->DevOption, &g_DefaultDevOption, sizeof(DEVOPTION));
    return TRUE;
}

BOOL ReadDefaultDevOption(HANDLE hPrinter, PDEVOPTION pDevOption) {
    return ReadPrinterDataBlock(hPrinter, PRINTERDATA_DEFAULTDEVOPTION, pDevOption, sizeof(DEVOPTION));
}

// Returns FALSE only for a null record. When the printer's stored default cannot be read, the
// current built-in default overwrites the whole record, including anything a failed read may have
// left in it.
BOOL FillDefaultDevOption(HANDLE hPrinter, PDEVOPTION pDevOption) {
    if (pDevOption == NULL) {
        return FALSE;
    }
    if (!ReadDefaultDevOption(hPrinter, pDevOption)) {
        ResetDevOption(pDevOption);
    }
    return TRUE;
}
