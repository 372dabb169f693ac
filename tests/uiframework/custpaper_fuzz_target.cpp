// Fuzz target of the printer's stored custom-paper record and what is built from it. The input: a byte
// whose low two bits give 0 to 3 spooler forms, each as two i32 (width, length in 0.001 mm, any value), a
// byte n and n characters of a typed size (at most 31), a flag byte (inches, fine figures), then the bytes
// stored as "CustomPaperData" (any size). The read must give a record within its limits (or an empty one
// and FALSE for a value longer than the record), writing it back must store it unchanged, both paper lists
// must end with their end entry, and the size texts must stay within their buffers and limits. Reads
// outside the inputs are caught by AddressSanitizer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include "devmode/devmode.h"
#include "printer/custpaperdlg.h"
#include "printer/custpaperhook.h"

namespace {

void CheckList(PPAPERLISTITEM pList, INT n) {
    if (n < 0 || n > 4096 || (n > 0 && pList == nullptr))
        std::abort();
    if (!pList)
        return;
    for (INT i = 0; i < n; i++)
        if (pList[i].cbSize != sizeof(PAPERLISTITEM) || pList[i].szName[47] != 0)
            std::abort();
    const BYTE* pEnd = reinterpret_cast<const BYTE*>(&pList[n]);
    for (size_t k = 0; k < sizeof(PAPERLISTITEM); k++)
        if (pEnd[k] != 0)
            std::abort();
    LocalFree(pList);
}

void CheckText(const WCHAR* psz, size_t cch) {
    if (std::find(psz, psz + cch, WCHAR(0)) == psz + cch)
        std::abort();
}

} // namespace

int CustPaperFuzzOne(const uint8_t* data, size_t size, HANDLE hPrinter, LPCWSTR pszPrinter,
                     void (*feature)(uint32_t)) {
    if (size < 3 || !hPrinter)
        return 0;
    size_t at = 0;
    const int nForms = data[at++] & 3;
    std::vector<std::pair<LONG, LONG>> forms;
    for (int i = 0; i < nForms && at + 8 <= size; i++, at += 8) {
        LONG v[2];
        std::memcpy(v, data + at, sizeof(v));
        forms.emplace_back(v[0], v[1]);
    }
    if (at + 2 > size)
        return 0;
    const size_t cchText = std::min<size_t>({data[at++], 31, size - at});
    std::vector<WCHAR> text(cchText + 1, 0);
    for (size_t i = 0; i < cchText; i++)
        text[i] = static_cast<WCHAR>(data[at + i]);
    at += cchText;
    const uint8_t flags = at < size ? data[at++] : 0;
    const std::vector<BYTE> stored(data + at, data + size);

    static BYTE none = 0;
    SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY,
                    stored.empty() ? &none : const_cast<BYTE*>(stored.data()),
                    static_cast<DWORD>(stored.size()));
    CUSTOMPAPERDATA rec;
    std::memset(&rec, 0xA5, sizeof(rec));
    const BOOL bRead = CustPaper_ReadPrinterData(hPrinter, &rec);
    const INT nWhole = stored.size() > 2 ? static_cast<INT>((stored.size() - 2) / sizeof(CUSTOMPAPER)) : 0;
    if (stored.size() > sizeof(rec) ? (bRead || rec.nCount != 0) : !bRead)
        std::abort();
    if (rec.nCount < 0 || rec.nCount > CUSTOMPAPER_COUNT || rec.nCount > nWhole)
        std::abort();
    for (INT i = 0; i < CUSTOMPAPER_COUNT; i++) {
        CheckText(rec.Papers[i].szName, 36);
        if (i >= rec.nCount && rec.Papers[i].nPaperId != 0)
            std::abort();
    }
    // The normalised record is stored as it is and reads back unchanged.
    if (CustPaper_WritePrinterData(hPrinter, &rec)) {
        CUSTOMPAPERDATA again;
        if (!CustPaper_ReadPrinterData(hPrinter, &again) || std::memcmp(&again, &rec, sizeof(rec)) != 0)
            std::abort();
    }
    if (feature)
        feature(static_cast<uint32_t>(rec.nCount) * 4u + (bRead ? 1u : 0u) +
                (stored.size() > 1002 ? 2u : 0u));

    // Spooler forms of any size beside the record's papers.
    std::vector<std::u16string> names;
    for (size_t i = 0; i < forms.size(); i++) {
        names.push_back(u"Fuzz form " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        FORM_INFO_1W form = {};
        form.pName = const_cast<LPWSTR>(names.back().c_str());
        form.Size = {forms[i].first, forms[i].second};
        form.ImageableArea = {0, 0, forms[i].first, forms[i].second};
        AddFormW(hPrinter, 1, reinterpret_cast<LPBYTE>(&form));
    }
    PPAPERLISTITEM pPaper = nullptr, pOut = nullptr;
    const INT nPaper = CustPaper_BuildPaperSizeList(pszPrinter, &rec, TRUE, &pPaper, nullptr);
    const INT nOut = CustPaper_BuildOutPaperSizeList(&rec, pPaper, nPaper, &pOut, nullptr);
    if (feature)
        feature(100u + static_cast<uint32_t>(nPaper & 63) * 64u + static_cast<uint32_t>(nOut & 63));
    CheckList(pOut, nOut);
    CheckList(pPaper, nPaper);
    for (const auto& n : names)
        DeleteFormW(hPrinter, const_cast<LPWSTR>(n.c_str()));

    // The size texts of the record's papers and of the typed text.
    const INT w[2] = {900, 3200}, l[2] = {1480, 12000};
    for (INT i = 0; i < rec.nCount; i++) {
        WCHAR line[260];
        std::memset(line, 0xFF, sizeof(line));
        CustPaper_FormatLine(&rec.Papers[i], flags & 2, w, l, line, 260);
        CheckText(line, 260);
        WCHAR field[32];
        INT pos = 0;
        CustPaper_FormatField(rec.Papers[i].nWidth, flags & 1, flags & 2, w[0], w[1], field, 32, &pos);
        CheckText(field, 32);
    }
    const INT unit = flags & 1, fine = (flags >> 1) & 1;
    const INT v = CustPaper_ParseField(text.data(), unit, fine, w[0], w[1]);
    if (unit == 1 && v > w[1] * 100)
        std::abort();
    INT clamped = 0;
    if (CustPaper_ClampField(text.data(), unit, fine, w[0], w[1], &clamped) && clamped != w[0] * 100 &&
        clamped != w[1] * 100)
        std::abort();
    if (feature)
        feature(5000u + static_cast<uint32_t>(flags & 3) * 4u + (v == w[1] * 100 ? 1u : 0u) +
                (v < 0 ? 2u : 0u));
    return 0;
}
