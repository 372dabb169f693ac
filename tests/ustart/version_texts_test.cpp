// The Version dialog's driver line: the version the driver's version file beside the library gives, and the
// built-in one when the file has no such entry.
#include "quality_page_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

// The Version page on a plug-in sheet of the host: its own texts, as on the UI core record, and no setting
// of the sheet changes.
TEST_F(QualityPageTest, TheVersionPageOnAPluginSheetShowsTheDriverAndItsParts) {
    Load();
    sheettest::PluginDocSheet doc;
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), doc.oem.get(), admin_), nullptr);
    const std::vector<BYTE> before(reinterpret_cast<const BYTE*>(doc.oem.get()),
                                   reinterpret_cast<const BYTE*>(doc.oem.get()) + sizeof(OEMDEV));
    OpenPage(106, "Prc_DocVersionProc", reinterpret_cast<LPARAM>(doc.record.Bytes()));
    WCHAR text[400] = {};
    GetDlgItemTextW(page_, 1170, text, 400);
    EXPECT_EQ(std::u16string(text), u"Driver Version 1.2.6");
    GetDlgItemTextW(page_, 2227, text, 400);
    EXPECT_EQ(std::u16string(text), u"Core Module\t: 2.05.167-0.12a\r\nSub Module\t: 1.0.0.0\r\n"
                                    u"Description File\t: 6.6.6.6." +
                                        std::u16string(szCstVersion));
    const std::vector<BYTE> after(reinterpret_cast<const BYTE*>(doc.oem.get()),
                                  reinterpret_cast<const BYTE*>(doc.oem.get()) + sizeof(OEMDEV));
    EXPECT_EQ(after, before);
}

} // namespace
