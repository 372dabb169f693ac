// A stand-in user-interface module of a printer driver: its document properties copy the input DEVMODE to
// the output with the first byte marked, and report the size asked for when there is no output.
#include <windows.h>

#include <cstring>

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
