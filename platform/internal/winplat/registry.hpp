// What the layer's own rooms read from the registry beyond its documented calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace winplat::registry {

struct ValueCopy {
    std::u16string folded; // the name as compared: without case
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Every value of an open key, copied in one look at its hive (where RegQueryValueExW looks once per call),
// with the access RegQueryValueExW asks for; an error as it gives one.
LONG CopyValues(HKEY key, std::vector<ValueCopy>& out);
// A value name as CopyValues gives it.
std::u16string FoldValueName(std::u16string_view name);

// A number that stays the same exactly while the machine hive holds the same keys and values (as every
// process sees it: checked as a read is), never the same for two contents or two machines; 0 when the hive
// cannot be read. What the layer derives from the machine hive alone may be kept while it stays the same.
uint64_t MachineHiveVersion();

} // namespace winplat::registry
