// The identity exports of the UI procedure library as other modules bind them: the company name of every
// per-user registry path and the key of the locale's default paper, called through the built module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

namespace {

// The types under which the UI core and the rendering core bind them.
typedef void(WINAPI* PFN_GetCompanyName)(LPWSTR, INT);
typedef INT(WINAPI* PFN_Prc_GetDefaultInPaperKey)(LPSTR, INT, LPVOID);

class IdentityExportsTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
        company_ = reinterpret_cast<PFN_GetCompanyName>(GetProcAddress(module_, "GetCompanyName"));
        paperKey_ = reinterpret_cast<PFN_Prc_GetDefaultInPaperKey>(
            GetProcAddress(module_, "Prc_GetDefaultInPaperKey"));
        ASSERT_NE(company_, nullptr);
        ASSERT_NE(paperKey_, nullptr);
    }
    void TearDown() override {
        if (module_ != nullptr)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    HMODULE module_ = nullptr;
    PFN_GetCompanyName company_ = nullptr;
    PFN_Prc_GetDefaultInPaperKey paperKey_ = nullptr;
};

TEST_F(IdentityExportsTest, CompanyNameIsCutToTheRoomAndZeroFilled) {
    // The description's RegistryKeyVendorName.
    struct Case {
        INT count;
        std::u16string text;
    } cases[] = {{260, u"ORVANTE"}, {8, u"ORVANTE"}, {4, u"ORV"}, {1, u""}};
    for (const Case& c : cases) {
        WCHAR buffer[300];
        for (WCHAR& ch : buffer)
            ch = u'x';
        company_(buffer, c.count);
        EXPECT_EQ(std::u16string(buffer), c.text) << c.count;
        for (INT i = static_cast<INT>(c.text.size()); i < c.count; ++i)
            EXPECT_EQ(buffer[i], 0) << c.count << " at " << i;
        EXPECT_EQ(buffer[c.count], u'x') << "nothing past the room of " << c.count;
    }
    WCHAR untouched[4] = {u'x', u'x', u'x', u'x'};
    company_(untouched, 0);
    EXPECT_EQ(untouched[0], u'x');
    company_(nullptr, 260);
}

TEST_F(IdentityExportsTest, DefaultPaperKeyOfTheLocale) {
    // Japan (81, the machine's default country) has A4 as its paper; the room decides what is copied, the
    // result is always the key's length and its NUL.
    struct Case {
        INT room;
        const char* copied;
    } cases[] = {{32, "A4"}, {3, "A4"}, {2, "A"}, {1, ""}};
    for (const Case& c : cases) {
        char buffer[40];
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(paperKey_(buffer, c.room, nullptr), 3) << c.room;
        EXPECT_STREQ(buffer, c.copied) << c.room;
        EXPECT_EQ(buffer[c.room - 1], 0) << c.room;
        EXPECT_EQ(buffer[c.room], 'x') << "nothing past the room of " << c.room;
    }
    EXPECT_EQ(paperKey_(nullptr, 32, nullptr), 3);
    char untouched[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(paperKey_(untouched, 0, nullptr), 3);
    EXPECT_EQ(paperKey_(untouched, -5, nullptr), 3);
    EXPECT_EQ(untouched[0], 'x');

    // The United States (1) have Letter.
    Machine().Set("country", "1");
    char letter[32] = {};
    EXPECT_EQ(paperKey_(letter, sizeof(letter), nullptr), 7);
    EXPECT_STREQ(letter, "Letter");
}

} // namespace
