// The Version dialog's driver line: the version the driver's version file beside the library gives, and the
// built-in one when the file has no such entry.
#include "quality_page_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using qualitytest::QualityPageTest;

// Compiles the shipped version file source, with `from` replaced by `to`, beside the library.
bool CompileVersionFile(const std::string& folder, const std::string& from, const std::string& to) {
    std::string source = testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T__.xpds");
    const size_t at = source.find(from);
    if (at == std::string::npos)
        return false;
    source.replace(at, from.size(), to);
    std::ofstream(folder + "/version.xpds", std::ios::binary) << source;
    const std::string command =
        std::string(USTART_XPDC) + " '" + folder + "/version.xpds' -o '" + folder + "/WDRX7T__.XPD' 2>&1";
    return std::system(command.c_str()) == 0;
}

class VersionDriverLineTest : public QualityPageTest,
                              public ::testing::WithParamInterface<std::pair<const char*, const char16_t*>> {
};

TEST_P(VersionDriverLineTest, TheDriverLineShowsTheFilesVersionOrTheBuiltInOne) {
    ASSERT_TRUE(CompileVersionFile(folder_, "entry Ver_driver \"1.2.6\"", GetParam().first));
    Load();
    OpenSheet(187, "Prc_DocOtherProc");
    std::u16string line;
    ui_->Script(186, {[&](testkit::Ui&, HWND d) {
                    WCHAR text[400] = {};
                    GetDlgItemTextW(d, 1170, text, 400);
                    line = text;
                }},
                2265);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1865, BN_CLICKED), 0);
    ASSERT_EQ(ui_->OpenedTemplates(), (std::vector<int>{186}));
    EXPECT_EQ(line, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Files, VersionDriverLineTest,
                         ::testing::Values(std::pair{"entry Ver_driver \"4.3.21\"", u"Driver Version 4.3.21"},
                                           std::pair{"entry Ver_other \"4.3.21\"", u"Driver Version 1.2.6"},
                                           std::pair{"entry Ver_driver \"\"", u"Driver Version 1.2.6"}));

} // namespace
