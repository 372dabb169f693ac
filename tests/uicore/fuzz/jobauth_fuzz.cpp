#include "jobauth_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::u16string g_queue;
HDC g_hdc = nullptr;

// The record's values, and one name the record never has.
const char16_t* const kNames[] = {u"UserAuthSet", u"UserAuth",       u"UserAuth_MiddleServer",
                                  u"DriverJobId", u"DevOptAuthType", u"Other"};

std::u16string RecordPath(DWORD dwJob) {
    std::string id = std::to_string(dwJob);
    return u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\" + g_queue + u"\\PrintJobs\\Job" +
           std::u16string(id.begin(), id.end());
}

// The values the bytes describe: each a name (one byte), a type (one byte), a length (two bytes, little
// endian, cut to what is left) and the data.
void WriteRecord(HKEY hKey, const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 4 <= size) {
        const char16_t* name = kNames[data[at] % (sizeof(kNames) / sizeof(kNames[0]))];
        DWORD dwType = data[at + 1] % 12;
        size_t cb = static_cast<size_t>(data[at + 2]) | (static_cast<size_t>(data[at + 3]) << 8);
        at += 4;
        cb = cb < size - at ? cb : size - at;
        RegSetValueExW(hKey, name, 0, dwType, cb ? data + at : nullptr, static_cast<DWORD>(cb));
        at += cb;
    }
}

} // namespace

void JobAuthFuzzSetPrinter(const char16_t* pszQueue) {
    if (g_hdc != nullptr) {
        DeleteDC(g_hdc);
        g_hdc = nullptr;
    }
    g_queue = pszQueue ? pszQueue : u"";
    if (pszQueue != nullptr) {
        g_hdc = CreateDCW(nullptr, g_queue.c_str(), nullptr, nullptr);
    }
}

int JobAuthFuzzOne(const uint8_t* data, size_t size) {
    HDC hdc = g_hdc;
    if (hdc == nullptr) {
        std::abort();
    }
    DOCINFOW di{sizeof(DOCINFOW), u"fuzz", u"C:\\Output\\jobauth.prn", nullptr, 0};
    int job = StartDocW(hdc, &di);
    if (job <= 0) {
        std::abort();
    }
    // The record STARTDOCPOST kept for this job, replaced by the values given, before the job's first page.
    std::u16string path = RecordPath(static_cast<DWORD>(job));
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS) {
        std::abort();
    }
    WriteRecord(hKey, data, size);
    RegCloseKey(hKey);
    StartPage(hdc);
    EndPage(hdc);
    EndDoc(hdc);
    // The record serves its page once, whatever it held.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
        std::abort();
    }
    return 0;
}
