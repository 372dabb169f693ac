// The spooler's inside, for the test kit and the host: ports, spool files and injected write results.
//
// The spooler keeps its state where Windows does, in the machine hive (written as SYSTEM). Below
// SYSTEM\CurrentControlSet\Control\Print:
//   Printers\<printer>                                  the printer and its PrinterDriverData
//   Environments\Windows x64\Drivers\Version-3\<driver> the driver
//   Forms                                               user forms
//   Monitors\Standard TCP/IP Port\Ports\<port>          TCP/IP ports
// SOFTWARE\Microsoft\Windows NT\CurrentVersion\Ports holds the local ports (value names), and each user
// has HKEY_USERS\<SID>\Printers\DevModePerUser (value = printer name). Jobs are files of the
// spool folder C:\Windows\System32\spool\PRINTERS: <id>.SPL (the bytes) and <id>.SHD (the header).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windef.h>

namespace winplat::spool {

// A standard TCP/IP port that sends jobs raw to host:port. Replaces a port of that name.
DWORD AddTcpPort(const std::u16string& name, const std::u16string& host, DWORD portNumber);
// A local port. A name that is a path ("C:\out\job.prn") writes each job to that file; "NUL:" drops it;
// "FILE:" writes to the document's output file.
DWORD AddLocalPort(const std::u16string& name);

// The host paths of a job's spool file and header (whether or not they exist).
std::string SpoolFilePath(DWORD jobId);
std::string SpoolHeaderPath(DWORD jobId);

// Asked before WritePrinter appends a block of a job: returns how many of the requested bytes to accept
// (at most the request), or nullopt to make the call fail with the error put in *error.
using WriteHook = std::function<std::optional<DWORD>(DWORD jobId, DWORD requested, DWORD* error)>;
void SetWriteHook(WriteHook hook);

// One look at the machine hive for the whole of one call that reads the print service's records and changes
// nothing (a call of the service, or the part of a DC's making before driver code runs): the printer and
// driver records and the port list read on the thread meanwhile are checked against the hive's version taken
// once, at the first of them. Code of a driver called by the service meanwhile looks for itself.
class MachineHiveLook {
public:
    MachineHiveLook();
    ~MachineHiveLook();
    MachineHiveLook(const MachineHiveLook&) = delete;
    MachineHiveLook& operator=(const MachineHiveLook&) = delete;
};

// The Windows path of the driver's user-interface module (its configuration file) for a printer handle.
std::optional<std::u16string> DriverUiModule(HANDLE printer);

// The printing-preferences sheet of a printer (the system's path to its driver's document pages): the user's
// DEVMODE goes in, and on OK the sheet's DEVMODE becomes the user's. Returns the sheet service's result
// (CPSUI_OK, CPSUI_CANCEL or an ERR_CPSUI_* code).
LONG PrintingPreferences(HWND owner, HANDLE printer);

// The directory-service actions (DSPRINT_*) that SetPrinterW level 7 carried out for a printer, in order,
// since the last clear (this process's calls).
std::vector<DWORD> DirectoryActions(const std::u16string& printer);
void ClearDirectoryActions();

} // namespace winplat::spool
