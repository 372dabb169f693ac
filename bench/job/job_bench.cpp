// Whole print jobs in process: the built-in test page and a full-page 600-dpi photograph printed with
// `wdrx7t print` through the printer DC of an installed Q8450N and the real driver, beside Debian's
// Ghostscript (device pxlcolor, its viewjpeg.ps) on the same photograph at 600 dpi. Reports pages per second
// and bytes per page of each and, at the end, the ratios of the driver's photograph to Ghostscript's.
//
// A job the driver cannot print gives an error row saying why; Ghostscript's row still runs.
#include <benchmark/benchmark.h>

#include <fastest_reporter.hpp>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The Windows headers define INT32 already; libjpeg's own definition steps aside for it.
#define XMD_H
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

int RunPrint(const std::vector<std::string>& args);

namespace {

// A4 at 600 dpi.
constexpr int kPhotoWidth = 4961;
constexpr int kPhotoHeight = 7016;
constexpr char16_t kOutput[] = u"C:\\Output\\bench-job.prn";

// ---- The photograph --------------------------------------------------------------------------------------
// Value noise on an integer lattice, from a fixed hash: the same picture on every machine.
double Lattice(int x, int y, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / double(0xFFFFFF);
}

double Noise(double x, double y, uint32_t seed) {
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    double fx = x - ix, fy = y - iy;
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Fractal noise in [0, 1): octaves of halving amplitude.
double Fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amplitude = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * Noise(x, y, seed + i);
        norm += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / norm;
}

// A mountain lake at dusk: a sky with clouds and a low sun, two ridges, a forest, the water mirroring the
// scene with ripples, and film grain over all. The picture has the detail and the noise of a photograph, so
// that neither side compresses it as a drawing.
bool WritePhoto(const std::string& path) {
    const int w = kPhotoWidth, h = kPhotoHeight;
    std::vector<double> far(w), near(w), trees(w);
    for (int x = 0; x < w; ++x) {
        double u = double(x) / w;
        far[x] = 0.38 + 0.10 * Fbm(u * 4, 0.5, 6, 11) - 0.05 * std::sin(u * 3.1);
        near[x] = 0.47 + 0.08 * Fbm(u * 7, 1.5, 7, 23);
        trees[x] = 0.56 + 0.02 * Fbm(u * 90, 2.5, 4, 31);
    }
    const double horizon = 0.62;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = 600;
    cinfo.Y_density = 600;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        double v = double(y) / h;
        for (int x = 0; x < w; ++x) {
            double u = double(x) / w;
            // Below the horizon the scene is mirrored, shifted by the ripples.
            bool water = v > horizon;
            double sv = v, su = u;
            if (water) {
                double ripple = Fbm(u * 6, v * 160, 3, 41) - 0.5;
                sv = 2 * horizon - v + 0.004 * ripple;
                su = u + 0.01 * ripple;
            }
            int sx = std::clamp(static_cast<int>(su * w), 0, w - 1);
            double r, g, b;
            if (sv < far[sx]) { // sky: from deep blue over orange towards the horizon, with clouds
                double t = sv / far[sx];
                r = 40 + 200 * t * t;
                g = 60 + 110 * t * t;
                b = 140 - 40 * t;
                double sun = std::hypot((su - 0.68) * 1.4, sv - 0.33);
                double glow = std::exp(-sun * 14);
                r += 120 * glow;
                g += 90 * glow;
                b += 40 * glow;
                double cloud = std::clamp((Fbm(su * 5, sv * 14, 7, 3) - 0.5) * 3.0, 0.0, 1.0);
                double lit = 0.6 + 0.4 * glow;
                r = r * (1 - cloud) + (230 * lit) * cloud;
                g = g * (1 - cloud) + (170 * lit) * cloud;
                b = b * (1 - cloud) + (160 * lit) * cloud;
            } else if (sv < near[sx]) { // the far ridge in haze, rock and snow
                double rock = Fbm(su * 40, sv * 40, 5, 53);
                // Snow lies in patches below the crest, thinning out down the slope.
                double depth = (sv - far[sx]) / 0.035;
                double snow =
                    std::clamp(1.6 - 1.8 * depth + 2.2 * (Fbm(su * 90, sv * 70, 4, 57) - 0.5), 0.0, 1.0);
                r = 95 + 40 * rock + 110 * snow;
                g = 100 + 35 * rock + 105 * snow;
                b = 130 + 30 * rock + 95 * snow;
            } else if (sv < trees[sx]) { // the near ridge
                double rock = Fbm(su * 60, sv * 60, 5, 61);
                r = 60 + 50 * rock;
                g = 70 + 45 * rock;
                b = 60 + 30 * rock;
            } else { // the forest down to the shore
                double leaf = Fbm(su * 300, sv * 220, 4, 71);
                double shade = 0.5 + 0.5 * std::sin(su * 900 + 6 * leaf);
                r = 20 + 40 * leaf * shade;
                g = 45 + 70 * leaf;
                b = 25 + 30 * leaf * shade;
            }
            if (water) { // darker and bluer, with glints
                double glint = Lattice(x / 3, y / 2, 97) > 0.995 ? 60 : 0;
                r = r * 0.55 + 10 + glint;
                g = g * 0.6 + 20 + glint;
                b = b * 0.7 + 40 + glint;
            }
            double grain = (Lattice(x, y, 101) - 0.5) * 14;
            JSAMPLE* p = &row[static_cast<size_t>(x) * 3];
            p[0] = static_cast<JSAMPLE>(std::clamp(r + grain, 0.0, 255.0));
            p[1] = static_cast<JSAMPLE>(std::clamp(g + grain, 0.0, 255.0));
            p[2] = static_cast<JSAMPLE>(std::clamp(b + grain, 0.0, 255.0));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

// ---- The machine with the installed printer, and the photograph -------------------------------------------
// Made at the first use: the printer installed in a fresh machine and the photograph written there.
struct Setup {
    testkit::ScopedMachine machine;
    std::string photo;
    std::string error;
    Setup() {
        testkit::PrinterSetup printer;
        printer.driverDir = testkit::DriverDir();
        std::string message;
        if (testkit::InstallPrinter(printer, &message) != 0)
            error = "the printer cannot be installed: " + message;
        photo = machine.Root() + "/photo-a4-600dpi.jpg";
        if (!WritePhoto(photo))
            error = "the photograph cannot be written to " + photo;
    }
};

Setup& Bench() {
    static Setup s;
    return s;
}

std::uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// Pages per second and bytes per page of one run, kept for the ratio table.
struct Figures {
    double seconds = 0; // per page, the fastest run
    double bytes = 0;   // per page
    std::string error;
};
std::map<std::string, Figures>& Results() {
    static std::map<std::string, Figures> r;
    return r;
}

void Report(benchmark::State& state, const std::string& name, double bytesPerPage) {
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = bytesPerPage;
    Results()[name].bytes = bytesPerPage;
}

void Fail(benchmark::State& state, const std::string& name, const std::string& why) {
    Results()[name].error = why;
    state.SkipWithError(why.c_str());
}

// One `wdrx7t print` job of a single page, its progress lines kept from the benchmark's output; false with
// the command's message when it failed.
bool PrintJob(const std::vector<std::string>& args, std::string& message) {
    std::string errFile = Bench().machine.Root() + "/print-errors.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    int savedOut = dup(1), savedErr = dup(2);
    int devNull = open("/dev/null", O_WRONLY);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(devNull, 1);
    dup2(err, 2);
    int rc = RunPrint(args);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(devNull);
    close(err);
    if (rc == 0)
        return true;
    message = testkit::ReadHostFile(errFile);
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    if (message.empty())
        message = "wdrx7t print ended with " + std::to_string(rc);
    return false;
}

void BM_Driver(benchmark::State& state, const char* name, bool photo) {
    Setup& setup = Bench();
    if (!setup.error.empty())
        return Fail(state, name, setup.error);
    std::vector<std::string> args = {"print", "--output", testkit::U8(kOutput)};
    args.push_back(photo ? setup.photo : "--test-page");
    const std::string output = setup.machine.Host(kOutput);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string message;
        bool ok = PrintJob(args, message);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ok)
            return Fail(state, name, "the driver cannot print this job: " + message);
    }
    Report(state, name, static_cast<double>(FileSize(output)));
}

// A text file of one 10 MB line (printable ASCII, no space to break at), wrapped over about 1,100 pages:
// the wrap and the text measurement must stay linear in the line's length. Reports the process's peak
// resident memory after the job (run the row alone, --benchmark_filter=text_one_line, for the job's own
// figure).
void BM_DriverLongLine(benchmark::State& state) {
    const char* name = "driver one-line text";
    Setup& setup = Bench();
    if (!setup.error.empty())
        return Fail(state, name, setup.error);
    const std::string text = setup.machine.Root() + "/one-line-10mb.txt";
    {
        std::string line(10u << 20, ' ');
        for (size_t i = 0; i < line.size(); ++i)
            line[i] = static_cast<char>('!' + (i * 7 + i / 93) % 94);
        FILE* f = std::fopen(text.c_str(), "wb");
        if (f == nullptr || std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fclose(f) != 0)
            return Fail(state, name, "the text file cannot be written to " + text);
    }
    std::vector<std::string> args = {"print", "--output", testkit::U8(kOutput), text};
    const std::string output = setup.machine.Host(kOutput);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string message;
        bool ok = PrintJob(args, message);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ok)
            return Fail(state, name, "the driver cannot print this job: " + message);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["job_MB"] = static_cast<double>(FileSize(output)) / (1024.0 * 1024.0);
}

// Ghostscript as a user runs it: gs -sDEVICE=pxlcolor -r600 ... viewjpeg.ps -c "(photo.jpg) viewJPEG
// showpage".
void BM_Ghostscript(benchmark::State& state) {
    const char* name = "ghostscript photo";
    Setup& setup = Bench();
    if (!setup.error.empty())
        return Fail(state, name, setup.error);
    const std::string output = setup.machine.Root() + "/ghostscript-photo.pxl";
    const std::string errFile = setup.machine.Root() + "/ghostscript-errors.txt";
    std::vector<std::string> args = {"gs",
                                     "-q",
                                     "-dSAFER",
                                     "-dBATCH",
                                     "-dNOPAUSE",
                                     "--permit-file-read=" + setup.photo,
                                     "-sDEVICE=pxlcolor",
                                     "-r600",
                                     "-sPAPERSIZE=a4",
                                     "-dFIXEDMEDIA",
                                     "-sOutputFile=" + output,
                                     "viewjpeg.ps",
                                     "-c",
                                     "(" + setup.photo + ") viewJPEG showpage"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        std::filesystem::remove(output);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int spawned = posix_spawnp(&pid, "gs", &actions, nullptr, argv.data(), environ);
        int status = 0;
        if (spawned == 0)
            waitpid(pid, &status, 0);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return Fail(state, name, "Ghostscript (gs) cannot be started; scripts/setup installs it");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || FileSize(output) == 0)
            return Fail(state, name, "Ghostscript failed: " + testkit::ReadHostFile(errFile));
    }
    Report(state, name, static_cast<double>(FileSize(output)));
}

BENCHMARK(BM_Ghostscript)
    ->Name("ghostscript_pxlcolor/photo_600dpi")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Driver, photo_600dpi, "driver photo", true)
    ->Name("driver_q8450n/photo_600dpi")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Driver, test_page, "driver test page", false)
    ->Name("driver_q8450n/test_page")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchsupport::FastestReporter reporter([](const std::string& n) {
        std::string key = n.find("ghostscript") != std::string::npos ? "ghostscript photo"
                          : n.find("photo") != std::string::npos     ? "driver photo"
                                                                     : "driver test page";
        return &Results()[key].seconds;
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nphotograph: %d x %d pixels (A4 at 600 dpi), JPEG of %ju bytes\n", kPhotoWidth,
                kPhotoHeight, FileSize(Bench().photo));
    std::printf("%-18s %10s %14s\n", "job", "pages/s", "bytes/page");
    for (const char* key : {"driver test page", "driver photo", "ghostscript photo"}) {
        const Figures& f = Results()[key];
        if (!f.error.empty() || f.seconds == 0)
            std::printf("%-18s %s\n", key, f.error.empty() ? "not run" : ("error: " + f.error).c_str());
        else
            std::printf("%-18s %10.3f %14.0f\n", key, 1 / f.seconds, f.bytes);
    }
    const Figures& ours = Results()["driver photo"];
    const Figures& gs = Results()["ghostscript photo"];
    if (ours.seconds > 0 && gs.seconds > 0)
        std::printf("photograph, driver / Ghostscript: time %.2f, bytes %.3f\n", ours.seconds / gs.seconds,
                    ours.bytes / gs.bytes);
    else
        std::printf("photograph, driver / Ghostscript: no ratio (%s)\n",
                    gs.seconds > 0 ? "the driver's job did not print" : "Ghostscript's job did not run");
    benchmark::Shutdown();
    return 0;
}
BENCHMARK(BM_DriverLongLine)
    ->Name("driver_q8450n/text_one_line_10mb")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
