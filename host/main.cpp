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

int Usage() {
    std::fprintf(
        stderr,
        "usage: wdrx7t show [--root DIR]\n"
        "       wdrx7t install [--root DIR] [--name PRINTER] [--driver-dir DIR] [--link]\n"
        "                      [--port-file WINDOWS-PATH | --tcp HOST:PORT] [--port-name NAME]\n"
        "       wdrx7t printers [--root DIR]\n"
        "       wdrx7t print [--root DIR] [--printer NAME] [--output WINDOWS-PATH] [--copies N]\n"
        "                    [--paper NAME] [--orientation portrait|landscape] [--color | --mono]\n"
        "                    [--call-log WINDOWS-PATH] (--test-page | FILE ...)\n"
        "       wdrx7t describe [--root DIR] [--printer NAME] [--section NAME]\n"
        "       wdrx7t ui [--root DIR] --module NAME --dialog ID --picture OUT.png [--language LANGID]\n"
        "                 [--set ID=TEXT] [--check ID] [--select ID=N] [--click ID] [--answer IDYES]\n"
        "       wdrx7t device [--root DIR] --listen HOST:PORT [--name NAME]\n");
    return 2;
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
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--root") {
            std::filesystem::create_directories(args[i + 1]);
            ::setenv("WINPLAT_ROOT", std::filesystem::absolute(args[i + 1]).c_str(), 1);
            winplat::ReloadMachine();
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
    if (command == "ui")
        return RunUi(args, DriverDirectory());
    if (command == "device")
        return RunDevice(args);
    return Usage();
}
