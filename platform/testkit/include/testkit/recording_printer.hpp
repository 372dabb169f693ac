// Test kit: a printer whose driver is the recording driver (tests/printdc/recorder), and its call log.
//
// The recording driver's folder (testlibs/recording) holds the graphics entry module WDRX7T_G.DLL, the
// recording rendering library WDRX7T_X.DLL, the recording user-interface module WDRX7T_C.DLL and an empty
// description file. Both recording modules append one line per call to the file that the Windows
// environment variable WDRX7T_CALL_LOG names.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <winplat/machine.hpp>

namespace testkit {

inline std::string RecordingDriverDir() {
    return TestLibDir() + "/recording";
}

// Installs `setup` with the recording driver's folder as its driver.
inline DWORD InstallRecordingPrinter(PrinterSetup& setup, std::string* message = nullptr) {
    setup.driverDir = RecordingDriverDir();
    return InstallPrinter(setup, message);
}

// The call log of this process: a file of the machine, named to the driver through WDRX7T_CALL_LOG.
class CallLog {
public:
    explicit CallLog(std::u16string windowsPath = u"C:\\Output\\calls.log") : path_(std::move(windowsPath)) {
        std::u16string folder = path_.substr(0, path_.find_last_of(u'\\'));
        CreateDirectoryW(reinterpret_cast<LPCWSTR>(folder.c_str()), nullptr);
        DeleteFileW(reinterpret_cast<LPCWSTR>(path_.c_str()));
        SetEnvironmentVariableW(u"WDRX7T_CALL_LOG", reinterpret_cast<LPCWSTR>(path_.c_str()));
    }
    ~CallLog() { SetEnvironmentVariableW(u"WDRX7T_CALL_LOG", nullptr); }
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    const std::u16string& Path() const { return path_; }
    // Every line logged so far.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        auto host = winplat::HostPath(path_);
        std::istringstream in(host ? ReadHostFile(*host) : std::string());
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
        }
        return lines;
    }
    // The lines that start with a call's name ("DrvTextOut", "DrvDocumentEvent(STARTPAGE", ...).
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& line : Lines())
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }
    void Clear() { DeleteFileW(reinterpret_cast<LPCWSTR>(path_.c_str())); }

private:
    std::u16string path_;
};

} // namespace testkit
