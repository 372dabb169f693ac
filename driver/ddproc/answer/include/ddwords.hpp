// The printer's words and the description's keys: WDRX7T_D's own table of what the Q8450N family reports
// and which key of WDRX7T_D.XPD each word stands for. A word the table lacks stands for nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pjlanswer.hpp"

namespace ddproc {

// The MachineInfo group of a model text ("ORVANTE Q8450N" -> "Q8450N"); empty for any other model.
std::string MachineKeyOf(std::string_view idText);
// The machines the table knows, in order.
const std::vector<std::string>& KnownMachines();

// The value key of an installable-option item that the report gives; empty when the report says nothing
// about the item (an item the table lacks, or one the printer does not report over PJL).
std::string OptionValueKey(std::string_view itemKey, const std::string& machineKey, const ConfigInfo& config);

struct TrayKeys {
    std::string tray, size, dir, type, weight, color, punched;
};
// The keys of a reported tray; a word without a key gives an empty field, an unknown tray an empty tray.
TrayKeys TrayKeysOf(const TrayInfo& tray);

// A row of the consumables list of the Q8450N.
struct ConsumableRow {
    const char* key;    // "Consumable1" ..
    int type;           // 1 level, 2 status, 3 not present
    int indent;         // 1: the label is indented (a part of the unit above it)
    const char* supply; // the printer's name of the supply, null for a row that is not present
    uint32_t color;     // COLORREF of the bar
};
const std::vector<ConsumableRow>& ConsumableRows();

struct ConsumableState {
    int kind = 0;  // 0 nothing, 1 level, 2 status, 3 not present
    int value = 0; // level or status code
    uint32_t color = 0;
};
// The state of row n (1..12) from the reported supplies.
ConsumableState ConsumableOf(int row, const std::vector<SupplyInfo>& supplies);

// The location key of a stored overlay or profile on the printer's disk (volume 0:).
inline constexpr const char* kOverlayLocation = "OvlForm_HDD";
inline constexpr const char* kProfileLocation = "Prof_HDD";
// The descriptive name of a stored file: its name without the extension.
std::string StoredNameOf(std::string_view fileName);
// 6 for an RGB source profile (scanner or monitor class, RGB), 10 for a CMYK printer profile, 0 otherwise.
unsigned ProfileKindOf(const ProfileInfo& profile);

} // namespace ddproc
