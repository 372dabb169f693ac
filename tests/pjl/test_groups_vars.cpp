// The variables of the setting groups' lines: paper and finishing, stamps, authentication, per-page settings
// and middle-server input, read through the provider dispatch and the line writer.
#include <cstring>
#include <set>
#include <string>

#include <drvcrypt.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <uicrypt.h>
#include <uidata.h>

#include "pclxl/xlcore.h"
#include "pjl/pjlvarsfamily.h"
#include "pjl_fixture.h"
#include "render/description.h"

using namespace pjltest;

namespace {

// The PJL field cipher by libcrypto: AES-256-CBC, key and initial vector the SHA-256 of the two halves of the
// 20 bytes of key material, padding bytes of value (pad - 1); upper-case hexadecimal.
std::string RefAesField(const std::string& material, const std::string& text) {
    std::vector<unsigned char> m(material.begin(), material.end());
    // Shorter material is filled with zero bytes and longer material is cut, so that both halves
    // below have their ten bytes.
    m.resize(20, 0);
    unsigned char key[32], iv[32];
    SHA256(m.data(), 10, key);
    // SHA-256 yields 32 bytes, but CBC with AES takes a 16-byte initial vector, so only the first
    // half of iv is used.
    SHA256(m.data() + 10, 10, iv);
    std::vector<unsigned char> data(text.begin(), text.end());
    size_t pad = 16 - data.size() % 16;
    // The value is one less than in PKCS#7 padding, which is why the padding is built by hand
    // here.
    data.insert(data.end(), pad, static_cast<unsigned char>(pad - 1));
    std::vector<unsigned char> out(data.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n1 = 0, n2 = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
    // The library's own padding must be off, or it would append another block after the hand-made
    // one. The call has to follow the init call that sets up the context.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n1, data.data(), static_cast<int>(data.size()));
    // The data is already a whole number of blocks, so this step adds no bytes and n2 stays 0.
    EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (int i = 0; i < n1 + n2; ++i) {
        hex += kHex[out[i] >> 4];
        hex += kHex[out[i] & 15];
    }
    return hex;
}

// Tests change settings through Oem(), cmn_ and pdev_, then read back what the provider makes of
// them. Changes within one test pile up unless the test undoes them.
class VarsTest : public PjlTest {
protected:
    // The description must be loaded before the capability record is fetched. A failed assertion
    // here keeps the test body from running, so the tests use cmn_ without checking it.
    void SetUp() override {
        PjlTest::SetUp();
        LoadDescription();
        cmn_ = RdGetCmnDevCap();
        ASSERT_NE(cmn_, nullptr);
    }
    // The value of a variable in the plain form; "<fail>" when the provider fails the line.
    std::string Value(const char* name, INT cbValue = 1024, INT fApi = 0) {
        // One byte more than the default cbValue, and zeroed, so the text is terminated even if
        // all 1024 bytes are filled.
        CHAR value[1025] = {};
        INT r = PjlCallProvider(pdev_, name, fApi, 0, 0, value, cbValue);
        return r == 0 ? "<fail>" : std::string(value);
    }
    // A stored secret enciphered as the user interface stores it; its cipher length.
    template <size_t N> SHORT Store(BYTE (&field)[N], const std::string& plain, BOOL bInterim = FALSE) {
        CHAR text[N] = {};
        memcpy(text, plain.data(), plain.size());
        UICRYPTSETTINGS ui;
        UiCrypt_GetSettings(&ui);
        BYTE fallback[20];
        EXPECT_TRUE(CryptKeysGetFallbackKey(fallback));
        // Middle-server fields are encrypted with 0 for both ids, the others with the ids from the
        // settings. Choosing the wrong variant would store a field under different parameters from
        // those its reader is tested with.
        INT cb = bInterim ? UiCrypt_EncryptAes(text, N, fallback, 0, 0)
                          : UiCrypt_EncryptAes(text, N, fallback, ui.nKeyId, ui.nModelId);
        EXPECT_GT(cb, 0);
        memcpy(field, text, N);
        return static_cast<SHORT>(cb);
    }
    PCMNDCDATA cmn_ = nullptr;
};

// A name answers in one form and fails in the other. The exceptions are the three names that are
// empty in both forms. Values themselves are checked by the tests below; here only failure or
// success counts.
TEST_F(VarsTest, TheFormRuleOverEveryName) {
    const char* names[] = {"UserName",
                           "JobName",
                           "JobNameCustom",
                           "HostName",
                           "DateStamp",
                           "DriverJobId",
                           "Copies",
                           "AccessNumber",
                           "EmailAddress",
                           "ColAdj_Brightness",
                           "ColAdj_Contrast",
                           "Dnst_Density",
                           "OutPaperSize",
                           "CustomPaperWidthM",
                           "CustomPaperHeightM",
                           "CustomPaperWidthI",
                           "CustomPaperHeightI",
                           "InTray",
                           "MediaType",
                           "MediaWeight",
                           "MediaColor",
                           "OutputTray",
                           "PaperArrangement",
                           "FrontCoverTray",
                           "BackCoverTray",
                           "FCTrayMediaType",
                           "FCTrayMediaWeight",
                           "FCTrayMediaColor",
                           "FCTrayMediaPrePunched",
                           "BCTrayMediaType",
                           "BCTrayMediaWeight",
                           "BCTrayMediaColor",
                           "BCTrayMediaPrePunched",
                           "OHPOpTray",
                           "HolePunch",
                           "Staple",
                           "Binding",
                           "Duplex",
                           "Chapter",
                           "ImgShiftMFP_FrontH",
                           "ImgShiftMFP_FrontV",
                           "ImgShiftMFP_FrontI",
                           "ImgShiftMFP_FrontO",
                           "ImgShiftMFP_BackH",
                           "ImgShiftMFP_BackV",
                           "ImgShiftMFP_BackI",
                           "ImgShiftMFP_BackO",
                           "DivideFinish",
                           "PBMode",
                           "PBTray",
                           "PBDuplex",
                           "PBTrim",
                           "PBSpin",
                           "TISInfo",
                           "DateStampType",
                           "DPE_DateTimeDate",
                           "DPE_DateTimeTime",
                           "PageStampStartPage",
                           "DPE_PageNumStartPage",
                           "PageStampStartNumber",
                           "DPE_PageNumStartNum",
                           "DPE_PN_ChapterNum",
                           "NumberingDensity",
                           "NumberingColor",
                           "NumberingStartNumber",
                           "DPE_NumberingDensit",
                           "DPE_NumberingStartNum",
                           "HFE_SelectDevSetting",
                           "HFE_HeadStartNum",
                           "HFE_FootStartNum",
                           "CP_Pattern",
                           "CP_Pattern2",
                           "CP_PatIdx",
                           "CP_Date",
                           "CP_Date2",
                           "CP_Time",
                           "CP_Time2",
                           "CP_PatSize",
                           "CP_Effect",
                           "CP_Composition",
                           "CP_Color",
                           "CP_Density",
                           "CP_Contrast",
                           "CP_Angle",
                           "StartNumber",
                           "Password",
                           "SecurePrintId",
                           "BoxNum",
                           "BoxFileName",
                           "RecipientUserName",
                           "RecipientPassword",
                           "PublicUser",
                           "DepartmentName",
                           "DepartmentPassword",
                           "ServerSetting",
                           "TreeDomainName",
                           "ExpenseCode",
                           "ExpenseCodePassword",
                           "CSE_Password",
                           "PPSIndex1",
                           "PPSInsertPages",
                           "PPSParam",
                           "PPSInsertPage",
                           "PPSParam2",
                           "PPSMediaPrePrinted",
                           "InpControlCount",
                           "InpControlNumber",
                           "InpControlID",
                           "InpControlType",
                           "InpStringValue",
                           "InpNumericValue",
                           "InpToggleValue",
                           "InpDateTimeYear",
                           "InpDateTimeMonth",
                           "InpDateTimeDay",
                           "InpDateTimeHour",
                           "InpDateTimeMinute",
                           "InpDateTimeTZHour",
                           "InpDateTimeTZMinute",
                           "InpSelectionID",
                           "InterimScreenID",
                           "InpDateTime1",
                           "InpDateTime2",
                           "InpDateTime3",
                           "InpDateTime4"};
    // Ties the list to a fixed count, so a name dropped or added by accident stops the test.
    ASSERT_EQ(std::size(names), 125u);
    // Settings under which every plain-form variable has a value.
    Oem().bPerfectBinding = 1;
    Oem().bTABImageShift = 1;
    Oem().nPaperSize = 9;
    Oem().nOutPaperSize = 357;
    // Without this switch CP_Date fails, and without bDateTime in the next line DPE_DateTimeDate
    // does.
    Oem().bTimeDate = 1;
    Oem().DateTimePageNo.bDateTime = 1;
    const CMNDCTRAYNAME* trays = CmnDevCap_TrayNameTable();
    // The ids are taken from the tray table because an id without a row makes a cover tray line
    // fail.
    Oem().nFrontCoverTray = Oem().nBackCoverTray = Oem().nOHPTray = trays[0].nTrayId;
    Oem().nDefaultSource = trays[0].nTrayId;
    // Controls start at byte 40 of the record and keep their type in byte 32.
    pdev_->JobState.abData[40 + 32] = 1; // the first middle-server control is a string
    // These three are the reverse of the rest: they have a value with fApi 1 and fail in the plain
    // form.
    const std::set<std::string> apiOnly = {"UserName", "JobName", "DateStamp"};
    // Names the extension table serves, and the ones that never have a value.
    const std::set<std::string> alwaysEmpty = {"PPSInsertPage", "PPSParam2", "PPSMediaPrePrinted"};
    // For these five only the failure in the other form is checked. With three API names and three
    // empty ones, that leaves 114 of the 125 names that must give a plain value.
    const std::set<std::string> neverValued = {"SecurePrintId", "BoxNum", "BoxFileName", "PPSInsertPages",
                                               "PPSParam"};
    StoreJobPin("4711"); // the secure-print PIN has a value only when one is stored
    for (const char* name : names) {
        ASSERT_TRUE(PjlIsKnownVariable(name)) << name;
        bool api = apiOnly.count(name) != 0;
        // Empty is a success here, so these names must skip the form check below, which expects a
        // failure.
        if (alwaysEmpty.count(name) != 0) {
            EXPECT_EQ(Value(name, 1024, 1), "") << name;
            EXPECT_EQ(Value(name), "") << name;
            continue;
        }
        EXPECT_EQ(Value(name, 1024, api ? 0 : 1), "<fail>") << name;
        if (neverValued.count(name) == 0) {
            EXPECT_NE(Value(name, 1024, api ? 1 : 0), "<fail>") << name;
        }
    }
}

// Settings made at the top stay in force for the later parts, except inside the table loop, which
// restores them.
TEST_F(VarsTest, PaperAndFinishingValues) {
    const CMNDCTRAYNAME* trays = CmnDevCap_TrayNameTable();
    // The test uses row 1 of the table as a real tray further down.
    ASSERT_NE(trays[1].szName[0], 0);
    // Perfect binding: off gives an empty value whatever the settings.
    Oem().nCoverMode = 3;
    Oem().nCoverTray = 11;
    EXPECT_EQ(Value("PBMode"), "");
    EXPECT_EQ(Value("PBTray"), "");
    Oem().bPerfectBinding = 1;
    EXPECT_EQ(Value("PBMode"), "2IN1");
    EXPECT_EQ(Value("PBTray"), "PITRAY3,NOSET,NOSET,NOSET");
    // Tray numbers are not simply printed: 11 gives PITRAY3 and 20 gives PBTRAY, but 0 gives TRAY0
    // and 2 gives TRAY2.
    Oem().nCoverTray = 20;
    EXPECT_EQ(Value("PBTray"), "PBTRAY,NOSET,NOSET,NOSET");
    Oem().nCoverTray = 0;
    EXPECT_EQ(Value("PBTray"), "TRAY0,NOSET,NOSET,NOSET");
    // A per-tray record with a media type the description lists.
    const CMNDCCMDOPTION& type = cmn_->pMediaType[1];
    Oem().nCoverTray = 2;
    // Tray 2 reads record 1, so the index is the tray number less one. The weight and colour of
    // 12345 come out as NOSET, while the media type is written with its keyword.
    Oem().PTInfoEach[1].nPaperType2 = static_cast<SHORT>(type.head.nId);
    Oem().PTInfoEach[1].nPaperWeight = 12345;
    Oem().PTInfoEach[1].nPaperColor = 12345;
    EXPECT_EQ(Value("PBTray"), std::string("TRAY2,") + type.szCmdValue + ",NOSET,NOSET");
    // Cover trays: the body tray for 32767, a tray no row knows fails the line.
    Oem().nDefaultSource = trays[1].nTrayId;
    Oem().nFrontCoverTray = 32767;
    EXPECT_EQ(Value("FrontCoverTray"), trays[1].szTrayText);
    Oem().nFrontCoverTray = 4321;
    EXPECT_EQ(Value("FrontCoverTray"), "<fail>");
    // The unknown tray fails only its own line. The media type of the same cover still has a
    // value, NOSET.
    EXPECT_EQ(Value("FCTrayMediaType"), "NOSET");
    // Staple, punch, binding and duplex keywords.
    struct Case {
        const char* name;
        void (*set)(OEMDEV&);
        const char* value;
    } cases[] = {
        {"Staple", [](OEMDEV& o) { o.bStaple = 1, o.nStapleMode = 6; }, "ANY2POINT"},
        {"Staple", [](OEMDEV& o) { o.bStaple = 0, o.nStapleMode = 3, o.bCenterStapleFold = 1; }, "CENTER"},
        {"Staple", [](OEMDEV& o) { o.bStaple = 1, o.nStapleMode = 9; }, "OFF"},
        {"HolePunch", [](OEMDEV& o) { o.bPunch = 1, o.nPunchNum = 2; }, "3"},
        {"HolePunch", [](OEMDEV& o) { o.bPunch = 0, o.nPunchNum = 2; }, "OFF"},
        // The punch list's positions count their holes as the group item that carries the value does.
        {"HolePunch", [](OEMDEV& o) { o.bPunch = 1, o.nPunchNum = 4; }, "2"},
        {"HolePunch", [](OEMDEV& o) { o.bPunch = 1, o.nPunchNum = 9; }, "3"},
        {"HolePunch", [](OEMDEV& o) { o.bPunch = 1, o.nPunchNum = 12; }, "4"},
        {"HolePunch", [](OEMDEV& o) { o.bPunch = 1, o.nPunchNum = 13; }, "OFF"},
        {"HolePunch", [](OEMDEV& o) { o.bPunch = 0, o.nPunchNum = 5; }, "OFF"},
        {"Binding", [](OEMDEV& o) { o.nBinding = 16; }, "RIGHT"},
        {"Binding", [](OEMDEV& o) { o.nBinding = 17; }, "TOP"},
        {"Binding", [](OEMDEV& o) { o.nBinding = 3; }, "LEFT"},
        {"Binding", [](OEMDEV& o) { o.nBinding = 6; }, "TOP"},
        // The automatic code by the output paper's feed direction: A4 feeds with its short edge.
        {"Binding",
         [](OEMDEV& o) {
             // This row and the next differ only in orientation: 1 binds at the top, 2 at the
             // left. The output size 357 stands for the paper size itself, as the OutPaperSize row
             // with size 1 and the result LETTER shows.
             o.nBinding = 14, o.nOrientation = 1, o.nDuplex = 2, o.nPaperSize = 9, o.nOutPaperSize = 357;
         },
         "TOP"},
        {"Binding",
         [](OEMDEV& o) {
             o.nBinding = 14, o.nOrientation = 2, o.nDuplex = 2, o.nPaperSize = 9, o.nOutPaperSize = 357;
         },
         "LEFT"},
        {"OutPaperSize", [](OEMDEV& o) { o.nPaperSize = 1, o.nOutPaperSize = 357; }, "LETTER"},
        {"OutPaperSize", [](OEMDEV& o) { o.nPaperSize = 1, o.nOutPaperSize = 8; }, "A3"},
        {"OutPaperSize", [](OEMDEV& o) { o.nOutPaperSize = 0x1003; }, "CUSTOM"},
        {"OutPaperSize", [](OEMDEV& o) { o.nOutPaperSize = 100; }, "<fail>"},
        {"Duplex", [](OEMDEV& o) { o.nDuplex = 2; }, "ON"},
        {"Duplex", [](OEMDEV& o) { o.nDuplex = 1; }, "OFF"},
        {"DivideFinish", [](OEMDEV& o) { o.nPageLoopNum = -7; }, "-7"},
        {"ImgShiftMFP_BackO", [](OEMDEV& o) { o.nBackImgShiftOutOfs = 25; }, "25"},
    };
    for (const Case& c : cases) {
        // The whole settings record is put back after each row, so a row sees the settings made
        // above the loop but none from its neighbours.
        OEMDEV saved = Oem();
        c.set(Oem());
        EXPECT_EQ(Value(c.name), c.value) << c.name;
        Oem() = saved;
    }
    // Duplex code 3 depends on the booklet feature, where code 2 in the table gave ON without this
    // flag being set in the test.
    cmn_->Feature.fgBookletPrint = 0;
    Oem().nDuplex = 3;
    EXPECT_EQ(Value("Duplex"), "OFF");
    cmn_->Feature.fgBookletPrint = 1;
    EXPECT_EQ(Value("Duplex"), "ON");
    // Media of the body tray: without per-tray media the type is the job's, weight and colour fail.
    cmn_->Feature.fgMediaTypeDetail = 0;
    Oem().nMediaType = static_cast<SHORT>(type.head.nId);
    EXPECT_EQ(Value("MediaType"), type.szCmdValue);
    EXPECT_EQ(Value("MediaWeight"), "<fail>");
    cmn_->Feature.fgMediaTypeDetail = 1;
    // With per-tray media on there is no way back to nMediaType. It still holds a listed type, yet
    // the line fails because the tray has no record.
    Oem().nDefaultSource = 4321; // no tray record
    EXPECT_EQ(Value("MediaType"), "<fail>");
}

TEST_F(VarsTest, CustomSizesAreClampedAsUnsignedNumbers) {
    // Tenths of a millimetre become thousandths of an inch, and 127, half the divisor, rounds to
    // the nearest: 2,100,127 / 254 gives 8268.
    EXPECT_EQ(PjlClampCustomSize(2100, 1000, 3000, TRUE), 8268u); // (2,100 * 1,000 + 127) / 254
    EXPECT_EQ(PjlClampCustomSize(2100, 1000, 3000, FALSE), 2100u);
    EXPECT_EQ(PjlClampCustomSize(900, 1000, 3000, FALSE), 1000u);
    // The limit is applied before the conversion: 900 is raised to 1000, and 1,000,127 / 254 gives
    // 3937. Comparing after the conversion would test inches against metric limits.
    EXPECT_EQ(PjlClampCustomSize(900, 1000, 3000, TRUE), 3937u);
    EXPECT_EQ(PjlClampCustomSize(3001, 1000, 3000, FALSE), 3000u);
    EXPECT_EQ(PjlClampCustomSize(-1, 1000, 3000, FALSE), 3000u); // unsigned: above the maximum
    // The job's paper size comes from the render core's page geometry; a size below the device's minimum is
    // written as the minimum.
    SIZEL szMin = {}, szMax = {};
    ASSERT_TRUE(RdGetCustomPaperRange(&Dev().DevOption, cmn_, &szMin, &szMax));
    XLPAGEGEOM geom = {};
    RdGetXlPageGeometry(pdev_, &geom);
    // The clamp shows only when the job's paper is narrower than the minimum, so the two values
    // are compared in that case. The inch form uses the same rounding as above.
    if (geom.cxJobPaper < szMin.cx) {
        EXPECT_EQ(Value("CustomPaperWidthM"), std::to_string(szMin.cx));
        EXPECT_EQ(Value("CustomPaperWidthI"), std::to_string((szMin.cx * 1000 + 127) / 254));
    }
}

// The steps share one set of settings, and many expected values rest on switches set several lines
// earlier.
TEST_F(VarsTest, StampAndCopyProtectValues) {
    cmn_->Feature.nCopyProtect = 0;
    Oem().bStamp = Oem().bCopyProtect = Oem().bTimeDate = Oem().bSerialNo = 1;
    Oem().nTimeFormat = 1;
    // Active stamps take the positions in a fixed order, and the rest is filled with OFF up to
    // eight.
    EXPECT_EQ(Value("CP_Pattern"), "FIXED,DATE,TIME,SERIALNUMBER,OFF,OFF,OFF,OFF");
    Oem().bDistributionNumber = Oem().bJobNumber = 1;
    // CP_Pattern2 follows other settings than CP_Pattern. It drops TIME when bTimeFormat is 0,
    // although nTimeFormat is still 1, and it lists the distribution and job numbers, which
    // CP_Pattern leaves out.
    Oem().CP_DateTime.bTimeFormat = 0;
    EXPECT_EQ(Value("CP_Pattern2"), "FIXED,DATE,SERIALNUMBER,NUMBERING,JOBID,OFF,OFF,OFF");
    Oem().bCopyProtect = 0;
    Oem().bSerialNo = 0;
    // The fixed stamp keeps its first position as OFF when copy protection is off, because bStamp
    // is still on. DATE doesn't move up.
    EXPECT_EQ(Value("CP_Pattern"), "OFF,DATE,TIME,OFF,OFF,OFF,OFF,OFF");
    // The second copy-protect variant corrects the stamp type.
    cmn_->Feature.nCopyProtect = 2;
    Oem().bCopyProtect = 1;
    Oem().bTimeDate = 0;
    // In this variant numbers above 100 select the other stamp type: 105 gives ARBITRARY, and its
    // index is written as 5.
    Oem().nFixedStamp = 105;
    EXPECT_EQ(Value("CP_Pattern"), "ARBITRARY,OFF,OFF,OFF,OFF,OFF,OFF,OFF");
    // Reading the value has a side effect: the provider writes the corrected type into the
    // settings themselves.
    EXPECT_EQ(Oem().nStampType, 1);
    EXPECT_EQ(Value("CP_PatIdx"), "5,0,0,0,0,0,0,0");
    cmn_->Feature.nCopyProtect = 0;
    // nFixedStamp still holds 105, so the 4 shows that the index now comes from nRecordStamp.
    Oem().nRecordStamp = 4;
    EXPECT_EQ(Value("CP_PatIdx"), "4,0,0,0,0,0,0,0");
    // Date and time forms fail while their feature is off.
    EXPECT_EQ(Value("CP_Date"), "<fail>");
    Oem().bTimeDate = 1;
    EXPECT_EQ(Value("CP_Date"), "DATE1");
    // The time format alone isn't enough; bTimeFormat has to be on before TIME2 appears.
    Oem().CP_DateTime.wTimeFormat = 2;
    EXPECT_EQ(Value("CP_Time2"), "OFF");
    Oem().CP_DateTime.bTimeFormat = 1;
    EXPECT_EQ(Value("CP_Time2"), "TIME2");
    struct Case {
        SHORT stored;
        const char* value;
    } densities[] = {{0, "3"}, {1, "2"}, {2, "1"}, {5, "0"}};
    for (const Case& c : densities) {
        Oem().DateTimePageNo.nNM_DensityPRN = c.stored;
        EXPECT_EQ(Value("DPE_NumberingDensit"), c.value) << c.stored;
    }
    Oem().nAngle = 1;
    EXPECT_EQ(Value("CP_Angle"), "0");
    Oem().nAngle = 0;
    EXPECT_EQ(Value("CP_Angle"), "45");
    Oem().nCPE_CP_Contrast = 2;
    EXPECT_EQ(Value("CP_Contrast"), "CONTRASTN");
    // The same contrast setting of 2 gets a different keyword once the composite method is on.
    Oem().bCompositeMethod = 1;
    EXPECT_EQ(Value("CP_Contrast"), "CONTRASTP2");
    // bTimeDate is on at this point, so the failure shows that this variable has a switch of its
    // own, DateTimePageNo.bDateTime.
    EXPECT_EQ(Value("DPE_DateTimeDate"), "<fail>");
    Oem().DateTimePageNo.bDateTime = 1;
    // The stored date format counts from zero: 4 is written as DATE5. The time format above is not
    // shifted, as its 2 gave TIME2.
    Oem().DPE_DateTime.wDateFormat = 4;
    EXPECT_EQ(Value("DPE_DateTimeDate"), "DATE5");
    EXPECT_EQ(Value("DateStampType"), "TYPE1");
}

TEST_F(VarsTest, StoredSecretsComeBackPlain) {
    // The literal holds two backslashes, and both must come back unchanged.
    Oem().nAuthPasswordLen = Store(Oem().byAuthPassword, "pa\\\\ss");
    EXPECT_EQ(Value("RecipientPassword"), "pa\\\\ss");
    Oem().nCopyProtectPasswordLen = Store(Oem().byCopyProtectPassword, "cp-secret");
    EXPECT_EQ(Value("CSE_Password"), "cp-secret");
    // An AES-tagged line carries the PJL cipher of the plain value.
    ClearOutput();
    ASSERT_NE(PjlWriteCommandLine(pdev_, "\"%s{(CSE_Password),192,,AES}\""), 0);
    // The expected cipher comes from the separate libcrypto routine above, so an error in the
    // writer's cipher can't hide in both sides of the comparison.
    EXPECT_EQ(Output(), RefAesField("TESTKEY-AES-3-7-efgh", "cp-secret"));
    // A damaged field gives an empty value: a length that is no whole block; a padding that claims more than
    // the text (the first block of a longer secret, whose last byte is a letter).
    Oem().nCopyProtectPasswordLen = 17;
    EXPECT_EQ(Value("CSE_Password"), "");
    // The returned length is dropped on purpose. The 18 characters need two blocks, and a length
    // of 16 cuts the cipher after the first, which ends in x, value 120, far more than one block
    // can hold as padding.
    Store(Oem().byCopyProtectPassword, "0123456789abcdexyz");
    Oem().nCopyProtectPasswordLen = 16;
    EXPECT_EQ(Value("CSE_Password"), "");
    // An all-zero field, names and the public user.
    EXPECT_EQ(Value("DepartmentPassword"), "");
    // Sixteen bytes are the eight UTF-16 characters without a terminator, so the end of the name
    // comes from the zeros already in the field. Each quotation mark becomes a space.
    memcpy(Oem().szAuthUserName, u"Kato \"x\"", 16);
    EXPECT_EQ(Value("RecipientUserName"), "Kato  x ");
    EXPECT_EQ(Value("PublicUser"), "Public");
    Oem().nServerSetting = 3;
    EXPECT_EQ(Value("ServerSetting"), "3");
    EXPECT_EQ(Value("BoxNum"), "<fail>");
}

TEST_F(VarsTest, PerPageAndMiddleServerValues) {
    // The digit at the end of the name is echoed as the value. Zero, or no digit at all, fails.
    pdev_->nPageSetIndex = 0;
    EXPECT_EQ(Value("PPSIndex3"), "3");
    EXPECT_EQ(Value("PPSIndex0"), "<fail>");
    EXPECT_EQ(Value("PPSIndex"), "<fail>");
    // Without a chapter list PPSParam fails instead of reading what is not there.
    EXPECT_EQ(Value("PPSParam"), "<fail>");
    EXPECT_EQ(Value("PPSInsertPages"), "<fail>");
    // A chapter list of one entry on tab paper.
    BYTE entry[PJL_ISPERPAGE_SIZE] = {};
    BYTE list[82] = {};
    const BYTE* pEntry = entry;
    DWORD one = 1;
    memcpy(list + 34, &one, 4);
    // The list holds the address of the local entry and not a copy, so entry must stay alive as
    // long as the list is read.
    memcpy(list + 38, &pEntry, sizeof(pEntry));
    // A source of 32767 stands for the body tray again, so the expected text is the one of
    // trays[0]. With useTab set, the tab count of 3 gives TAB3.
    LONG tabs = 3, useTab = 1, end = 1, source = 32767;
    SHORT staple = 262, insert = 2;
    memcpy(list + 62, &tabs, 4);
    memcpy(entry + 82, &useTab, 4);
    memcpy(entry + 78, &end, 4);
    memcpy(entry + 70, &source, 4);
    memcpy(entry + 74, &staple, 2);
    memcpy(entry + 572, &insert, 2);
    LONG kinds[] = {2};
    CHAR name[] = "Part A";
    CHAR* names[] = {name};
    pdev_->pChapterList = reinterpret_cast<INTERSHEETLIST*>(list);
    pdev_->pPageSetKinds = kinds;
    pdev_->ppPageSetNames = names;
    const CMNDCTRAYNAME* trays = CmnDevCap_TrayNameTable();
    Oem().nDefaultSource = trays[0].nTrayId; // the auto tray, media from its record
    // All three media values come out as NOSET, the three fields after the tray text.
    Oem().PTInfoAuto.nPaperType2 = Oem().PTInfoAuto.nPaperWeight = Oem().PTInfoAuto.nPaperColor = 12345;
    // Binding 16 supplies RIGHT as the second field. Staple code 262 appears further on as
    // RIGHT1POINT.
    Oem().nBinding = 16;
    EXPECT_EQ(Value("PPSParam"), std::string("PRINT,RIGHT,ON,") + trays[0].szTrayText +
                                     ",NOSET,NOSET,NOSET,OFF,TAB3,RIGHT1POINT,OFF,END,Part A");
    EXPECT_EQ(Value("PPSInsertPages"), "2");
    // The three pointers lead to local arrays, while the device record belongs to the fixture, so
    // they are cleared before the arrays go out of scope.
    pdev_->pChapterList = nullptr;
    pdev_->pPageSetKinds = nullptr;
    pdev_->ppPageSetNames = nullptr;
    // A middle-server record: count 12, a date control and a numeric control.
    BYTE* rec = pdev_->JobState.abData;
    // The count is held between 0 and 10. Ten controls of 440 bytes from byte 40 end at 4440,
    // exactly where the screen id begins.
    SHORT count = 12;
    memcpy(rec + 36, &count, 2);
    EXPECT_EQ(Value("InpControlCount"), "10");
    count = -2;
    memcpy(rec + 36, &count, 2);
    EXPECT_EQ(Value("InpControlCount"), "0");
    BYTE* date = rec + 40;
    memcpy(date, "DATE-1", 6);
    // Byte 32 is the control type, 4 for a date. Byte 36 opens the control's data, and its 1
    // becomes the digit in DATEANDTIME1.
    date[32] = 4;
    date[36] = 1;
    struct Part {
        size_t cipher, length;
        const char* plain;
    } parts[] = {{1, 18, "2024"}, {20, 38, "7"},    {40, 58, "1"},   {60, 78, "9"},
                 {80, 98, "5"},   {100, 118, "-5"}, {120, 138, "30"}};
    for (const Part& p : parts) {
        BYTE field[17];
        SHORT n = Store(field, p.plain, TRUE);
        memcpy(date + 36 + p.cipher, field, 17);
        memcpy(date + 36 + p.length, &n, 2);
    }
    EXPECT_EQ(Value("InpControlNumber"), "1");
    EXPECT_EQ(Value("InpControlID"), "DATE-1");
    EXPECT_EQ(Value("InpControlType"), "DATEANDTIME1");
    // Single digits are padded to two places, so the stored 7 is written as 07.
    EXPECT_EQ(Value("InpDateTimeMonth"), "07");
    EXPECT_EQ(Value("InpDateTime1"), "2024,07,01,09,05,,");
    // Each form keeps its commas for the parts it leaves out, so a part's position never changes.
    EXPECT_EQ(Value("InpDateTime3"), ",,,09,05,,");
    EXPECT_EQ(Value("InpDateTimeTZHour"), "-05");
    // Alone, the zone's minutes take over the sign of its hours: the stored 30 is written as -30.
    // In the combined form on the next line the hour carries the sign and the minutes stay 30.
    EXPECT_EQ(Value("InpDateTimeTZMinute"), "-30");
    EXPECT_EQ(Value("InpDateTime4"), "2024,07,01,09,05,-05,30");
    // A damaged part gives an empty value.
    SHORT bad = 5;
    // Offset 38 is the length of the month. Five bytes are no whole block, so the value is empty,
    // but the line doesn't fail.
    memcpy(date + 36 + 38, &bad, 2);
    EXPECT_EQ(Value("InpDateTimeMonth"), "");
    // The second control: a number, read at the control counter.
    BYTE* number = rec + 40 + 440;
    number[32] = 2;
    BYTE field[17];
    SHORT n = Store(field, "007", TRUE);
    memcpy(number + 36, field, 17);
    // A numeric control has its cipher at the very start of its data, one byte earlier than the
    // year of a date control, with the length 18 bytes on.
    memcpy(number + 36 + 18, &n, 2);
    WORD control = 1;
    // The counter starts at zero, so 1 selects the second control, and InpControlNumber writes it
    // as 2.
    memcpy(reinterpret_cast<BYTE*>(&pdev_->Xl) + 1364, &control, 2);
    EXPECT_EQ(Value("InpControlNumber"), "2");
    // Leading zeros are dropped: the stored 007 comes back as 7.
    EXPECT_EQ(Value("InpNumericValue"), "7");
    EXPECT_EQ(Value("InpControlType"), "NUMERIC");
    // An unknown control type fails the line instead of giving an empty value.
    number[32] = 7;
    EXPECT_EQ(Value("InpControlType"), "<fail>");
    // The screen id is read inside its 32 bytes even without a terminator.
    memset(rec + 4440, 'S', 32);
    EXPECT_EQ(Value("InterimScreenID"), std::string(32, 'S'));
}

} // namespace
