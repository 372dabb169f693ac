// Fuzz target of the hive file reader: arbitrary bytes as the text of a hive file. A text the reader takes
// is written again, and the written text reads back to the same tree (the same text once more); a text it
// refuses names a reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "registry/hive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    winplat::registry::Key root;
    std::string error;
    if (!winplat::registry::Parse(text, root, error)) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    std::string written = winplat::registry::Serialize(root);
    winplat::registry::Key again;
    if (!winplat::registry::Parse(written, again, error) || winplat::registry::Serialize(again) != written) {
        std::abort();
    }
    return 0;
}
