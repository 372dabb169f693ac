/*
 * Turns arbitrary bytes into registry values, prints one blank page to a file and searches the
 * printed output. UserSettingsFuzzSetPrinter has to run first: it keeps the queue name that the
 * registry paths are built from and opens the printer DC that later runs share.
 * UserSettingsFuzzOne aborts without that DC; a job that fails to start, print or end returns 0
 * before the output is checked.
 */
#include "usersettings_fuzz.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::u16string g_queue;
HDC g_hdc = nullptr;

// The stored values, by group, and one name no group has.
struct StoredValue {
    const char16_t* group;
    const char16_t* name;
};
// An input picks its entry modulo the table's 11 rows, so byte 7 is SecurePrint's Pass and byte 12
// is UserName. Adding or moving a row changes what saved inputs mean.
const StoredValue kValues[] = {
    {u"Authentication", u"UserType"},
    {u"Authentication", u"UserName"},
    {u"Authentication", u"UserPass"},
    {u"Authentication", u"UserServerSetting"},
    {u"Authentication", u"AuthType"},
    {u"AccountTrack", u"DepartmentName"},
    {u"AccountTrack", u"DepartmentPass"},
    {u"SecurePrint", u"Pass"},
    {u"OutputMethod", u"OutputMethodValue"},
    {u"PassCopy", u"Pass"},
    {u"SecurePrint", u"Other"},
};
// Has to hold each group used in kValues: a group left out would keep its values from one input to
// the next.
const char16_t* const kGroups[] = {u"Authentication", u"AccountTrack", u"SecurePrint", u"OutputMethod",
                                   u"PassCopy"};

std::u16string GroupPath(const char16_t* group) {
    return u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\" + g_queue + u"\\" + group;
}

// The values the bytes describe: each a value (one byte), a type (one byte), a length (two bytes, little
// endian, cut to what is left) and the data.
void WriteValues(const uint8_t* data, size_t size) {
    for (const char16_t* group : kGroups) {
        RegDeleteTreeW(HKEY_CURRENT_USER, GroupPath(group).c_str());
    }
    size_t at = 0;
    // Bytes 07 01 04 00 store the next four bytes as type 1 under SecurePrint's Pass. A tail
    // shorter than a four-byte header is ignored.
    while (at + 4 <= size) {
        const StoredValue& v = kValues[data[at] % (sizeof(kValues) / sizeof(kValues[0]))];
        DWORD dwType = data[at + 1] % 12;
        size_t cb = static_cast<size_t>(data[at + 2]) | (static_cast<size_t>(data[at + 3]) << 8);
        at += 4;
        // The loop condition keeps at within size after the header, so the subtraction cannot
        // wrap.
        cb = cb < size - at ? cb : size - at;
        HKEY hKey = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, GroupPath(v.group).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &hKey, nullptr) == ERROR_SUCCESS) {
            RegSetValueExW(hKey, v.name, 0, dwType, cb ? data + at : nullptr, static_cast<DWORD>(cb));
            RegCloseKey(hKey);
        }
        at += cb;
    }
}

std::string ReadOutput(const char16_t* path) {
    std::string out;
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return out;
    }
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got != 0) {
        out.append(buf, got);
    }
    CloseHandle(h);
    return out;
}

} // namespace

void UserSettingsFuzzSetPrinter(const char16_t* pszQueue) {
    if (g_hdc != nullptr) {
        DeleteDC(g_hdc);
        g_hdc = nullptr;
    }
    // GroupPath builds on g_queue, so the groups are deleted before the name is cleared.
    if (pszQueue == nullptr) {
        for (const char16_t* group : kGroups) {
            RegDeleteTreeW(HKEY_CURRENT_USER, GroupPath(group).c_str());
        }
    }
    g_queue = pszQueue ? pszQueue : u"";
    if (pszQueue != nullptr) {
        g_hdc = CreateDCW(nullptr, g_queue.c_str(), nullptr, nullptr);
    }
}

int UserSettingsFuzzOne(const uint8_t* data, size_t size) {
    HDC hdc = g_hdc;
    if (hdc == nullptr) {
        std::abort();
    }
    WriteValues(data, size);
    const char16_t* output = u"C:\\Output\\usersettings.prn";
    // Removes the previous run's output, so that the check cannot read an older job.
    DeleteFileW(output);
    DOCINFOW di{sizeof(DOCINFOW), u"fuzz", output, nullptr, 0};
    if (StartDocW(hdc, &di) <= 0) {
        return 0;
    }
    BOOL printed = StartPage(hdc) > 0;
    // EndPage comes first in the expression so that it is called even after StartPage failed.
    printed = EndPage(hdc) > 0 && printed;
    if (!printed) {
        AbortDoc(hdc);
        return 0;
    }
    if (EndDoc(hdc) <= 0) {
        return 0;
    }
    // A job held for its PIN is never sent without one.
    std::string job = ReadOutput(output);
    if (job.find("@PJL SET HOLDTYPE=PRIVATE\r\n") != std::string::npos &&
        job.find("@PJL SET ORVSECUREPASSWORD=\"") == std::string::npos) {
        std::abort();
    }
    return 0;
}
