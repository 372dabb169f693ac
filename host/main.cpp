// wdrx7t: the host program of the driver.
//
//   wdrx7t show [--root DIR]   the driver directory, each module loaded through LoadLibraryW, its exports
//   wdrx7t install [--root DIR] [options]   a printer with this driver (install.cpp)
//   wdrx7t printers [--root DIR]            the printers of the machine (install.cpp)
//   wdrx7t print [--root DIR] [options] FILE...  a document through the printer DC (print.cpp)
//   wdrx7t describe [--root DIR] [--printer NAME] [--section NAME]  the printer's description (describe.cpp)
//   wdrx7t ui [--root DIR] --module NAME --dialog ID --picture OUT.png [actions]  a dialog headless (ui.cpp)
//   wdrx7t device [--root DIR] --listen HOST:PORT [--name NAME]  the emulated printer (device.cpp)
#include <testkit/machine.hpp>
#include <winplat/machine.hpp>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int RunInstall(const std::vector<std::string>& args, const std::string& defaultDriverDir);
int RunPrinters(const std::vector<std::string>& args);
int RunPrint(const std::vector<std::string>& args);
int RunDescribe(const std::vector<std::string>& args);
int RunUi(const std::vector<std::string>& args, const std::string& driverDir);
int RunDevice(const std::vector<std::string>& args);
int RunSettings(const std::vector<std::string>& args);

namespace {

// The driver directory lies beside the host's folder in the build tree.
std::string DriverDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto dir = exe.parent_path().parent_path() / "driver";
        if (std::filesystem::is_directory(dir))
            return dir.string();
    }
    return testkit::DriverDir();
}

// The usage lines of each command.
const char* const kUsage[][2] = {
    {"show", "wdrx7t show [--root DIR]\n"
             "  the driver directory and each module loaded through the loader, with its exports\n"},
    {"install", "wdrx7t install [--root DIR] [--name PRINTER] [--driver-dir DIR] [--link]\n"
                "               [--port-file WINDOWS-PATH | --tcp HOST:PORT] [--port-name NAME]\n"
                "  installs a printer with this driver in the emulated machine\n"},
    {"printers", "wdrx7t printers [--root DIR]\n  the printers of the emulated machine\n"},
    {"print", "wdrx7t print [--root DIR] [--printer NAME] [--output WINDOWS-PATH] [--copies N]\n"
              "             [--paper NAME] [--orientation portrait|landscape] [--color | --mono]\n"
              "             [--call-log WINDOWS-PATH] [-o NAME=VALUE ...] (--test-page | FILE ...)\n"
              "  prints documents through an installed printer (wdrx7t print --help for more)\n"},
    {"describe", "wdrx7t describe [--root DIR] [--printer NAME] [--section NAME]\n"
                 "  what the installed printer's description offers\n"},
    {"ui", "wdrx7t ui [--root DIR] --module NAME --dialog ID --picture OUT.png [--language LANGID]\n"
           "          [--set ID=TEXT] [--check ID] [--select ID=N] [--click ID] [--answer IDYES]\n"
           "  shows a dialog of a module headlessly and saves its picture\n"},
    {"device", "wdrx7t device [--root DIR] --listen HOST:PORT [--name NAME]\n"
               "  serves an emulated Q8450N on a loopback address until stopped\n"},
    {"settings",
     "wdrx7t settings export|import|personal|default [--root DIR] [--printer NAME] --file WINDOWS-PATH\n"
     "  exports or imports the printer's settings file through the driver's escapes\n"},
};

// All commands' usage; to stdout with exit 0 when asked for, to stderr with exit 2 after a mistake.
int Usage(FILE* to = stderr) {
    std::fprintf(to, "usage:\n");
    for (const auto& u : kUsage)
        std::fprintf(to, "  %s", u[1]);
    return to == stdout ? 0 : 2;
}

bool IsHelp(const std::string& a) {
    return a == "--help" || a == "-h";
}

// Takes --root DIR: the folder of the emulated machine, made when missing. False, with a message, when
// DIR is empty or cannot be a folder.
bool TakeRoot(const std::string& dir) {
    if (dir.empty()) {
        std::fprintf(stderr, "wdrx7t: --root needs a folder, not an empty name\n");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "wdrx7t: --root %s is not a folder the machine can live in%s%s\n", dir.c_str(),
                     ec ? ": " : "", ec ? ec.message().c_str() : "");
        return false;
    }
    auto absolute = std::filesystem::absolute(dir, ec);
    if (ec) {
        std::fprintf(stderr, "wdrx7t: --root %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    ::setenv("WINPLAT_ROOT", absolute.c_str(), 1);
    winplat::ReloadMachine();
    return true;
}

int Show(const std::string& driverDir) {
    std::printf("machine root      %s\n", winplat::RootDir().c_str());
    std::printf("driver directory  %s\n", testkit::U8(testkit::WinPath(driverDir)).c_str());
    std::vector<std::filesystem::path> modules;
    for (const auto& entry : std::filesystem::directory_iterator(driverDir))
        if (entry.path().extension() == ".DLL")
            modules.push_back(entry.path());
    std::sort(modules.begin(), modules.end());
    int failures = 0;
    for (const auto& path : modules) {
        std::u16string winPath = testkit::WinPath(path.string());
        HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(winPath.c_str()));
        if (!module) {
            std::printf("%-14s load failed, error %u\n", path.filename().c_str(), GetLastError());
            ++failures;
            continue;
        }
        WCHAR name[MAX_PATH];
        GetModuleFileNameW(module, name, MAX_PATH);
        std::printf("%-14s loaded as %s\n", path.filename().c_str(), testkit::U8(name).c_str());
        std::string error;
        auto exports = testkit::ElfExports(path.string(), &error);
        std::sort(exports.begin(), exports.end());
        if (!error.empty())
            std::printf("    (exports unreadable: %s)\n", error.c_str());
        for (const auto& e : exports) {
            if (e == "DllMain" || e == "DllInitialize") {
                std::printf("    %s  (entry point)\n", e.c_str());
                continue;
            }
            bool found = GetProcAddress(module, e.c_str()) != nullptr;
            std::printf("    %s%s\n", e.c_str(), found ? "" : "  (not bound)");
        }
        FreeLibrary(module);
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string command = args.empty() ? "show" : args[0];
    if (IsHelp(command) || command == "help")
        return Usage(stdout);
    const char* usage = nullptr;
    for (const auto& u : kUsage)
        if (command == u[0])
            usage = u[1];
    if (!usage) {
        std::fprintf(stderr, "wdrx7t: unknown command \"%s\"\n", command.c_str());
        return Usage();
    }
    // Each command's --help; print has its own, longer one.
    if (command != "print" && std::any_of(args.begin() + 1, args.end(), IsHelp)) {
        std::fprintf(stdout, "usage: %s", usage);
        return 0;
    }
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--root") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "wdrx7t: --root needs a folder\n");
                return 2;
            }
            if (!TakeRoot(args[++i]))
                return 2;
        }
    }
    if (command == "show")
        return Show(DriverDirectory());
    if (command == "install")
        return RunInstall(args, DriverDirectory());
    if (command == "printers")
        return RunPrinters(args);
    if (command == "print")
        return RunPrint(args);
    if (command == "describe")
        return RunDescribe(args);
    if (command == "device")
        return RunDevice(args);
    if (command == "settings")
        return RunSettings(args);
    return RunUi(args, DriverDirectory());
}
