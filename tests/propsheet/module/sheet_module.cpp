// A test user-interface module of a printer driver: its document and device sheet callbacks add the two
// pages of sheet_module.rc through the common property sheet service, DrvDocumentProperties runs the
// service as a driver does, and every callback reason, page notification and page callback is logged.
#include <compstui.h>
#include <prsht.h>
#include <windows.h>
#include <winddiui.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Runs a two-page property sheet and keeps a text trace of what the sheet service and the pages
// do. DrvDocumentProperties hands the service a header on its own stack; the service calls back
// into Sheets, which creates a Context at INIT, hangs it on both pages and on the sheet's
// UserData, and frees it at DESTROY. When page 201 is applied, PageProc records its copies value
// and sends the result to the service, and the SET_RESULT call of Sheets then writes the output
// DEVMODE. The log and the behaviour bits are shared by the whole module, so TestSheetBehave
// belongs before a run and TestSheetLog after it.
std::string logText;
int behaviour = 0;

// Bits of TestSheetBehave.
constexpr int kKeepOnKillActive = 1; // page 201 answers PSN_KILLACTIVE with TRUE
constexpr int kRefuseCancel = 2;     // page 201 answers PSN_QUERYCANCEL with TRUE
constexpr int kRefuseCreate = 4;     // page 202's PSPCB_CREATE answers 0
constexpr int kMissingDetails = 8;   // page 201's details button asks for a template the module lacks

HINSTANCE module = nullptr;
HWND detailsPage = nullptr; // the page that opened the details dialog

// One per sheet run: pages reach it through the lParam of their PROPSHEETPAGEW, Sheets through
// info->UserData.
struct Context {
    const char* prefix;
    HANDLE hComPropSheet = nullptr;
    PFNCOMPROPSHEET pfnComPropSheet = nullptr;
    HANDLE firstPage = nullptr;
    // Stays null for device sheets, which keeps the SET_RESULT case from writing any DEVMODE for
    // them.
    DOCUMENTPROPERTYHEADER* document = nullptr;
    int copies = 0; // what page 201's copies field held at its PSN_APPLY (0: not a number)
};

void Log(const std::string& line) {
    logText += line;
    logText += '\n';
}

// The comparisons with 201 count on the page window's ID being the ID of its dialog template.
int IdOf(HWND page) {
    return static_cast<int>(GetWindowLongPtrW(page, GWLP_ID));
}

INT_PTR CALLBACK DetailsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        Log("details WM_INITDIALOG " + std::to_string(lParam));
        return TRUE;
    }
    // Only OK with a readable number writes back to the page; an empty or non-numeric field leaves
    // ok FALSE and the page as it was. Either button closes the dialog, and its ID becomes the
    // return value that PageProc logs, so OK gives "details 1" and Cancel "details 2".
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        BOOL ok = FALSE;
        UINT copies = GetDlgItemInt(dlg, 1001, &ok, FALSE);
        if (LOWORD(wParam) == IDOK && ok)
            SetDlgItemInt(detailsPage, 1001, copies, FALSE);
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::string name = "page" + std::to_string(IdOf(page));
    switch (msg) {
    case WM_INITDIALOG: {
        auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
        // The later notifications do not carry the page record, so its pointer is kept here for
        // WM_NOTIFY to find the Context.
        SetWindowLongPtrW(page, DWLP_USER, lParam);
        Log(name + " WM_INITDIALOG " +
            (psp && psp->dwSize >= sizeof(PROPSHEETPAGEW) ? "record" : "no record"));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == 1002 && HIWORD(wParam) == BN_CLICKED) {
            // Set before the dialog opens because DetailsProc writes to this page; the dialog is
            // modal, so the value holds until it closes.
            detailsPage = page;
            // The 77 comes back as lParam of the dialog's WM_INITDIALOG and shows up in the log.
            // With kMissingDetails set, template 999 is not found, DialogBoxParamW returns -1 and
            // the log gets "details -1" without any DetailsProc line.
            INT_PTR r = DialogBoxParamW(module, MAKEINTRESOURCEW((behaviour & kMissingDetails) ? 999 : 300),
                                        page, DetailsProc, 77);
            Log("details " + std::to_string(r));
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<PSHNOTIFY*>(lParam);
        auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
        auto* ctx = psp ? reinterpret_cast<Context*>(psp->lParam) : nullptr;
        LONG_PTR result = 0;
        switch (n->hdr.code) {
        case PSN_SETACTIVE:
            Log(name + " PSN_SETACTIVE");
            break;
        case PSN_KILLACTIVE:
            Log(name + " PSN_KILLACTIVE");
            // A nonzero answer keeps the page active, so neither a tab change nor OK gets past it.
            result = (behaviour & kKeepOnKillActive) && IdOf(page) == 201;
            break;
        case PSN_APPLY:
            Log(name + " PSN_APPLY " + std::to_string(n->lParam));
            // The copies value has to be stored before the service is called, since the SET_RESULT
            // case of Sheets reads it from the same Context. Limiting both steps to page 201
            // reports one result per apply, although both pages can get PSN_APPLY.
            if (ctx && IdOf(page) == 201) {
                BOOL ok = FALSE;
                UINT copies = GetDlgItemInt(page, 1001, &ok, FALSE);
                ctx->copies = ok ? static_cast<int>(copies) : 0;
            }
            // As the driver's pages do: the sheet's result goes to the service with the first page's handle.
            if (ctx && ctx->pfnComPropSheet && IdOf(page) == 201)
                ctx->pfnComPropSheet(ctx->hComPropSheet, CPSFUNC_SET_RESULT,
                                     reinterpret_cast<LPARAM>(ctx->firstPage), CPSUI_OK);
            result = PSNRET_NOERROR;
            break;
        case PSN_RESET:
            Log(name + " PSN_RESET");
            break;
        case PSN_QUERYCANCEL:
            Log(name + " PSN_QUERYCANCEL");
            result = (behaviour & kRefuseCancel) && IdOf(page) == 201;
            break;
        default:
            return FALSE;
        }
        // A dialog procedure's own return value only says that the message was handled; the answer
        // to a notification travels in DWLP_MSGRESULT. Returning TRUE without setting it would
        // leave a stale answer.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

UINT CALLBACK PageCallback(HWND, UINT msg, PROPSHEETPAGEW* psp) {
    // The pages are created from integer templates, so the pointer value is the ID itself. A page
    // made from a template name would break this cast.
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(psp->pszTemplate));
    static const char* const names[] = {"PSPCB_ADDREF", "PSPCB_RELEASE", "PSPCB_CREATE"};
    Log("page" + std::to_string(id) + " " + (msg < 3 ? names[msg] : "?"));
    // Only PSPCB_CREATE looks at the return value: 0 keeps the page from being created.
    if (msg == PSPCB_CREATE && id == 202 && (behaviour & kRefuseCreate))
        return 0;
    return 1;
}

const char* ReasonName(WORD reason) {
    // Indexed by the PROPSHEETUI_REASON_ values 0 to 5, so the order must follow them.
    static const char* const names[] = {"INIT",       "GET_INFO_HEADER", "DESTROY",
                                        "SET_RESULT", "GET_ICON",        "BEFORE_INIT"};
    return reason <= 5 ? names[reason] : "?";
}

// Shared body of both sheet callbacks. The service calls it once per reason with the same info; a
// positive return means handled and -1 means failure or a reason not supported, which here
// includes GET_ICON and BEFORE_INIT, though they are logged first.
LONG Sheets(PPROPSHEETUI_INFO info, LPARAM lParam, const char* prefix) {
    if (!info || !info->lParamInit)
        return -1;
    Log(std::string(prefix) + " " + ReasonName(info->Reason));
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        auto* ctx = new Context{prefix};
        ctx->hComPropSheet = info->hComPropSheet;
        ctx->pfnComPropSheet = info->pfnComPropSheet;
        // The prefix also decides the type behind lParamInit: a document header for "doc", a
        // device header for anything else. A wrong prefix would read the wrong structure.
        if (std::strcmp(prefix, "doc") == 0)
            ctx->document = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
        else
            Log(std::string("dev flags ") +
                std::to_string(reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit)->Flags));
        for (int id : {201, 202}) {
            PROPSHEETPAGEW psp{};
            psp.dwSize = sizeof(psp);
            psp.dwFlags = PSP_USECALLBACK;
            psp.hInstance = module;
            psp.pszTemplate = MAKEINTRESOURCEW(id);
            psp.pfnDlgProc = PageProc;
            psp.lParam = reinterpret_cast<LPARAM>(ctx);
            psp.pfnCallback = PageCallback;
            HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
            auto handle = reinterpret_cast<HANDLE>(info->pfnComPropSheet(
                info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(page), 0));
            // A zero handle means the service did not take the page, so it still belongs to this
            // module and is destroyed here.
            if (!handle) {
                Log(std::string(prefix) + " DestroyPropertySheetPage " + std::to_string(id));
                DestroyPropertySheetPage(page);
                delete ctx;
                return -1;
            }
            // Keeps the handle of page 201, the first one added. PSN_APPLY passes it with the
            // result, and SET_RESULT compares against it to log where the result came from.
            if (!ctx->firstPage)
                ctx->firstPage = handle;
        }
        info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
        info->Result = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
        header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
        // The title field carries a string resource ID in place of a pointer.
        header->pTitle = reinterpret_cast<LPTSTR>(static_cast<ULONG_PTR>(IDS_CPSUI_PRINTER));
        header->hInst = module;
        header->IconID = IDI_CPSUI_PRINTER;
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        auto* sr = reinterpret_cast<PSETRESULT_INFO>(lParam);
        auto* ctx = reinterpret_cast<Context*>(info->UserData);
        Log(std::string(prefix) + " result " + std::to_string(sr->Result) +
            (ctx && sr->hSetResult == ctx->firstPage ? " from the first page" : " from elsewhere"));
        // Output is written only for a document sheet that ended with CPSUI_OK and has both
        // buffers; on cancel the caller's buffer is not touched.
        if (ctx && ctx->document && ctx->document->pdmOut && ctx->document->pdmIn && sr->Result == CPSUI_OK) {
            DEVMODEW* in = ctx->document->pdmIn;
            // The copy is bounded by the room in the output as well as the size of the input. With
            // cbOut 220 and an input of 220 bytes plus 100 of driver data, 220 bytes are copied.
            std::memcpy(ctx->document->pdmOut, in,
                        std::min<DWORD>(ctx->document->cbOut, in->dmSize + in->dmDriverExtra));
            // Runs after the copy, which would otherwise overwrite it. A value of 0 leaves the
            // input's own dmCopies in place.
            if (ctx->copies)
                ctx->document->pdmOut->dmCopies = static_cast<short>(ctx->copies);
        }
        // The service hands this value back through the result pointer that DrvDocumentProperties
        // passed to it.
        info->Result = static_cast<ULONG_PTR>(sr->Result);
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        delete reinterpret_cast<Context*>(info->UserData);
        // Cleared so that a repeated DESTROY would delete a null pointer, which does nothing.
        info->UserData = 0;
        return 1;
    default:
        return -1;
    }
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // The page and details templates are loaded from this handle, so it has to be set before any
    // sheet is built.
    if (reason == DLL_PROCESS_ATTACH)
        module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) LONG WINAPI
    DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    if (!info) {
        // Without a sheet: the size of the DEVMODE, or the input (else the driver's default: one copy) copied
        // out.
        auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
        if (!header)
            return -1;
        Log("doc without a sheet, mode " + std::to_string(header->fMode) + ", room " +
            std::to_string(header->cbOut));
        if (header->fMode == 0)
            return static_cast<LONG>(sizeof(DEVMODEW));
        PDEVMODEW pdmOut = header->pdmOut;
        // Without DM_OUT_BUFFER, a buffer and enough room, nothing is written, yet the call still
        // returns 1.
        if ((header->fMode & DM_OUT_BUFFER) && pdmOut && header->cbOut >= sizeof(DEVMODEW)) {
            if (header->pdmIn && (header->fMode & DM_IN_BUFFER)) {
                std::memcpy(pdmOut, header->pdmIn, sizeof(DEVMODEW));
            } else {
                std::memset(pdmOut, 0, sizeof(DEVMODEW));
                LPCWSTR name = header->pszPrinterName;
                // dmDeviceName holds 32 characters, so at most 31 are copied and the zeroed last
                // one ends the string: a name of 40 characters is cut to 31.
                size_t n = name ? std::min<size_t>(std::char_traits<char16_t>::length(name), 31) : 0;
                std::memcpy(pdmOut->dmDeviceName, name, n * sizeof(WCHAR));
                pdmOut->dmSize = sizeof(DEVMODEW);
                pdmOut->dmSpecVersion = 0x0401;
                // Marks dmCopies as the one setting of this default that carries a value.
                pdmOut->dmFields = DM_COPIES;
                pdmOut->dmCopies = 1;
            }
        }
        return 1;
    }
    return Sheets(info, lParam, "doc");
}

extern "C" __declspec(dllexport) LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    return Sheets(info, lParam, "dev");
}

// As a driver's DrvDocumentProperties: DM_PROMPT runs the document sheets through the service, bound by
// name; the caller gets IDOK when the pages' result was CPSUI_OK.
extern "C" __declspec(dllexport) LONG WINAPI
    DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, PWSTR pszPrinterName, PDEVMODEW pdmOut, PDEVMODEW pdmIn,
                          DWORD fMode) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = hPrinter;
    header.pszPrinterName = pszPrinterName;
    header.pdmIn = pdmIn;
    header.pdmOut = pdmOut;
    header.cbOut = sizeof(DEVMODEW);
    header.fMode = fMode;
    if (!(fMode & DM_PROMPT)) {
        // A mode of 0 must stay 0, because DrvDocumentPropertySheets takes it as the question for
        // the size. Any other mode with an input gains DM_IN_BUFFER: DM_OUT_BUFFER (2) becomes 10,
        // and the input is copied instead of the default.
        if (fMode && pdmIn)
            header.fMode |= DM_IN_BUFFER;
        return DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header));
    }
    HMODULE service = LoadLibraryW(u"compstui.dll");
    auto run = service ? reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
                             reinterpret_cast<void*>(GetProcAddress(service, "CommonPropertySheetUIW")))
                       : nullptr;
    if (!run)
        return -1;
    DWORD result = 0;
    // The header lives on this stack frame, which works because the service returns only once the
    // sheet is closed.
    LONG r = run(hWnd, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result);
    Log("service " + std::to_string(r) + " result " + std::to_string(result));
    FreeLibrary(service);
    // A negative return means the sheet failed, so the result is not looked at.
    if (r < 0)
        return -1;
    return result == CPSUI_OK ? IDOK : IDCANCEL;
}

// The pointer refers to the live log buffer: later logging or TestSheetBehave may invalidate it,
// so a caller should copy the text first.
extern "C" __declspec(dllexport) const char* WINAPI TestSheetLog() {
    return logText.c_str();
}

// Replaces all bits, so 0 restores the plain behaviour, and starts an empty log for the next run.
extern "C" __declspec(dllexport) void WINAPI TestSheetBehave(int bits) {
    behaviour = bits;
    logText.clear();
}
