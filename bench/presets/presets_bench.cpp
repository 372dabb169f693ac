// A full settings document: the export (every key of the OEMDEV section written into a new document, saved as
// UTF-8 with a byte-order mark) and the import (the file loaded and parsed, every key read back into a
// record).
#include <benchmark/benchmark.h>

#include <testkit/machine.hpp>

#include <cstring>
#include <string>

#include <windows.h>

#include "presets/setdoc.h"
#include "presets/setsections.h"

namespace {

const BYTE kAll[8] = {1, 1, 1, 1, 1, 1, 1, 1};

OEMDEV Record() {
    OEMDEV rec;
    std::memset(&rec, 0, sizeof(rec));
    auto* p = reinterpret_cast<BYTE*>(&rec);
    for (size_t i = 0; i < 64; i++)
        p[2436 + i] = static_cast<BYTE>(i);
    rec.nCopies = 3;
    return rec;
}

void BM_ExportSettingsFile(benchmark::State& state) {
    testkit::ScopedMachine machine;
    const std::u16string path = testkit::WinPath(machine.Root() + "/bench.qsf");
    OEMDEV rec = Record();
    for (auto _ : state) {
        PSETDOC pDoc = SetFile_Create();
        SetFile_TransferOEMDev(1, pDoc, 1, &rec, kAll, nullptr);
        benchmark::DoNotOptimize(SetFile_Save(pDoc, path.c_str()));
        SetFile_Destroy(pDoc);
    }
}
BENCHMARK(BM_ExportSettingsFile)->Unit(benchmark::kMillisecond);

void BM_ImportSettingsFile(benchmark::State& state) {
    testkit::ScopedMachine machine;
    const std::u16string path = testkit::WinPath(machine.Root() + "/bench.qsf");
    OEMDEV rec = Record();
    PSETDOC pDoc = SetFile_Create();
    SetFile_TransferOEMDev(1, pDoc, 1, &rec, kAll, nullptr);
    SetFile_Save(pDoc, path.c_str());
    SetFile_Destroy(pDoc);
    for (auto _ : state) {
        OEMDEV back;
        std::memset(&back, 0, sizeof(back));
        PSETDOC pLoaded = SetFile_Load(path.c_str());
        benchmark::DoNotOptimize(SetFile_TransferOEMDev(0, pLoaded, 1, &back, kAll, nullptr));
        SetFile_Destroy(pLoaded);
    }
}
BENCHMARK(BM_ImportSettingsFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
