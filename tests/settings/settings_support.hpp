// Helpers of the settings tests: small descriptions compiled by xpdc, the built Q8450N description.
#pragma once

#include <memory>
#include <string>

#include <drvdefaults.h>

namespace settingstest {

struct FileCloser {
    void operator()(XPDFILE* p) const { XpdCloseFile(p); }
};
using File = std::unique_ptr<XPDFILE, FileCloser>;

// Compiles a description body (without its "xpd description" line) and opens it; null with a test failure
// when it does not compile or open.
File CompileAndOpen(const std::string& body, const std::string& name);
// Opens the Q8450N description of the driver directory.
File OpenQ8450N();

} // namespace settingstest
