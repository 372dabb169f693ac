// Filling the option and tray rows from the printer's answers.
#include "devicequery.hpp"

#include <algorithm>
#include <cstring>

#include <ddwords.hpp>

namespace ddproc {

// Asks the printer for its identity, configuration and trays and writes the matching description
// keys into the caller's fixed-width rows. ReadDevice sends the commands in one dialogue, has the
// answers parsed and translated, and fills the rows through PutField; ReadMachine does the
// identity part alone. FieldText stops at the field's width, so a field without a NUL is not read
// past its end.
std::string FieldText(const CHAR* field, size_t width) {
    return field ? std::string(field, strnlen(field, width)) : std::string();
}

void PutField(CHAR* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    // Copies at most width - 1 bytes, so the last zero from memset ends the text; width must be at
    // least 1.
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

std::string ReadMachine(const Endpoint& ep, Reply* pReply) {
    std::vector<Answer> answers;
    Reply r = Ask(ep, {"@PJL INFO ID"}, kWaitMs, &answers);
    if (pReply)
        *pReply = r;
    return r == Reply::Answered ? MachineKeyOf(ParseId(answers[0])) : std::string();
}

Reply ReadDevice(const Endpoint& ep, DWORD msWait, DWORD nOptions, PDEVOPTREQOPTION pOptions, DWORD nTrays,
                 PDEVOPTREQTRAY pTrays) {
    if (!pOptions)
        nOptions = 0;
    if (!pTrays)
        nTrays = 0;
    // The order matters: the answers are picked by index below, 0 for the identity, 1 for the
    // configuration and 2 for the trays.
    std::vector<std::string> commands = {"@PJL INFO ID", "@PJL INFO CONFIG"};
    if (nTrays)
        commands.push_back("@PJL INFO ORVTRAYS");
    std::vector<Answer> answers;
    Reply r = Ask(ep, commands, msWait, &answers);
    if (r != Reply::Answered)
        return r;
    std::string machine = MachineKeyOf(ParseId(answers[0]));
    ConfigInfo config;
    // Checked before the first write, so an unknown model or unreadable configuration leaves the
    // caller's rows unchanged.
    if (machine.empty() || !ParseConfig(answers[1], &config))
        return Reply::NoAnswer;
    for (DWORD i = 0; i < nOptions; ++i) {
        DEVOPTREQOPTION& row = pOptions[i];
        PutField(row.szValue, sizeof(row.szValue),
                 OptionValueKey(FieldText(row.szOption, sizeof(row.szOption)), machine, config));
    }
    if (nTrays) {
        std::vector<TrayInfo> reported = ParseTrays(answers[2]);
        for (DWORD k = 0; k < nTrays; ++k) {
            DEVOPTREQTRAY& row = pTrays[k];
            std::string key = FieldText(row.szTray, sizeof(row.szTray));
            // Stays empty when no reported tray matches, so the row's old paper values are
            // cleared. The first match wins.
            TrayKeys found;
            for (const auto& t : reported) {
                TrayKeys keys = TrayKeysOf(t);
                if (!keys.tray.empty() && lstrcmpiA(keys.tray.c_str(), key.c_str()) == 0) {
                    found = keys;
                    break;
                }
            }
            PutField(row.szPaperSize, sizeof(row.szPaperSize), found.size);
            PutField(row.szPaperDir, sizeof(row.szPaperDir), found.dir);
            PutField(row.szPaperType, sizeof(row.szPaperType), found.type);
            PutField(row.szPaperWeight, sizeof(row.szPaperWeight), found.weight);
            PutField(row.szPaperColor, sizeof(row.szPaperColor), found.color);
            PutField(row.szPrePunched, sizeof(row.szPrePunched), found.punched);
            row.dwReserved = 0;
        }
    }
    return Reply::Answered;
}

} // namespace ddproc
