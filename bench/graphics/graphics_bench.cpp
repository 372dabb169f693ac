// Image pages through the blit pipeline: A4 pages at 600 dpi, each one StretchDIBits of a full-page
// photograph on a printer DC of an installed Q8450N with the real driver. The photograph comes at 1:1 (600
// dpi, top-down), from 300 dpi (enlarged) and from 1200 dpi (shrunk), as an 8-bit palette image, bottom-up
// (the default settings send it as JPEG), and at 1:1 in a grey job. Reports the source megabytes per second
// through the pipeline (the whole job: document, page, the blit and the job's end) and the bytes of the job.
#include <benchmark/benchmark.h>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winspool.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <drvrecords.h>

namespace {

constexpr int kPageWidth = 4961; // A4 at 600 dpi
constexpr int kPageHeight = 7016;
constexpr char16_t kOutput[] = u"C:\\Output\\bench-graphics.prn";

// A DIB of a synthetic photograph: smooth colour fields, a sun, ripples and grain, so that neither
// run-length nor delta-row coding finds long runs.
struct Dib {
    int w = 0, h = 0, bpp = 24;
    bool topDown = true;
    std::vector<BYTE> header; // BITMAPINFOHEADER and the colour table
    std::vector<BYTE> bits;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
};

uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

Dib MakePhoto(int w, int h, int bpp, bool topDown) {
    Dib d;
    d.w = w;
    d.h = h;
    d.bpp = bpp;
    d.topDown = topDown;
    int colors = bpp == 8 ? 256 : 0;
    d.header.resize(sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD));
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(d.header.data());
    *bi = {sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
    auto* table = reinterpret_cast<RGBQUAD*>(d.header.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < colors; ++i) {
        // 6 x 7 x 6 levels of red, green and blue.
        table[i] = {static_cast<BYTE>((i % 6) * 51), static_cast<BYTE>((i / 6 % 7) * 42),
                    static_cast<BYTE>((i / 42 % 6) * 51), 0};
    }
    const size_t stride = (static_cast<size_t>(w) * bpp / 8 + 3) / 4 * 4;
    d.bits.resize(stride * h);
    for (int y = 0; y < h; ++y) {
        BYTE* row = &d.bits[(topDown ? y : h - 1 - y) * stride];
        double v = double(y) / h;
        for (int x = 0; x < w; ++x) {
            double u = double(x) / w;
            double sun = std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.3) * (v - 0.3)) * 40);
            double ripple = 0.5 + 0.5 * std::sin(u * 180 + std::sin(v * 60) * 3);
            double grain = (Hash(x, y) & 0xFF) / 255.0 - 0.5;
            double r = 40 + 150 * v + 60 * sun + 8 * grain;
            double g = 70 + 90 * ripple * (1 - v) + 50 * sun + 8 * grain;
            double b = 160 - 80 * v + 30 * ripple + 8 * grain;
            auto c = [](double t) { return static_cast<BYTE>(std::lround(std::fmin(255, std::fmax(0, t)))); };
            if (bpp == 8) {
                row[x] = static_cast<BYTE>(c(r) / 51 + 6 * (c(g) / 42 % 7) + 42 * (c(b) / 51 % 6));
            } else {
                row[x * 3] = c(b);
                row[x * 3 + 1] = c(g);
                row[x * 3 + 2] = c(r);
            }
        }
    }
    return d;
}

struct Setup {
    testkit::ScopedMachine machine;
    std::u16string queue;
    std::string error;
    Setup() {
        testkit::PrinterSetup printer;
        printer.driverDir = testkit::DriverDir();
        std::string message;
        if (testkit::InstallPrinter(printer, &message) != 0) {
            error = "the printer cannot be installed: " + message;
        }
        queue = testkit::QueueNameOf(printer);
    }
    // The printer's default settings with the private part changed by edit.
    std::vector<BYTE> Devmode(const std::function<void(OEMDEV&)>& edit) {
        HANDLE h = nullptr;
        std::vector<BYTE> dm(sizeof(DRVDEVMODE));
        if (!OpenPrinterW(queue.data(), &h, nullptr)) {
            return {};
        }
        LONG r = DocumentPropertiesW(nullptr, h, queue.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                     nullptr, DM_OUT_BUFFER);
        ClosePrinter(h);
        if (r != IDOK) {
            return {};
        }
        auto* d = reinterpret_cast<DRVDEVMODE*>(dm.data());
        edit(d->OemDev);
        SetOemDevChecksum(&d->OemDev);
        return dm;
    }
};

Setup& Bench() {
    static Setup s;
    return s;
}

// One page: the DIB stretched over the whole sheet (at 1:1 for a 600-dpi source).
bool PrintPage(const Dib& dib, const std::vector<BYTE>* devmode) {
    Setup& s = Bench();
    HDC hdc = CreateDCW(nullptr, s.queue.c_str(), nullptr,
                        devmode != nullptr ? reinterpret_cast<const DEVMODEW*>(devmode->data()) : nullptr);
    if (hdc == nullptr) {
        return false;
    }
    DOCINFOW di{sizeof(DOCINFOW), u"bench", kOutput, nullptr, 0};
    bool ok = StartDocW(hdc, &di) > 0 && StartPage(hdc) > 0;
    // The whole sheet: from the paper's corner, the printable area's offset before the DC's origin.
    int x = -GetDeviceCaps(hdc, PHYSICALOFFSETX), y = -GetDeviceCaps(hdc, PHYSICALOFFSETY);
    ok = ok && StretchDIBits(hdc, x, y, kPageWidth, kPageHeight, 0, 0, dib.w, dib.h, dib.bits.data(),
                             dib.Info(), DIB_RGB_COLORS, SRCCOPY) != 0;
    ok = EndPage(hdc) > 0 && ok;
    ok = EndDoc(hdc) > 0 && ok;
    DeleteDC(hdc);
    return ok;
}

void BM_ImagePage(benchmark::State& state, int w, int h, int bpp, bool topDown, bool grey) {
    Setup& s = Bench();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    static std::vector<std::pair<std::string, Dib>> cache;
    const std::string key =
        std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bpp) + (topDown ? "t" : "b");
    const Dib* dib = nullptr;
    for (auto& [k, d] : cache) {
        if (k == key) {
            dib = &d;
        }
    }
    if (dib == nullptr) {
        cache.clear(); // one source at a time: the 1200-dpi photograph alone is 418 MB
        cache.emplace_back(key, MakePhoto(w, h, bpp, topDown));
        dib = &cache.back().second;
    }
    std::vector<BYTE> dm = s.Devmode([&](OEMDEV& o) { o.nColorMode = grey ? 1 : 0; });
    if (dm.empty()) {
        state.SkipWithError("the printer's settings cannot be read");
        return;
    }
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bool ok = PrintPage(*dib, &dm);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ok) {
            state.SkipWithError("the page cannot be printed");
            return;
        }
    }
    std::error_code ec;
    auto bytes = std::filesystem::file_size(s.machine.Host(kOutput), ec);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(dib->bits.size()));
    state.counters["source MB"] = static_cast<double>(dib->bits.size()) / 1e6;
    state.counters["bytes out"] = ec ? 0.0 : static_cast<double>(bytes);
}

} // namespace

int main(int argc, char** argv) {
    struct Page {
        const char* name;
        int w, h, bpp;
        bool topDown, grey;
        int iterations;
    };
    const Page pages[] = {
        {"photo_1to1", kPageWidth, kPageHeight, 24, true, false, 2},
        {"photo_from_300dpi", kPageWidth / 2, kPageHeight / 2, 24, true, false, 2},
        {"photo_from_1200dpi", kPageWidth * 2, kPageHeight * 2, 24, true, false, 1},
        {"palette_8bit_1to1", kPageWidth, kPageHeight, 8, true, false, 2},
        {"jpeg_bottom_up_1to1", kPageWidth, kPageHeight, 24, false, false, 2},
        {"grey_1to1", kPageWidth, kPageHeight, 24, true, true, 2},
    };
    for (const Page& p : pages) {
        const std::string name = std::string("BM_ImagePage/") + p.name;
        benchmark::RegisterBenchmark(name.c_str(), BM_ImagePage, p.w, p.h, p.bpp, p.topDown, p.grey)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(p.iterations);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
