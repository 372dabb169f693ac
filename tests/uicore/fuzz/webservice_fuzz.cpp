#include "webservice_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <authcomm.h>
#include <drvrecords.h>
#include <testkit/emulated_printer.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>

#include "auth/devlists.h"

namespace {

HMODULE g_ui = nullptr;
HANDLE g_printer = nullptr;
std::u16string g_queue;
std::string g_device;

template <typename T> T Proc(const char* name) {
    FARPROC p = GetProcAddress(g_ui, name);
    if (p == nullptr)
        std::abort();
    return reinterpret_cast<T>(reinterpret_cast<void*>(p));
}

constexpr size_t kListSize = 388; // the copy-protect list: a count and eight entries of 48 bytes
constexpr BYTE kGuard = 0xEE;

// The buffer a service is given, with guard bytes after it that must stay as they are.
struct Guarded {
    explicit Guarded(size_t cb) : bytes(cb + 16, kGuard), size(cb) {}
    BYTE* data() { return bytes.data(); }
    void Check() const {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                std::abort();
    }
    std::vector<BYTE> bytes;
    size_t size;
};

} // namespace

void WebServiceFuzzSetPrinter(const char16_t* pszQueue) {
    if (g_printer != nullptr) {
        ClosePrinter(g_printer);
        g_printer = nullptr;
    }
    if (g_ui != nullptr) {
        FreeLibrary(g_ui);
        g_ui = nullptr;
    }
    if (pszQueue == nullptr)
        return;
    g_queue = pszQueue;
    if (!OpenPrinterW(g_queue.data(), &g_printer, nullptr))
        std::abort();
    g_ui = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_U.DLL").c_str());
    if (g_ui == nullptr)
        std::abort();
    g_device = testkit::EmulatedPrinterFolder("q8450n");
    std::filesystem::create_directories(g_device);
    std::ofstream(g_device + "/state", std::ios::binary) << "ADDRESS=127.0.0.1\nNOISE=noise.bin\n";
}

int WebServiceFuzzOne(const uint8_t* data, size_t size) {
    if (g_ui == nullptr)
        std::abort();
    {
        // An empty file answers as a well-behaved device: at least one byte of noise.
        std::ofstream noise(g_device + "/noise.bin", std::ios::binary | std::ios::trunc);
        noise.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (size == 0)
            noise.put(0);
    }
    std::error_code ec;
    std::filesystem::remove(g_device + "/webservice.log", ec);
    testkit::Ui ui; // the services' messages are answered as they come

    // The job's settings: a secure print of user "alice" whose password the library enciphered.
    OEMDEV oem{};
    const char16_t user[] = u"alice";
    memcpy(oem.szAuthUserName, user, sizeof(user));
    memcpy(oem.byAuthPassword, "s3cret", 7);
    typedef INT(WINAPI * PFN_Encrypt)(HANDLE, BYTE*, INT);
    oem.nAuthPasswordLen =
        static_cast<SHORT>(Proc<PFN_Encrypt>("UiCrypt_EncryptPassword")(g_printer, oem.byAuthPassword, 81));
    oem.nOutputMethod = 3;
    DEVOPTION dev{};
    dev.nDestCustomize = 2;
    const char16_t host[] = u"127.0.0.1";
    memcpy(dev.szHostAddress, host, sizeof(host));

    LPVOID pCom = Proc<PFN_VXLKCom_Create>("VXLKCom_Create")();
    Guarded address(64);
    Proc<PFN_Bidi_PrintStart_GetAuthCapability>("Bidi_PrintStart_GetAuthCapability")(
        g_printer, g_queue.c_str(), pCom, &dev, address.data(), static_cast<DWORD>(address.size));
    address.Check();
    if (memchr(address.data(), 0, address.size) == nullptr)
        std::abort(); // the address handed back ends inside its buffer
    INT nMode = -1;
    Proc<PFN_Bidi_PrintStart_IsCommunicate>("Bidi_PrintStart_IsCommunicate")(g_printer, &dev, pCom,
                                                                             "127.0.0.1", &nMode);
    if (nMode < -1 || nMode > 4)
        std::abort();
    for (INT fMiddleServer : {0, 1}) {
        Guarded error(64);
        Proc<PFN_Bidi_PrintStart_VerifyAndEncryptKey>("Bidi_PrintStart_VerifyAndEncryptKey")(
            g_printer, "127.0.0.1", pCom, &oem, &dev, reinterpret_cast<LPSTR>(error.data()),
            static_cast<DWORD>(error.size), fMiddleServer);
        error.Check();
        if (memchr(error.data(), 0, error.size) == nullptr)
            std::abort(); // the device's error name ends inside its buffer
    }
    Proc<PFN_Bidi_PrintStart_GetEncryptionKey>("Bidi_PrintStart_GetEncryptionKey")(g_printer, "127.0.0.1",
                                                                                   pCom, &oem, &dev);
    // Each export is called through its own declaration's type (a call through another type is undefined).
    Guarded list(kListSize);
    Proc<decltype(&VXLK_GetCopyProtectList)>("VXLK_GetCopyProtectList")(
        nullptr, g_printer, pCom, &dev, &oem, nullptr, reinterpret_cast<PDEVCPLIST>(list.data()));
    list.Check();
    SHORT nCount = 0;
    memcpy(&nCount, list.data(), sizeof(nCount));
    if (nCount < 0 || nCount > 8)
        std::abort();
    for (SHORT i = 0; i < nCount; ++i)
        if (memchr(list.data() + 4 + 48 * i + 5, 0, 43) == nullptr)
            std::abort(); // every name ends inside its field
    // The resident profiles: a count of 0 to 20 and every field of every record ended inside its width.
    Guarded profiles(5364);
    Proc<decltype(&VXLK_GetProfileList)>("VXLK_GetProfileList")(
        nullptr, g_printer, pCom, &dev, &oem, nullptr, reinterpret_cast<DEVPROFILELIST*>(profiles.data()));
    profiles.Check();
    memcpy(&nCount, profiles.data(), sizeof(nCount));
    if (nCount < 0 || nCount > 20)
        std::abort();
    const struct {
        size_t at, width;
    } fields[] = {{4, 32}, {36, 64}, {100, 64}, {164, 32}, {196, 32}, {228, 40}};
    for (SHORT i = 0; i < nCount; ++i)
        for (const auto& f : fields)
            if (memchr(profiles.data() + 4 + 268 * i + f.at, 0, f.width) == nullptr)
                std::abort();
    // The stored overlays into the sheet's answer buffer: at most 100 records of 184 bytes, texts ended.
    Guarded overlays(18404);
    std::vector<BYTE> work(75320, 0);
    BYTE* pAnswer = overlays.data();
    const DWORD cbAnswer = 18404;
    memcpy(work.data() + 8504, &pAnswer, sizeof(pAnswer));
    memcpy(work.data() + 8500, &cbAnswer, sizeof(cbAnswer));
    Proc<decltype(&VXLK_GetOverlayListMsg)>("VXLK_GetOverlayListMsg")(nullptr, g_printer, pCom, &dev, &oem,
                                                                      work.data());
    overlays.Check();
    memcpy(&nCount, overlays.data(), sizeof(nCount));
    if (nCount < 0 || nCount > 100)
        std::abort();
    const struct {
        size_t at, width;
    } texts[] = {{5, 32}, {37, 32}, {69, 32}, {101, 32}, {136, 8}, {144, 8}, {152, 32}};
    for (SHORT i = 0; i < nCount; ++i)
        for (const auto& t : texts)
            if (memchr(overlays.data() + 4 + 184 * i + t.at, 0, t.width) == nullptr)
                std::abort();
    // The header/footer settings: at most 20 entries of 1,000 bytes, every field ended inside its width.
    Guarded hf(20004);
    BYTE* pHf = hf.data();
    const DWORD cbHf = 20004;
    memcpy(work.data() + 8484, &pHf, sizeof(pHf));
    memcpy(work.data() + 8480, &cbHf, sizeof(cbHf));
    const INT bHf = Proc<decltype(&VXLK_GetHeaderFooterListMsg)>("VXLK_GetHeaderFooterListMsg")(
        nullptr, g_printer, pCom, &dev, &oem, work.data());
    hf.Check();
    // A failed request keeps the last list: the buffer is as it was handed in.
    const std::vector<BYTE> untouched(20004, kGuard);
    if (!bHf && memcmp(hf.data(), untouched.data(), untouched.size()) != 0)
        std::abort();
    memcpy(&nCount, hf.data(), sizeof(nCount));
    if (!bHf)
        nCount = 0;
    if (nCount < 0 || nCount > 20)
        std::abort();
    const struct {
        size_t at, width;
    } hfFields[] = {{0, 34},   {34, 326}, {360, 32},  {392, 32}, {424, 160}, {584, 32}, {616, 32},
                    {648, 32}, {680, 32}, {712, 160}, {872, 32}, {904, 32},  {936, 32}, {968, 32}};
    for (SHORT i = 0; i < nCount; ++i)
        for (const auto& f : hfFields)
            if (memchr(hf.data() + 4 + 1000 * i + f.at, 0, f.width) == nullptr)
                std::abort();
    // The middle-server login on whatever screen the device answers: a row per item it could read, and
    // Escape (no script) leaves the job's settings as they were.
    {
        HANDLE hPrinter = g_printer;
        AUTHPOPUPREQ req = {&oem, &dev, &hPrinter, pCom, 0};
        const OEMDEV before = oem;
        if (Proc<PFN_Popup_AuthenticDlg>("Popup_MiddleServerAuthenticDlg")(&req) != AUTHPOPUP_CANCEL ||
            memcmp(&before, &oem, sizeof(oem)) != 0)
            std::abort();
    }
    Proc<PFN_VXLKCom_Delete>("VXLKCom_Delete")(pCom);
    return 0;
}
