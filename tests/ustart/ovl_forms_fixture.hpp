// Overlay forms for the page tests: form files whose header names the form, and the user's list of forms of
// the printer (values Form1.. and FormCount under the printer's own key) as the overlay section reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <printerkey.h>

namespace ustart {

// A form file's header (224 bytes, version 2) naming the form.
inline std::string FormHeader(const char* name) {
    std::string h(224, '\0');
    memcpy(h.data(), "QFO1", 4);
    h[4] = 2;
    h[6] = static_cast<char>(224);
    memcpy(h.data() + 16, name, strlen(name));
    return h;
}

inline void PutFile(const char16_t* path, const std::string& bytes) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

// The user's key of the printer that holds its form list.
inline std::u16string FormListKey(HANDLE printer) {
    WCHAR name[PRINTERKEY_NAME_CHARS] = {}, driver[PRINTERKEY_NAME_CHARS] = {};
    EXPECT_TRUE(Cmn_GetPrinterName(printer, name, PRINTERKEY_NAME_CHARS));
    EXPECT_TRUE(Cmn_GetDriverName(printer, driver, PRINTERKEY_NAME_CHARS));
    return std::u16string(u"Software\\ORVANTE\\") + driver + u"\\" + name;
}

// Registers the forms as Form1.. under the key (a file made for each with a name; nullptr: the file is
// missing).
inline void RegisterForms(const std::u16string& key,
                          const std::vector<std::pair<std::u16string, const char*>>& forms) {
    HKEY k = nullptr;
    ASSERT_EQ(Udc_OpenUserRegKey(TRUE, key.c_str(), &k), ERROR_SUCCESS);
    DWORD n = 0;
    for (const auto& [path, name] : forms) {
        if (name)
            PutFile(path.c_str(), FormHeader(name));
        std::string v = "Form" + std::to_string(++n);
        std::u16string value(v.begin(), v.end());
        RegSetValueExW(k, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * 2));
    }
    RegSetValueExW(k, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
    RegCloseKey(k);
}

} // namespace ustart
