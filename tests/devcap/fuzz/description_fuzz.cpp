/*
 * Turns fuzz input into damage to the shipped description file, then runs the result through
 * opening, loading, reading and freeing. The damaged copy is written to one fixed path, opened
 * from there and loaded into a record, whose tables are read row by row up to their end rows. A
 * file or record that is refused counts as a normal outcome; the process aborts only if the setup
 * fails or a loaded table is malformed. The row count is global and restarts with each input, so
 * it has to be fetched before the next one runs.
 */
#include "description_fuzz.hpp"

#include <windows.h>

#include <cmndcdata.h>
#include <xpdfile.h>

#include <testkit/printer.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each input overwrites this same file, so two runs must not overlap.
constexpr const char16_t* kFile = u"C:\\Temp\\fuzz_D.XPD";
constexpr size_t kMostRows = 4096; // more rows than any table can hold

// Read once, on first use, and then kept unchanged as the base for each input. If the file cannot
// be opened the result is empty, which the caller has to check.
const std::vector<uint8_t>& Shipped() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(testkit::DriverDir() + "/WDRX7T_D.XPD", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// The shipped file with the input's changes: each five bytes a place (four bytes, little endian, within the
// file) and the byte put there; one to four bytes left over cut the file at that share of its length.
std::vector<uint8_t> Damaged(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file = Shipped();
    size_t at = 0;
    for (; at + 5 <= size; at += 5) {
        // The bytes 10 01 00 00 FF (hex) give place 0x110, so FF is put at offset 272, or at 272
        // modulo the length in a shorter file. A later change to the same place wins.
        uint32_t place = static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
                         (static_cast<uint32_t>(data[at + 2]) << 16) |
                         (static_cast<uint32_t>(data[at + 3]) << 24);
        file[place % file.size()] = data[at + 4];
    }
    if (at < size) {
        uint32_t share = 0;
        for (size_t i = at; i < size; ++i) {
            share = (share << 8) | data[i];
        }
        // Only the low 16 bits count, so the share stays below one: leftover bytes 80 00 keep half
        // the file, a single 80 keeps 1/512, and 00 empties it. The product is formed in 64 bits
        // so that it cannot overflow.
        file.resize(static_cast<size_t>(static_cast<uint64_t>(file.size()) * (share & 0xFFFF) / 0x10000));
    }
    return file;
}

bool Write(const std::vector<uint8_t>& file) {
    CreateDirectoryW(u"C:\\Temp", nullptr);
    HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    // An empty file skips the write and still succeeds, since written stays 0 and equals the size.
    BOOL ok = file.empty() || WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == file.size();
}

uint64_t g_hash = 0;
size_t g_rows = 0;

// Every row of a table up to its end row (an empty key), each read whole; a row whose size field is not its
// type's, or a table without its end, breaks the form.
template <typename ROW> void Walk(const ROW* rows) {
    if (rows == nullptr) {
        return;
    }
    size_t n = 0;
    for (; rows[n].head.szKey[0] != 0; ++n) {
        // Reached only for a row with a non-empty key. It aborts at the 4097th such row, or when a
        // key fills szKey without a NUL.
        if (n == kMostRows || memchr(rows[n].head.szKey, 0, sizeof(rows[n].head.szKey)) == nullptr) {
            std::abort();
        }
        ++g_rows;
        const auto* b = reinterpret_cast<const uint8_t*>(&rows[n]);
        for (size_t i = 0; i < sizeof(ROW); ++i) {
            g_hash = (g_hash ^ b[i]) * 1099511628211ull;
        }
    }
}

} // namespace

size_t DescriptionFuzzRows() {
    return g_rows;
}

int DescriptionFuzzOne(const uint8_t* data, size_t size) {
    g_rows = 0;
    // The emptiness test must come first, because Damaged takes a remainder by the file's length.
    if (Shipped().empty() || !Write(Damaged(data, size))) {
        std::abort();
    }
    PXPDFILE file = XpdOpenFile(kFile);
    if (file == nullptr) {
        return 0;
    }
    PCMNDCDATA record = Load_CmnDevCap(file);
    if (record != nullptr) {
        // The row type, and with it the number of bytes read per row, is deduced from each
        // pointer. A null table is skipped.
        Walk(record->pOutPaperSize);
        Walk(record->pMediaType);
        Walk(record->pInTray);
        Walk(record->pOutputTray);
        Walk(record->pMediaWeight);
        Walk(record->pMediaColor);
        Walk(record->pResolution);
        Walk(record->pCombination);
        Walk(record->pFolding);
        Walk(record->pHolePunch);
        Walk(record->pOutputOrder);
        Walk(record->pPerPageListPrintType);
        Walk(record->pMediaPrePunched);
        Walk(record->pStaple);
        Walk(record->pPerPageListStaple);
        Walk(record->pOutputMethod);
        Walk(record->pJobRetention);
        Walk(record->pOvlFormLocation);
        Walk(record->pProfLocation);
        Walk(record->pFCoverTray);
        Walk(record->pBCoverTray);
        Walk(record->pSeparatePageTray);
        Walk(record->pOHPIntTray);
        Walk(record->pPIFrontCover);
        Walk(record->pPIBackCover);
        Walk(record->pPerPageListPaperSrc);
        Walk(record->pTabPaperPaperSize);
        Walk(record->pCollate);
        Walk(record->pOHPInterleave);
        Walk(record->pPaperArrangement);
        Walk(record->pMediaTypeListTray);
        Walk(record->pNMEDensity);
        Walk(record->pSmoothingOp);
        Walk(record->pThinningOp);
        Walk(record->pBindingEdgeMFP);
        Walk(record->pDoubleSides);
        Walk(record->pSelectColor);
        Walk(record->pPaperSize);
        // The record is released before the file it was loaded from is closed, and only after the
        // last table has been read.
        Delete_CmnDevCap(record);
    }
    XpdCloseFile(file);
    return 0;
}
