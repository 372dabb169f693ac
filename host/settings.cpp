// wdrx7t settings: the settings import and export of a management tool, through a printer DC of an installed
// printer: the escape of the operation (10000 export, 10001 import, 10002 personal information, 10003 the
// administrator default), then the text of its result code (10004).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <testkit/machine.hpp>

#include "args.h"

namespace {

// Turns a command line into one driver escape on a printer DC and reports the answer. RunSettings
// parses the options, packs the path and printer name into one buffer, sends the operation's
// escape, then hands the returned code to a second escape on the same DC to get its text. The exit
// status is 2 for bad usage, 1 when the DC, the escape or the operation fails, and 0 for result
// code 0.
int SettingsUsage(const char* why) {
    std::fprintf(stderr,
                 "wdrx7t settings: %s\nusage: wdrx7t settings export|import|personal|default [--root DIR] "
                 "[--printer NAME] --file WINDOWS-PATH\n",
                 why);
    return 2;
}

} // namespace

int RunSettings(const std::vector<std::string>& args) {
    if (args.size() < 2)
        return SettingsUsage("an operation is needed");
    const std::string& op = args[1];
    int code;
    if (op == "export")
        code = 10000;
    else if (op == "import")
        code = 10001;
    else if (op == "personal")
        code = 10002;
    else if (op == "default")
        code = 10003;
    else
        return SettingsUsage(("unknown operation " + op).c_str());
    std::string printer = "ORVANTE Q8450N", file;
    for (size_t i = 2; i < args.size(); ++i) {
        std::string v;
        // Accepted with its value, which has no effect in this function.
        if (args[i] == "--root" && NextValue(args, i, v))
            continue;
        if (args[i] == "--printer" && NextValue(args, i, v))
            printer = v;
        else if (args[i] == "--file" && NextValue(args, i, v))
            file = v;
        else
            return SettingsUsage(("unknown or incomplete option " + args[i]).c_str());
    }
    if (file.empty())
        return SettingsUsage("--file is needed");
    // The escapes carry ANSI text of at most 4,095 bytes each.
    std::vector<char> in(8192, 0);
    // Each text has a 4,096-byte half of the zeroed buffer, so 4,095 bytes leave a terminator: a
    // longest path fills bytes 0 to 4094, byte 4095 stays 0, and the printer name starts at 4096.
    if (file.size() > 4095 || printer.size() > 4095)
        return SettingsUsage("the path or the printer name is too long");
    std::memcpy(in.data(), file.c_str(), file.size());
    std::memcpy(in.data() + 4096, printer.c_str(), printer.size());
    const std::u16string wprinter = testkit::W(printer);
    HDC hdc = CreateDCW(nullptr, wprinter.c_str(), nullptr, nullptr);
    if (!hdc) {
        std::fprintf(stderr, "wdrx7t settings: CreateDCW failed for \"%s\" (error %u)\n", printer.c_str(),
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    DWORD result = 0;
    // rc tells whether the escape was handled; the operation's own outcome arrives in result.
    int rc = ExtEscape(hdc, code, static_cast<int>(in.size()), in.data(), sizeof(result),
                       reinterpret_cast<LPSTR>(&result));
    // Zeroed so that the final line prints an empty text if the second escape writes nothing.
    char text[512] = {};
    if (rc > 0)
        ExtEscape(hdc, 10004, sizeof(result), reinterpret_cast<LPCSTR>(&result), sizeof(text), text);
    DeleteDC(hdc);
    if (rc <= 0) {
        std::fprintf(stderr, "wdrx7t settings: the driver does not offer the %s escape\n", op.c_str());
        return 1;
    }
    std::printf("%s: code %u: %s\n", op.c_str(), static_cast<unsigned>(result), text);
    return result == 0 ? 0 : 1;
}
