// The device library's dialogue: one Dev_RequestDeviceOptions round trip to the emulated printer on loopback
// (the UI library's request through the built WDRX7T_D), and the reader of the printer's answers over a full
// answer of the options-and-trays request.
#include <benchmark/benchmark.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include <ddwords.hpp>
#include <pjlanswer.hpp>

#include "printer/devoptreq.h"

namespace {

// Entry for an option list, zeroed apart from size, key and id. The key is copied without a length
// check, so it must fit szKey with its terminator. The lists built below each end in an entry with
// an empty key.
OPTLISTITEM Value(const char* key, LONG id) {
    OPTLISTITEM v = {};
    v.cbSize = OPTLISTITEM_SIZE;
    std::strcpy(v.szKey, key);
    v.nId = id;
    return v;
}

// Both benchmarks draw on this one state, so a change here alters the work measured by each.
q8450n::State FullState() {
    q8450n::State st;
    // 4 GiB; the ull suffix matters, since 4 << 30 is 2^32 and overflows a 32-bit int.
    st.memory = 4ull << 30;
    st.options = {"LOWER TRAY 2",        "LOWER TRAY 3",   "LOWER TRAY 4",
                  "LARGE CAPACITY TRAY", "BYPASS TRAY",    "DUPLEX UNIT",
                  "STAPLE FINISHER",     "PUNCH UNIT 2/4", "HARD DISK"};
    st.trays = {{"TRAY1", "A4", "PLAIN", "PORTRAIT", "WEIGHT2", "WHITE", "OFF"},
                {"TRAY2", "A3", "RECYCLED", "PORTRAIT", "WEIGHT3", "WHITE", "OFF"},
                {"TRAY3", "LETTER", "THICK1", "LANDSCAPE", "WEIGHT4", "IVORY", "ON"},
                {"TRAY4", "B4", "PLAIN", "PORTRAIT", "WEIGHT2", "WHITE", "OFF"},
                {"BYPASS", "A5", "LABEL", "PORTRAIT", "AUTO", "AUTO", "OFF"},
                {"LCT", "A4", "PLAIN", "PORTRAIT", "WEIGHT2", "WHITE", "OFF"}};
    return st;
}

// The tables and opt are built once, outside the timing, and shared by all iterations, so whatever
// a request writes into them is still there for the next one.
void BM_RequestDeviceOptionsRoundTrip(benchmark::State& state) {
    testkit::ScopedMachine machine;
    // Must exist before the installation below, which needs the port it listens on.
    testkit::EmulatedPrinter printer(FullState());
    testkit::PrinterSetup setup;
    // The spooler needs only the driver's file names; the request loads the built WDRX7T_D itself.
    setup.driverDir = testkit::MakeStandInDriver(machine.Root() + "/standin", setup);
    setup.tcp = true;
    setup.portNumber = printer.Port();
    if (testkit::InstallPrinter(setup) != 0) {
        state.SkipWithError("the printer could not be installed");
        return;
    }
    HMODULE hDDProc = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_D.DLL").c_str());
    std::vector<OPTLISTITEM> machineValues = {Value("Q8450N", 0), Value("Q8440N", 1), Value("", 0)};
    std::vector<OPTLISTITEM> trayValues = {Value("DisOpInTray3", 0), Value("EnaOpInTray3", 1), Value("", 0)};
    // Two items are filled in; the third stays zeroed, its empty key matching the end entries of
    // the value lists.
    std::vector<DEVOPTITEM> items(3);
    std::strcpy(items[0].szKey, "OpMachine");
    items[0].pValues = machineValues.data();
    std::strcpy(items[1].szKey, "OpInTray3");
    items[1].nIndex = 1;
    items[1].pValues = trayValues.data();
    std::vector<OPTLISTITEM> sizes = {Value("OutA4", 9), Value("OutA3", 8), Value("", 0)};
    // Holds just the end entry, so five of the six media lists are empty yet still have a valid
    // pointer.
    std::vector<OPTLISTITEM> none = {Value("", 0)};
    MEDIATYPELIST media = {sizes.data(), none.data(), none.data(), none.data(), none.data(), none.data()};
    // Six trays are named and the seventh stays zeroed as the end entry.
    std::vector<CMNDCINTRAY> trays(7);
    const char* keys[] = {"InTray1", "InTray2", "InTray3", "InTray4", "InTrayManual", "InTrayLCT"};
    for (int i = 0; i < 6; ++i) {
        std::strcpy(trays[i].head.szKey, keys[i]);
        // Ids run from 257 for InTray1 to 262 (257 + 5) for InTrayLCT.
        trays[i].head.nId = 257 + i;
    }
    CMNDCDATA cmndc = {};
    cmndc.pInTray = trays.data();
    DEVOPTION opt = {};
    for (auto _ : state) {
        INT changed = 0, reported = 0;
        INT code = Dev_RequestDeviceOptions(887, 0, 0, "127.0.0.1", hDDProc, setup.printerName.c_str(), 1, 1,
                                            &cmndc, items.data(), &media, &opt, &changed, &reported);
        if (code != 0) {
            state.SkipWithError("the request failed");
            // SkipWithError does not leave the loop by itself; break rather than return lets the
            // library be freed below.
            break;
        }
    }
    if (hDDProc)
        FreeLibrary(hDDProc);
}
BENCHMARK(BM_RequestDeviceOptionsRoundTrip)->Unit(benchmark::kMillisecond);

void BM_ParseFullAnswer(benchmark::State& state) {
    const q8450n::State st = FullState();
    // The order of joining fixes the indices used in the loop: 0 is the ID answer, 1 the
    // configuration, 2 the trays.
    const std::string bytes = q8450n::Answer(st, "@PJL INFO ID") + q8450n::Answer(st, "@PJL INFO CONFIG") +
                              q8450n::Answer(st, "@PJL INFO ORVTRAYS");
    const char* itemKeys[] = {"OpMachine", "OpMemory",     "OpInTray2", "OpInTray3",  "OpInTray4",
                              "OpInTray5", "OpManualFeed", "OpDuplex",  "OpPunchKit", "OpHDD"};
    for (auto _ : state) {
        auto answers = ddproc::SplitAnswers(bytes);
        std::string machine = ddproc::MachineKeyOf(ddproc::ParseId(answers[0]));
        // Fresh in each pass, so no options from an earlier parse remain.
        ddproc::ConfigInfo config;
        ddproc::ParseConfig(answers[1], &config);
        // Summing the key lengths gives every result a use, and DoNotOptimize then keeps the
        // compiler from dropping the work.
        size_t n = 0;
        for (const char* key : itemKeys)
            n += ddproc::OptionValueKey(key, machine, config).size();
        for (const auto& t : ddproc::ParseTrays(answers[2]))
            n += ddproc::TrayKeysOf(t).size.size();
        benchmark::DoNotOptimize(n);
    }
    // Lets the library report throughput in bytes of answer text per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseFullAnswer);

} // namespace

// Stays outside the unnamed namespace because it defines main, which has to be global.
BENCHMARK_MAIN();
