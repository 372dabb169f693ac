// The recording driver's user-interface module: DrvDocumentEvent logs every event with what it was given.
// With WDRX7T_RECORDER_ENDPAGE_DRAW=1 it draws a rectangle on the DC at ENDPAGE, as a watermark would.
#include <windows.h>
#include <winddiui.h>

#include "call_log.hpp"

#include <cstdlib>
#include <string>

namespace {

// Records how the printing system calls a driver's user-interface module. Each document event
// becomes one log line, with the event code turned into a readable name and the payload decoded
// only for the events whose input layout is handled here. Process environment settings carry state
// between loads of the module and choose whether a page end also draws.
const char* EventName(int iEsc) {
    switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE:
        return "CREATEDCPRE";
    case DOCUMENTEVENT_CREATEDCPOST:
        return "CREATEDCPOST";
    case DOCUMENTEVENT_RESETDCPRE:
        return "RESETDCPRE";
    case DOCUMENTEVENT_RESETDCPOST:
        return "RESETDCPOST";
    case DOCUMENTEVENT_STARTDOCPRE:
        return "STARTDOCPRE";
    case DOCUMENTEVENT_STARTPAGE:
        return "STARTPAGE";
    case DOCUMENTEVENT_ENDPAGE:
        return "ENDPAGE";
    case DOCUMENTEVENT_ENDDOCPRE:
        return "ENDDOCPRE";
    case DOCUMENTEVENT_ABORTDOC:
        return "ABORTDOC";
    case DOCUMENTEVENT_DELETEDC:
        return "DELETEDC";
    case DOCUMENTEVENT_ESCAPE:
        return "ESCAPE";
    case DOCUMENTEVENT_ENDDOCPOST:
        return "ENDDOCPOST";
    case DOCUMENTEVENT_STARTDOCPOST:
        return "STARTDOCPOST";
    case DOCUMENTEVENT_QUERYFILTER:
        return "QUERYFILTER";
    default:
        return "UNKNOWN";
    }
}

} // namespace

// Every load of the module counts one up in WDRX7T_RECORDER_UI_LOADS, so that a test sees when the
// module was loaded afresh.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD fdwReason, LPVOID) {
    if (LOWORD(fdwReason) == DLL_PROCESS_ATTACH) {
        // The count lives in the process environment because a static variable would start afresh
        // with each load. atoi gives 0 for empty text, so an unset count that reads as empty
        // becomes 1, and the next load makes it 2.
        std::string loads =
            std::to_string(std::atoi(recorder::Setting(TEXT("WDRX7T_RECORDER_UI_LOADS")).c_str()) + 1);
        // Widening character by character is enough here, since the string holds only the ASCII
        // digits from to_string.
        std::u16string wide(loads.begin(), loads.end());
        SetEnvironmentVariableW(TEXT("WDRX7T_RECORDER_UI_LOADS"), wide.c_str());
    }
    return TRUE;
}

// Builds the whole line in a stream, so that one event gives one log entry whatever its payload.
// The output buffer is only inspected, never written, and the result is success for every event,
// including codes that EventName does not know.
extern "C" __declspec(dllexport) int WINAPI
    DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
    std::ostringstream o;
    o << "DrvDocumentEvent(" << EventName(iEsc) << ", printer=" << (hPrinter ? "set" : "null")
      << ", hdc=" << (hdc ? "set" : "null") << ", cbIn=" << cbIn << ", cbOut=" << cbOut;
    switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE:
        // The pointer and the byte count are both checked before the cast. A short or absent input
        // drops the extra fields from the line but the event is still logged.
        if (pvIn != nullptr && cbIn >= sizeof(DOCEVENT_CREATEDCPRE)) {
            auto* pre = static_cast<DOCEVENT_CREATEDCPRE*>(pvIn);
            o << ", device=" << recorder::Utf8(pre->pszDevice) << ", devmode=" << (pre->pdm ? "set" : "null")
              << ", ic=" << pre->bIC;
        }
        o << ", out=" << (pvOut && cbOut >= sizeof(PDEVMODEW) ? "devmode slot" : "none");
        break;
    case DOCUMENTEVENT_RESETDCPRE:
        if (pvIn != nullptr && cbIn >= sizeof(PDEVMODEW)) {
            o << ", devmode=" << (*static_cast<PDEVMODEW*>(pvIn) ? "set" : "null");
        }
        break;
    case DOCUMENTEVENT_STARTDOCPRE:
        if (pvIn != nullptr && cbIn >= sizeof(DOCINFOW*)) {
            // The input holds a pointer to the document info, not the structure itself, hence the
            // double indirection; the inner pointer can be null as well.
            const DOCINFOW* pdi = *static_cast<DOCINFOW**>(pvIn);
            o << ", doc=" << (pdi ? recorder::Utf8(pdi->lpszDocName) : std::string("(null)"));
        }
        break;
    case DOCUMENTEVENT_STARTDOCPOST:
        if (pvIn != nullptr && cbIn >= sizeof(DWORD)) {
            o << ", job=" << *static_cast<DWORD*>(pvIn);
        }
        break;
    case DOCUMENTEVENT_ESCAPE:
        if (pvIn != nullptr && cbIn >= sizeof(DOCEVENT_ESCAPE)) {
            auto* esc = static_cast<DOCEVENT_ESCAPE*>(pvIn);
            o << ", code=" << esc->iEscape << ", cjInput=" << esc->cjInput;
        }
        break;
    default:
        break;
    }
    o << ")";
    recorder::LogLine(o.str());
    // Drawing comes after the line is logged, so whatever the rectangle causes to be logged
    // follows the ENDPAGE entry.
    if (iEsc == DOCUMENTEVENT_ENDPAGE && hdc != nullptr &&
        recorder::Setting(TEXT("WDRX7T_RECORDER_ENDPAGE_DRAW")) == "1") {
        Rectangle(hdc, 10, 10, 50, 30);
    }
    return DOCUMENTEVENT_SUCCESS;
}
