// What the help and shell calls were asked: the layer runs no viewer, browser or program, it records.
#pragma once

#include <string>
#include <vector>

#include <windef.h>

namespace winplat {

struct HelpRequest {
    std::string api; // "HtmlHelpW" or "WinHelpW"
    HWND window = nullptr;
    std::u16string file;
    UINT command = 0;
    ULONG_PTR data = 0;
};
std::vector<HelpRequest> RecordedHelpRequests();
void ClearRecordedHelpRequests();

struct ShellRequest {
    HWND owner = nullptr;
    std::u16string verb, file, parameters, directory;
    int show = 0;
};
std::vector<ShellRequest> RecordedShellRequests();
void ClearRecordedShellRequests();

} // namespace winplat
