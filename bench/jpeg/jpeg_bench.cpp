// An A4 page at 300 dpi (2480 x 3508, 24 bits per pixel, photographic content) encoded by WDRX7T_J and by
// libjpeg-turbo with the same quality and chroma sampling. Reports megapixels per second and output bytes
// of both and, at the end, the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <testkit/machine.hpp>

#include <fastest_reporter.hpp>

#include "jpeg_support.hpp"

namespace {

constexpr DWORD kWidth = 2480;
constexpr DWORD kHeight = 3508;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

// Built on the first call and then shared, so both encoders compress the same pixels and only that
// first call pays for making them.
jpegtest::SourceImage& Page() {
    static jpegtest::SourceImage page = jpegtest::MakeImage(kWidth, kHeight, 24, JPEG_ORDER_BGR, 2024);
    return page;
}

PFN_JPEG_ENCODESTART Encoder() {
    // Statics initialise in order, so the machine exists before the library is loaded. The load
    // runs once: a failure stays null, and every BM_Driver run then skips.
    static testkit::ScopedMachine machine;
    static PFN_JPEG_ENCODESTART fn = [] {
        const std::u16string path = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_J.DLL");
        HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
        return module ? reinterpret_cast<PFN_JPEG_ENCODESTART>(GetProcAddress(module, "Jpeg_EncodeStart"))
                      : nullptr;
    }();
    return fn;
}

// One encoder at one setting. The benchmark body stores bytes, the reporter fills seconds through
// a pointer, and 0 seconds means not measured.
struct Result {
    double seconds = 0;
    double bytes = 0;
};
std::map<std::string, Result>& Results() {
    // A std::map keeps its elements in place when others are added, so the pointers main hands to
    // the reporter stay valid.
    static std::map<std::string, Result> r;
    return r;
}
// Must match the argument part of the benchmark names, for example "75/0", because main looks up
// the same entries by text cut from those names.
std::string Key(int quality, int sampling) {
    return std::to_string(quality) + "/" + std::to_string(sampling);
}

// Encode mode alone (the buffer is sized once by a measure run outside the timing, whose kept stream is
// taken there too), and the caller's measure-then-encode pair.
void BM_Driver(benchmark::State& state, bool withMeasure) {
    PFN_JPEG_ENCODESTART encode = Encoder();
    if (encode == nullptr) {
        state.SkipWithError("WDRX7T_J.DLL not loadable");
        return;
    }
    const BYTE quality = static_cast<BYTE>(state.range(0));
    const BYTE sampling = static_cast<BYTE>(state.range(1));
    JPEGENCPARAM p = jpegtest::MakeParam(Page(), quality, sampling);
    if (encode(&p, JPEG_MODE_MEASURE) != 0) {
        state.SkipWithError("measure failed");
        return;
    }
    std::vector<BYTE> out(p.cbDst);
    // Serves as the buffer capacity restored before each encode and as the reported output size.
    const DWORD size = p.cbDst;
    // The measure keeps its stream for the encode that follows; that first encode hands it back, and
    // encode mode alone is timed from the second on.
    p.pbDst = out.data();
    if (encode(&p, JPEG_MODE_ENCODE) != 0) {
        state.SkipWithError("encode failed");
        return;
    }
    for (auto _ : state) {
        if (withMeasure) {
            p.cbDst = 0;
            encode(&p, JPEG_MODE_MEASURE);
        }
        // A measuring round has just set cbDst to 0, so the buffer and its capacity are given
        // again before encoding.
        p.pbDst = out.data();
        p.cbDst = size;
        if (encode(&p, JPEG_MODE_ENCODE) != 0) {
            state.SkipWithError("encode failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes"] = size;
    // Only the encode variant feeds the summary; the measuring variant has the same key.
    if (!withMeasure) {
        Results()["wdrx7t " + Key(quality, sampling)].bytes = size;
    }
}

void BM_Turbo(benchmark::State& state) {
    const int quality = static_cast<int>(state.range(0));
    const int sampling = static_cast<int>(state.range(1));
    jpegtest::SourceImage& page = Page();
    std::vector<JSAMPROW> rows(kHeight);
    for (DWORD y = 0; y < kHeight; y++) { // top row first: the last row of the bottom-up buffer
        rows[y] = page.bits.data() + static_cast<size_t>(kHeight - 1 - y) * page.stride;
    }
    // Null makes jpeg_mem_dest allocate with malloc on the first round, hence the free at the end.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    for (auto _ : state) {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr jerr;
        // The error manager must be in place before jpeg_create_compress, which already reports
        // through it.
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &out, &outSize);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
        // Needs the input colour space set first, and must precede the quality, DCT and sampling
        // settings, which it would overwrite.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.optimize_coding = FALSE;
        // Luma factors against chroma's default 1 x 1: sampling 0 gives 2 x 2 (4:2:0), 1 gives 2 x
        // 1 (4:2:2), 2 gives 1 x 1 (4:4:4).
        cinfo.comp_info[0].h_samp_factor = sampling == 2 ? 1 : 2;
        cinfo.comp_info[0].v_samp_factor = sampling == 0 ? 2 : 1;
        jpeg_start_compress(&cinfo, TRUE);
        jpeg_write_scanlines(&cinfo, rows.data(), kHeight);
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        benchmark::DoNotOptimize(out);
    }
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(outSize);
    Results()["turbo " + Key(quality, sampling)].bytes = static_cast<double>(outSize);
    free(out);
}

// Shared by all three benchmarks, so each driver result has a turbo partner. UseRealTime also adds
// the "/real_time" suffix that main strips.
void Args(benchmark::internal::Benchmark* b) {
    for (int q : {50, 75, 95}) {
        b->Args({q, JPEG_SAMPLING_420});
    }
    b->Args({75, JPEG_SAMPLING_422});
    b->Args({75, JPEG_SAMPLING_444});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Driver, encode, false)->Apply(Args);
BENCHMARK_CAPTURE(BM_Driver, measure_and_encode, true)->Apply(Args);
BENCHMARK(BM_Turbo)->Apply(Args);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Gives the reporter the slot for a benchmark's time; null leaves measure_and_encode out of
    // the table.
    benchsupport::FastestReporter reporter([](const std::string& name) -> double* {
        std::string who;
        if (name.rfind("BM_Driver/encode/", 0) == 0) {
            who = "wdrx7t ";
        } else if (name.rfind("BM_Turbo/", 0) == 0) {
            who = "turbo ";
        } else {
            return nullptr;
        }
        // The search starts at 10 to pass the slash in "BM_Driver/":
        // "BM_Driver/encode/75/0/real_time" yields "75/0/real_time", then "75/0". Turbo names have
        // one slash before the arguments, so theirs starts at 0.
        const std::string args = name.substr(name.find('/', who == "turbo " ? 0 : 10) + 1);
        return &Results()[who + args.substr(0, args.find("/real_time"))].seconds;
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nquality/sampling  wdrx7t MP/s  turbo MP/s  time ratio  wdrx7t bytes  turbo bytes  size ratio\n");
    for (const auto& [key, ours] : Results()) {
        if (key.rfind("wdrx7t ", 0) != 0) {
            continue;
        }
        const std::string qs = key.substr(7);
        const auto it = Results().find("turbo " + qs);
        // Settings that were filtered out or failed lack an entry or a time; skipping them also
        // avoids dividing by zero.
        if (it == Results().end() || ours.seconds == 0 || it->second.seconds == 0) {
            continue;
        }
        const Result& turbo = it->second;
        // Seconds are per page: 0.1 s prints 87.0 MP/s. A ratio below 1 means the driver is
        // faster, or its output smaller.
        std::printf("%-16s  %11.1f  %10.1f  %10.2f  %12.0f  %11.0f  %10.3f\n", qs.c_str(),
                    kMegapixels / ours.seconds, kMegapixels / turbo.seconds, ours.seconds / turbo.seconds,
                    ours.bytes, turbo.bytes, ours.bytes / turbo.bytes);
    }
    benchmark::Shutdown();
    return 0;
}
