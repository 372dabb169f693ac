// wdrx7t install / wdrx7t printers: a printer with this driver in the emulated machine, and what is there.
//
//   wdrx7t install [--root DIR] [--name PRINTER] [--driver-dir DIR] [--link]
//                  [--port-file C:\path\out.prn | --tcp HOST:PORT] [--port-name NAME]
//   wdrx7t printers [--root DIR]
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <winplat/machine.hpp>

#include <windows.h>
#include <winspool.h>

#include "args.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The result is the exit status 2, so a caller can write `return InstallUsage(...)`. The text is
// only read during the call, so passing c_str() of a temporary string works.
int InstallUsage(const char* why) {
    std::fprintf(stderr,
                 "wdrx7t install: %s\n"
                 "usage: wdrx7t install [--root DIR] [--name PRINTER] [--driver-dir DIR] [--link]\n"
                 "                      [--port-file WINDOWS-PATH | --tcp HOST:PORT] [--port-name NAME]\n",
                 why);
    return 2;
}

// The number goes into a local int first, so a refused text leaves the caller's port as it was.
// Both 0 and 65536 are refused.
bool ParsePort(const std::string& text, DWORD& port) {
    int v = 0;
    if (!ParseNumber(text, 1, 65535, v))
        return false;
    port = static_cast<DWORD>(v);
    return true;
}

// Asks a port's monitor for one named value. An empty result stands for a port that cannot be
// opened as well as for a failed query, and RunPrinters takes it as "no address to show".
std::u16string Xcv(const std::u16string& port, const char16_t* what) {
    std::u16string name = u",XcvPort " + port;
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr))
        return {};
    DWORD needed = 0, status = 0;
    XcvDataW(h, what, nullptr, 0, nullptr, 0, &needed, &status);
    // The spare two bytes are one zero WCHAR, so the text below is terminated even when the answer
    // fills all of its needed bytes: an answer of 20 bytes gets a buffer of 22.
    std::vector<BYTE> out(needed + 2, 0);
    std::u16string text;
    // Two results must be good: the return value tells whether the call went through, status what
    // the monitor made of the request.
    if (needed && XcvDataW(h, what, nullptr, 0, out.data(), needed, &needed, &status) &&
        status == ERROR_SUCCESS)
        text = reinterpret_cast<const WCHAR*>(out.data());
    ClosePrinter(h);
    return text;
}

} // namespace

int RunInstall(const std::vector<std::string>& args, const std::string& defaultDriverDir) {
    testkit::PrinterSetup setup;
    setup.driverDir = defaultDriverDir;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Captures i by reference, so a value that is taken also moves the loop past it. When
        // there is none the condition fails and the option falls through to the last branch, which
        // reports it as incomplete.
        auto value = [&](std::string& out) { return NextValue(args, i, out); };
        std::string v;
        if (a == "--root") {
            ++i; // taken by the dispatcher
        } else if (a == "--name" && value(v)) {
            setup.printerName = testkit::W(v);
        } else if (a == "--driver-dir" && value(v)) {
            setup.driverDir = v;
        } else if (a == "--link") {
            setup.link = true;
        } else if (a == "--port-file" && value(v)) {
            // Undoes an earlier --tcp, so the later of the two options decides the kind of port.
            setup.tcp = false;
            setup.portName = testkit::W(v);
        } else if (a == "--port-name" && value(v)) {
            setup.portName = testkit::W(v);
        } else if (a == "--tcp" && value(v)) {
            size_t colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0 || !ParsePort(v.substr(colon + 1), setup.portNumber))
                return InstallUsage("--tcp wants HOST:PORT with a port from 1 to 65535");
            setup.tcp = true;
            setup.host = testkit::W(v.substr(0, colon));
        } else {
            return InstallUsage(("unknown or incomplete option " + a).c_str());
        }
    }
    std::string message;
    DWORD rc = testkit::InstallPrinter(setup, &message);
    if (rc) {
        std::fprintf(stderr, "wdrx7t install: %s\n", message.c_str());
        return 1;
    }
    std::printf("installed printer \"%s\" (driver \"%s\", port \"%s\") in %s\n",
                testkit::U8(setup.printerName).c_str(), testkit::U8(setup.driverName).c_str(),
                testkit::U8(testkit::PortNameOf(setup)).c_str(), winplat::RootDir().c_str());
    return 0;
}

int RunPrinters(const std::vector<std::string>&) {
    DWORD needed = 0, count = 0;
    // This call passes no buffer and serves to learn the size in bytes.
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count)) {
        std::fprintf(stderr, "wdrx7t printers: the spooler's list cannot be read (error %u)\n",
                     GetLastError());
        return 1;
    }
    std::printf("machine root %s: %u printer(s)\n", winplat::RootDir().c_str(), count);
    // The records lie at the start of buf and their string pointers lead into memory the spooler
    // filled with them, so buf must outlive the loop.
    auto* printers = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    for (DWORD i = 0; i < count; ++i) {
        const auto& p = printers[i];
        std::u16string port = p.pPortName;
        std::u16string address = Xcv(port, u"IPAddress");
        std::printf("%s\n  driver     %s\n  port       %s%s\n  attributes 0x%08X  status 0x%08X  jobs %u\n",
                    testkit::U8(p.pPrinterName).c_str(), testkit::U8(p.pDriverName).c_str(),
                    testkit::U8(port).c_str(),
                    address.empty() ? "" : (" (raw TCP to " + testkit::U8(address) + ")").c_str(),
                    p.Attributes, p.Status, p.cJobs);
    }
    return 0;
}
