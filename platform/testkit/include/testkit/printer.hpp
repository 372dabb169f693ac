// Test kit: installing a printer with a driver on the emulated machine, and reading what its jobs became.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include <testkit/machine.hpp>

namespace testkit {

struct PrinterSetup {
    std::u16string printerName = u"ORVANTE Q8450N";
    // Another print server's name ("PRINTSRV"): the printer is that server's, reached as the connection
    // "\\PRINTSRV\<printer>". Empty: a printer of this machine.
    std::u16string server;
    std::u16string driverName = u"ORVANTE Q8450N PCL XL";
    // Host folder whose files are the driver; they go into the machine's driver folder.
    std::string driverDir;
    bool link = false; // symbolic links instead of copies
    // The driver's files among them.
    std::u16string driverFile = u"WDRX7T_X.DLL";
    std::u16string configFile = u"WDRX7T_C.DLL";
    std::u16string dataFile = u"WDRX7T_D.XPD";
    std::u16string helpFile = u"WDRX7T__.CHM";
    // The port: a file port (its name is the output file's path) or a standard TCP/IP port.
    bool tcp = false;
    std::u16string portName; // default: C:\Output\<printer>.prn, or "IP_<host>" for TCP
    std::u16string host = u"127.0.0.1";
    DWORD portNumber = 9100;
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
};

// Installs driver, port and printer (as the machine's SYSTEM account). 0 or the Win32 error, with a
// message saying which step failed.
DWORD InstallPrinter(const PrinterSetup& setup, std::string* message = nullptr);
// Adds a USB printer device to the machine's device tree: the key
// HKLM\SYSTEM\CurrentControlSet\Enum\USBPRINT\<model>\<instance> with "DeviceDesc", and its "Device
// Parameters" with the REG_SZ "PortName" (written as the machine's SYSTEM account). With an endpoint
// ("host:port" of an emulated printer) also the REG_SZ "EmulatedEndpoint", the channel the device library
// talks to in place of the USB bus. 0 or the registry error.
DWORD AddUsbPrinterDevice(const std::u16string& model, const std::u16string& instance,
                          const std::u16string& portName, const std::u16string& endpoint = {});
// The name under which the printer opens: the printer name, or "\\<server>\<printer>".
std::u16string QueueNameOf(const PrinterSetup& setup);
// The port name InstallPrinter uses for a setup.
std::u16string PortNameOf(const PrinterSetup& setup);
// A folder with empty files under the driver's file names: enough for the spooler, not for printing.
std::string MakeStandInDriver(const std::string& folder, const PrinterSetup& setup);

// The bytes of a queued job's spool file; of a file port's output file.
std::string SpoolBytes(DWORD jobId);
std::string OutputFileBytes(const std::u16string& windowsPath);

// A raw listener on 127.0.0.1 (an ephemeral port) that takes one connection and keeps what it sends.
// Every wait is bounded; the listener stops by itself.
class RawListener {
public:
    RawListener();
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;
    DWORD Port() const { return port_; }
    // Waits (at most ~15 s) for the connection to end and returns the bytes received.
    std::string Received();

private:
    int fd_ = -1;
    DWORD port_ = 0;
    std::string bytes_;
    std::thread thread_;
};

} // namespace testkit
