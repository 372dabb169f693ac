// What device authentication adds to a job's start: CreateDC, StartDoc and StartPage on an installed Q8450N
// whose device settings ask for the printer's user authentication with the credentials dialog at StartDoc
// and its verification at the device (the stand-in web-service client answering for the emulated printer,
// the dialog filled by the test kit), beside the same start on a printer without authentication.
#include <benchmark/benchmark.h>

#include <testkit/device_record.hpp>
#include <testkit/emulated_printer.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kUserAuthSlot = 18; // "DevUserAuthentication" in the description's option order
constexpr int kAuthDialog = 2171;

struct Setup {
    testkit::ScopedMachine machine;
    std::u16string plain, authenticated;
    std::string device, error;
    Setup() {
        testkit::PrinterSetup a, b;
        a.driverDir = b.driverDir = testkit::DriverDir();
        a.link = b.link = true; // the whole driver folder, the web-service client with it
        b.printerName = u"ORVANTE Q8450N (authentication)";
        std::string message;
        if (testkit::InstallPrinter(a, &message) != 0 || testkit::InstallPrinter(b, &message) != 0) {
            error = "the printers cannot be installed: " + message;
            return;
        }
        plain = testkit::QueueNameOf(a);
        authenticated = testkit::QueueNameOf(b);
        device = testkit::EmulatedPrinterFolder("q8450n");
        std::filesystem::create_directories(device);
        std::ofstream(device + "/state", std::ios::binary)
            << "ADDRESS=127.0.0.1\nAUTHTYPE=Device\nAPIVERSION=3.2\nUSER=alice;s3cret\n";
        error = testkit::EditDeviceRecord(machine, authenticated, [](DEVOPTION* d) {
            d->nOptionIndex[kUserAuthSlot] = 1; // "DevUserAuthentic_Engin"
            d->nDestCustomize = 2;
            std::memcpy(d->szHostAddress, u"127.0.0.1", sizeof(u"127.0.0.1"));
            d->nVerifyAuthentic = 1;
            d->nPopupAuthenticDlg = 1;
        });
    }
};

Setup& Bench() {
    static Setup s;
    return s;
}

// One job start on a queue, timed; the job is then ended outside the time. With the dialog the kit types
// the recipient's name and password and presses OK.
void BM_JobStart(benchmark::State& state, bool withAuthentication) {
    Setup& s = Bench();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const std::u16string& queue = withAuthentication ? s.authenticated : s.plain;
    testkit::Ui ui;
    for (auto _ : state) {
        if (withAuthentication)
            ui.Script(kAuthDialog, {[](testkit::Ui& u, HWND d) {
                          u.ClickItem(d, 1872); // recipient user
                          u.TypeInto(d, 1874, u"alice");
                          u.TypeInto(d, 2028, u"s3cret");
                      }},
                      IDOK);
        auto start = std::chrono::steady_clock::now();
        HDC hdc = CreateDCW(nullptr, queue.c_str(), nullptr, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"bench authentication", u"C:\\Output\\bench-auth.prn", nullptr, 0};
        bool ok = hdc != nullptr && StartDocW(hdc, &di) > 0 && StartPage(hdc) > 0;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (hdc) {
            EndPage(hdc);
            EndDoc(hdc);
            DeleteDC(hdc);
        }
        if (!ok) {
            state.SkipWithError("the driver cannot start the job");
            return;
        }
    }
    if (withAuthentication) {
        std::ifstream in(s.device + "/webservice.log", std::ios::binary);
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (log.find("LoginUser alice ****** = 0") == std::string::npos)
            state.SkipWithError("the device saw no login");
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_JobStart, without_authentication, false)
    ->Name("driver_q8450n/job_start_without_authentication")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_JobStart, with_device_authentication, true)
    ->Name("driver_q8450n/job_start_with_device_authentication")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

BENCHMARK_MAIN();
