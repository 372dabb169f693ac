// Module records of the loader, for the layer's resource and version services.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <windef.h>

namespace winplat {

// The host file of a loaded module (a library, a data-file load or the process image), or nullopt for a
// handle the loader does not know. Built-in system modules answer with the layer's own library.
std::optional<std::string> ModuleHostPath(HMODULE module);

// The raw version resource (RT_VERSION, id 1) of a file; the resource service provides it. The process
// image's version block is made from the machine identity instead.
bool ReadVersionResource(const std::string& hostPath, std::vector<BYTE>& block);

} // namespace winplat
