// Authentication through the intermediate server.
#include "msauth_stub.h"

// Accepts every request, reading neither the printer handle nor the two records it is given.
INT MsAuth_ValidateStub(HANDLE hPrinter, const OEMDEV* pOemDev, const DEVOPTION* pDevOption) {
    UNREFERENCED_PARAMETER(hPrinter);
    UNREFERENCED_PARAMETER(pOemDev);
    UNREFERENCED_PARAMETER(pDevOption);
    return 1;
}
