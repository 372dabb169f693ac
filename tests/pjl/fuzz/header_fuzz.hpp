// The header's fuzz target: bytes become the job's private settings, its device options, the middle-server
// record and a chapter list, and the whole header is written (PjlStartJob) on a render context whose command
// tables the caller loaded.
#pragma once

#include <vector>

#include <windows.h>

#include <drvrecords.h>

#include "render/rdpdev.h"

namespace pjltest {

void FuzzHeader(RDPDEV* pdev, const std::vector<BYTE>& in);

} // namespace pjltest
