// The line writer: templates and values to exact bytes, the placeholder grammar, /OMIT, the line limit,
// job text that cannot break out of its PJL string, and the identity and adjustment variables.
#include <cstring>

#include "pjl_fixture.h"

using namespace pjltest;

namespace {

class LineTest : public PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        Oem().nCopies = 3;
    }
    // The bytes one template writes, and the writer's result.
    std::string Write(const std::string& tmpl, INT* pResult = nullptr) {
        ClearOutput();
        INT r = PjlWriteCommandLine(pdev_, tmpl.c_str());
        if (pResult != nullptr) {
            *pResult = r;
        }
        return Output();
    }
    void SetJobName(const std::u16string& s) {
        memset(Oem().szJobName, 0, sizeof(Oem().szJobName));
        memcpy(Oem().szJobName, s.data(), std::min(s.size(), size_t{64}) * 2);
    }
    void SetMail(const std::u16string& s) {
        memset(Oem().szEmailAddress, 0, sizeof(Oem().szEmailAddress));
        memcpy(Oem().szEmailAddress, s.data(), std::min(s.size(), size_t{128}) * 2);
    }
};

struct Case {
    const char* tmpl;
    std::string bytes; // what is written
    bool ok;           // the writer's result is non-zero
};

TEST_F(LineTest, TemplatesWriteTheirExactBytes) {
    SetJobName(u"");
    const Case cases[] = {
        {"\"PJLX\\r\\n\"", "PJLX\r\n", true},
        {"@PJL COMMENT plain", "@PJL COMMENT plain", true}, // no quotes: to the end
        {"\"\\x4a\\x4A\\xG1\"", std::string("JJ\x01", 3), true},
        {"\"a\\\"b\\\\c\\qd\"ignored", "a\"b\\cqd", true},
        {"\"cut\\x4\"", "cut@", true}, // the quote is the second digit (0)
        {"\"cut\\x4", "cut", true},    // an escape cut by the end produces nothing
        {"\"end\\", "end", true},
        {"\"A\\x00B\"", "A", true}, // a NUL ends the line
        {"", "", true},
        {"\"[%s{(Copies),5,,}]\"", "[3]", true},
        {"\"[%s{(NoSuchVariable),9,,}]\"", "[]", true},
        {"\"[%s{(JobNameCustom),9,UTF8,}]\"/OMIT", "", true},
        {"\"[%s{(JobNameCustom),9,UTF8,}]\" /OMIT", "", true},
        {"\"[%s{(JobNameCustom),9,UTF8,}]\"/omit", "[]", true},
        {"\"[%s{(JobNameCustom),9,UTF8,}]\"", "[]", true},
        {"\"[%s{(Copies),5,}]\"", "", false},                            // no third comma
        {"\"[%s{(Copies),5,,\"", "", false},                             // no closing brace
        {"\"[%s{(Copies,5,,}]\"", "", false},                            // no closing parenthesis
        {"\"[%s{(ABCDEFGHIJKLMNOPQRSTUVWXYZ012345),5,,}]\"", "", false}, // a name of 32 characters
        {"\"[%s{(Copies),1234,,}]\"", "", false},                        // a Length of four characters
        {"\"[%s{(Copies),0,,}]\"", "[]", true},
        {"\"[%s{(Copies),-1,,}]\"", "[3]", true},
        {"\"[%s{(Copies),,,}]\"", "[]", true},
        {"\"5%% %s{(Copies),5,,}\"", "5%% %s{(Copies),5,,}", true}, // a lone % ends expansion
        {"\"%s{API(Copies),5,,}\"", "", false},                     // plain-only variable in the API form
        {"\"%s{(UserName),20,,}\"", "", false},                     // API-only variable in the plain form
        {"\"%s{(DateStamp),20,,}\"", "", false},
        {"\"%s{(Copies),5,,}-%s{(Copies),5,,}\"", "3-3", true},
        {"\"%s{(PPSParam2),5,,}x\"/OMIT", "", true},
        {"\"%s{(PPSParam2),5,,}x\"", "x", true},
        {"\"%s{(PBMode),5,,}x\"", "x", true}, // perfect binding off: empty
    };
    for (const Case& c : cases) {
        INT r = -1;
        EXPECT_EQ(Write(c.tmpl, &r), c.bytes) << c.tmpl;
        EXPECT_EQ(r != 0, c.ok) << c.tmpl;
    }
    EXPECT_EQ(PjlWriteCommandLine(pdev_, nullptr), 0);
}

TEST_F(LineTest, EncodingsOfAJobText) {
    SetJobName(u"Caf\u00e9\u65e5\u672c");
    EXPECT_EQ(Write("\"%s{(JobNameCustom),40,utf8,}\""), "Caf\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac");
    // The ANSI code page (932) has the two kanji and no e acute: its default character.
    EXPECT_EQ(Write("\"%s{(JobNameCustom),40,,}\""), "Caf?\x93\xfa\x96\x7b");
    EXPECT_EQ(Write("\"%s{(JobNameCustom),40, UTF8,}\""), "Caf?\x93\xfa\x96\x7b"); // a blank: not UTF-8
    // Cut by its Length inside a multi-byte character.
    EXPECT_EQ(Write("\"%s{(JobNameCustom),6,UTF8,}\""), "Caf\xc3\xa9\xe6");
}

TEST_F(LineTest, JobTextStaysInsideItsQuotedString) {
    SetJobName(u"Q3 \"report\"\r\n@PJL SET X=1\x07");
    EXPECT_EQ(Write("\"@PJL SET JOBNAME=\\\"%s{(JobNameCustom),80,UTF8,}\\\"\\r\\n\""),
              "@PJL SET JOBNAME=\"Q3  report   @PJL SET X=1 \"\r\n");
    std::u16string doc = u"a\\\\b\"\r\n@PJL ENTER LANGUAGE=PCL";
    memcpy(pdev_->Device.szDocName, doc.data(), doc.size() * 2);
    EXPECT_EQ(Write("\"%s{API(JobName),80,UTF8,}\""), "a\\\\b   @PJL ENTER LANGUAGE=PCL");
    memcpy(pdev_->Xl.abPjl1326, "ID\"1\r\n", 6);
    EXPECT_EQ(Write("\"%s{(DriverJobId),26,,}\""), "ID 1  ");
    memcpy(Dev().szAccessNumber, "1\\\\\n", 4);
    EXPECT_EQ(Write("\"%s{(AccessNumber),5,,}\""), "1\\\\ ");
}

TEST_F(LineTest, FileTextsTurnBackslashPairsIntoLineBreaks) {
    CHAR value[16] = {};
    PjlPutValueText("a\\\\b\\\\\\c", 0, value, sizeof(value));
    EXPECT_STREQ(value, "a\r\nb\r\n\\c");
    CHAR cut[4] = {};
    PjlPutValueText("abcdef", 0, cut, sizeof(cut));
    EXPECT_EQ(std::string(cut, 4), "abcd");
}

TEST_F(LineTest, ALineThatWouldPass2047BytesIsNotWritten) {
    SetMail(std::u16string(128, u'\u65e5')); // 384 bytes in UTF-8
    std::string mail = "%s{(EmailAddress),-1,UTF8,}";
    std::string fits = "\"" + std::string(400, 'x') + mail + mail + mail + mail + "\"";
    INT r = 0;
    EXPECT_EQ(Write(fits, &r).size(), 400u + 4 * 384);
    EXPECT_NE(r, 0);
    std::string over = "\"" + std::string(900, 'x') + mail + mail + mail + mail + "\"";
    EXPECT_EQ(Write(over, &r), "");
    EXPECT_EQ(r, 0);
}

TEST_F(LineTest, IdentityAndAdjustmentVariables) {
    struct Adjust {
        INT8 value;
        const char* brightness;
        const char* density;
    } adjusts[] = {{12, "+2", "+12"}, {-12, "-2", "-12"}, {4, "0", "+4"}, {-4, "0", "-4"},
                   {0, "0", "0"},     {1, "0", "+1"},     {5, "+1", "+5"}};
    for (const Adjust& a : adjusts) {
        Oem().nMonoBrightness = a.value;
        Oem().nMonoContrast = a.value;
        Oem().nMonoDensity = a.value;
        EXPECT_EQ(Write("\"%s{(ColAdj_Brightness),3,,}\""), a.brightness) << int(a.value);
        EXPECT_EQ(Write("\"%s{(ColAdj_Contrast),3,,}\""), a.brightness) << int(a.value);
        EXPECT_EQ(Write("\"%s{(Dnst_Density),3,,}\""), a.density) << int(a.value);
    }
    std::u16string host = u"printhost-01";
    memcpy(Dev().szHostName, host.data(), host.size() * 2);
    EXPECT_EQ(Write("\"%s{(HostName),34,UTF8,}\""), "printhost-01");
    memset(Dev().szHostName, 0, sizeof(Dev().szHostName));
    EXPECT_EQ(Write("\"h=%s{(HostName),34,UTF8,}\"/OMIT"), "");
    SetMail(u"a@example.com");
    EXPECT_EQ(Write("\"%s{(EmailAddress),80,UTF8,}\""), "a@example.com");
    Machine().Set("user", "Tanaka");
    EXPECT_EQ(Write("\"%s{API(UserName),80,UTF8,}\""), "Tanaka");
    EXPECT_EQ(Write("\"%s{API(UserName),4,UTF8,}\""), "Tan"); // the last byte of the buffer is a NUL
    EXPECT_EQ(Write("\"[%s{API(UserName),0,UTF8,}]\""), "[]");
    std::string date = Write("\"%s{API(DateStamp),8,,}\"");
    ASSERT_EQ(date.size(), 8u);
    EXPECT_EQ(date.find_first_not_of("0123456789"), std::string::npos);
}

} // namespace
