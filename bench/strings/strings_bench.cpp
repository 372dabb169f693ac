// Throughput of the layer's code-page conversions, compares and wsprintfW.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <string>

namespace {

// Whole phrases of 36 UTF-16 units are appended until the limit is passed, giving 114 phrases and
// 4,104 units. Ten units per phrase are full-width, so multi-byte paths are exercised along with
// ASCII.
std::u16string SampleText() {
    std::u16string text;
    while (text.size() < 4096)
        text += u"ＭＳ ゴシック Printer Driver 印刷設定 page 12 ";
    return text;
}

void BM_WideTo932(benchmark::State& state) {
    std::u16string text = SampleText();
    // Code page 932 needs at most two bytes per unit, so the output always fits.
    std::string out(text.size() * 2, '\0');
    for (auto _ : state) {
        int n = WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()), nullptr, nullptr);
        benchmark::DoNotOptimize(n);
    }
    // Counts the UTF-16 input, 8,208 bytes per iteration. The reverse benchmarks count their
    // encoded input instead, so the rates have different bases.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * sizeof(WCHAR)));
}
BENCHMARK(BM_WideTo932);

void BM_932ToWide(benchmark::State& state) {
    std::u16string text = SampleText();
    std::string bytes(text.size() * 2, '\0');
    // Trims the buffer to the length actually produced, 5,244 bytes here, so the timed call does
    // not convert trailing zeros.
    bytes.resize(static_cast<size_t>(WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()),
                                                         bytes.data(), static_cast<int>(bytes.size()),
                                                         nullptr, nullptr)));
    // One unit per input byte is enough, since no character yields more units than it has bytes.
    std::u16string out(bytes.size(), u'\0');
    for (auto _ : state) {
        int n = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                                    static_cast<int>(out.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_932ToWide);

void BM_Utf8ToWide(benchmark::State& state) {
    std::u16string text = SampleText();
    // A UTF-16 unit takes at most three bytes in UTF-8; a surrogate pair takes four for its two
    // units.
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                                         static_cast<int>(text.size()), bytes.data(),
                                                         static_cast<int>(bytes.size()), nullptr, nullptr)));
    std::u16string out(bytes.size(), u'\0');
    for (auto _ : state) {
        int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                                    static_cast<int>(out.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Utf8ToWide);

// The strings differ only in case, so the comparison cannot stop early and must cover all 29
// characters.
void BM_LstrcmpiW(benchmark::State& state) {
    const WCHAR* a = u"InterSheetList_OptionKey_0031";
    const WCHAR* b = u"intersheetlist_optionkey_0031";
    for (auto _ : state)
        benchmark::DoNotOptimize(lstrcmpiW(a, b));
}
BENCHMARK(BM_LstrcmpiW);

// Mixes string, zero-padded decimal and hexadecimal fields; the result is
// Software\Vendor\EasySetData0017 [0000BEEF] 3.05. The buffer matches the 1,024-character limit of
// wsprintfW.
void BM_WsprintfW(benchmark::State& state) {
    WCHAR buf[1024];
    for (auto _ : state)
        benchmark::DoNotOptimize(wsprintfW(buf, u"%s\\%s\\EasySetData%04d [%08lX] %d.%02d", u"Software",
                                           u"Vendor", 17, 0xBEEFu, 3, 5));
}
BENCHMARK(BM_WsprintfW);

} // namespace

BENCHMARK_MAIN();
