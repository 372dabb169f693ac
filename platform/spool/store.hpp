// Shared inside of the spooler room: its registry records, the printer handle table and the packing of
// the variable-size records that the spooler functions answer with.
#pragma once

#include <winplat/security.hpp>
#include <winplat/spooler.hpp>

#include <windows.h>
#include <winreg.h>
#include <winspool.h>

#include <compstui.h>
#include <winddiui.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace winplat::spool {

constexpr const char16_t* kEnvironment = u"Windows x64";
constexpr const char16_t* kPrintersKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
constexpr const char16_t* kDriversKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
// Printers of other print servers, for connections "\\<server>\<printer>":
// Servers\<server>\Printers\<printer>.
constexpr const char16_t* kServersKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Servers";
constexpr const char16_t* kFormsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";
constexpr const char16_t* kTcpMonitor = u"Standard TCP/IP Port";
constexpr const char16_t* kTcpPortsKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";
constexpr const char16_t* kLocalPortsKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";
constexpr const char16_t* kDriverDirectory = u"C:\\Windows\\System32\\spool\\drivers\\x64";
constexpr const char16_t* kSpoolDirectory = u"C:\\Windows\\System32\\spool\\PRINTERS";

// The spooler's own work runs as SYSTEM; the caller's account is taken before.
class AsSpooler {
public:
    AsSpooler() : scope_(SpoolerAccount()) {}

private:
    ScopedThreadAccount scope_;
};

// An open registry key, closed with the object.
struct RegKey {
    HKEY h = nullptr;
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() {
        if (h)
            RegCloseKey(h);
    }
};

// These run as SYSTEM themselves.
LONG OpenKey(HKEY root, const std::u16string& path, bool create, RegKey& key);
std::optional<std::vector<BYTE>> ReadValue(HKEY key, const std::u16string& name, DWORD* type = nullptr);
std::u16string ReadString(HKEY key, const std::u16string& name);
DWORD ReadDword(HKEY key, const std::u16string& name, DWORD fallback);
LONG WriteValue(HKEY key, const std::u16string& name, DWORD type, const void* data, DWORD size);
LONG WriteString(HKEY key, const std::u16string& name, const std::u16string& value);
LONG WriteDword(HKEY key, const std::u16string& name, DWORD value);
std::vector<std::u16string> SubkeyNames(HKEY key);

struct PrinterRecord {
    std::u16string name, port, driver, processor = u"winprint", datatype = u"RAW", comment, location, share,
                                       sepFile, parameters, guid;
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL, status = 0, priority = 1, defaultPriority = 0, startTime = 0,
          untilTime = 0;
    std::vector<BYTE> devmode; // the global default, empty when there is none
};
std::optional<PrinterRecord> LoadPrinter(std::u16string_view name);
LONG SavePrinter(const PrinterRecord& record);
std::vector<std::u16string> PrinterNames();
std::u16string PrinterKeyPath(std::u16string_view name);
// The server of a connection name "\\<server>\<printer>" ("\\<server>"), or empty for a local printer.
std::u16string ServerOf(std::u16string_view name);
// Splits a connection name into server and printer; false when it is not one.
bool SplitConnection(std::u16string_view name, std::u16string& server, std::u16string& printer);
// The per-user DEVMODE of an account for a printer; empty when there is none.
std::vector<BYTE> UserDevmode(const Account& account, std::u16string_view printer);
LONG SetUserDevmode(const Account& account, std::u16string_view printer, const std::vector<BYTE>* devmode);
// The DEVMODE a user sees as the printer's default: the user's own, else the global one.
std::vector<BYTE> CurrentDevmodeFor(const PrinterRecord& printer, const Account& user);
// Jobs queued for a printer; removing all of them.
DWORD CountJobs(const std::u16string& printer);
bool PurgeJobs(const std::u16string& printer);

struct DriverRecord {
    std::u16string name, driverFile, dataFile, configFile, helpFile, monitor, datatype;
    std::vector<std::u16string> dependents;
    DWORD version = 3;
};
std::optional<DriverRecord> LoadDriver(std::u16string_view name);
// One look at the spool folder for the whole of one call of the print service: the folder is checked (and
// made again when it is missing) at the first use in the call only. Code of a driver called meanwhile looks
// for itself.
class SpoolFolderLook {
public:
    SpoolFolderLook();
    ~SpoolFolderLook();
    SpoolFolderLook(const SpoolFolderLook&) = delete;
    SpoolFolderLook& operator=(const SpoolFolderLook&) = delete;
    // Whether the current call has checked the folder already; Seen() records that it has.
    static bool Checked();
    static void Seen();
};
std::u16string DriverFilePath(const std::u16string& file); // the full Windows path in the driver folder
// Calls an export of a driver's user-interface module, loaded for the call, and keeps the caller's last
// error; false (call not made) when the module or the export is missing.
bool CallConfigExport(const DriverRecord& driver, const char* exportName,
                      const std::function<void(void* fn)>& call);

// A DEVMODE given to the spooler for a printer, in the form its driver keeps: when its size, private size or
// driver version differ from the driver's default, the driver's DrvConvertDevMode converts it. A driver
// without the export, or one that cannot convert it, leaves it as given. Not nested: a call made while the
// driver converts (the driver reading the printer) keeps its DEVMODE as it is.
std::vector<BYTE> DevmodeForDriver(const DriverRecord& driver, const std::u16string& printer,
                                   std::vector<BYTE> devmode);

struct PortRecord {
    std::u16string name, monitor, description;
    bool tcp = false;
    std::u16string host;
    DWORD portNumber = 9100;
};
std::vector<PortRecord> Ports();
std::optional<PortRecord> FindPort(std::u16string_view name);

// Checks a DEVMODE given by a caller; returns its bytes (dmSize + dmDriverExtra), or nullopt.
std::optional<std::vector<BYTE>> TakeDevmode(const DEVMODEW* devmode);

// What tells one version of a file from another: a header is replaced whole (written aside, renamed over).
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// A file descriptor owned by one handle, closed with it.
class SpoolFile {
public:
    SpoolFile() = default;
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    ~SpoolFile() { Close(); }
    int Get() const { return fd_; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    void Close();

private:
    int fd_ = -1;
};

// Printer handles.
enum class HandleKind { Server, Printer, XcvPort, XcvMonitor };
struct PrinterHandle {
    HandleKind kind = HandleKind::Printer;
    std::u16string printer; // canonical printer name
    std::u16string object;  // port or monitor of an Xcv handle
    ACCESS_MASK granted = 0;
    std::u16string datatype;
    std::vector<BYTE> devmode;
    DWORD job = 0; // the job this handle is spooling, 0 when none
    bool inPage = false;
    // The open job's files, found once when it starts, and its header as WritePrinter last found it
    // queued: the header is read again only when it was replaced or removed since.
    std::string jobHeader, jobSpool;
    std::optional<FileStamp> jobStamp;
    SpoolFile
        jobHeaderFile; // that header, open: while it is still linked, its stamp is read without its path
    SpoolFile jobFile; // the spool file open for appending, from the first write to the job's end
};
HANDLE InsertPrinterHandle(std::shared_ptr<PrinterHandle> handle);
std::shared_ptr<PrinterHandle> LookupPrinterHandle(HANDLE handle);
bool RemovePrinterHandle(HANDLE handle);
// The handle of a printer (not a server or Xcv handle); sets ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<PrinterHandle> PrinterOf(HANDLE handle);

// The document sheets of DocumentPropertiesW with DM_IN_PROMPT: the system's callback at the top names the
// sheet after the printer ("<printer> Properties") and adds the driver's callback with the header. Returns
// the sheet service's answer; *result is the sheets' result (CPSUI_OK or CPSUI_CANCEL).
LONG RunDocumentSheets(HWND owner, PFNPROPSHEETUI driver, DOCUMENTPROPERTYHEADER& header, DWORD* result);

// A variable-size answer: fixed records first, then the strings and blocks they point to.
class Image {
public:
    explicit Image(size_t fixed) : bytes_(fixed, 0) {}
    void Dword(size_t at, DWORD v) { std::memcpy(bytes_.data() + at, &v, 4); }
    void Put(size_t at, const void* data, size_t n) { std::memcpy(bytes_.data() + at, data, n); }
    // A string (nullptr: a NULL pointer) for the pointer at `slot`.
    void String(size_t slot, const std::u16string* s);
    void Text(size_t slot, const std::u16string& s) { String(slot, &s); }
    void Block(size_t slot, const std::vector<BYTE>& data); // empty: NULL pointer
    size_t Size() const { return bytes_.size(); }
    // Copies the image into the caller's buffer with the spooler's size rules.
    BOOL Deliver(LPBYTE buffer, DWORD size, LPDWORD needed) const;

private:
    std::vector<BYTE> bytes_;
    std::vector<size_t> slots_;
};

} // namespace winplat::spool
