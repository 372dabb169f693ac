// What device authentication adds to a job's start: CreateDC, StartDoc and StartPage on an installed Q8450N
// whose device settings ask for the printer's user authentication with the credentials dialog at StartDoc
// and its verification at the device (the stand-in web-service client answering for the emulated printer,
// the dialog filled by the test kit), beside the same start on a printer without authentication; and the
// start through a middle server (a description that offers it): the server's login screen read from the
// device, its dialog filled by the kit, the login verified.
#include <benchmark/benchmark.h>

#include <testkit/device_record.hpp>
#include <testkit/emulated_printer.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>

#include <unistd.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kUserAuthSlot = 18; // "DevUserAuthentication" in the description's option order
constexpr int kAuthDialog = 2171;
constexpr int kMiddleServerDialog = 188;

const char kDeviceService[] = "ADDRESS=127.0.0.1\nAUTHTYPE=Device\nAPIVERSION=3.2\nUSER=alice;s3cret\n";
const char kMiddleServerService[] =
    "ADDRESS=127.0.0.1\nAUTHTYPE=MiddleServer\nAPIVERSION=3.2\nUSER=alice;s3cret\n"
    "SCREEN=LOGIN1\nSCREENITEM=USER;9;User name\nSCREENITEM=PASS;10;Password\n";

// The built driver's files in folder with the description compiled again from its sources, each edit's
// first text replaced by its second; empty on success, else the reason.
std::string MakeVariant(const std::filesystem::path& folder,
                        const std::vector<std::pair<std::string, std::string>>& edits) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    std::ifstream in(std::string(BENCH_XPDS_DIR) + "/WDRX7T_D.xpds", std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [from, to] : edits) {
        const size_t at = source.find(from);
        if (at == std::string::npos)
            return "not in the description: " + from;
        source.replace(at, from.size(), to);
    }
    const fs::path xpds = folder / "WDRX7T_D.variant.xpds";
    std::ofstream(xpds, std::ios::binary) << source;
    for (const auto& e : fs::directory_iterator(testkit::DriverDir()))
        if (e.is_regular_file() && e.path().filename() != "WDRX7T_D.XPD")
            fs::copy_file(e.path(), folder / e.path().filename(), fs::copy_options::overwrite_existing);
    const std::string cmd = std::string(BENCH_XPDC) + " " + xpds.string() + " " + BENCH_XPDS_DIR +
                            "/WDRX7T_D.ui.xpds -o " + (folder / "WDRX7T_D.XPD").string();
    if (std::system(cmd.c_str()) != 0)
        return "failed: " + cmd;
    fs::remove(xpds, ec);
    return std::string();
}

struct Setup {
    testkit::ScopedMachine machine;
    std::u16string plain, authenticated, middleServer;
    std::string device, error, variant;
    Setup() {
        testkit::PrinterSetup a, b, c;
        a.driverDir = b.driverDir = testkit::DriverDir();
        a.link = b.link = c.link = true; // the whole driver folder, the web-service client with it
        b.printerName = u"ORVANTE Q8450N (authentication)";
        c.printerName = u"ORVANTE Q8450N (middle server)";
        variant = (std::filesystem::temp_directory_path() / ("wdrx7t-bench-ms-" + std::to_string(getpid())))
                      .string();
        error = MakeVariant(variant, {{"pair InterimAuthenticSetting \"Disable\"",
                                       "pair InterimAuthenticSetting \"Enable\""}});
        if (!error.empty())
            return;
        c.driverDir = variant;
        std::string message;
        if (testkit::InstallPrinter(a, &message) != 0 || testkit::InstallPrinter(b, &message) != 0 ||
            testkit::InstallPrinter(c, &message) != 0) {
            error = "the printers cannot be installed: " + message;
            return;
        }
        plain = testkit::QueueNameOf(a);
        authenticated = testkit::QueueNameOf(b);
        middleServer = testkit::QueueNameOf(c);
        device = testkit::EmulatedPrinterFolder("q8450n");
        std::filesystem::create_directories(device);
        for (const auto& [queue, value] : {std::pair{authenticated, 1L}, std::pair{middleServer, 3L}}) {
            // 1 "DevUserAuthentic_Engin", 3 "DevUserAuthentic_InterSV"
            const LONG authValue = value;
            error = testkit::EditDeviceRecord(machine, queue, [authValue](DEVOPTION* d) {
                d->nOptionIndex[kUserAuthSlot] = authValue;
                d->nDestCustomize = 2;
                std::memcpy(d->szHostAddress, u"127.0.0.1", sizeof(u"127.0.0.1"));
                d->nVerifyAuthentic = 1;
                d->nPopupAuthenticDlg = 1;
            });
            if (!error.empty())
                return;
        }
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(variant, ec);
    }
    // The device's web service answers as given from now on.
    void Service(const char* text) const { std::ofstream(device + "/state", std::ios::binary) << text; }
};

Setup& Bench() {
    static Setup s;
    return s;
}

enum class Auth { None, Device, MiddleServer };

// One job start on a queue, timed; the job is then ended outside the time. With the dialog the kit types
// the recipient's name and password (or the middle server's user name and password) and presses OK.
void BM_JobStart(benchmark::State& state, Auth auth) {
    Setup& s = Bench();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const bool withAuthentication = auth != Auth::None;
    const std::u16string& queue = auth == Auth::MiddleServer ? s.middleServer
                                  : withAuthentication       ? s.authenticated
                                                             : s.plain;
    s.Service(auth == Auth::MiddleServer ? kMiddleServerService : kDeviceService);
    testkit::Ui ui;
    for (auto _ : state) {
        if (auth == Auth::Device)
            ui.Script(kAuthDialog, {[](testkit::Ui& u, HWND d) {
                          u.ClickItem(d, 1872); // recipient user
                          u.TypeInto(d, 1874, u"alice");
                          u.TypeInto(d, 2028, u"s3cret");
                      }},
                      IDOK);
        else if (auth == Auth::MiddleServer)
            ui.Script(kMiddleServerDialog, {[](testkit::Ui& u, HWND d) {
                          u.TypeInto(d, 3501, u"alice");  // row 0: the user name
                          u.TypeInto(d, 3521, u"s3cret"); // row 1: the password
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
        const char* login =
            auth == Auth::MiddleServer ? "LoginMiddleServer alice ****** = 0" : "LoginUser alice ****** = 0";
        if (log.find(login) == std::string::npos)
            state.SkipWithError("the device saw no login");
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_JobStart, without_authentication, Auth::None)
    ->Name("driver_q8450n/job_start_without_authentication")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_JobStart, with_device_authentication, Auth::Device)
    ->Name("driver_q8450n/job_start_with_device_authentication")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_JobStart, through_the_middle_server, Auth::MiddleServer)
    ->Name("driver_q8450n/job_start_through_the_middle_server")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

BENCHMARK_MAIN();
