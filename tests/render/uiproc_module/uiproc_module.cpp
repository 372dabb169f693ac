// A stand-in for the user interface's procedure library: its device capabilities list two papers, A4 (9) and
// the spooler form 0x1003 of 123.4 x 234.5 mm.
#include <windows.h>

#include <cstring>

extern "C" __declspec(dllexport) LONG WINAPI
    Prc_DeviceCapabilities(PDEVMODEW, PVOID, PVOID, LPVOID, WORD wCap, LPVOID pOutput, HANDLE) {
    static const WORD kPapers[] = {9, 0x1003};
    static const POINT kSizes[] = {{2100, 2970}, {1234, 2345}};
    switch (wCap) {
    case DC_PAPERS:
        if (pOutput != nullptr) {
            memcpy(pOutput, kPapers, sizeof(kPapers));
        }
        return 2;
    case DC_PAPERSIZE:
        if (pOutput != nullptr) {
            memcpy(pOutput, kSizes, sizeof(kSizes));
        }
        return 2;
    default:
        return -1;
    }
}
