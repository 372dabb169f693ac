// Whole print jobs in process: the built-in test page, a full-page 600-dpi photograph and a nine-page text
// document printed with `wdrx7t print` through the printer DC of an installed Q8450N and the real driver,
// beside Debian's Ghostscript (device pxlcolor at 600 dpi) on the same photograph (its viewjpeg.ps) and on
// the same lines of text (a PostScript program written here). Reports pages per second and bytes per page of
// each and, at the end, the ratios of the driver's jobs to Ghostscript's. Two rows time what a job pays
// before its first page: in process (CreateDC, StartDoc and StartPage on the installed printer) and as a
// whole `wdrx7t print` process of a one-line text.
//
// A job the driver cannot print gives an error row saying why; Ghostscript's row still runs.
#include <benchmark/benchmark.h>

#include <fastest_reporter.hpp>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>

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

// ---- The text document -----------------------------------------------------------------------------------
constexpr int kTextPages = 9;
constexpr int kLinesPerPage = 60;

// The lines of the text document: prose of varying length, the same on every machine.
std::vector<std::string> TextLines() {
    static const char* const words[] = {"the",    "printer", "driver", "sends", "each",    "page", "as",
                                        "a",      "stream",  "of",     "text",  "images",  "and",  "vector",
                                        "shapes", "to",      "colour", "laser", "paper",   "tray", "quality",
                                        "job",    "font",    "glyph",  "width", "measure", "line", "margin"};
    std::vector<std::string> lines;
    uint32_t h = 12345;
    for (int i = 0; i < kTextPages * kLinesPerPage; ++i) {
        std::string line = "Line " + std::to_string(i + 1) + ":";
        size_t target = 40 + (h >> 7) % 40;
        while (line.size() < target) {
            h = h * 1103515245u + 12345u;
            line += " ";
            line += words[(h >> 16) % (sizeof words / sizeof words[0])];
        }
        lines.push_back(line);
    }
    return lines;
}

// The document as the driver prints it: UTF-8, a form feed between pages.
bool WriteTextFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    auto lines = TextLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i && i % kLinesPerPage == 0)
            std::fputc('\f', f);
        std::fprintf(f, "%s\n", lines[i].c_str());
    }
    return std::fclose(f) == 0;
}

// The same lines as a PostScript program: a monospaced face at 10 points, half-inch margins, A4.
bool WriteTextProgram(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "%%!PS\n/Courier 10 selectfont\n");
    auto lines = TextLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i % kLinesPerPage == 0)
            std::fprintf(f, "/y 806 def\n");
        std::string escaped;
        for (char c : lines[i]) {
            if (c == '(' || c == ')' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        std::fprintf(f, "36 y moveto (%s) show /y y 11.5 sub def\n", escaped.c_str());
        if ((i + 1) % kLinesPerPage == 0)
            std::fprintf(f, "showpage\n");
    }
    return std::fclose(f) == 0;
}

// ---- The machine with the installed printer, the photograph and the text ----------------------------------
// Made at the first use: the printer installed in a fresh machine and the documents written there.
struct Setup {
    testkit::ScopedMachine machine;
    std::string photo, text, textProgram, oneLine;
    std::u16string queue;
    std::string error;
    Setup() {
        testkit::PrinterSetup printer;
        printer.driverDir = testkit::DriverDir();
        std::string message;
        if (testkit::InstallPrinter(printer, &message) != 0)
            error = "the printer cannot be installed: " + message;
        queue = testkit::QueueNameOf(printer);
        photo = machine.Root() + "/photo-a4-600dpi.jpg";
        text = machine.Root() + "/text-9-pages.txt";
        textProgram = machine.Root() + "/text-9-pages.ps";
        oneLine = machine.Root() + "/one-line.txt";
        if (!WritePhoto(photo))
            error = "the photograph cannot be written to " + photo;
        if (!WriteTextFile(text) || !WriteTextProgram(textProgram))
            error = "the text document cannot be written to " + text;
        if (FILE* f = std::fopen(oneLine.c_str(), "wb")) {
            std::fputs("One line of text.\n", f);
            std::fclose(f);
        }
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
    double seconds = 0; // per job, the fastest run
    double bytes = 0;   // per page
    int pages = 1;      // per job
    std::string error;
};
std::map<std::string, Figures>& Results() {
    static std::map<std::string, Figures> r;
    return r;
}

void Report(benchmark::State& state, const std::string& name, double bytesPerPage, int pagesPerJob = 1) {
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * pagesPerJob,
                                                   benchmark::Counter::kIsRate);
    Results()[name].pages = pagesPerJob;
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

enum class Document { TestPage, Photo, Text };

void BM_Driver(benchmark::State& state, const char* name, Document document) {
    Setup& setup = Bench();
    if (!setup.error.empty())
        return Fail(state, name, setup.error);
    std::vector<std::string> args = {"print", "--output", testkit::U8(kOutput)};
    args.push_back(document == Document::Photo  ? setup.photo
                   : document == Document::Text ? setup.text
                                                : "--test-page");
    const int pages = document == Document::Text ? kTextPages : 1;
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
    Report(state, name, static_cast<double>(FileSize(output)) / pages, pages);
}

// Runs a program to its end with its output thrown away; the seconds it took, or a negative value with the
// reason in `why`.
double RunProgram(std::vector<std::string> args, const std::string& errFile, std::string& why) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        why = std::string(argv[0]) + " cannot be started";
        return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = std::string(argv[0]) + " failed: " + testkit::ReadHostFile(errFile);
        return -1;
    }
    return seconds;
}

// What a job pays before its first page, in process: the printer DC made, the document and its first page
// started (the description, the command file, the font table, the registry and the modules loaded). The page
// is then ended and the job finished outside the time.
void BM_JobStart(benchmark::State& state) {
    const char* name = "driver job start";
    Setup& setup = Bench();
    if (!setup.error.empty())
        return Fail(state, name, setup.error);
    const char16_t* out = u"C:\\Output\\bench-start.prn";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        HDC hdc = CreateDCW(nullptr, setup.queue.c_str(), nullptr, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"bench job start", out, nullptr, 0};
        bool ok = hdc != nullptr && StartDocW(hdc, &di) > 0 && StartPage(hdc) > 0;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (hdc) {
            EndPage(hdc);
            EndDoc(hdc);
            DeleteDC(hdc);
        }
        if (!ok)
            return Fail(state, name, "the driver cannot start a job");
    }
    Report(state, name, static_cast<double>(FileSize(setup.machine.Host(out))));
}

// A whole `wdrx7t print` process of one line of text, from its start to its end.
void BM_PrintProcess(benchmark::State& state) {
    const char* name = "wdrx7t print process";
    Setup& setup = Bench();
    if (!setup.error.empty())
        return Fail(state, name, setup.error);
    const std::string errFile = setup.machine.Root() + "/process-errors.txt";
    const char16_t* out = u"C:\\Output\\bench-process.prn";
    std::vector<std::string> args = {WDRX7T_PROGRAM, "print",          "--root",     setup.machine.Root(),
                                     "--output",     testkit::U8(out), setup.oneLine};
    for (auto _ : state) {
        std::string why;
        double seconds = RunProgram(args, errFile, why);
        if (seconds < 0)
            return Fail(state, name, why);
        state.SetIterationTime(seconds);
    }
    Report(state, name, static_cast<double>(FileSize(setup.machine.Host(out))));
}

// Ghostscript's pxlcolor device on the same nine pages of text, from the PostScript program.
void BM_GhostscriptText(benchmark::State& state) {
    const char* name = "ghostscript text";
    Setup& setup = Bench();
    if (!setup.error.empty())
        return Fail(state, name, setup.error);
    const std::string output = setup.machine.Root() + "/ghostscript-text.pxl";
    const std::string errFile = setup.machine.Root() + "/ghostscript-errors.txt";
    std::vector<std::string> args = {"gs",
                                     "-q",
                                     "-dSAFER",
                                     "-dBATCH",
                                     "-dNOPAUSE",
                                     "-sDEVICE=pxlcolor",
                                     "-r600",
                                     "-sPAPERSIZE=a4",
                                     "-dFIXEDMEDIA",
                                     "-sOutputFile=" + output,
                                     setup.textProgram};
    for (auto _ : state) {
        std::filesystem::remove(output);
        std::string why;
        double seconds = RunProgram(args, errFile, why);
        if (seconds < 0 || FileSize(output) == 0)
            return Fail(state, name,
                        seconds < 0 ? why + "; scripts/setup installs Ghostscript"
                                    : "Ghostscript wrote nothing");
        state.SetIterationTime(seconds);
    }
    Report(state, name, static_cast<double>(FileSize(output)) / kTextPages, kTextPages);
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
BENCHMARK_CAPTURE(BM_Driver, photo_600dpi, "driver photo", Document::Photo)
    ->Name("driver_q8450n/photo_600dpi")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Driver, test_page, "driver test page", Document::TestPage)
    ->Name("driver_q8450n/test_page")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK(BM_GhostscriptText)
    ->Name("ghostscript_pxlcolor/text_9_pages")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Driver, text_9_pages, "driver text", Document::Text)
    ->Name("driver_q8450n/text_9_pages")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK(BM_JobStart)
    ->Name("driver_q8450n/job_start_in_process")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK(BM_PrintProcess)
    ->Name("driver_q8450n/job_start_print_process")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// The slot of the ratio table a benchmark's runs go to.
std::string SlotOf(const std::string& n) {
    if (n.find("ghostscript") != std::string::npos)
        return n.find("text") != std::string::npos ? "ghostscript text" : "ghostscript photo";
    if (n.find("job_start_in_process") != std::string::npos)
        return "driver job start";
    if (n.find("print_process") != std::string::npos)
        return "wdrx7t print process";
    if (n.find("text") != std::string::npos)
        return "driver text";
    return n.find("photo") != std::string::npos ? "driver photo" : "driver test page";
}

void PrintRatio(const char* what, const char* ours, const char* theirs) {
    const Figures& o = Results()[ours];
    const Figures& g = Results()[theirs];
    if (o.seconds > 0 && g.seconds > 0)
        std::printf("%s, driver / Ghostscript: time %.2f, bytes %.3f\n", what, o.seconds / g.seconds,
                    o.bytes / g.bytes);
    else
        std::printf("%s, driver / Ghostscript: no ratio (%s)\n", what,
                    g.seconds > 0 ? "the driver's job did not print" : "Ghostscript's job did not run");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchsupport::FastestReporter reporter(
        [](const std::string& n) { return &Results()[SlotOf(n)].seconds; });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nphotograph: %d x %d pixels (A4 at 600 dpi), JPEG of %ju bytes; text: %d pages of %d lines\n",
        kPhotoWidth, kPhotoHeight, FileSize(Bench().photo), kTextPages, kLinesPerPage);
    std::printf("%-22s %10s %10s %14s\n", "job", "ms/job", "pages/s", "bytes/page");
    for (const char* key : {"driver job start", "wdrx7t print process", "driver test page", "driver photo",
                            "ghostscript photo", "driver text", "ghostscript text"}) {
        const Figures& f = Results()[key];
        if (!f.error.empty() || f.seconds == 0)
            std::printf("%-22s %s\n", key, f.error.empty() ? "not run" : ("error: " + f.error).c_str());
        else
            std::printf("%-22s %10.1f %10.3f %14.0f\n", key, f.seconds * 1000, f.pages / f.seconds, f.bytes);
    }
    PrintRatio("photograph", "driver photo", "ghostscript photo");
    PrintRatio("text (9 pages)", "driver text", "ghostscript text");
    benchmark::Shutdown();
    return 0;
}
BENCHMARK(BM_DriverLongLine)
    ->Name("driver_q8450n/text_one_line_10mb")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
