// Helpers of the settings-model tests: the Q8450N description loaded as the start-up data of the procedure
// library, and DEVMODE records to merge.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <testkit/printer.hpp>

#include "../../driver/dproc/printer/uni/startup/uniglobals.h"

namespace devmodetest {

// The start-up data the code under test reads (tests set what they need; null: none).
struct Startup {
    PCMNDCDATA pCmnDc = nullptr;
    PDEVOPTITEM pDevOptItems = nullptr;
    HINSTANCE hModule = nullptr;
    FARPROC pfnDeviceCapabilities = nullptr;
};
Startup& CurrentStartup();

// The Q8450N description of the driver directory as the process's start-up data (capability record, option
// table, built-in defaults); released again at destruction.
class Q8450N {
public:
    Q8450N();
    ~Q8450N();
    Q8450N(const Q8450N&) = delete;
    Q8450N& operator=(const Q8450N&) = delete;
    PCMNDCDATA Cap() const { return cap_; }
    bool ok() const { return cap_ != nullptr; }

private:
    PXPDFILE file_ = nullptr;
    PCMNDCDATA cap_ = nullptr;
    PDEVOPTITEM items_ = nullptr;
};

// A zeroed record on the heap (the records are large).
template <typename T> std::unique_ptr<T> Zeroed() {
    auto p = std::make_unique<T>();
    ZeroMemory(p.get(), sizeof(T));
    return p;
}

// The built-in default document settings.
std::unique_ptr<OEMDEV> DefaultOemDev();

// Installs "Q8450N Mono", a printer like base whose driver is the "Mono" one (its stand-in driver under
// root); the install's message, empty on success.
std::string InstallMonoPrinter(testkit::PrinterSetup base, const std::string& root);

} // namespace devmodetest

// The N-up table start-up keeps under a list name ("Nup", "Nup_Poster", "Nup_NoPoster1", "Nup_NoPoster2").
inline PNUPITEM StartupNupTable(const char* name) {
    return static_cast<PNUPITEM>(GetStartupOptionList(name, 0, nullptr));
}
