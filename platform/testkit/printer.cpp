/*
 * Installs a printer on the test machine and reads back what printing produced. InstallPrinter
 * goes from the driver files to the port, the driver and last the queue, because the queue names
 * the driver and the port, and the driver names its files. Output is then read from a job's spool
 * file, from the file behind a file port, or from RawListener, which takes one connection on the
 * loopback interface in a thread of its own. AddUsbPrinterDevice writes the registry keys of a USB
 * printer and, like the later part of InstallPrinter, works under the spooler's account.
 */
#include <testkit/printer.hpp>

#include <winplat/machine.hpp>
#include <winplat/security.hpp>
#include <winplat/spooler.hpp>
#include <winplat/text.hpp>

#include <arpa/inet.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit {
namespace {

// The folder for x64 drivers of version 3, in step with the environment and cVersion that
// InstallPrinter passes to AddPrinterDriverW.
const char16_t* const kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

// Hands `rc` back unchanged, so a caller can test or return it in the same expression. The message
// is written on failure only, such as "adding the driver failed (error 5)".
DWORD Step(std::string* message, const std::string& what, DWORD rc) {
    if (rc && message)
        *message = what + " failed (error " + std::to_string(rc) + ")";
    return rc;
}

} // namespace

// Printer "P1" on server "SRV" gives "\\SRV\P1"; without a server it is just "P1".
std::u16string QueueNameOf(const PrinterSetup& setup) {
    return setup.server.empty() ? setup.printerName : u"\\\\" + setup.server + u"\\" + setup.printerName;
}

// A port name in the setup wins. Otherwise host "prn" gives "IP_prn" for TCP, and printer "P1"
// gives "C:\Output\P1.prn" for a file port.
std::u16string PortNameOf(const PrinterSetup& setup) {
    if (!setup.portName.empty())
        return setup.portName;
    return setup.tcp ? u"IP_" + setup.host : u"C:\\Output\\" + setup.printerName + u".prn";
}

// The files are empty, which is enough for the checks in InstallPrinter, as these ask only whether
// a file exists. A file already there under one of the names is emptied.
std::string MakeStandInDriver(const std::string& folder, const PrinterSetup& setup) {
    std::filesystem::create_directories(folder);
    for (const auto& f : {setup.driverFile, setup.configFile, setup.dataFile, setup.helpFile})
        std::ofstream(folder + "/" + U8(f), std::ios::binary);
    return folder;
}

// Returns 0 or the error of the first step that failed, with the step named in `message`. Steps
// done before the failure are not undone. A second call for the same queue updates the printer
// instead of adding it.
DWORD InstallPrinter(const PrinterSetup& setup, std::string* message) {
    namespace fs = std::filesystem;
    auto target = winplat::HostPath(kDriverFolder);
    std::error_code ec;
    if (!target || !fs::is_directory(setup.driverDir, ec))
        return Step(message, "finding the driver folder \"" + setup.driverDir + "\"", ERROR_PATH_NOT_FOUND);
    // The help file is not among the files that must be there.
    for (const auto& f : {setup.driverFile, setup.configFile, setup.dataFile})
        if (!fs::is_regular_file(fs::path(setup.driverDir) / U8(f), ec))
            return Step(message,
                        "the driver folder \"" + setup.driverDir + "\" lacks " + U8(f) + "; finding it",
                        ERROR_FILE_NOT_FOUND);
    fs::create_directories(*target, ec);
    std::vector<std::u16string> dependents;
    for (const auto& entry : fs::directory_iterator(setup.driverDir, ec)) {
        std::string file = entry.path().filename().string();
        // Build files that lie in the folder are not the driver's.
        if (!entry.is_regular_file(ec) || file.empty() || file[0] == '.' ||
            (file.size() > 6 && file.compare(file.size() - 6, 6, ".cmake") == 0))
            continue;
        fs::path to = fs::path(*target) / entry.path().filename();
        // create_symlink fails on a name that exists, and copy_file would follow a link left by an
        // earlier install instead of replacing it.
        fs::remove(to, ec);
        // The link needs an absolute target, since a relative one would be resolved from the
        // folder the link lies in.
        if (setup.link)
            fs::create_symlink(fs::absolute(entry.path()), to, ec);
        else
            fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return Step(message, "placing " + entry.path().string(), ERROR_WRITE_FAULT);
        // Whatever is not one of the four named files is registered as a dependent file. Case is
        // ignored, as Windows does for file names.
        std::u16string name = W(entry.path().filename().string());
        if (!winplat::EqualsNoCase(name, setup.driverFile) &&
            !winplat::EqualsNoCase(name, setup.configFile) && !winplat::EqualsNoCase(name, setup.dataFile) &&
            !winplat::EqualsNoCase(name, setup.helpFile))
            dependents.push_back(name);
    }
    // Directory order is unspecified; sorting gives the driver the same list on each run.
    std::sort(dependents.begin(), dependents.end());

    // Lives to the end of the function, so the port, driver and printer calls below all run under
    // this account.
    winplat::ScopedThreadAccount system(winplat::SpoolerAccount());
    std::u16string port = PortNameOf(setup);
    if (setup.tcp) {
        if (DWORD rc = Step(message, "adding the TCP/IP port",
                            winplat::spool::AddTcpPort(port, setup.host, setup.portNumber)))
            return rc;
    } else {
        // The folder of the output file is made first: "C:\Output\P1.prn" gives "C:\Output".
        if (auto folder = winplat::HostPath(port.substr(0, port.find_last_of(u'\\'))))
            fs::create_directories(*folder, ec);
        if (DWORD rc = Step(message, "adding the file port", winplat::spool::AddLocalPort(port)))
            return rc;
    }

    // A list of strings, each closed by a null, with one more null at the end: "a.dll" and "b.dll"
    // become "a.dll\0b.dll\0\0".
    std::u16string deps;
    for (auto& d : dependents)
        deps += d + u'\0';
    deps += u'\0';
    // The structure takes pointers to writable text, so these copies must live until
    // AddPrinterDriverW has returned.
    std::u16string env = u"Windows x64", name = setup.driverName, driverFile = setup.driverFile,
                   configFile = setup.configFile, dataFile = setup.dataFile, helpFile = setup.helpFile;
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = name.data();
    driver.pEnvironment = env.data();
    driver.pDriverPath = driverFile.data();
    driver.pConfigFile = configFile.data();
    driver.pDataFile = dataFile.data();
    driver.pHelpFile = helpFile.data();
    driver.pDependentFiles = deps.data();
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)))
        return Step(message, "adding the driver", GetLastError());

    std::u16string printer = setup.printerName, queue = QueueNameOf(setup),
                   server = setup.server.empty() ? std::u16string() : u"\\\\" + setup.server;
    HANDLE existing = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // The queue is opened by its full name, server included. If it cannot be opened, whatever the
    // reason, the code goes on to add it.
    if (OpenPrinterW(queue.data(), &existing, &all)) {
        // Reinstalling: the printer keeps its data, takes the new driver and port.
        PRINTER_INFO_2W info{};
        info.pDriverName = name.data();
        info.pPortName = port.data();
        info.Attributes = setup.attributes;
        BOOL ok = SetPrinterW(existing, 2, reinterpret_cast<LPBYTE>(&info), 0);
        // The error is read before ClosePrinter, which could replace it.
        DWORD rc = ok ? 0 : GetLastError();
        ClosePrinter(existing);
        return Step(message, "updating the printer", rc);
    }
    PRINTER_INFO_2W info{};
    info.pPrinterName = printer.data();
    info.pDriverName = name.data();
    info.pPortName = port.data();
    info.Attributes = setup.attributes;
    // Here the server goes in as a separate argument and the structure holds the bare printer
    // name.
    HANDLE h = AddPrinterW(server.empty() ? nullptr : server.data(), 2, reinterpret_cast<LPBYTE>(&info));
    if (!h)
        return Step(message, "adding the printer", GetLastError());
    ClosePrinter(h);
    return 0;
}

std::string SpoolBytes(DWORD jobId) {
    return ReadHostFile(winplat::spool::SpoolFilePath(jobId));
}

std::string OutputFileBytes(const std::u16string& windowsPath) {
    auto host = winplat::HostPath(windowsPath);
    return host ? ReadHostFile(*host) : std::string();
}

// Binds to port 0, so the system picks a free one, which getsockname then reports. If a call
// fails, no thread starts and Received returns an empty string.
RawListener::RawListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 1) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
        // The wait ends after 15 seconds, so a test that never connects does not hang in the join.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 15000) <= 0)
            return;
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0)
            return;
        char buf[65536];
        while (true) {
            pollfd q{c, POLLIN, 0};
            // The limit counts anew for each read: a sender may take longer in all, but a pause of
            // 15 seconds ends the capture with what has come so far.
            if (::poll(&q, 1, 15000) <= 0)
                break;
            ssize_t n = ::read(c, buf, sizeof buf);
            // 0 means that the sender closed the connection, a negative value an error.
            if (n <= 0)
                break;
            bytes_.append(buf, static_cast<size_t>(n));
        }
        ::close(c);
    });
}

// The join comes first because the thread still uses fd_. It can last until the thread's wait runs
// out.
RawListener::~RawListener() {
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        ::close(fd_);
}

// Blocks until the sender has closed the connection or a wait has run out. Only after the join may
// bytes_ be read, as the thread appends to it without a lock. Later calls return the same bytes.
std::string RawListener::Received() {
    if (thread_.joinable())
        thread_.join();
    return bytes_;
}

// Returns the first registry error, or 0. Keys and values written before an error stay.
DWORD AddUsbPrinterDevice(const std::u16string& model, const std::u16string& instance,
                          const std::u16string& portName, const std::u16string& endpoint) {
    winplat::ScopedThreadAccount system(winplat::SpoolerAccount());
    std::u16string path = u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\" + model + u"\\" + instance;
    HKEY hInstance = nullptr;
    LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &hInstance, nullptr);
    if (rc != ERROR_SUCCESS)
        return static_cast<DWORD>(rc);
    std::u16string desc = model + u" (USB)";
    // The size counts bytes with the terminator: model "AB" gives "AB (USB)", 8 characters, so 18
    // bytes.
    rc = RegSetValueExW(hInstance, u"DeviceDesc", 0, REG_SZ, reinterpret_cast<const BYTE*>(desc.c_str()),
                        static_cast<DWORD>((desc.size() + 1) * 2));
    HKEY hParams = nullptr;
    // Each step runs only if those before it succeeded, while hInstance is closed in either case.
    if (rc == ERROR_SUCCESS)
        rc = RegCreateKeyExW(hInstance, u"Device Parameters", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &hParams, nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetValueExW(hParams, u"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName.c_str()),
                            static_cast<DWORD>((portName.size() + 1) * 2));
        if (rc == ERROR_SUCCESS && !endpoint.empty())
            rc = RegSetValueExW(hParams, u"EmulatedEndpoint", 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(endpoint.c_str()),
                                static_cast<DWORD>((endpoint.size() + 1) * 2));
        RegCloseKey(hParams);
    }
    RegCloseKey(hInstance);
    return static_cast<DWORD>(rc);
}

} // namespace testkit
