// A stand-in of the bidirectional notification library: BdcSetNotifyPrint logs what it is given.
#include <windows.h>

#include <string>

#include "../../printdc/recorder/call_log.hpp"

extern "C" __declspec(dllexport) INT WINAPI BdcSetNotifyPrint(LPSTR pszJobId, LPSTR pszPrinterName) {
    recorder::LogLine(std::string("BdcSetNotifyPrint(job=") + (pszJobId ? pszJobId : "(null)") +
                      ", printer=" + (pszPrinterName ? pszPrinterName : "(null)") + ")");
    return 1;
}
