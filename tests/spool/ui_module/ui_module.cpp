// A stand-in user-interface module of a printer driver: its document properties copy the input DEVMODE to
// the output with the first byte marked, and report the size asked for when there is no output; its events
// and upgrades are written as lines to C:\\ui-calls.txt (the module is unloaded after every call).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

extern "C" __declspec(dllexport) LONG WINAPI
    DrvDocumentProperties(HWND, HANDLE hPrinter, PWSTR pDeviceName, BYTE* pdmOutput, BYTE* pdmInput,
                          DWORD fMode) {
    if (!hPrinter || !pDeviceName)
        return -1;
    if (fMode == 0)
        return 220 + 8;
    if (!pdmInput || !pdmOutput)
        return -1;
    WORD size, extra;
    std::memcpy(&size, pdmInput + 68, 2);
    std::memcpy(&extra, pdmInput + 70, 2);
    std::memcpy(pdmOutput, pdmInput, size + extra);
    pdmOutput[0] = static_cast<BYTE>('X');
    pdmOutput[1] = static_cast<BYTE>(fMode);
    return 1; // IDOK
}

extern "C" __declspec(dllexport) DWORD WINAPI
    DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, void* pvOutput, BYTE*) {
    if (!hPrinter || !pDeviceName)
        return static_cast<DWORD>(-1);
    if (pvOutput)
        std::memcpy(pvOutput, pDeviceName, 2);
    return iDevCap * 10u;
}

namespace {

void Log(const char* line) {
    HANDLE f = CreateFileW(u"C:\\ui-calls.txt", FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    DWORD n = 0;
    WriteFile(f, line, static_cast<DWORD>(std::strlen(line)), &n, nullptr);
    WriteFile(f, "\n", 1, &n, nullptr);
    CloseHandle(f);
}

std::string Narrow(const WCHAR* p) {
    std::string s;
    for (; p && *p; ++p)
        s += static_cast<char>(*p);
    return s;
}

} // namespace

extern "C" __declspec(dllexport) BOOL WINAPI
    DrvPrinterEvent(LPWSTR pPrinterName, INT event, DWORD flags, LPARAM) {
    Log(("printer event " + std::to_string(event) + " flags " + std::to_string(flags) + " " +
         Narrow(pPrinterName))
            .c_str());
    return FALSE; // refused: the spooler goes on
}

extern "C" __declspec(dllexport) BOOL WINAPI DrvDriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM) {
    // The information is the caller's DRIVER_INFO at its level: its name follows cVersion.
    const WCHAR* name = info ? *reinterpret_cast<WCHAR* const*>(info + 8) : nullptr;
    Log(("driver event " + std::to_string(event) + " level " + std::to_string(level) + " " + Narrow(name))
            .c_str());
    return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) {
    const WCHAR* printer = info ? *reinterpret_cast<WCHAR* const*>(info) : nullptr;
    Log(("upgrade " + std::to_string(level) + " " + Narrow(printer)).c_str());
    return level == 1; // level 2 refused, so the spooler asks again at level 1
}

// A job whose DEVMODE carries the marker byte 0x66 cannot print: the reason is the caller's to show.
extern "C" __declspec(dllexport) BOOL WINAPI DevQueryPrintEx(BYTE* info) {
    BYTE* dm = *reinterpret_cast<BYTE**>(info + 16);
    if (!dm || dm[0] != 0x66)
        return TRUE;
    WCHAR* text = *reinterpret_cast<WCHAR**>(info + 24);
    DWORD cch = 0;
    std::memcpy(&cch, info + 32, 4);
    const char16_t reason[] = u"Tray 5 is not installed";
    if (text && cch > 0) {
        DWORD n = std::min<DWORD>(cch - 1, sizeof(reason) / 2 - 1);
        std::memcpy(text, reason, n * 2);
        text[n] = 0;
    }
    return FALSE;
}
