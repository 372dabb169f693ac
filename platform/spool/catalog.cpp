// Drivers, forms, ports and the port monitors' Xcv data.
//
// Forms: the built-in forms (the paper sizes of the DMPAPER numbers 1 to 47 in that order, then a few
// more) followed by the user forms in the order they were added; user forms are values of the Forms key,
// each a 28-byte record {width, height, left, top, right, bottom, flags} in micrometres.
#include "store.hpp"

#include <winplat/machine.hpp>
#include <winplat/spooler.hpp>
#include <winplat/text.hpp>

#include <winddiui.h>

#include <sys/stat.h>

using namespace winplat;
using namespace winplat::spool;

namespace {

// Implements the spooler calls for printer drivers, paper forms, ports and port monitor data.
// Drivers and user forms are kept in the registry, while built-in forms come from a table in the
// code. The list calls gather their records, lay them out in an Image sized for the fixed parts,
// and let Deliver pass the result to the caller's buffer. Changes first check rights and input and
// only then write. Errors mostly leave through Fail, which stores the code as the last error and
// returns false so that a check and its exit fit in one statement.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// One form in memory, whether built in or added by a user. Lengths are in micrometres, and area is
// the printable rectangle measured from the top left corner of the sheet. flags is FORM_BUILTIN or
// FORM_USER and decides whether the form may be changed or deleted.
struct Form {
    std::u16string name;
    LONG width, height;
    RECTL area;
    DWORD flags;
};

struct BuiltIn {
    const char16_t* name;
    LONG width, height; // micrometres
};

// Sizes in micrometres; inch sizes are exact (25,400 per inch).
const BuiltIn kBuiltIn[] = {
    {u"Letter", 215900, 279400},
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
    {u"B4 (ISO)", 250000, 353000},
    {u"Japanese Postcard", 100000, 148000},
    {u"9x11", 228600, 279400},
    {u"10x11", 254000, 279400},
    {u"15x11", 381000, 279400},
    {u"Envelope Invite", 220000, 220000},
    {u"A6", 105000, 148000},
    {u"B6 (JIS)", 128000, 182000},
    {u"Double Japan Postcard Rotated", 148000, 200000},
    {u"Japanese Envelope Chou #3", 120000, 235000},
    {u"Japanese Envelope Chou #4", 90000, 205000},
    {u"SRA3", 320000, 450000},
};

// Builds the list afresh on each call, so registry changes show at once. Built-in forms come
// first, with the whole sheet as printable area; if the Forms key cannot be opened, they are the
// entire result.
std::vector<Form> Forms() {
    std::vector<Form> forms;
    for (const auto& b : kBuiltIn)
        forms.push_back(Form{b.name, b.width, b.height, RECTL{0, 0, b.width, b.height}, FORM_BUILTIN});
    RegKey key;
    if (OpenKey(HKEY_LOCAL_MACHINE, kFormsKey, false, key) != ERROR_SUCCESS)
        return forms;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD chars = 256, type = 0, size = 0;
        BYTE data[64];
        // The buffer is larger than a valid record, so one that is slightly too long is still read
        // and then refused by the size test. chars and size are set anew for each value because
        // the call overwrites both.
        size = sizeof data;
        LONG rc = RegEnumValueW(key.h, i, name, &chars, nullptr, &type, data, &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS || type != REG_BINARY || size != 28)
            continue; // a damaged entry is not a form
        // Only the first six numbers (24 of the 28 bytes) are used. The stored flags are not read,
        // since whatever comes from this key is a user form.
        LONG v[6];
        std::memcpy(v, data, sizeof v);
        forms.push_back(
            Form{std::u16string(name, chars), v[0], v[1], RECTL{v[2], v[3], v[4], v[5]}, FORM_USER});
    }
    return forms;
}

// Writes one FORM_INFO_1W whose fixed part begins at offset at. In a list of several forms, each
// offset is the index times the structure size.
void FillForm(Image& img, size_t at, const Form& f) {
    using R = FORM_INFO_1W;
    img.Dword(at + offsetof(R, Flags), f.flags);
    img.Text(at + offsetof(R, pName), f.name);
    SIZEL size{f.width, f.height};
    img.Put(at + offsetof(R, Size), &size, sizeof size);
    img.Put(at + offsetof(R, ImageableArea), &f.area, sizeof f.area);
}

// Form changes need administer rights on a printer or server handle.
std::shared_ptr<PrinterHandle> FormAdmin(HANDLE hPrinter) {
    auto h = LookupPrinterHandle(hPrinter);
    if (!h || (h->kind != HandleKind::Printer && h->kind != HandleKind::Server)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The needed right depends on the kind of handle, and it is tested against the rights recorded
    // in the handle, not against the thread's current account.
    ACCESS_MASK need = h->kind == HandleKind::Printer ? PRINTER_ACCESS_ADMINISTER : SERVER_ACCESS_ADMINISTER;
    if (!(h->granted & need)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return h;
}

// Returns the error to report, or nothing when the form is acceptable. AddFormW and SetFormW both
// pass through here before StoreForm, which does no checks of its own.
std::optional<DWORD> CheckForm(const FORM_INFO_1W* f) {
    std::u16string_view name = View(f->pName);
    if (name.empty() || name.size() > 63)
        return ERROR_INVALID_FORM_NAME;
    // Callers may not create forms that claim to be built in.
    if (f->Flags != FORM_USER)
        return ERROR_INVALID_PARAMETER;
    const RECTL& a = f->ImageableArea;
    // The printable area must lie within the sheet and must not be empty. On a 210000 by 297000
    // sheet, right may be 210000 but not 210001, and left equal to right is refused.
    if (f->Size.cx <= 0 || f->Size.cy <= 0 || a.left < 0 || a.top < 0 || a.right > f->Size.cx ||
        a.bottom > f->Size.cy || a.left >= a.right || a.top >= a.bottom)
        return ERROR_INVALID_FORM_SIZE;
    return std::nullopt;
}

// Writes the form as a registry value named after it, replacing a value of the same name. Callers
// must have checked for duplicates when they mean to add.
DWORD StoreForm(const FORM_INFO_1W* f) {
    RegKey key;
    if (LONG rc = OpenKey(HKEY_LOCAL_MACHINE, kFormsKey, true, key))
        return static_cast<DWORD>(rc);
    // The order must match what Forms reads back: width, height, then the four edges, then flags.
    // Seven LONGs make the 28 bytes that Forms insists on.
    LONG v[7] = {f->Size.cx,
                 f->Size.cy,
                 f->ImageableArea.left,
                 f->ImageableArea.top,
                 f->ImageableArea.right,
                 f->ImageableArea.bottom,
                 0};
    return static_cast<DWORD>(WriteValue(key.h, std::u16string(View(f->pName)), REG_BINARY, v, 28));
}

// Ignores case and returns the first match. Built-in forms stand first in the list, so one of them
// wins over a user value with the same name.
std::optional<Form> FindForm(std::u16string_view name) {
    for (auto& f : Forms())
        if (EqualsNoCase(f.name, name))
            return f;
    return std::nullopt;
}

// The driver of the printer behind a handle.
std::optional<DriverRecord> DriverOf(HANDLE hPrinter) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return std::nullopt;
    // A printer that cannot be loaded and a driver that cannot be loaded both end in
    // ERROR_UNKNOWN_PRINTER_DRIVER. When the handle itself is refused, the function returns before
    // this and sets no error of its own.
    auto p = LoadPrinter(h->printer);
    auto d = p ? LoadDriver(p->driver) : std::nullopt;
    if (!d)
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return d;
}

// A null or empty name stands for the single environment supported here; any other text must match
// it, ignoring case.
bool KnownEnvironment(LPWSTR env) {
    return !env || !*env || EqualsNoCase(View(env), kEnvironment);
}

// Cuts at the last separator of either kind. A path without one is returned whole, and a path that
// ends in one gives an empty name.
std::u16string FileName(std::u16string_view path) {
    size_t sep = path.find_last_of(u"\\/");
    return std::u16string(sep == std::u16string_view::npos ? path : path.substr(sep + 1));
}

// What the driver's user-interface module hears when the driver is added: the driver event, and for a driver
// that was installed already an upgrade of each of its printers (level 2, then level 1 when that is refused).
// Their answers do not undo the installation.
void DriverEvents(const DriverRecord& d, DWORD level, LPBYTE pDriverInfo, bool upgrade) {
    CallConfigExport(d, "DrvDriverEvent", [&](void* fn) {
        using Fn = BOOL(WINAPI*)(DWORD, DWORD, LPBYTE, LPARAM);
        reinterpret_cast<Fn>(fn)(DRIVER_EVENT_INITIALIZE, level, pDriverInfo, 0);
    });
    if (upgrade) {
        std::u16string folder = DriverFilePath(u"");
        // Trailing separators are removed because the folder is handed to the driver as a
        // directory name.
        while (!folder.empty() && folder.back() == u'\\')
            folder.pop_back();
        for (const std::u16string& printer : PrinterNames()) {
            auto p = LoadPrinter(printer);
            // Only printers that use this driver are told; a printer that can no longer be loaded
            // is passed over.
            if (!p || p->driver != d.name)
                continue;
            // The driver's structures take pointers to writable text, so each printer gets local
            // copies. They outlive the call below, which is as long as the pointers inside two and
            // one need to hold.
            std::u16string printerName = printer, driverName = d.name;
            std::u16string driverPath = DriverFilePath(d.driverFile), dataPath = DriverFilePath(d.dataFile),
                           configPath = DriverFilePath(d.configFile);
            CallConfigExport(d, "DrvUpgradePrinter", [&](void* fn) {
                auto upgradePrinter = reinterpret_cast<PFN_DrvUpgradePrinter>(fn);
                DRIVER_UPGRADE_INFO_2 two{};
                two.pPrinterName = printerName.data();
                two.pOldDriverDirectory = folder.data();
                two.cVersion = d.version;
                two.pName = driverName.data();
                two.pDriverPath = driverPath.data();
                two.pDataFile = dataPath.data();
                two.pConfigFile = configPath.data();
                // The level 1 structure carries only the printer name and the old driver folder,
                // for drivers that do not accept level 2.
                if (!upgradePrinter(2, reinterpret_cast<LPBYTE>(&two))) {
                    DRIVER_UPGRADE_INFO_1 one{printerName.data(), folder.data()};
                    upgradePrinter(1, reinterpret_cast<LPBYTE>(&one));
                }
            });
        }
    }
}

} // namespace

extern "C" {

// Installs or replaces a driver record. The files are not copied: paths are cut to file names, and
// the driver, data and configuration files must already be in the driver folder. Input, rights and
// files are checked before the first registry write, so a refused request leaves the store as it
// was.
BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
    if (!IsLocalMachineName(View(pName)))
        return Fail(ERROR_INVALID_NAME);
    if (Level != 2 && Level != 3)
        return Fail(ERROR_INVALID_LEVEL);
    if (!pDriverInfo)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!EffectiveAccount().administrator)
        return Fail(ERROR_ACCESS_DENIED);
    // Level 2 has the same leading fields as level 3, so one pointer type serves both. The fields
    // from pHelpFile on exist only at level 3 and must not be read at level 2.
    auto* info = reinterpret_cast<DRIVER_INFO_3W*>(pDriverInfo);
    std::u16string name(View(info->pName));
    // The name becomes a registry key name below, where a backslash would create a nested key.
    if (name.empty() || name.size() > 250 || name.find(u'\\') != std::u16string::npos ||
        name.find(u',') != std::u16string::npos)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!KnownEnvironment(info->pEnvironment))
        return Fail(ERROR_INVALID_ENVIRONMENT);
    DriverRecord d;
    d.name = name;
    d.driverFile = FileName(View(info->pDriverPath));
    d.dataFile = FileName(View(info->pDataFile));
    d.configFile = FileName(View(info->pConfigFile));
    if (Level == 3) {
        d.helpFile = FileName(View(info->pHelpFile));
        d.monitor = View(info->pMonitorName);
        d.datatype = View(info->pDefaultDataType);
        // The input is a run of NUL-terminated names ended by an empty one; each step moves past a
        // name and its NUL. A null pointer means that there are no dependent files.
        for (LPCWSTR p = info->pDependentFiles; p && *p; p += std::u16string_view(p).size() + 1)
            d.dependents.push_back(FileName(p));
    }
    // The driver's files must already lie in the driver folder.
    for (const auto& file : {d.driverFile, d.dataFile, d.configFile}) {
        // An empty file name yields no host path, so leaving out any of the three required files
        // is reported as file not found.
        auto host = file.empty() ? std::nullopt : HostPath(DriverFilePath(file));
        struct stat st {};
        if (!host || ::stat(host->c_str(), &st) != 0)
            return Fail(ERROR_FILE_NOT_FOUND);
    }
    // This has to be asked before the key is created and filled; afterwards the new record could
    // be taken for an earlier installation and its printers would be sent an upgrade.
    const bool upgrade = LoadDriver(name).has_value();
    RegKey key;
    if (LONG rc = OpenKey(HKEY_LOCAL_MACHINE, std::u16string(kDriversKey) + u"\\" + name, true, key))
        return Fail(static_cast<DWORD>(rc));
    // This object lives until the function returns, so the registry writes and the driver's event
    // calls both happen within its scope.
    AsSpooler as;
    std::u16string multi;
    // Builds the REG_MULTI_SZ form. For a.dll and b.dll it holds 6 + 6 characters and a closing
    // NUL, so 13 characters or 26 bytes; without dependents only the closing NUL is written.
    for (auto& f : d.dependents)
        multi += f + u'\0';
    multi += u'\0';
    // The values are written one after another, and the first failure skips the rest. The driver's
    // module is told only when all of them succeeded.
    LONG rc = WriteString(key.h, u"Name", d.name);
    if (!rc)
        rc = WriteString(key.h, u"Driver", d.driverFile);
    if (!rc)
        rc = WriteString(key.h, u"Data File", d.dataFile);
    if (!rc)
        rc = WriteString(key.h, u"Configuration File", d.configFile);
    if (!rc)
        rc = WriteString(key.h, u"Help File", d.helpFile);
    if (!rc)
        rc = WriteString(key.h, u"Monitor", d.monitor);
    if (!rc)
        rc = WriteString(key.h, u"Datatype", d.datatype);
    if (!rc)
        rc = WriteValue(key.h, u"Dependent Files", REG_MULTI_SZ, multi.data(),
                        static_cast<DWORD>(multi.size() * sizeof(char16_t)));
    if (!rc)
        rc = WriteDword(key.h, u"Version", 3);
    if (rc)
        return Fail(static_cast<DWORD>(rc));
    // The key is closed before code from the driver runs, and h is cleared so that key no longer
    // refers to a closed handle.
    RegCloseKey(key.h);
    key.h = nullptr;
    DriverEvents(d, Level, pDriverInfo, upgrade);
    return TRUE;
}

BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                              DWORD cbBuf, LPDWORD pcbNeeded) {
    if (!KnownEnvironment(pEnvironment))
        return Fail(ERROR_INVALID_ENVIRONMENT);
    if (Level < 1 || Level > 3)
        return Fail(ERROR_INVALID_LEVEL);
    MachineHiveLook look;
    auto d = DriverOf(hPrinter);
    if (!d)
        return FALSE;
    const std::u16string env = kEnvironment;
    const size_t fixed = Level == 1   ? sizeof(DRIVER_INFO_1W)
                         : Level == 2 ? sizeof(DRIVER_INFO_2W)
                                      : sizeof(DRIVER_INFO_3W);
    Image img(fixed);
    using R = DRIVER_INFO_3W;
    if (Level == 1) {
        img.Text(offsetof(DRIVER_INFO_1W, pName), d->name);
    } else {
        img.Dword(offsetof(R, cVersion), d->version);
        img.Text(offsetof(R, pName), d->name);
        img.Text(offsetof(R, pEnvironment), env);
        img.Text(offsetof(R, pDriverPath), DriverFilePath(d->driverFile));
        img.Text(offsetof(R, pDataFile), DriverFilePath(d->dataFile));
        img.Text(offsetof(R, pConfigFile), DriverFilePath(d->configFile));
    }
    if (Level == 3) {
        std::u16string help = DriverFilePath(d->helpFile);
        img.Text(offsetof(R, pHelpFile), help);
        // The dependent files: a list of NUL-terminated full paths ended by an empty one.
        std::u16string multi;
        for (auto& f : d->dependents)
            multi += DriverFilePath(f) + u'\0';
        img.Text(offsetof(R, pDependentFiles), multi);
        img.Text(offsetof(R, pMonitorName), d->monitor);
        img.Text(offsetof(R, pDefaultDataType), d->datatype);
    }
    return img.Deliver(pDriverInfo, cbBuf, pcbNeeded);
}

BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                       LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
    if (!IsLocalMachineName(View(pName)))
        return Fail(ERROR_INVALID_NAME);
    if (!KnownEnvironment(pEnvironment))
        return Fail(ERROR_INVALID_ENVIRONMENT);
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded)
        return Fail(ERROR_INVALID_PARAMETER);
    std::u16string dir = kDriverDirectory;
    // The size is in bytes and includes the NUL. It is stored before the buffer is tested, so a
    // call that fails for lack of space still tells the caller how much to allocate.
    DWORD bytes = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
    *pcbNeeded = bytes;
    if (!pDriverDirectory || cbBuf < bytes)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(pDriverDirectory, dir.c_str(), bytes);
    return TRUE;
}

BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned) {
    auto h = LookupPrinterHandle(hPrinter);
    if (!h || (h->kind != HandleKind::Printer && h->kind != HandleKind::Server))
        return Fail(ERROR_INVALID_HANDLE);
    if (!pcReturned || !pcbNeeded)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    // The list is read once and used for both the layout and the count, so the two agree.
    // *pcReturned was set to 0 earlier and gets the real number only after delivery succeeds.
    auto forms = Forms();
    Image img(forms.size() * sizeof(FORM_INFO_1W));
    for (size_t i = 0; i < forms.size(); ++i)
        FillForm(img, i * sizeof(FORM_INFO_1W), forms[i]);
    if (!img.Deliver(pForm, cbBuf, pcbNeeded))
        return FALSE;
    *pcReturned = static_cast<DWORD>(forms.size());
    return TRUE;
}

// Finds the form by name, ignoring case, and returns it with the spelling kept in the table or
// registry. Reading needs only a printer or server handle, not the administer right.
BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                     LPDWORD pcbNeeded) {
    auto h = LookupPrinterHandle(hPrinter);
    if (!h || (h->kind != HandleKind::Printer && h->kind != HandleKind::Server))
        return Fail(ERROR_INVALID_HANDLE);
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    auto f = FindForm(View(pFormName));
    if (!f)
        return Fail(ERROR_INVALID_FORM_NAME);
    Image img(sizeof(FORM_INFO_1W));
    FillForm(img, 0, *f);
    return img.Deliver(pForm, cbBuf, pcbNeeded);
}

BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
    if (!FormAdmin(hPrinter))
        return FALSE;
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    if (!pForm)
        return Fail(ERROR_INVALID_PARAMETER);
    auto* f = reinterpret_cast<FORM_INFO_1W*>(pForm);
    if (auto bad = CheckForm(f))
        return Fail(*bad);
    // Storing would silently replace an existing value, so a name already taken is refused first.
    // The test covers the built-in names too and ignores case.
    if (FindForm(View(f->pName)))
        return Fail(ERROR_FILE_EXISTS);
    DWORD rc = StoreForm(f);
    return rc ? Fail(rc) : TRUE;
}

// Replaces the size and printable area of a user form. The form must exist already, and built-in
// forms cannot be changed.
BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
    if (!FormAdmin(hPrinter))
        return FALSE;
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    if (!pForm)
        return Fail(ERROR_INVALID_PARAMETER);
    auto existing = FindForm(View(pFormName));
    if (!existing)
        return Fail(ERROR_INVALID_FORM_NAME);
    if (existing->flags == FORM_BUILTIN)
        return Fail(ERROR_INVALID_PARAMETER);
    // Works on a copy so that the caller's structure is not modified when the name is replaced.
    // Using the stored name makes StoreForm overwrite the same value, whatever pName the caller
    // supplied; existing must stay alive while f points into it.
    FORM_INFO_1W f = *reinterpret_cast<FORM_INFO_1W*>(pForm);
    f.pName = existing->name.data(); // the form keeps its name
    if (auto bad = CheckForm(&f))
        return Fail(*bad);
    DWORD rc = StoreForm(&f);
    return rc ? Fail(rc) : TRUE;
}

BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
    if (!FormAdmin(hPrinter))
        return FALSE;
    auto existing = FindForm(View(pFormName));
    if (!existing)
        return Fail(ERROR_INVALID_FORM_NAME);
    // Built-in forms come from the table in the code and have no registry value to delete.
    if (existing->flags == FORM_BUILTIN)
        return Fail(ERROR_INVALID_PARAMETER);
    RegKey key;
    if (LONG rc = OpenKey(HKEY_LOCAL_MACHINE, kFormsKey, false, key))
        return Fail(static_cast<DWORD>(rc));
    AsSpooler as;
    // Deletes by the stored spelling rather than by the text the caller passed.
    LONG rc = RegDeleteValueW(key.h, existing->name.c_str());
    return rc ? Fail(static_cast<DWORD>(rc)) : TRUE;
}

BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned) {
    if (!IsLocalMachineName(View(pName)))
        return Fail(ERROR_INVALID_NAME);
    if (!pcReturned || !pcbNeeded)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (Level != 1 && Level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    auto ports = Ports();
    // Level 1 entries hold only a name, so the entry size and the offset of each entry depend on
    // the level.
    size_t fixed = Level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
    Image img(ports.size() * fixed);
    for (size_t i = 0; i < ports.size(); ++i) {
        size_t at = i * fixed;
        const auto& p = ports[i];
        if (Level == 1) {
            img.Text(at + offsetof(PORT_INFO_1W, pName), p.name);
            continue;
        }
        using R = PORT_INFO_2W;
        img.Text(at + offsetof(R, pPortName), p.name);
        img.Text(at + offsetof(R, pMonitorName), p.monitor);
        img.Text(at + offsetof(R, pDescription), p.description);
        // A TCP port is reported as readable and network-attached as well as writable; other ports
        // are write-only.
        img.Dword(at + offsetof(R, fPortType),
                  p.tcp ? PORT_TYPE_WRITE | PORT_TYPE_READ | PORT_TYPE_NET_ATTACHED : PORT_TYPE_WRITE);
    }
    // When the buffer does not suffice, the function returns here and *pcReturned keeps the 0 set
    // above.
    if (!img.Deliver(pPort, cbBuf, pcbNeeded))
        return FALSE;
    *pcReturned = static_cast<DWORD>(ports.size());
    return TRUE;
}

// The port monitors' data: the standard TCP/IP port answers its address, port number and protocol.
BOOL WINAPI XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE, DWORD, PBYTE pOutputData, DWORD cbOutputData,
                     PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
    auto h = LookupPrinterHandle(hXcv);
    if (!h || (h->kind != HandleKind::XcvPort && h->kind != HandleKind::XcvMonitor))
        return Fail(ERROR_INVALID_HANDLE);
    if (!pcbOutputNeeded || !pdwStatus || !pszDataName)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcbOutputNeeded = 0;
    // Only a port handle leads to a port. With a monitor handle port stays empty, so each query
    // ends in the branch for data that is not kept.
    auto port = h->kind == HandleKind::XcvPort ? FindPort(h->object) : std::nullopt;
    std::vector<BYTE> answer;
    std::u16string_view what = pszDataName;
    // Both names give the same host text, copied with its NUL. A host called printer1 takes 9 * 2
    // = 18 bytes. The names are compared exactly, case included.
    if (port && port->tcp && (what == u"IPAddress" || what == u"HostAddress")) {
        answer.resize((port->host.size() + 1) * sizeof(WCHAR));
        std::memcpy(answer.data(), port->host.c_str(), answer.size());
    } else if (port && port->tcp && (what == u"PortNumber" || what == u"Protocol")) {
        DWORD v = what == u"PortNumber" ? port->portNumber : 1; // raw
        answer.resize(4);
        std::memcpy(answer.data(), &v, 4);
    } else {
        // This monitor keeps no such data.
        *pdwStatus = ERROR_INVALID_PARAMETER;
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *pcbOutputNeeded = static_cast<DWORD>(answer.size());
    // A short buffer is not a failure of the call itself: it returns TRUE and reports the shortage
    // through *pdwStatus, with the size already in *pcbOutputNeeded. Callers must therefore check
    // the status as well as the return value.
    if (!pOutputData || cbOutputData < answer.size()) {
        *pdwStatus = ERROR_INSUFFICIENT_BUFFER;
        return TRUE;
    }
    std::memcpy(pOutputData, answer.data(), answer.size());
    *pdwStatus = ERROR_SUCCESS;
    return TRUE;
}

} // extern "C"
