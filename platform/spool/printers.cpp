// Printers: opening with access rights, the information levels, printer data and the driver's
// document properties.
//
// Everyone may use a printer; administering it (PRINTER_ACCESS_ADMINISTER and the standard rights that
// change or delete it) is for administrators. Printer data lives under the printer's key,
// "PrinterDriverData" for GetPrinterData/SetPrinterData and "<key>" for the Ex forms.
#include "store.hpp"

#include <winplat/machine.hpp>
#include <winplat/spooler.hpp>
#include <winplat/text.hpp>

#include <compstui.h>
#include <winddiui.h>

#include <cstddef>
#include <map>
#include <mutex>

using namespace winplat;
using namespace winplat::spool;

namespace {

// A request holding even one of these bits is an administrator's request: OpenPrinterW refuses it
// to other accounts. PRINTER_ACCESS_USE and READ_CONTROL are left out on purpose of that test, so
// opening to print or to read settings stays open to everyone.
constexpr ACCESS_MASK kPrinterAdminRights =
    PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_MANAGE_LIMITED | DELETE | WRITE_DAC | WRITE_OWNER;
// The counterpart for handles that are not printers. OpenPrinterW applies it to the server handle
// and to both Xcv kinds.
constexpr ACCESS_MASK kServerAdminRights = SERVER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER;

// Turns a requested mask into specific rights. Each generic bit adds the rights it stands for, and
// the generic bits are taken off at the end, so the result can be tested bit by bit. GENERIC_READ
// on a printer, for example, becomes PRINTER_READ, 0x00020008. Nothing is refused here; the caller
// compares the result with the administrator's rights.
ACCESS_MASK MapPrinterAccess(ACCESS_MASK asked, bool server, bool admin) {
    ACCESS_MASK all = server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    ACCESS_MASK use = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
    // No access named, as when OpenPrinterW gets no defaults, means plain use: printing on a
    // printer, enumerating on a server.
    if (asked == 0)
        return use;
    if (asked & GENERIC_READ)
        asked |= server ? SERVER_READ : PRINTER_READ;
    if (asked & GENERIC_WRITE)
        asked |= server ? SERVER_WRITE : PRINTER_WRITE;
    if (asked & GENERIC_EXECUTE)
        asked |= server ? SERVER_EXECUTE : PRINTER_EXECUTE;
    if (asked & GENERIC_ALL)
        asked |= all;
    // MAXIMUM_ALLOWED is the one request that depends on the account. An ordinary user gets use
    // and READ_CONTROL, neither of which is an administrator's right, so the open succeeds;
    // GENERIC_ALL from the same user grows to the full mask and is refused.
    if (asked & MAXIMUM_ALLOWED)
        asked |= admin ? all : (use | READ_CONTROL);
    // The generic bits must not reach the granted mask, since the later checks look only at
    // specific rights.
    return asked & ~static_cast<ACCESS_MASK>(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL |
                                             MAXIMUM_ALLOWED);
}

// Takes a "\\server\" prefix of the local machine off a name; false for another server.
bool StripLocalServer(std::u16string& name) {
    // A name without the two leading backslashes has no server part and counts as local,
    // unchanged.
    if (name.size() < 2 || name[0] != u'\\' || name[1] != u'\\')
        return true;
    // The search starts behind the two leading backslashes, so it finds the one that ends the
    // server name. In "\\PC\Laser" that is index 4, and the server is the two characters from
    // index 2, "PC".
    size_t sep = name.find(u'\\', 2);
    std::u16string server = name.substr(2, sep == std::u16string::npos ? std::u16string::npos : sep - 2);
    // The name is left whole on this path, because the caller then looks the printer up under its
    // full name.
    if (!EqualsNoCase(server, CurrentIdentity().computerName))
        return false;
    // "\\PC\Laser" becomes "Laser", and "\\PC" alone becomes the empty name, which OpenPrinterW
    // takes as the server itself.
    name = sep == std::u16string::npos ? std::u16string() : name.substr(sep + 1);
    return true;
}

// Accepts 1 to 220 characters. The backslash is kept out because it separates server and printer,
// the comma because it separates the fields of the description and of the user's "Device" value
// and, at the front, marks an Xcv name. AddPrinterW applies the same rule to server names.
bool ValidPrinterName(const std::u16string& name) {
    if (name.empty() || name.size() > 220)
        return false;
    for (char16_t c : name)
        if (c == u'\\' || c == u',' || c < 0x20)
            return false;
    return true;
}

// The three parts are always joined with both commas, so a printer "Laser" with driver "Drv" and
// no location reads "Laser,Drv,".
std::u16string Description(const PrinterRecord& p) {
    return p.name + u"," + p.driver + u"," + p.location;
}

// Writes one level 2 record whose fixed part starts at byte `at` of the image: 0 for GetPrinterW,
// the index times the structure size for EnumPrintersW. The DEVMODE comes from the caller because
// it depends on the user as well as on the printer.
void FillInfo2(Image& img, size_t at, const PrinterRecord& p, const std::vector<BYTE>& devmode) {
    using R = PRINTER_INFO_2W;
    // Only a printer whose name carries a server part gets a server name; for a local one the
    // field is not written.
    std::u16string server = ServerOf(p.name);
    if (!server.empty())
        img.Text(at + offsetof(R, pServerName), server);
    img.Text(at + offsetof(R, pPrinterName), p.name);
    img.Text(at + offsetof(R, pShareName), p.share);
    img.Text(at + offsetof(R, pPortName), p.port);
    img.Text(at + offsetof(R, pDriverName), p.driver);
    img.Text(at + offsetof(R, pComment), p.comment);
    img.Text(at + offsetof(R, pLocation), p.location);
    img.Block(at + offsetof(R, pDevMode), devmode);
    img.Text(at + offsetof(R, pSepFile), p.sepFile);
    img.Text(at + offsetof(R, pPrintProcessor), p.processor);
    img.Text(at + offsetof(R, pDatatype), p.datatype);
    img.Text(at + offsetof(R, pParameters), p.parameters);
    img.Dword(at + offsetof(R, Attributes), p.attributes);
    img.Dword(at + offsetof(R, Priority), p.priority);
    img.Dword(at + offsetof(R, DefaultPriority), p.defaultPriority);
    img.Dword(at + offsetof(R, StartTime), p.startTime);
    img.Dword(at + offsetof(R, UntilTime), p.untilTime);
    img.Dword(at + offsetof(R, Status), p.status);
    // The number of jobs is not part of the record; it is counted at each call.
    img.Dword(at + offsetof(R, cJobs), CountJobs(p.name));
}

// The answer of one information level for a printer, or nullopt for a level that is not served.
std::optional<Image> PrinterImage(const PrinterRecord& p, DWORD level, const Account& user) {
    // Three levels carry a DEVMODE and each takes it from a different place: level 2 the one in
    // effect for this user, level 8 the printer's own default, level 9 the user's own setting.
    // Passing the wrong one would show one user's choices as the printer's.
    switch (level) {
    case 1: {
        Image img(sizeof(PRINTER_INFO_1W));
        img.Dword(offsetof(PRINTER_INFO_1W, Flags), 0x00800000); // PRINTER_ENUM_ICON8
        img.Text(offsetof(PRINTER_INFO_1W, pDescription), Description(p));
        img.Text(offsetof(PRINTER_INFO_1W, pName), p.name);
        img.Text(offsetof(PRINTER_INFO_1W, pComment), p.comment);
        return img;
    }
    case 2: {
        Image img(sizeof(PRINTER_INFO_2W));
        FillInfo2(img, 0, p, CurrentDevmodeFor(p, user));
        return img;
    }
    case 4: {
        Image img(sizeof(PRINTER_INFO_4W));
        img.Text(offsetof(PRINTER_INFO_4W, pPrinterName), p.name);
        std::u16string server = ServerOf(p.name);
        if (!server.empty())
            img.Text(offsetof(PRINTER_INFO_4W, pServerName), server);
        img.Dword(offsetof(PRINTER_INFO_4W, Attributes), p.attributes);
        return img;
    }
    case 5: {
        Image img(sizeof(PRINTER_INFO_5W));
        img.Text(offsetof(PRINTER_INFO_5W, pPrinterName), p.name);
        img.Text(offsetof(PRINTER_INFO_5W, pPortName), p.port);
        img.Dword(offsetof(PRINTER_INFO_5W, Attributes), p.attributes);
        img.Dword(offsetof(PRINTER_INFO_5W, DeviceNotSelectedTimeout), 15000);
        img.Dword(offsetof(PRINTER_INFO_5W, TransmissionRetryTimeout), 45000);
        return img;
    }
    case 6: {
        Image img(sizeof(PRINTER_INFO_6));
        // The status is the structure's only field, hence offset 0. The same holds for the DEVMODE
        // pointer of levels 8 and 9.
        img.Dword(0, p.status);
        return img;
    }
    case 7: {
        Image img(sizeof(PRINTER_INFO_7W));
        // Whether the printer is published is read from the identifier alone: SetPrinterW level 7
        // sets it on publishing and clears it on unpublishing, so an empty one is answered with
        // DSPRINT_UNPUBLISH.
        if (!p.guid.empty())
            img.Text(offsetof(PRINTER_INFO_7W, pszObjectGUID), p.guid);
        img.Dword(offsetof(PRINTER_INFO_7W, dwAction), p.guid.empty() ? DSPRINT_UNPUBLISH : DSPRINT_PUBLISH);
        return img;
    }
    case 8: {
        Image img(sizeof(PRINTER_INFO_8W));
        img.Block(0, p.devmode);
        return img;
    }
    case 9: {
        Image img(sizeof(PRINTER_INFO_9W));
        img.Block(0, UserDevmode(user, p.name));
        return img;
    }
    default:
        return std::nullopt;
    }
}

std::u16string NewGuid() {
    unsigned char b[16];
    for (auto& c : b)
        c = static_cast<unsigned char>(std::rand());
    // The text form takes 38 characters, 32 hexadecimal digits, 4 hyphens and 2 braces, and its
    // NUL.
    char text[64];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return Utf8ToUtf16(text);
}

// Lets a BOOL function set the error and return in one statement. AddPrinterW returns a handle and
// the printer data functions return the error code itself, so those do not use it.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// The registry key of a printer's data; `key` empty means "PrinterDriverData".
DWORD DataKey(const std::shared_ptr<PrinterHandle>& h, LPCWSTR key, bool create, RegKey& out) {
    // After this line `sub` is never empty, which the look at its first character below depends
    // on.
    std::u16string sub = View(key).empty() ? u"PrinterDriverData" : std::u16string(View(key));
    // The name is appended behind a backslash of its own, so one that starts with a backslash is
    // refused. Inner backslashes pass and name deeper keys: "A\B" opens key B under A of the
    // printer.
    if (sub.front() == u'\\')
        return ERROR_INVALID_PARAMETER;
    return static_cast<DWORD>(
        OpenKey(HKEY_LOCAL_MACHINE, PrinterKeyPath(h->printer) + u"\\" + sub, create, out));
}

DWORD GetData(HANDLE hPrinter, LPCWSTR key, LPCWSTR name, LPDWORD pType, LPBYTE pData, DWORD nSize,
              LPDWORD pcbNeeded) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return ERROR_INVALID_HANDLE;
    if (!pcbNeeded || (!pData && nSize))
        return ERROR_INVALID_PARAMETER;
    RegKey k;
    if (DWORD rc = DataKey(h, key, false, k))
        return rc;
    // One read answers both the size and the data.
    DWORD type = 0, got = nSize;
    LONG rc = RegQueryValueExW(k.h, name, nullptr, &type, pData, &got);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
        return static_cast<DWORD>(rc);
    if (rc == ERROR_SUCCESS && got > nSize)
        rc = ERROR_MORE_DATA; // asked for the size only (no buffer)
    *pcbNeeded = got;
    if (pType)
        *pType = type;
    return static_cast<DWORD>(rc);
}

// Writes a value and creates the key on the way if needed; this is the one data path that asks
// DataKey to create.
DWORD SetData(HANDLE hPrinter, LPCWSTR key, LPCWSTR name, DWORD type, LPBYTE pData, DWORD cbData) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return ERROR_INVALID_HANDLE;
    // The right is the one granted when the handle was opened. The account calling now is not
    // looked at again, so an administrator must have asked for this right in OpenPrinterW.
    if (!(h->granted & PRINTER_ACCESS_ADMINISTER))
        return ERROR_ACCESS_DENIED;
    if (!name || (!pData && cbData))
        return ERROR_INVALID_PARAMETER;
    RegKey k;
    if (DWORD rc = DataKey(h, key, true, k))
        return rc;
    return static_cast<DWORD>(RegSetValueExW(k.h, name, 0, type, pData, cbData));
}

// Needs the same right as writing, but opens the key without creating it, so a failed deletion
// leaves no new key behind.
DWORD DeleteData(HANDLE hPrinter, LPCWSTR key, LPCWSTR name) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return ERROR_INVALID_HANDLE;
    if (!(h->granted & PRINTER_ACCESS_ADMINISTER))
        return ERROR_ACCESS_DENIED;
    RegKey k;
    if (DWORD rc = DataKey(h, key, false, k))
        return rc;
    return static_cast<DWORD>(RegDeleteValueW(k.h, name));
}

// The document properties and device capabilities come from the printer's driver: its user-interface
// module, loaded for the call, and the export of that name.
template <class Fn, class Call>
LONG CallDriverUi(HANDLE hPrinter, LPCWSTR pDeviceName, const char* exportName, Call call) {
    // Holds a handle only when the caller gave none and one is opened here by device name. It is
    // closed at the end; a handle of the caller's is left open.
    HANDLE own = nullptr;
    if (!hPrinter) {
        // OpenPrinterW takes a writable string, hence the copy. Without defaults the handle gets
        // plain use rights, so this works for every account.
        std::u16string name(View(pDeviceName));
        if (!OpenPrinterW(name.data(), &own, nullptr))
            return -1;
        hPrinter = own;
    }
    // Both lookups are made before the test so that the error can tell them apart: with a valid
    // handle it is the driver that has no module, otherwise the handle is at fault.
    auto module = DriverUiModule(hPrinter);
    auto h = LookupPrinterHandle(hPrinter);
    LONG result = -1;
    if (!module || !h) {
        SetLastError(h ? ERROR_UNKNOWN_PRINTER_DRIVER : ERROR_INVALID_HANDLE);
    } else if (HMODULE lib = LoadLibraryW(module->c_str())) {
        if (auto fn = reinterpret_cast<Fn>(GetProcAddress(lib, exportName))) {
            // The driver gets a writable copy of the handle's printer name, not the name the
            // caller passed. It lives until the call returns.
            std::u16string device = h->printer;
            result = call(fn, hPrinter, device.data());
        } else {
            SetLastError(ERROR_PROC_NOT_FOUND);
        }
        // The module is released as soon as the call is over, so `call` must not keep `fn` or any
        // pointer into the module.
        FreeLibrary(lib);
    }
    if (own)
        ClosePrinter(own);
    return result;
}

// The document sheets as the system opens them: the common property sheet service with the system's
// callback above the module's DrvDocumentPropertySheets and a DOCUMENTPROPERTYHEADER; IDOK when the sheets'
// result is CPSUI_OK, IDCANCEL otherwise, -1 when the service fails. `found` tells whether the module has
// that export (a module without it is asked through DrvDocumentProperties).
LONG PromptDocumentSheets(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pOut, PDEVMODEW pIn,
                          DWORD fMode, bool& found) {
    using Fn = LONG(CALLBACK*)(PPROPSHEETUI_INFO, LPARAM);
    return CallDriverUi<Fn>(
        hPrinter, pDeviceName, "DrvDocumentPropertySheets", [&](Fn fn, HANDLE h, PWSTR device) {
            // Set only once the export is there. If the handle, the module or the export is
            // missing it stays false, and the callers go on to the driver's other export.
            found = true;
            DOCUMENTPROPERTYHEADER header{};
            header.cbSize = sizeof(header);
            header.hPrinter = h;
            header.pszPrinterName = device;
            // The output's size is the driver's DEVMODE size, asked first without a sheet.
            LONG size = fn(nullptr, reinterpret_cast<LPARAM>(&header));
            // A driver that fails to tell its size is offered an output of 0 bytes, never a
            // negative number turned into a huge one.
            header.cbOut = size > 0 ? static_cast<DWORD>(size) : 0;
            header.pdmIn = pIn;
            header.pdmOut = pOut;
            header.fMode = fMode;
            // Cancel is the starting value, so that only an explicit CPSUI_OK leads to IDOK.
            DWORD result = CPSUI_CANCEL;
            LONG r = RunDocumentSheets(hWnd, fn, header, &result);
            if (r < 0)
                return static_cast<LONG>(-1);
            return result == CPSUI_OK ? static_cast<LONG>(IDOK) : static_cast<LONG>(IDCANCEL);
        });
}

// A DEVMODE set on a printer, in the form of the printer's driver (as given when the driver is unknown).
std::vector<BYTE> DevmodeForPrinter(const PrinterRecord& printer, std::vector<BYTE> devmode) {
    // The driver is looked up by the name in the record as it stands now. A caller that changes
    // both driver and DEVMODE must set the driver first, as SetPrinterW level 2 does.
    auto driver = LoadDriver(printer.driver);
    return driver ? DevmodeForDriver(*driver, printer.name, std::move(devmode)) : devmode;
}

// Guards g_directoryActions. The three functions that touch the map each hold it for their whole
// body.
std::mutex g_directoryMutex;
// The successful level 7 actions of each printer, oldest first. The key is compared exactly, case
// included, so a lookup needs the name as the record spells it. The map lives in this process only
// and is not saved.
std::map<std::u16string, std::vector<DWORD>> g_directoryActions;

void RecordDirectoryAction(const std::u16string& printer, DWORD action) {
    std::lock_guard<std::mutex> lock(g_directoryMutex);
    g_directoryActions[printer].push_back(action);
}

} // namespace

namespace winplat::spool {

// Returns a copy made under the lock, so the caller can walk through it while other threads add
// actions.
std::vector<DWORD> DirectoryActions(const std::u16string& printer) {
    std::lock_guard<std::mutex> lock(g_directoryMutex);
    // A find, because indexing the map would add an empty entry for every printer asked about.
    auto it = g_directoryActions.find(printer);
    return it == g_directoryActions.end() ? std::vector<DWORD>() : it->second;
}

void ClearDirectoryActions() {
    std::lock_guard<std::mutex> lock(g_directoryMutex);
    g_directoryActions.clear();
}

} // namespace winplat::spool

extern "C" {

BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    if (!phPrinter)
        return Fail(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    MachineHiveLook look;
    auto h = std::make_shared<PrinterHandle>();
    std::u16string name(View(pPrinterName));
    if (!StripLocalServer(name)) {
        // A connection to a printer of another print server.
        auto p = LoadPrinter(name);
        if (!p)
            return Fail(ERROR_INVALID_PRINTER_NAME);
        name = p->name;
    }
    const bool admin = EffectiveAccount().administrator;
    if (name.empty()) {
        h->kind = HandleKind::Server;
    } else if (name[0] == u',') {
        std::u16string_view rest = std::u16string_view(name).substr(1);
        auto take = [&](std::u16string_view word) {
            if (rest.size() > word.size() && rest.substr(0, word.size()) == word &&
                rest[word.size()] == u' ') {
                h->object = std::u16string(rest.substr(word.size() + 1));
                return true;
            }
            return false;
        };
        if (take(u"XcvPort")) {
            h->kind = HandleKind::XcvPort;
            if (!FindPort(h->object))
                return Fail(ERROR_UNKNOWN_PORT);
        } else if (take(u"XcvMonitor")) {
            h->kind = HandleKind::XcvMonitor;
            if (!EqualsNoCase(h->object, kTcpMonitor) && !EqualsNoCase(h->object, u"Local Port"))
                return Fail(ERROR_INVALID_PRINTER_NAME);
        } else {
            return Fail(ERROR_INVALID_PRINTER_NAME);
        }
    } else {
        auto p = LoadPrinter(name);
        if (!p)
            return Fail(ERROR_INVALID_PRINTER_NAME);
        h->printer = p->name;
        h->datatype = p->datatype;
    }
    const bool server = h->kind != HandleKind::Printer;
    ACCESS_MASK asked = MapPrinterAccess(pDefault ? pDefault->DesiredAccess : 0, server, admin);
    if (!admin && (asked & (server ? kServerAdminRights : kPrinterAdminRights)))
        return Fail(ERROR_ACCESS_DENIED);
    h->granted = asked;
    if (pDefault && pDefault->pDatatype)
        h->datatype = pDefault->pDatatype;
    if (pDefault && pDefault->pDevMode) {
        auto dm = TakeDevmode(pDefault->pDevMode);
        if (!dm)
            return Fail(ERROR_INVALID_PARAMETER);
        h->devmode = *dm;
    }
    *phPrinter = InsertPrinterHandle(h);
    return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
    auto h = LookupPrinterHandle(hPrinter);
    if (!h)
        return Fail(ERROR_INVALID_HANDLE);
    // This has to come before the handle is removed, because EndDocPrinter finds the job through
    // the handle. Its result is ignored, so the handle is closed either way.
    if (h->job)
        EndDocPrinter(hPrinter); // a job left open is finished, as the spooler does
    RemovePrinterHandle(hPrinter);
    return TRUE;
}

// Checks everything that can be refused, saves the record, tells the driver and returns a handle
// with full access. The checks come first so that a refused call leaves no printer behind.
HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
    // A server name other than this machine's adds the printer to that (emulated) print server.
    std::u16string server(View(pName));
    // The server may be given with or without its backslashes: "\\PRN1" and "PRN1" mean the same.
    while (!server.empty() && server.front() == u'\\')
        server.erase(0, 1);
    if (IsLocalMachineName(server))
        server.clear();
    else if (!ValidPrinterName(server) || server.size() > 63) {
        // Another server's name must follow the rules of a printer name, so it has no inner
        // backslash, and may have at most 63 characters.
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (Level != 2 || !pPrinter) {
        SetLastError(Level != 2 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!EffectiveAccount().administrator) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(pPrinter);
    PrinterRecord r;
    r.name = View(info->pPrinterName);
    // The bare name is checked before the server is put in front, since the full form contains
    // backslashes and would fail.
    if (!ValidPrinterName(r.name)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    // For server PRN1 and printer Laser the record is named "\\PRN1\Laser", the form OpenPrinterW
    // looks up for a name of another server.
    if (!server.empty())
        r.name = u"\\\\" + server + u"\\" + r.name;
    // The full name is compared, so two servers may each have a printer of the same name.
    if (LoadPrinter(r.name)) {
        SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
        return nullptr;
    }
    // Driver and port must already exist; nothing is installed here. The record takes their own
    // spelling of the names.
    auto driver = LoadDriver(View(info->pDriverName));
    if (!driver) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    auto port = FindPort(View(info->pPortName));
    if (!port) {
        SetLastError(ERROR_UNKNOWN_PORT);
        return nullptr;
    }
    r.driver = driver->name;
    r.port = port->name;
    r.comment = View(info->pComment);
    r.location = View(info->pLocation);
    r.share = View(info->pShareName);
    r.sepFile = View(info->pSepFile);
    r.parameters = View(info->pParameters);
    // A null or empty processor or data type leaves the record's default in place, unlike the
    // texts above, where empty is stored as empty.
    if (info->pPrintProcessor && *info->pPrintProcessor)
        r.processor = info->pPrintProcessor;
    if (info->pDatatype && *info->pDatatype)
        r.datatype = info->pDatatype;
    // Whatever the caller passes, the printer is stored as local and not as a network connection,
    // also when it belongs to another server.
    r.attributes =
        (info->Attributes & ~static_cast<DWORD>(PRINTER_ATTRIBUTE_NETWORK)) | PRINTER_ATTRIBUTE_LOCAL;
    // Priority 0 is not stored; it becomes 1, the lowest.
    r.priority = info->Priority ? info->Priority : 1;
    r.defaultPriority = info->DefaultPriority;
    r.startTime = info->StartTime;
    r.untilTime = info->UntilTime;
    if (info->pDevMode) {
        auto dm = TakeDevmode(info->pDevMode);
        if (!dm) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // The DEVMODE is stored in the form of the printer's driver. This uses the full name, so
        // it comes after the server prefix.
        r.devmode = DevmodeForDriver(*driver, r.name, std::move(*dm));
    }
    // The record is saved before the driver hears of the printer, so the name in the event already
    // belongs to an existing printer.
    if (LONG rc = SavePrinter(r)) {
        SetLastError(static_cast<DWORD>(rc));
        return nullptr;
    }
    // The driver initialises the new printer, without a user interface. Its answer does not undo the
    // printer: a driver that could not initialise it does so when it next needs its data.
    std::u16string added = r.name;
    CallConfigExport(*driver, "DrvPrinterEvent", [&](void* fn) {
        reinterpret_cast<PFN_DrvPrinterEvent>(fn)(added.data(), PRINTER_EVENT_INITIALIZE,
                                                  PRINTER_EVENT_FLAG_NO_UI, 0);
    });
    // Full access needs no further check, since the account was found to be an administrator
    // above.
    auto h = std::make_shared<PrinterHandle>();
    h->printer = r.name;
    h->datatype = r.datatype;
    h->granted = PRINTER_ALL_ACCESS;
    return InsertPrinterHandle(h);
}

BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    // The right comes from the handle: an administrator who opened the printer without asking for
    // DELETE is refused here.
    if (!(h->granted & DELETE))
        return Fail(ERROR_ACCESS_DENIED);
    // The driver hears of it first; its answer does not keep the printer.
    if (auto p = LoadPrinter(h->printer)) {
        if (auto d = LoadDriver(p->driver)) {
            // The driver's function takes a writable name, so it gets a copy and the handle keeps
            // its own.
            std::u16string name = h->printer;
            CallConfigExport(*d, "DrvPrinterEvent", [&](void* fn) {
                reinterpret_cast<PFN_DrvPrinterEvent>(fn)(name.data(), PRINTER_EVENT_DELETE, 0, 0);
            });
        }
    }
    // The jobs go while the printer's key still exists. If removing the key fails afterwards, they
    // are already gone.
    PurgeJobs(h->printer);
    // Must stay in scope until the function returns, so that it covers the deletion of the key.
    AsSpooler as;
    if (LONG rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, PrinterKeyPath(h->printer).c_str()))
        return Fail(static_cast<DWORD>(rc));
    // The handle is not removed with the printer; the caller still has to close it.
    return TRUE;
}

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    SpoolFolderLook look;
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    Account user = EffectiveAccount();
    auto p = LoadPrinter(h->printer);
    if (!p)
        return Fail(ERROR_INVALID_PRINTER_NAME);
    auto img = PrinterImage(*p, Level, user);
    if (!img)
        return Fail(ERROR_INVALID_LEVEL);
    return img->Deliver(pPrinter, cbBuf, pcbNeeded);
}

// Serves level 1 only and builds the answer by hand: the structure first, then the three texts in
// the ANSI code page, one directly after another.
BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    auto p = LoadPrinter(h->printer);
    if (!p)
        return Fail(ERROR_INVALID_PRINTER_NAME);
    // With length -1 the count includes the NUL, so sizes and copies below need no extra byte. A
    // text that cannot be converted becomes a single NUL, which keeps every pointer valid.
    auto ansi = [](const std::u16string& s) {
        int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
        if (n > 0)
            WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, out.data(), n, nullptr, nullptr);
        return out; // with its NUL
    };
    std::string texts[3] = {ansi(Description(*p)), ansi(p->name), ansi(p->comment)};
    // For texts "Laser,Drv,", "Laser" and an empty comment, the 64-bit size is 32 + 11 + 6 + 1 =
    // 50 bytes.
    size_t size = sizeof(PRINTER_INFO_1A);
    for (auto& t : texts)
        size += t.size();
    if (!pcbNeeded)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = static_cast<DWORD>(size);
    // The needed size has been handed out before this, so a first call without a buffer serves to
    // ask for it.
    if (!pPrinter || cbBuf < size)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    // The structure is built in a local and copied at the end, so pPrinter, a plain byte pointer,
    // need not be aligned for it.
    PRINTER_INFO_1A info{};
    info.Flags = 0x00800000;
    char* at = reinterpret_cast<char*>(pPrinter) + sizeof(PRINTER_INFO_1A);
    // The order matches `texts`; the loop pairs the two by index.
    LPSTR* fields[3] = {&info.pDescription, &info.pName, &info.pComment};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(at, texts[i].data(), texts[i].size());
        *fields[i] = at;
        at += texts[i].size();
    }
    std::memcpy(pPrinter, &info, sizeof info);
    return TRUE;
}

// Loads the record, changes this copy and saves it once at the end, so an error found halfway
// through a level drops the earlier changes too. Three cases go their own way: level 9 writes the
// user's setting and not the record, level 7 saves by itself, and a purge acts on the jobs at
// once.
BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    auto p = LoadPrinter(h->printer);
    if (!p)
        return Fail(ERROR_INVALID_PRINTER_NAME);
    const bool administer = (h->granted & PRINTER_ACCESS_ADMINISTER) != 0;
    // Comes before the administrator check because it changes only the caller's own DEVMODE, which
    // every user may do.
    if (Level == 9) {
        if (!pPrinter)
            return Fail(ERROR_INVALID_PARAMETER);
        auto* info = reinterpret_cast<PRINTER_INFO_9W*>(pPrinter);
        std::optional<std::vector<BYTE>> dm;
        // The assignment inside the test runs only for a non-null pointer. A null one leaves `dm`
        // empty without an error, and a null DEVMODE is then passed on.
        if (info->pDevMode && !(dm = TakeDevmode(info->pDevMode)))
            return Fail(ERROR_INVALID_PARAMETER);
        if (dm)
            dm = DevmodeForPrinter(*p, std::move(*dm));
        LONG rc = SetUserDevmode(EffectiveAccount(), p->name, dm ? &*dm : nullptr);
        return rc ? Fail(static_cast<DWORD>(rc)) : TRUE;
    }
    // From here on each level changes the printer for everyone. An unknown level is also answered
    // with access denied when the handle lacks the right.
    if (!administer)
        return Fail(ERROR_ACCESS_DENIED);
    switch (Level) {
    case 0:
        switch (Command) {
        case PRINTER_CONTROL_PAUSE:
            p->status |= PRINTER_STATUS_PAUSED;
            break;
        case PRINTER_CONTROL_RESUME:
            p->status &= ~static_cast<DWORD>(PRINTER_STATUS_PAUSED);
            break;
        case PRINTER_CONTROL_PURGE:
            // The record itself is unchanged by this, yet it is still saved below like the other
            // commands.
            PurgeJobs(p->name);
            break;
        case PRINTER_CONTROL_SET_STATUS:
            if (!pPrinter)
                return Fail(ERROR_INVALID_PARAMETER);
            // Four bytes are read from pPrinter and replace the whole status, so the paused bit
            // set above is lost unless the new value holds it.
            std::memcpy(&p->status, pPrinter, 4);
            break;
        default:
            return Fail(ERROR_INVALID_PRINTER_COMMAND);
        }
        break;
    case 2: {
        if (!pPrinter)
            return Fail(ERROR_INVALID_PARAMETER);
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(pPrinter);
        // The name may be absent or must mean this same printer. For "\\PRN1\Laser" both the full
        // name and plain "Laser" are accepted, the second by putting the server in front.
        if (info->pPrinterName && !EqualsNoCase(View(info->pPrinterName), p->name) &&
            !EqualsNoCase(ServerOf(p->name) + u"\\" + std::u16string(View(info->pPrinterName)), p->name))
            return Fail(ERROR_INVALID_PRINTER_NAME); // renaming is not offered
        // A null pointer in this level means that the field keeps its value. That goes for driver,
        // port, DEVMODE and the texts below.
        if (info->pDriverName) {
            auto d = LoadDriver(info->pDriverName);
            if (!d)
                return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
            p->driver = d->name;
        }
        if (info->pPortName) {
            auto port = FindPort(info->pPortName);
            if (!port)
                return Fail(ERROR_UNKNOWN_PORT);
            p->port = port->name;
        }
        // Stays below the driver change: DevmodeForPrinter reads p->driver, and the DEVMODE has to
        // fit the new driver.
        if (info->pDevMode) {
            auto dm = TakeDevmode(info->pDevMode);
            if (!dm)
                return Fail(ERROR_INVALID_PARAMETER);
            p->devmode = DevmodeForPrinter(*p, std::move(*dm));
        }
        // Null keeps the old text while an empty string clears it, so the two must not be treated
        // alike.
        auto text = [](LPWSTR s, std::u16string& field) {
            if (s)
                field = s;
        };
        text(info->pShareName, p->share);
        text(info->pComment, p->comment);
        text(info->pLocation, p->location);
        text(info->pSepFile, p->sepFile);
        text(info->pPrintProcessor, p->processor);
        text(info->pDatatype, p->datatype);
        text(info->pParameters, p->parameters);
        // Numbers have no form for "not given", so attributes, default priority and times are
        // replaced at every call, zeros included. A caller changing one field should fill the
        // structure from GetPrinterW first.
        p->attributes =
            (info->Attributes & ~static_cast<DWORD>(PRINTER_ATTRIBUTE_NETWORK)) | PRINTER_ATTRIBUTE_LOCAL;
        // The exception among the numbers: priority 0 keeps the old one.
        p->priority = info->Priority ? info->Priority : p->priority;
        p->defaultPriority = info->DefaultPriority;
        p->startTime = info->StartTime;
        p->untilTime = info->UntilTime;
        break;
    }
    // Only port and attributes are taken. The two timeouts are ignored, and reading this level
    // returns fixed values for them.
    case 5: {
        if (!pPrinter)
            return Fail(ERROR_INVALID_PARAMETER);
        auto* info = reinterpret_cast<PRINTER_INFO_5W*>(pPrinter);
        if (info->pPortName) {
            auto port = FindPort(info->pPortName);
            if (!port)
                return Fail(ERROR_UNKNOWN_PORT);
            p->port = port->name;
        }
        p->attributes =
            (info->Attributes & ~static_cast<DWORD>(PRINTER_ATTRIBUTE_NETWORK)) | PRINTER_ATTRIBUTE_LOCAL;
        break;
    }
    case 7: {
        if (!pPrinter)
            return Fail(ERROR_INVALID_PARAMETER);
        auto* info = reinterpret_cast<PRINTER_INFO_7W*>(pPrinter);
        switch (info->dwAction) {
        case DSPRINT_PUBLISH:
        case DSPRINT_REPUBLISH:
            // Both actions make a new identifier, so publishing again replaces the earlier one.
            p->guid = NewGuid();
            p->attributes |= PRINTER_ATTRIBUTE_PUBLISHED;
            break;
        case DSPRINT_UNPUBLISH:
            p->guid.clear();
            p->attributes &= ~static_cast<DWORD>(PRINTER_ATTRIBUTE_PUBLISHED);
            break;
        case DSPRINT_UPDATE:
            // The directory entry, when there is one, is made from the record at every read.
            break;
        default:
            return Fail(ERROR_INVALID_PARAMETER);
        }
        // Saved here rather than at the common end, so that the action is recorded only once the
        // record has been written. DSPRINT_UPDATE changes nothing in the record but is recorded as
        // well.
        LONG rc = SavePrinter(*p);
        if (rc)
            return Fail(static_cast<DWORD>(rc));
        RecordDirectoryAction(p->name, info->dwAction);
        return TRUE;
    }
    case 8: {
        if (!pPrinter)
            return Fail(ERROR_INVALID_PARAMETER);
        auto* info = reinterpret_cast<PRINTER_INFO_8W*>(pPrinter);
        std::optional<std::vector<BYTE>> dm;
        if (info->pDevMode && !(dm = TakeDevmode(info->pDevMode)))
            return Fail(ERROR_INVALID_PARAMETER);
        if (dm)
            dm = DevmodeForPrinter(*p, std::move(*dm));
        // Without a DEVMODE in the structure the printer's stored default is removed.
        p->devmode = dm ? *dm : std::vector<BYTE>();
        break;
    }
    default:
        return Fail(ERROR_INVALID_LEVEL);
    }
    // Reached by levels 0, 2, 5 and 8.
    LONG rc = SavePrinter(*p);
    return rc ? Fail(static_cast<DWORD>(rc)) : TRUE;
}

BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!pcbNeeded || !pcReturned)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (Level != 1 && Level != 2 && Level != 4 && Level != 5)
        return Fail(ERROR_INVALID_LEVEL);
    // A name is looked at only with PRINTER_ENUM_NAME, and then it must be this machine's.
    if ((Flags & PRINTER_ENUM_NAME) && !IsLocalMachineName(View(Name)))
        return Fail(ERROR_INVALID_NAME);
    std::vector<PrinterRecord> printers;
    // Any one of the three flags lists all printers; without them the list stays empty. A printer
    // deleted between reading the names and loading its record is left out.
    if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME | PRINTER_ENUM_DEFAULT))
        for (auto& n : PrinterNames())
            if (auto p = LoadPrinter(n))
                printers.push_back(*p);
    // The level was checked above, so the last branch can only be level 5.
    const size_t fixed = Level == 1   ? sizeof(PRINTER_INFO_1W)
                         : Level == 2 ? sizeof(PRINTER_INFO_2W)
                         : Level == 4 ? sizeof(PRINTER_INFO_4W)
                                      : sizeof(PRINTER_INFO_5W);
    Account user = EffectiveAccount();
    // The fixed parts form an array at the start of the image, which lets the caller index it. At
    // level 4 on 64-bit each takes 24 bytes, so the third printer starts at byte 48.
    Image img(fixed * printers.size());
    for (size_t i = 0; i < printers.size(); ++i) {
        const auto& p = printers[i];
        size_t at = i * fixed;
        if (Level == 1) {
            img.Dword(at + offsetof(PRINTER_INFO_1W, Flags), 0x00800000);
            img.Text(at + offsetof(PRINTER_INFO_1W, pDescription), Description(p));
            img.Text(at + offsetof(PRINTER_INFO_1W, pName), p.name);
            img.Text(at + offsetof(PRINTER_INFO_1W, pComment), p.comment);
        } else if (Level == 2) {
            FillInfo2(img, at, p, CurrentDevmodeFor(p, user));
        } else if (Level == 4) {
            img.Text(at + offsetof(PRINTER_INFO_4W, pPrinterName), p.name);
            img.Dword(at + offsetof(PRINTER_INFO_4W, Attributes), p.attributes);
        } else {
            img.Text(at + offsetof(PRINTER_INFO_5W, pPrinterName), p.name);
            img.Text(at + offsetof(PRINTER_INFO_5W, pPortName), p.port);
            img.Dword(at + offsetof(PRINTER_INFO_5W, Attributes), p.attributes);
        }
    }
    // The count is set only after delivery, so a buffer that is too small leaves it at 0.
    if (!img.Deliver(pPrinterEnum, cbBuf, pcbNeeded))
        return FALSE;
    *pcReturned = static_cast<DWORD>(printers.size());
    return TRUE;
}

DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded) {
    // The null key selects "PrinterDriverData" in DataKey.
    return GetData(hPrinter, nullptr, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                               LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
    // An empty key has to be stopped here: DataKey would take it as "PrinterDriverData" and the
    // call would silently work on the wrong key. The other two Ex functions check for the same
    // reason.
    if (View(pKeyName).empty())
        return ERROR_INVALID_PARAMETER;
    return GetData(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
    return SetData(hPrinter, nullptr, pValueName, Type, pData, cbData);
}

DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                               LPBYTE pData, DWORD cbData) {
    if (View(pKeyName).empty())
        return ERROR_INVALID_PARAMETER;
    return SetData(hPrinter, pKeyName, pValueName, Type, pData, cbData);
}

DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
    return DeleteData(hPrinter, nullptr, pValueName);
}

DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
    if (View(pKeyName).empty())
        return ERROR_INVALID_PARAMETER;
    return DeleteData(hPrinter, pKeyName, pValueName);
}

// Has two modes: with both buffer sizes 0 it reports sizes that fit every value, otherwise it
// returns the value at dwIndex. Names are measured in bytes here but in characters by the
// registry, hence the conversions.
DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                              LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                              LPDWORD pcbData) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return ERROR_INVALID_HANDLE;
    if (!pcbValueName || !pcbData)
        return ERROR_INVALID_PARAMETER;
    RegKey k;
    if (DWORD rc = DataKey(h, nullptr, false, k))
        return rc;
    if (cbValueName == 0 && cbData == 0) {
        // The sizes that fit every value: the longest name (bytes with its NUL) and the largest data.
        DWORD values = 0, longestName = 0, longestData = 0;
        // The registry gives the longest name in characters without its NUL. A longest name of 6
        // characters is reported as 14 bytes.
        if (LONG rc = RegQueryInfoKeyW(k.h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                       &longestName, &longestData, nullptr, nullptr))
            return static_cast<DWORD>(rc);
        if (dwIndex >= values)
            return ERROR_NO_MORE_ITEMS;
        *pcbValueName = (longestName + 1) * sizeof(WCHAR);
        *pcbData = longestData;
        return ERROR_SUCCESS;
    }
    // Large enough for every value name, as the registry allows at most 16383 characters.
    std::vector<WCHAR> name(32768);
    DWORD chars = static_cast<DWORD>(name.size()), type = 0, size = 0;
    LONG rc = RegEnumValueW(k.h, dwIndex, name.data(), &chars, nullptr, &type, nullptr, &size);
    if (rc)
        return static_cast<DWORD>(rc);
    // After the call `chars` no longer counts the NUL, so it is added back before converting to
    // bytes.
    DWORD nameBytes = (chars + 1) * sizeof(WCHAR);
    *pcbValueName = nameBytes;
    *pcbData = size;
    // Both sizes are already handed out, so the caller can allocate and repeat with the same
    // index. Neither buffer is written unless both fit.
    if (cbValueName < nameBytes || cbData < size || !pValueName || (size && !pData))
        return ERROR_MORE_DATA;
    std::memcpy(pValueName, name.data(), nameBytes);
    if (pType)
        *pType = type;
    // The first call replaced the capacity with the name's length; left at that, it would have no
    // room for the NUL and the second call would fail.
    chars = static_cast<DWORD>(name.size());
    DWORD got = cbData;
    rc = RegEnumValueW(k.h, dwIndex, name.data(), &chars, nullptr, nullptr, pData, &got);
    *pcbData = got;
    return static_cast<DWORD>(rc);
}

BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
    if (!pcchBuffer)
        return Fail(ERROR_INVALID_PARAMETER);
    HKEY key = nullptr;
    std::u16string name;
    // The default printer belongs to the user, so it is read from the current user's key, which
    // follows an impersonated thread.
    if (RegOpenCurrentUser(KEY_READ, &key) == ERROR_SUCCESS) {
        HKEY windows = nullptr;
        if (RegOpenKeyExW(key, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", 0, KEY_READ,
                          &windows) == ERROR_SUCCESS) {
            std::u16string device = ReadString(windows, u"Device");
            // The value has the form "Laser,winspool,Ne00:", and the name ends at the first comma.
            // Without a comma the whole text is the name.
            name = device.substr(0, device.find(u','));
            RegCloseKey(windows);
        }
        RegCloseKey(key);
    }
    // A default whose printer has since been deleted counts as no default.
    if (name.empty() || !LoadPrinter(name))
        return Fail(ERROR_FILE_NOT_FOUND);
    // Counted in characters with the NUL: "Laser" needs 6, so a count of 5 fails and 6 is
    // returned.
    if (!pszBuffer || *pcchBuffer <= name.size()) {
        *pcchBuffer = static_cast<DWORD>(name.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(pszBuffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *pcchBuffer = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}

BOOL WINAPI SetDefaultPrinterW(LPCWSTR pszPrinter) {
    // The printer has to exist, and its record supplies the spelling that is stored.
    auto p = LoadPrinter(View(pszPrinter));
    if (!p)
        return Fail(ERROR_INVALID_PRINTER_NAME);
    HKEY key = nullptr;
    if (LONG rc = RegOpenCurrentUser(KEY_ALL_ACCESS, &key))
        return Fail(static_cast<DWORD>(rc));
    HKEY windows = nullptr;
    LONG rc = RegCreateKeyExW(key, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &windows, nullptr);
    // The opened subkey does not depend on its parent, so the parent can be closed before the
    // result is looked at, and no path leaks it.
    RegCloseKey(key);
    if (rc)
        return Fail(static_cast<DWORD>(rc));
    // Written in the form GetDefaultPrinterW takes apart, with the name before the first comma.
    rc = WriteString(windows, u"Device", p->name + u",winspool,Ne00:");
    RegCloseKey(windows);
    return rc ? Fail(static_cast<DWORD>(rc)) : TRUE;
}

// Tries up to three ways in turn: the sheets with a prompt, the sheets' export without one, and
// DrvDocumentProperties. Each step is final only if the driver has the export, which the flags
// `found` and `sheets` report; the result alone cannot tell, as -1 may also be the driver's own
// answer.
LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                PDEVMODEW pDevModeInput, DWORD fMode) {
    if (fMode & DM_IN_PROMPT) {
        bool found = false;
        LONG r =
            PromptDocumentSheets(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, fMode, found);
        if (found)
            return r;
    }
    // Without a prompt, a module with document sheets answers through them without a sheet: the size of its
    // DEVMODE first (the output's room), then the copy; else through DrvDocumentProperties.
    using SheetsFn = LONG(WINAPI*)(PPROPSHEETUI_INFO, LPARAM);
    // Kept apart from the result so that a failing answer of the driver is returned and not taken
    // for a missing export.
    bool sheets = false;
    LONG viaSheets = CallDriverUi<SheetsFn>(hPrinter, pDeviceName, "DrvDocumentPropertySheets",
                                            [&](SheetsFn fn, HANDLE h, PWSTR device) {
                                                sheets = true;
                                                DOCUMENTPROPERTYHEADER header{};
                                                header.cbSize = sizeof(header);
                                                header.hPrinter = h;
                                                header.pszPrinterName = device;
                                                LONG size = fn(nullptr, reinterpret_cast<LPARAM>(&header));
                                                // Mode 0 asks for nothing but the DEVMODE size, so
                                                // the first call already has the answer. A failed
                                                // size query is also returned as it is.
                                                if (fMode == 0 || size <= 0)
                                                    return size;
                                                header.pdmIn = pDevModeInput;
                                                header.pdmOut = pDevModeOutput;
                                                header.cbOut = static_cast<DWORD>(size);
                                                header.fMode = fMode;
                                                LONG r = fn(nullptr, reinterpret_cast<LPARAM>(&header));
                                                // Callers of DocumentPropertiesW expect IDOK from a
                                                // successful copy, so every positive result becomes
                                                // that; zero and negative ones pass unchanged.
                                                return r > 0 ? static_cast<LONG>(IDOK) : r;
                                            });
    if (sheets)
        return viaSheets;
    using Fn = LONG(WINAPI*)(HWND, HANDLE, PWSTR, PDEVMODEW, PDEVMODEW, DWORD);
    // fMode goes through unchanged, so a driver without document sheets shows its own dialog when
    // a prompt was asked for.
    return CallDriverUi<Fn>(hPrinter, pDeviceName, "DrvDocumentProperties",
                            [&](Fn fn, HANDLE h, PWSTR device) {
                                return fn(hWnd, h, device, pDevModeOutput, pDevModeInput, fMode);
                            });
}

// Same order as DocumentPropertiesW with a prompt: the sheets first, with the mode fixed to the
// advanced page, prompting and writing the output, then the driver's own advanced export.
LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                        PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput) {
    bool found = false;
    LONG r = PromptDocumentSheets(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput,
                                  DM_ADVANCED | DM_IN_PROMPT | DM_OUT_BUFFER, found);
    if (found)
        return r;
    using Fn = LONG(WINAPI*)(HWND, HANDLE, PWSTR, PDEVMODEW, PDEVMODEW);
    return CallDriverUi<Fn>(
        hPrinter, pDeviceName, "DrvAdvancedDocumentProperties",
        [&](Fn fn, HANDLE h, PWSTR device) { return fn(hWnd, h, device, pDevModeOutput, pDevModeInput); });
}

int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput,
                               const DEVMODEW* pDevMode) {
    using Fn = DWORD(WINAPI*)(HANDLE, PWSTR, WORD, PVOID, PDEVMODEW);
    // There is no handle in this call, so CallDriverUi opens the printer by device name and closes
    // it again. Failure there gives -1, and the cast to LONG turns a driver's 0xFFFFFFFF into the
    // same -1.
    return static_cast<int>(
        CallDriverUi<Fn>(nullptr, pDevice, "DrvDeviceCapabilities", [&](Fn fn, HANDLE h, PWSTR device) {
            // The driver's prototype has no const on the DEVMODE, which is the only reason for the
            // cast.
            return static_cast<LONG>(fn(h, device, fwCapability, pOutput, const_cast<PDEVMODEW>(pDevMode)));
        }));
}

} // extern "C"
