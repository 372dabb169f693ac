// Text through the real driver: one page of 400 strings per iteration on a printer DC of an installed
// Q8450N, in a font the user's substitution table maps to a resident font ("Arial") and in a font that is
// downloaded (DejaVu Sans, added for the process). Reports strings per second and the bytes of the job per
// page. Every string probes its font's memory with VirtualQuery on the way.
#include <benchmark/benchmark.h>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kStrings = 400;
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Printer {
    testkit::ScopedMachine machine;
    testkit::PrinterSetup setup;
    std::u16string queue;
    bool ok = false;
    Printer() {
        setup.driverDir = testkit::DriverDir();
        std::string message;
        ok = testkit::InstallPrinter(setup, &message) == 0;
        if (!ok) {
            std::fprintf(stderr, "install: %s\n", message.c_str());
        }
        queue = testkit::QueueNameOf(setup);
        AddFontResourceExW(testkit::WinPath(kDejaVu).c_str(), FR_PRIVATE, nullptr);
    }
};

Printer& ThePrinter() {
    static auto* p = new Printer();
    return *p;
}

// One job of one page; the job's size in bytes (0 on failure).
size_t PrintPage(const std::u16string& face) {
    Printer& p = ThePrinter();
    HDC hdc = CreateDCW(nullptr, p.queue.c_str(), nullptr, nullptr);
    if (hdc == nullptr) {
        return 0;
    }
    const char16_t* out = u"C:\\Output\\bench-text.prn";
    DOCINFOW di{sizeof(DOCINFOW), u"bench text", out, nullptr, 0};
    StartDocW(hdc, &di);
    StartPage(hdc);
    LOGFONTW lf{};
    lf.lfHeight = -42;
    std::char_traits<char16_t>::copy(lf.lfFaceName, face.c_str(), face.size());
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(hdc, font);
    const std::u16string line = u"The quick brown fox jumps over the lazy dog 0123456789";
    for (int i = 0; i < kStrings; ++i) {
        TextOutW(hdc, 100 + (i % 4) * 1200, 100 + (i / 4) * 60, line.c_str(), static_cast<int>(line.size()));
    }
    SelectObject(hdc, old);
    DeleteObject(font);
    EndPage(hdc);
    EndDoc(hdc);
    DeleteDC(hdc);
    return testkit::ReadHostFile(p.machine.Host(out)).size();
}

void Run(benchmark::State& state, const std::u16string& face) {
    if (!ThePrinter().ok) {
        state.SkipWithError("the printer could not be installed");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = PrintPage(face);
        if (bytes == 0) {
            state.SkipWithError("the page could not be printed");
            return;
        }
    }
    state.counters["strings/s"] =
        benchmark::Counter(static_cast<double>(kStrings), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/page"] = static_cast<double>(bytes);
}

void BM_SubstitutedText(benchmark::State& state) {
    Run(state, u"Arial");
}

void BM_DownloadedText(benchmark::State& state) {
    Run(state, u"DejaVu Sans");
}

BENCHMARK(BM_SubstitutedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadedText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
