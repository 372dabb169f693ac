// Registry hives: the tree of keys and values, its text file in the virtual root, and the locked
// read-modify-write cycle that lets several processes share one hive file.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace winplat::registry {

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string name;
    std::vector<Value> values;                              // in the order they were first set
    std::map<std::u16string, std::unique_ptr<Key>> subkeys; // by folded name: enumeration order

    Value* FindValue(std::u16string_view name);
    Key* FindSubkey(std::u16string_view name);
    const Key* FindSubkey(std::u16string_view name) const;
    Key& AddSubkey(std::u16string_view name);
    bool RemoveSubkey(std::u16string_view name);
};

std::u16string Fold(std::u16string_view name);

// Text form of a hive (see hive.cpp for the format). Parse returns false with a reason and line number.
std::string Serialize(const Key& root);
bool Parse(const std::string& text, Key& root, std::string& error);

// Runs `work` on the current content of the hive file under a cross-process lock. With `write`, the
// lock is exclusive and the hive is saved atomically when `work` sets `changed`. Returns the work's
// result, or ERROR_REGISTRY_CORRUPT when the file is damaged (it is then left untouched), or
// ERROR_REGISTRY_IO_FAILED when it cannot be read or written.
using Work = std::function<LONG(Key& root, bool& changed)>;
LONG WithHive(const std::string& file, bool write, const Work& work);

// A number that changes whenever this process's copy of the hive changes (read again or changed by a save),
// checked as a read is; unique between hives. 0 when the hive cannot be read.
uint64_t HiveContentVersion(const std::string& file);

// Inside the work of WithHive for `file` (never elsewhere): the content number of the copy the work is given,
// as HiveContentVersion answers it.
uint64_t ContentInWork(const std::string& file);

// Last write time of the hive file (FILETIME units), 0 when it does not exist.
int64_t HiveFileTime(const std::string& file);
// Forces a hive file and its folder to the disk (the hive's writes are not, until this is asked).
bool FlushHive(const std::string& file);

} // namespace winplat::registry
