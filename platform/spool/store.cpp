// The spooler's records in the machine hive, its handle table and its answer images.
#include "store.hpp"

#include <winddiui.h>
#include <winplat/machine.hpp>
#include <winplat/registry.hpp>
#include <winplat/spooler.hpp>
#include <winplat/text.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace winplat::spool {
namespace {

// Guards both the table and g_nextHandle. It doesn't cover the fields of a PrinterHandle:
// LookupPrinterHandle copies the shared_ptr out under the lock, and callers use the object after
// the lock is released.
std::mutex g_handleMutex;
// Created on first use and deliberately not deleted, so no static destructor takes the table away
// from threads still running at process exit. Hold g_handleMutex while using the returned
// reference.
std::unordered_map<uintptr_t, std::shared_ptr<PrinterHandle>>& Handles() {
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<PrinterHandle>>();
    return *table;
}
// Counts up by 4 with each insert (0x5E000000, then 0x5E000004) and isn't lowered on removal, so
// the value of a closed handle isn't given to a later one.
uintptr_t g_nextHandle = 0x5E000000;

// Puts exactly one backslash between the parts and doesn't look at either, so pass them without a
// leading or trailing one.
std::u16string Join(std::u16string_view a, std::u16string_view b) {
    return std::u16string(a) + u"\\" + std::u16string(b);
}

// Reads a list of NUL-terminated strings that an empty string ends: "a", NUL, "b", NUL, NUL gives
// {a, b}. Anything after the empty string is ignored, and so is an odd last byte.
std::vector<std::u16string> SplitMulti(const std::vector<BYTE>& data) {
    std::vector<std::u16string> out;
    std::u16string cur;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        // Builds each unit from its low and high byte, so 0x41 0x00 is 'A'. Working on bytes puts
        // no alignment demand on the data.
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c) {
            cur += c;
        } else if (!cur.empty()) {
            out.push_back(cur);
            cur.clear();
        } else {
            break;
        }
    }
    // Keeps a last string that was stored without its terminator.
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// Stops at the first NUL or at the end of the data, so it takes values stored with or without a
// terminator. The registry type isn't looked at.
std::u16string StringOf(const std::vector<BYTE>& data) {
    std::u16string s;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (!c)
            break;
        s += c;
    }
    return s;
}

// Only the length decides: data that isn't exactly four bytes gives the fallback, just as a
// missing value does in the callers.
DWORD DwordOf(const std::vector<BYTE>& data, DWORD fallback) {
    if (data.size() != 4)
        return fallback;
    DWORD v;
    std::memcpy(&v, data.data(), 4);
    return v;
}

// The values of a key, read in one look at the registry, for records made of many values.
class KeyValues {
public:
    explicit KeyValues(HKEY key) { registry::CopyValues(key, values_); }
    // Compares folded names, so the lookup must fold with the same function that CopyValues'
    // `folded` field corresponds to. The pointer refers into values_ and is good only as long as
    // this object lives.
    const std::vector<BYTE>* Find(std::u16string_view name) const {
        std::u16string folded = registry::FoldValueName(name);
        for (const auto& v : values_)
            if (v.folded == folded)
                return &v.data;
        return nullptr;
    }
    std::u16string String(std::u16string_view name) const {
        const std::vector<BYTE>* data = Find(name);
        return data ? StringOf(*data) : std::u16string();
    }
    DWORD Dword(std::u16string_view name, DWORD fallback) const {
        const std::vector<BYTE>* data = Find(name);
        return data ? DwordOf(*data, fallback) : fallback;
    }

private:
    std::vector<registry::ValueCopy> values_;
};
} // namespace

// The SYSTEM scope ends when this returns, which is why callers that go on working with the key
// take their own AsSpooler. Pass a fresh RegKey: h is overwritten without closing what it held.
// With `create`, an existing key is opened and its values stay.
LONG OpenKey(HKEY root, const std::u16string& path, bool create, RegKey& key) {
    AsSpooler as;
    if (create)
        return RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.h, nullptr);
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key.h);
}

std::optional<std::vector<BYTE>> ReadValue(HKEY key, const std::u16string& name, DWORD* type) {
    // Read into a buffer that holds most values at once; a larger value is read again at its size (a few
    // times at most, should another program keep making it larger meanwhile).
    std::vector<BYTE> data(4096);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = static_cast<DWORD>(data.size());
        const LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, type, data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            data.resize(size);
            return data;
        }
        if (rc != ERROR_MORE_DATA)
            return std::nullopt;
        data.resize(size);
    }
    return std::nullopt;
}

std::u16string ReadString(HKEY key, const std::u16string& name) {
    auto data = ReadValue(key, name);
    return data ? StringOf(*data) : std::u16string();
}

DWORD ReadDword(HKEY key, const std::u16string& name, DWORD fallback) {
    auto data = ReadValue(key, name);
    return data ? DwordOf(*data, fallback) : fallback;
}

LONG WriteValue(HKEY key, const std::u16string& name, DWORD type, const void* data, DWORD size) {
    return RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

// The size is in bytes and counts the terminating NUL: u"RAW" is stored as (3 + 1) * 2 = 8 bytes.
LONG WriteString(HKEY key, const std::u16string& name, const std::u16string& value) {
    return WriteValue(key, name, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

LONG WriteDword(HKEY key, const std::u16string& name, DWORD value) {
    return WriteValue(key, name, REG_DWORD, &value, 4);
}

// Collects the names before the caller touches them, so subkeys can be opened or changed
// afterwards without disturbing the enumeration index.
std::vector<std::u16string> SubkeyNames(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // Set again each round because the call replaces it with the length of the name found. A
        // key name has at most 255 characters, so 256 leaves room for the NUL.
        DWORD chars = 256;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, chars);
    }
    return names;
}

// For "\\srv\lp" the separator is found at index 5, giving server "srv" and printer "lp". The
// shortest name accepted is "\\a\b", five characters. On false, both outputs are left untouched.
bool SplitConnection(std::u16string_view name, std::u16string& server, std::u16string& printer) {
    if (name.size() < 5 || name[0] != u'\\' || name[1] != u'\\')
        return false;
    size_t sep = name.find(u'\\', 2);
    // Turns down a name with no separator, an empty server, an empty printer or a further
    // backslash. Each part therefore fits one level of a registry path.
    if (sep == std::u16string_view::npos || sep == 2 || sep + 1 >= name.size() ||
        name.find(u'\\', sep + 1) != std::u16string_view::npos)
        return false;
    server = std::u16string(name.substr(2, sep - 2));
    printer = std::u16string(name.substr(sep + 1));
    return true;
}

std::u16string ServerOf(std::u16string_view name) {
    std::u16string server, printer;
    return SplitConnection(name, server, printer) ? u"\\\\" + server : std::u16string();
}

// "\\srv\lp" maps to Servers\srv\Printers\lp, and "lp" to Printers\lp. Any other name with a
// backslash would reach into deeper subkeys here, so LoadPrinter refuses those before asking for a
// path.
std::u16string PrinterKeyPath(std::u16string_view name) {
    std::u16string server, printer;
    if (SplitConnection(name, server, printer))
        return Join(Join(Join(kServersKey, server), u"Printers"), printer);
    return Join(kPrintersKey, name);
}

namespace {
thread_local int t_lookDepth = 0;
thread_local uint64_t t_lookVersion = 0; // the version of the current look, once taken

// The machine hive's version for a record or list about to be read: the current look's, or a new one.
uint64_t MachineVersionForRead() {
    if (t_lookDepth == 0)
        return registry::MachineHiveVersion();
    if (t_lookVersion == 0)
        t_lookVersion = registry::MachineHiveVersion();
    return t_lookVersion;
}

thread_local int t_folderDepth = 0;
thread_local bool t_folderSeen = false;

// Suspends the current looks while code outside the service runs (its calls look for themselves).
class LookPause {
public:
    LookPause() : depth_(t_lookDepth), folderDepth_(t_folderDepth) { t_lookDepth = t_folderDepth = 0; }
    ~LookPause() {
        // That code may have changed the hive or the folder: the rest of the call looks again.
        t_lookDepth = depth_;
        t_lookVersion = 0;
        t_folderDepth = folderDepth_;
        t_folderSeen = false;
    }
    LookPause(const LookPause&) = delete;
    LookPause& operator=(const LookPause&) = delete;

private:
    int depth_, folderDepth_;
};
} // namespace

SpoolFolderLook::SpoolFolderLook() {
    if (t_folderDepth++ == 0)
        t_folderSeen = false;
}

SpoolFolderLook::~SpoolFolderLook() {
    if (--t_folderDepth == 0)
        t_folderSeen = false;
}

bool SpoolFolderLook::Checked() {
    return t_folderDepth > 0 && t_folderSeen;
}

void SpoolFolderLook::Seen() {
    t_folderSeen = t_folderDepth > 0;
}

MachineHiveLook::MachineHiveLook() {
    if (t_lookDepth++ == 0)
        t_lookVersion = 0;
}

MachineHiveLook::~MachineHiveLook() {
    if (--t_lookDepth == 0)
        t_lookVersion = 0;
}

namespace {
// Records read from the machine hive, kept while it holds the same keys and values (at most kKeptRecords of
// each kind; a full table starts afresh). The hive's version is taken before a record is read from it, so a
// change meanwhile gives the next call another version.
constexpr size_t kKeptRecords = 64;
template <typename Record> struct KeptRecords {
    std::mutex mutex;
    std::map<std::u16string, std::pair<uint64_t, std::optional<Record>>> byName; // by folded name

    template <typename Read> std::optional<Record> Get(std::u16string_view name, const Read& read) {
        const uint64_t version = MachineVersionForRead();
        std::u16string folded = registry::FoldValueName(name);
        if (version) {
            std::lock_guard lock(mutex);
            auto kept = byName.find(folded);
            if (kept != byName.end() && kept->second.first == version)
                return kept->second.second;
        }
        std::optional<Record> record = read(name);
        if (version) {
            std::lock_guard lock(mutex);
            if (byName.size() >= kKeptRecords && !byName.count(folded))
                byName.clear();
            byName[folded] = {version, record};
        }
        return record;
    }
};

std::optional<PrinterRecord> ReadPrinter(std::u16string_view name);
std::optional<DriverRecord> ReadDriver(std::u16string_view name);
} // namespace

std::optional<PrinterRecord> LoadPrinter(std::u16string_view name) {
    static auto* kept = new KeptRecords<PrinterRecord>;
    return kept->Get(name, ReadPrinter);
}

std::optional<DriverRecord> LoadDriver(std::u16string_view name) {
    static auto* kept = new KeptRecords<DriverRecord>;
    return kept->Get(name, ReadDriver);
}

namespace {
std::optional<PrinterRecord> ReadPrinter(std::u16string_view name) {
    std::u16string server, plain;
    const bool remote = SplitConnection(name, server, plain);
    if (name.empty() || (!remote && name.find(u'\\') != std::u16string_view::npos))
        return std::nullopt;
    RegKey key;
    if (OpenKey(HKEY_LOCAL_MACHINE, PrinterKeyPath(name), false, key) != ERROR_SUCCESS)
        return std::nullopt;
    const KeyValues values(key.h);
    PrinterRecord r;
    r.name = values.String(u"Name");
    if (r.name.empty())
        return std::nullopt;
    r.port = values.String(u"Port");
    r.driver = values.String(u"Printer Driver");
    r.processor = values.String(u"Print Processor");
    r.datatype = values.String(u"Datatype");
    r.comment = values.String(u"Description");
    r.location = values.String(u"Location");
    r.share = values.String(u"Share Name");
    r.sepFile = values.String(u"Separator File");
    r.parameters = values.String(u"Parameters");
    r.guid = values.String(u"ObjectGUID");
    r.attributes = values.Dword(u"Attributes", PRINTER_ATTRIBUTE_LOCAL);
    if (remote) // seen from this machine, a printer of another server is a network printer
        r.attributes =
            (r.attributes & ~static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL)) | PRINTER_ATTRIBUTE_NETWORK;
    r.status = values.Dword(u"Status", 0);
    r.priority = values.Dword(u"Priority", 1);
    r.defaultPriority = values.Dword(u"Default Priority", 0);
    r.startTime = values.Dword(u"StartTime", 0);
    r.untilTime = values.Dword(u"UntilTime", 0);
    if (const std::vector<BYTE>* dm = values.Find(u"Default DevMode"))
        r.devmode = *dm;
    return r;
}
} // namespace

LONG SavePrinter(const PrinterRecord& r) {
    // A look taken before this change is not trusted for the rest of the call.
    struct Relook {
        ~Relook() { t_lookVersion = 0; }
    } relook;
    RegKey key;
    if (LONG rc = OpenKey(HKEY_LOCAL_MACHINE, PrinterKeyPath(r.name), true, key))
        return rc;
    AsSpooler as;
    LONG rc = ERROR_SUCCESS;
    auto str = [&](const char16_t* n, const std::u16string& v) {
        if (!rc)
            rc = WriteString(key.h, n, v);
    };
    auto dw = [&](const char16_t* n, DWORD v) {
        if (!rc)
            rc = WriteDword(key.h, n, v);
    };
    str(u"Name", r.name);
    str(u"Port", r.port);
    str(u"Printer Driver", r.driver);
    str(u"Print Processor", r.processor);
    str(u"Datatype", r.datatype);
    str(u"Description", r.comment);
    str(u"Location", r.location);
    str(u"Share Name", r.share);
    str(u"Separator File", r.sepFile);
    str(u"Parameters", r.parameters);
    str(u"ObjectGUID", r.guid);
    dw(u"Attributes", r.attributes);
    dw(u"Status", r.status);
    dw(u"Priority", r.priority);
    dw(u"Default Priority", r.defaultPriority);
    dw(u"StartTime", r.startTime);
    dw(u"UntilTime", r.untilTime);
    if (!rc) {
        if (r.devmode.empty()) {
            LONG d = RegDeleteValueW(key.h, u"Default DevMode");
            rc = d == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : d;
        } else {
            rc = WriteValue(key.h, u"Default DevMode", REG_BINARY, r.devmode.data(),
                            static_cast<DWORD>(r.devmode.size()));
        }
    }
    if (!rc) {
        RegKey data;
        rc = OpenKey(key.h, u"PrinterDriverData", true, data);
    }
    return rc;
}

// Lists the printers under kPrintersKey; those kept under kServersKey aren't included. The name
// comes from the record's Name value rather than from the subkey, and subkeys that LoadPrinter
// refuses are left out.
std::vector<std::u16string> PrinterNames() {
    RegKey key;
    if (OpenKey(HKEY_LOCAL_MACHINE, kPrintersKey, false, key) != ERROR_SUCCESS)
        return {};
    std::vector<std::u16string> names;
    for (auto& sub : SubkeyNames(key.h))
        if (auto p = LoadPrinter(sub))
            names.push_back(p->name);
    return names;
}

// Goes through HKEY_USERS and the account's SID rather than the current user, because the thread
// may be running as a different account than the one asked about. The value is named after the
// printer.
std::vector<BYTE> UserDevmode(const Account& account, std::u16string_view printer) {
    RegKey key;
    if (OpenKey(HKEY_USERS, account.sid + u"\\Printers\\DevModePerUser", false, key) != ERROR_SUCCESS)
        return {};
    AsSpooler as;
    auto dm = ReadValue(key.h, std::u16string(printer));
    return dm ? *dm : std::vector<BYTE>();
}

// A null devmode deletes the user's setting, and it is no error if there was none. An empty vector
// is stored as an empty value, which CurrentDevmodeFor treats like a missing one.
LONG SetUserDevmode(const Account& account, std::u16string_view printer, const std::vector<BYTE>* devmode) {
    RegKey key;
    if (LONG rc = OpenKey(HKEY_USERS, account.sid + u"\\Printers\\DevModePerUser", true, key))
        return rc;
    AsSpooler as;
    if (!devmode) {
        LONG rc = RegDeleteValueW(key.h, std::u16string(printer).c_str());
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    }
    return WriteValue(key.h, std::u16string(printer), REG_BINARY, devmode->data(),
                      static_cast<DWORD>(devmode->size()));
}

std::vector<BYTE> CurrentDevmodeFor(const PrinterRecord& p, const Account& user) {
    auto mine = UserDevmode(user, p.name);
    return mine.empty() ? p.devmode : mine;
}

namespace {
std::optional<DriverRecord> ReadDriver(std::u16string_view name) {
    if (name.empty() || name.find(u'\\') != std::u16string_view::npos)
        return std::nullopt;
    RegKey key;
    if (OpenKey(HKEY_LOCAL_MACHINE, Join(kDriversKey, name), false, key) != ERROR_SUCCESS)
        return std::nullopt;
    AsSpooler as;
    const KeyValues values(key.h);
    DriverRecord d;
    d.name = values.String(u"Name");
    if (d.name.empty())
        d.name = std::u16string(name);
    d.driverFile = values.String(u"Driver");
    d.dataFile = values.String(u"Data File");
    d.configFile = values.String(u"Configuration File");
    d.helpFile = values.String(u"Help File");
    d.monitor = values.String(u"Monitor");
    d.datatype = values.String(u"Datatype");
    d.version = values.Dword(u"Version", 3);
    if (const std::vector<BYTE>* deps = values.Find(u"Dependent Files"))
        d.dependents = SplitMulti(*deps);
    return d;
}
} // namespace

// "x.dll" gives the driver directory followed by \3\x.dll. An empty file name stays empty instead
// of turning into the path of the folder itself.
std::u16string DriverFilePath(const std::u16string& file) {
    if (file.empty())
        return {};
    return std::u16string(kDriverDirectory) + u"\\3\\" + file;
}

namespace {
std::vector<PortRecord> ReadPorts();
} // namespace

// The port list, kept while the machine hive holds the same keys and values (its version taken before the
// list is read, so that a change meanwhile gives the next call another version).
std::vector<PortRecord> Ports() {
    static std::mutex mutex;
    static auto* kept = new std::pair<uint64_t, std::vector<PortRecord>>();
    const uint64_t version = MachineVersionForRead();
    if (version) {
        std::lock_guard lock(mutex);
        if (kept->first == version)
            return kept->second;
    }
    std::vector<PortRecord> ports = ReadPorts();
    if (version) {
        std::lock_guard lock(mutex);
        *kept = {version, ports};
    }
    return ports;
}

namespace {
std::vector<PortRecord> ReadPorts() {
    std::vector<PortRecord> ports;
    auto local = [&](const std::u16string& name) {
        for (auto& p : ports)
            if (EqualsNoCase(p.name, name))
                return;
        ports.push_back(PortRecord{name, u"Local Port", u"Local Port", false, {}, 0});
    };
    for (auto n : {u"LPT1:", u"COM1:", u"FILE:", u"NUL:"})
        local(n);
    RegKey key;
    if (OpenKey(HKEY_LOCAL_MACHINE, kLocalPortsKey, false, key) == ERROR_SUCCESS) {
        AsSpooler as;
        for (DWORD i = 0;; ++i) {
            WCHAR name[512];
            DWORD chars = 512;
            if (RegEnumValueW(key.h, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            local(std::u16string(name, chars));
        }
    }
    RegKey tcp;
    if (OpenKey(HKEY_LOCAL_MACHINE, kTcpPortsKey, false, tcp) == ERROR_SUCCESS) {
        AsSpooler as;
        for (auto& name : SubkeyNames(tcp.h)) {
            RegKey port;
            if (RegOpenKeyExW(tcp.h, name.c_str(), 0, KEY_READ, &port.h) != ERROR_SUCCESS)
                continue;
            PortRecord r{name,
                         kTcpMonitor,
                         kTcpMonitor,
                         true,
                         ReadString(port.h, u"HostName"),
                         ReadDword(port.h, u"PortNumber", 9100)};
            if (r.host.empty())
                r.host = ReadString(port.h, u"IPAddress");
            ports.push_back(std::move(r));
        }
    }
    return ports;
}
} // namespace

// Returns the first match in the order of Ports(), so a local port hides a TCP port of the same
// name.
std::optional<PortRecord> FindPort(std::u16string_view name) {
    for (auto& p : Ports())
        if (EqualsNoCase(p.name, name))
            return p;
    return std::nullopt;
}

// Reads dmSize at offset 68 and dmDriverExtra at 70. With 220 and 100 it copies 320 bytes, so the
// caller must pass a pointer with that many readable bytes behind it. The copy doesn't depend on
// the caller's memory afterwards.
std::optional<std::vector<BYTE>> TakeDevmode(const DEVMODEW* devmode) {
    if (!devmode)
        return std::nullopt;
    auto* p = reinterpret_cast<const BYTE*>(devmode);
    WORD size, extra;
    std::memcpy(&size, p + 68, 2);
    std::memcpy(&extra, p + 70, 2);
    // From the oldest public part that holds dmSize and dmDriverExtra up to today's 220 bytes.
    if (size < 72 || size > 220)
        return std::nullopt;
    return std::vector<BYTE>(p, p + size + extra);
}

// The value handed out is a table key, not an address, so it must go through LookupPrinterHandle
// and can't be dereferenced.
HANDLE InsertPrinterHandle(std::shared_ptr<PrinterHandle> handle) {
    std::lock_guard lock(g_handleMutex);
    uintptr_t value = g_nextHandle;
    g_nextHandle += 4;
    Handles().emplace(value, std::move(handle));
    return reinterpret_cast<HANDLE>(value);
}

// Returns a share of the object, so it stays alive for the caller even if another thread removes
// the handle meanwhile. An unknown value gives nullptr and leaves the last error alone.
std::shared_ptr<PrinterHandle> LookupPrinterHandle(HANDLE handle) {
    std::lock_guard lock(g_handleMutex);
    auto it = Handles().find(reinterpret_cast<uintptr_t>(handle));
    return it == Handles().end() ? nullptr : it->second;
}

// False means the value wasn't in the table, as on a second close. The object, and the job file it
// owns, goes away only when the last shared_ptr to it is dropped.
bool RemovePrinterHandle(HANDLE handle) {
    std::lock_guard lock(g_handleMutex);
    return Handles().erase(reinterpret_cast<uintptr_t>(handle)) > 0;
}

std::shared_ptr<PrinterHandle> PrinterOf(HANDLE handle) {
    auto h = LookupPrinterHandle(handle);
    if (!h || h->kind != HandleKind::Printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return h;
}

// Appends the text and writes its offset into the slot, since bytes_ may move as it grows and the
// caller's buffer isn't known yet. With 16 fixed bytes, "LP" lands at offset 16 and the image
// grows to 22. Deliver later turns the offsets into pointers.
void Image::String(size_t slot, const std::u16string* s) {
    if (!s)
        return; // the slot stays a NULL pointer
    // A Block of odd length may come before, and UTF-16 text needs an even offset.
    if (bytes_.size() % 2)
        bytes_.push_back(0);
    size_t at = bytes_.size();
    bytes_.resize(at + (s->size() + 1) * sizeof(char16_t), 0);
    std::memcpy(bytes_.data() + at, s->data(), s->size() * sizeof(char16_t));
    uint64_t offset = at;
    std::memcpy(bytes_.data() + slot, &offset, 8);
    slots_.push_back(slot);
}

void Image::Block(size_t slot, const std::vector<BYTE>& data) {
    if (data.empty())
        return;
    // Aligns binary records to 8 bytes from the start of the image: after 22 bytes, two are added
    // and the block begins at 24.
    while (bytes_.size() % 8)
        bytes_.push_back(0);
    size_t at = bytes_.size();
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    uint64_t offset = at;
    std::memcpy(bytes_.data() + slot, &offset, 8);
    slots_.push_back(slot);
}

// Reports the needed size on success and on a short buffer alike, so a caller can ask with no
// buffer, allocate and call again. The image itself isn't changed and can be delivered more than
// once.
BOOL Image::Deliver(LPBYTE buffer, DWORD size, LPDWORD needed) const {
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = static_cast<DWORD>(bytes_.size());
    if (bytes_.empty())
        return TRUE; // nothing to answer: an empty list
    if (!buffer || size < bytes_.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, bytes_.data(), bytes_.size());
    // Replaces offsets with addresses in the caller's buffer: offset 16 in a buffer at 0x1000
    // becomes 0x1010. Slots of absent strings and empty blocks aren't listed in slots_, so they
    // stay NULL.
    for (size_t slot : slots_) {
        uint64_t offset;
        std::memcpy(&offset, buffer + slot, 8);
        auto pointer = reinterpret_cast<uintptr_t>(buffer + offset);
        std::memcpy(buffer + slot, &pointer, 8);
    }
    return TRUE;
}

// ---- Inside services for the kit and the host ----------------------------------------------------------

DWORD AddTcpPort(const std::u16string& name, const std::u16string& host, DWORD portNumber) {
    // The name becomes a single subkey, hence no backslash. 63 characters and ports 1 to 65535 are
    // the limits still accepted.
    if (name.empty() || name.size() > 63 || name.find(u'\\') != std::u16string::npos || host.empty() ||
        portNumber == 0 || portNumber > 65535)
        return ERROR_INVALID_PARAMETER;
    RegKey key;
    if (LONG rc = OpenKey(HKEY_LOCAL_MACHINE, Join(kTcpPortsKey, name), true, key))
        return static_cast<DWORD>(rc);
    AsSpooler as;
    // Adding a name that exists overwrites these values. The first failure skips the remaining
    // writes and is returned, with the key and earlier values left in place.
    LONG rc = WriteDword(key.h, u"Protocol", 1);
    if (!rc)
        rc = WriteDword(key.h, u"Version", 2);
    if (!rc)
        rc = WriteString(key.h, u"HostName", host);
    if (!rc)
        rc = WriteString(key.h, u"IPAddress", host);
    if (!rc)
        rc = WriteDword(key.h, u"PortNumber", portNumber);
    return static_cast<DWORD>(rc);
}

// Stores the port as a value name with an empty string as data, the form that Ports() enumerates.
// Adding the same name again just rewrites it.
DWORD AddLocalPort(const std::u16string& name) {
    if (name.empty() || name.size() > 259)
        return ERROR_INVALID_PARAMETER;
    RegKey key;
    if (LONG rc = OpenKey(HKEY_LOCAL_MACHINE, kLocalPortsKey, true, key))
        return static_cast<DWORD>(rc);
    AsSpooler as;
    return static_cast<DWORD>(WriteString(key.h, name, u""));
}

bool CallConfigExport(const DriverRecord& driver, const char* exportName,
                      const std::function<void(void* fn)>& call) {
    if (driver.configFile.empty())
        return false;
    // The spooler's own step goes on whatever the module does: the caller's last error is kept.
    DWORD error = GetLastError();
    HMODULE lib = LoadLibraryW(DriverFilePath(driver.configFile).c_str());
    void* fn = lib ? reinterpret_cast<void*>(GetProcAddress(lib, exportName)) : nullptr;
    if (fn) {
        LookPause pause;
        call(fn);
    }
    if (lib)
        FreeLibrary(lib);
    SetLastError(error);
    return fn != nullptr;
}

// Asks the driver for its default DEVMODE, compares the versions and sizes, and converts only when
// one differs. Every early return in the lambda leaves `devmode` as it came in.
std::vector<BYTE> DevmodeForDriver(const DriverRecord& driver, const std::u16string& printer,
                                   std::vector<BYTE> devmode) {
    // A driver may call back into the spooler on this thread while converting, and converting
    // again there could recurse without end. Being per thread, the flag doesn't hold up other
    // threads. Records under 72 bytes are returned too, as they lack fields read below.
    static thread_local bool converting = false;
    if (converting || devmode.size() < 72)
        return devmode;
    converting = true;
    auto field = [](const std::vector<BYTE>& dm, size_t at) {
        WORD v = 0;
        std::memcpy(&v, dm.data() + at, 2);
        return v;
    };
    std::u16string name = printer;
    CallConfigExport(driver, "DrvConvertDevMode", [&](void* fn) {
        auto convert = reinterpret_cast<PFN_DrvConvertDevMode>(fn);
        // The driver's default: its size first, then the record.
        LONG needed = 0;
        // The result is ignored because this call is made just to learn the size; `needed` stays 0
        // if the driver doesn't set it, and the range check then gives up.
        convert(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT);
        if (needed < 72 || needed > 0x10000)
            return;
        std::vector<BYTE> def(static_cast<size_t>(needed));
        LONG cb = needed;
        if (!convert(name.data(), nullptr, reinterpret_cast<PDEVMODEW>(def.data()), &cb, CDM_DRIVER_DEFAULT))
            return;
        // dmDriverVersion, dmSize and dmDriverExtra.
        if (field(devmode, 66) == field(def, 66) && field(devmode, 68) == field(def, 68) &&
            field(devmode, 70) == field(def, 70))
            return;
        // The converted record gets as much room as the driver's default takes.
        std::vector<BYTE> out(def.size());
        cb = static_cast<LONG>(out.size());
        if (!convert(name.data(), reinterpret_cast<PDEVMODEW>(devmode.data()),
                     reinterpret_cast<PDEVMODEW>(out.data()), &cb, CDM_CONVERT))
            return;
        // The output must describe itself consistently: in a 320-byte buffer, 220 + 100 fits,
        // while 220 + 101 is dropped. What lies beyond the two sizes is then cut off.
        WORD size = field(out, 68), extra = field(out, 70);
        if (size < 72 || static_cast<size_t>(size) + extra > out.size())
            return;
        out.resize(static_cast<size_t>(size) + extra);
        devmode = std::move(out);
    });
    converting = false;
    return devmode;
}

// Follows the handle to its printer, the printer's driver and that driver's configuration file,
// reading the records afresh. It looks the handle up directly instead of using PrinterOf, so a
// wrong one gives nullopt without setting ERROR_INVALID_HANDLE.
std::optional<std::u16string> DriverUiModule(HANDLE printer) {
    auto h = LookupPrinterHandle(printer);
    if (!h || h->kind != HandleKind::Printer)
        return std::nullopt;
    auto p = LoadPrinter(h->printer);
    auto d = p ? LoadDriver(p->driver) : std::nullopt;
    if (!d || d->configFile.empty())
        return std::nullopt;
    return DriverFilePath(d->configFile);
}

} // namespace winplat::spool
