// The start-up data of the procedure library as the tests provide it, and the Q8450N description.
#include "devmode_support.hpp"

#include <gtest/gtest.h>

#include <testkit/machine.hpp>

namespace devmodetest {

Startup& CurrentStartup() {
    static Startup s;
    return s;
}

Q8450N::Q8450N() {
    std::u16string path = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_D.XPD");
    file_ = XpdOpenFile(reinterpret_cast<LPCWSTR>(path.c_str()));
    if (!file_) {
        ADD_FAILURE() << "cannot open the Q8450N description";
        return;
    }
    cap_ = Load_CmnDevCap(file_);
    items_ = CreateDeviceOptionTable(file_, cap_, 0);
    ResetBuiltinDefaultOEMDev();
    ResetBuiltinDefaultDevOption();
    BuildDefaultDevOption(file_, nullptr, cap_);
    BuildDefaultOEMDev(file_, cap_, nullptr, nullptr, nullptr);
    SetUserPaperOptionTable(items_);
    CurrentStartup() = Startup{};
    CurrentStartup().pCmnDc = cap_;
    CurrentStartup().pDevOptItems = items_;
}

Q8450N::~Q8450N() {
    CurrentStartup() = Startup{};
    SetUserPaperOptionTable(nullptr);
    DeleteDeviceOptionTable(items_);
    Delete_CmnDevCap(cap_);
    if (file_)
        XpdCloseFile(file_);
    ResetBuiltinDefaultOEMDev();
    ResetBuiltinDefaultDevOption();
}

std::unique_ptr<OEMDEV> DefaultOemDev() {
    auto p = Zeroed<OEMDEV>();
    CopyMemory(p.get(), GetBuiltinDefaultOEMDev(), sizeof(OEMDEV));
    return p;
}

std::string InstallMonoPrinter(testkit::PrinterSetup base, const std::string& root) {
    base.printerName = u"Q8450N Mono";
    base.driverName = u"ORVANTE Q8450N PCL XL Mono";
    base.driverDir = testkit::MakeStandInDriver(root, base);
    std::string message;
    return testkit::InstallPrinter(base, &message) == 0 ? std::string() : "install failed: " + message;
}

} // namespace devmodetest

// ---- The start-up getters the settings model reads
// ---------------------------------------------------------
PCMNDCDATA GetCmnDcData(void) {
    return devmodetest::CurrentStartup().pCmnDc;
}

PDEVOPTITEM GetDevOptItemTable(void) {
    return devmodetest::CurrentStartup().pDevOptItems;
}

LPCWSTR GetVendorName(void) {
    return u"ORVANTE";
}

HINSTANCE GetModuleInstance(void) {
    return devmodetest::CurrentStartup().hModule;
}

FARPROC GetDDProc(DDPROCSLOT nSlot) {
    return nSlot == DDPROC_DeviceCapabilities ? devmodetest::CurrentStartup().pfnDeviceCapabilities : nullptr;
}

// The tests build the built-in default themselves (Q8450N): the locale refresh of start-up has nothing to
// add.
void UiRefreshLocaleDefaults(void) {}

// The four N-up tables of start-up, each its own block so that a test sees which one it was handed.
LPVOID GetStartupOptionList(LPCSTR pszName, UINT nIndex, DWORD* pcbRecord) {
    static NUPITEM s_aTables[4][9];
    static const char* const kNames[4] = {"Nup", "Nup_Poster", "Nup_NoPoster1", "Nup_NoPoster2"};
    for (int i = 0; i < 4; ++i) {
        if (nIndex == 0 && pszName && lstrcmpiA(pszName, kNames[i]) == 0) {
            if (pcbRecord)
                *pcbRecord = sizeof(NUPITEM);
            return s_aTables[i];
        }
    }
    return nullptr;
}
