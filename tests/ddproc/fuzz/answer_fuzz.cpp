// The fuzz target of the answer reader.
#include "answer_fuzz.hpp"

#include <cstdlib>
#include <string_view>

#include <ddwords.hpp>
#include <pjlanswer.hpp>

namespace {

// Runs arbitrary bytes through the parsers of the printer's answers and aborts the process as soon
// as a result breaks its bound, which is how a fuzzer notices a failure. The bytes are split into
// answers, and each answer goes to every parser regardless of its kind; the parsed values are then
// turned into keys. Along the way, sizes and outcomes are reported as features to guide the
// search.
void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

int DDProcAnswerFuzzOne(const uint8_t* data, size_t size, PFN_DDPROCFUZZFEATURE feature) {
    // Each what owns 64 feature numbers, and larger sizes share the last: for what 4, a size of 70
    // gives 4 * 64 + 63 = 319. A new call needs a number not used below, or two results would blur
    // into one.
    auto reach = [feature](uint32_t what, size_t n) {
        if (feature)
            feature(what * 64 + static_cast<uint32_t>(n < 63 ? n : 63));
    };
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto answers = ddproc::SplitAnswers(bytes);
    Check(answers.size() == ddproc::CountAnswers(bytes));
    reach(1, answers.size());
    for (const auto& a : answers) {
        Check(a.lines.size() <= ddproc::kMaxLines);
        reach(2, a.lines.size());
        reach(3, a.echo.size());
        for (const auto& line : a.lines)
            Check(line.size() <= ddproc::kMaxLineBytes);
        std::string id = ddproc::ParseId(a);
        std::string machine = ddproc::MachineKeyOf(id);
        reach(4, id.size());
        reach(5, machine.size());
        ddproc::StatusInfo status;
        // Zero is kept for a failed parse, so a status with an empty display text still counts as
        // a different feature.
        reach(6, ddproc::ParseStatus(a, &status) ? 1 + status.display.size() : 0);
        ddproc::ConfigInfo config;
        if (ddproc::ParseConfig(a, &config)) {
            Check(config.options.size() <= ddproc::kMaxLines && config.trays.size() <= ddproc::kMaxLines);
            reach(7, config.options.size());
            reach(8, config.trays.size());
            reach(9, config.hasMemory ? 1 + (config.memory >> 30) : 0);
            uint32_t item = 10;
            for (const char* key : {"OpMachine", "OpMemory", "OpInTray3", "OpPunchKit", "OpHDD"}) {
                std::string value = ddproc::OptionValueKey(key, machine, config);
                // The key has to fit a 32-byte field with its terminator, hence at most 31
                // characters.
                Check(value.size() < 32);
                reach(item++, value.size());
            }
        }
        for (const auto& t : ddproc::ParseTrays(a)) {
            Check(t.name.size() <= ddproc::kMaxWordBytes && t.paper.size() <= ddproc::kMaxWordBytes);
            ddproc::TrayKeys k = ddproc::TrayKeysOf(t);
            Check(k.size.size() < 32 && k.type.size() < 32);
            reach(20, k.tray.size());
            reach(21, k.size.size() + k.type.size());
            reach(22, k.dir.size() + k.weight.size() + k.color.size() + k.punched.size());
        }
        auto supplies = ddproc::ParseSupplies(a);
        for (int row = 1; row <= 12; ++row) {
            auto st = ddproc::ConsumableOf(row, supplies);
            Check(st.kind >= 0 && st.kind <= 3);
            Check(st.kind != 1 || (st.value >= 0 && st.value <= 100));
            // Rows 1 to 12 take the numbers 31 to 42. Kind times 8 plus the low three bits of the
            // value is at most 31, so nothing is cut off at 63.
            reach(30 + static_cast<uint32_t>(row), static_cast<size_t>(st.kind * 8 + (st.value & 7)));
        }
        for (const auto& p : ddproc::ParseProfiles(a)) {
            Check(p.file.size() <= ddproc::kMaxWordBytes);
            reach(50, ddproc::ProfileKindOf(p));
        }
        std::vector<ddproc::DirEntry> entries;
        if (ddproc::ParseDirList(a, &entries))
            for (const auto& e : entries) {
                Check(!e.name.empty() && e.name.size() <= ddproc::kMaxWordBytes);
                reach(51, e.directory ? 1 : 2 + e.name.size());
            }
    }
    return 0;
}
