// The output-method, collation and authentication groups of the job header.
#include <cstring>

#include "groups_fixture.h"

using namespace pjltest;

namespace {

// Checks the header groups for the output method, e-mail notice, collation and authentication, one
// group at a time. A test sets job fields, description features or device options and compares the
// item keys that Lines() returns for a group; an empty string means that the group writes nothing.
// Collation and the middle-server block also leave values in the device's Xl data, which the tests
// read after the call. The fixture starts with a hard disk, user authentication off and account
// track on; later steps of a test build on earlier ones, so their order matters.
class OutputGroupsTest : public GroupsTest {
protected:
    void SetUp() override {
        GroupsTest::SetUp();
        Option("OpHDD", "EnaOpHDD");
        Option("DevUserAuthentication", "DevUserAuthentic_Dis");
        Option("DevAccountTrack", "DevAccountTrack_Ena");
    }
    void NoStorage() {
        Option("OpHDD", "DisOpHDD");
        Option("OpMemoryCard1", "DisOpMemoryCard1");
    }
    // A middle-server record: count, then per control its type and date-time kind and its id text.
    void Interim(SHORT count, std::initializer_list<std::pair<BYTE, BYTE>> controls) {
        BYTE* p = pdev_->JobState.abData;
        memset(p, 0, sizeof(pdev_->JobState.abData));
        // The count goes in as given, even 12 or -3, so the record can claim a number of controls
        // that it does not hold.
        memcpy(p + 36, &count, 2);
        int i = 0;
        for (auto [type, kind] : controls) {
            if (i == 10) {
                break; // the record holds ten controls
            }
            // Controls start at byte 40 and take 440 bytes each: the tenth ends at 40 + 440 x 10 =
            // 4440, where the screen id begins. An eleventh would overwrite that id.
            BYTE* c = p + 40 + 440 * i;
            snprintf(reinterpret_cast<char*>(c), 32, "C%d", i);
            c[32] = type;
            c[36] = kind;
            ++i;
        }
        memcpy(p + 4440, "SCREEN", 6);
    }
};

TEST_F(OutputGroupsTest, TheTwoOutputMethodTablesDiffer) {
    struct Row {
        BYTE method;
        const char* retention;
        const char* output;
    } rows[] = {
        {0, "NormalPrint", "NormalPrint"},
        {1, "StoreJob", ""},
        {3, "SecurePrint", "SecurePrint SecurePrintId SecPassword"},
        {5, "SaveBox", ""},
        {6, "SaveBoxAndPrint", ""},
        {7, "", "SaveBox"},
        {8, "", "SaveBoxAndPrint"},
        {9, "", "WaitMode"},
        {10, "", "ProofAndPrint"},
        {11, "TouchAndPrint", "TouchAndPrint"},
        {17, "SecuredJob2", ""},
        {12, "", ""},
    };
    // Methods 0, 3 and 11 write in both groups, 1, 5, 6 and 17 only in JobRetention, 7 to 10 only
    // in OutputMethod, and 12 in neither.
    for (const Row& r : rows) {
        Oem().nOutputMethod = r.method;
        EXPECT_EQ(Lines("JobRetention"), r.retention) << int{r.method};
        EXPECT_EQ(Lines("OutputMethod"), r.output) << int{r.method};
        // The box number and file name belong to methods 7 and 8; methods 5 and 6 write none,
        // though their retention keys also speak of a box.
        EXPECT_EQ(Lines("BoxHold"), r.method == 7 || r.method == 8 ? "BoxNum BoxFileName" : "")
            << int{r.method};
    }
    Oem().nEmailNotify = 1;
    EXPECT_EQ(Lines("EmailNotify"), "EmailNotifyON");
    Oem().nEmailNotify = 0;
    EXPECT_EQ(Lines("EmailNotify"), "EmailNotifyOFF");
}

TEST_F(OutputGroupsTest, CollateOnSetsTheCopiesOverride) {
    Oem().nCopies = 3;
    Oem().bCollate = 1;
    EXPECT_EQ(Lines("Collate"), "CollateON 3");
    // Lines() runs the group itself, so its side effect on the copy override can be read here.
    EXPECT_EQ(pdev_->Xl.wCopyOverride, 3);
    // The public collate field alone collates too.
    Oem().bCollate = 0;
    pdev_->JobDevmode.DrvDevMode.dmPublic.dmCollate = 1;
    EXPECT_EQ(Lines("Collate"), "CollateON 3");
    pdev_->JobDevmode.DrvDevMode.dmPublic.dmCollate = 0;
    EXPECT_EQ(Lines("Collate"), "CollateOFF");
    // Switching collation off also resets the override; a left-over 3 would go on into the page
    // counts of a job that does not collate.
    EXPECT_EQ(pdev_->Xl.wCopyOverride, 0);
    Oem().bCollate = 1;
    cmn_->Feature.fgCollate = 0;
    EXPECT_EQ(Lines("Collate"), "CollateOFF");
    cmn_->Feature.fgCollate = 1;
    Option("OpHDD", "DisOpHDD");
    Option("OpMemoryCard1", "EnaOpMemoryCard1COK");
    EXPECT_EQ(Lines("Collate"), "CollateON 3");
    NoStorage();
    EXPECT_EQ(Lines("Collate"), "CollateOFF");
    EXPECT_EQ(pdev_->Xl.wCopyOverride, 0);
    // A separator page that the driver draws between the copies: no collate line at all.
    Option("OpHDD", "EnaOpHDD");
    cmn_->Feature.fgSeparatePagePrint = 1;
    cmn_->Feature.fgSeparatePagePrintDriver = 1;
    Oem().CoverPrinter.bSeparator = 1;
    Oem().CoverPrinter.nSeparatorMode = 1;
    EXPECT_EQ(Lines("Collate"), "");
    // Separator mode 1 suppressed the line; with mode 2 the separator is still on, yet collation
    // is written again.
    Oem().CoverPrinter.nSeparatorMode = 2;
    EXPECT_EQ(Lines("Collate"), "CollateON 3");
}

TEST_F(OutputGroupsTest, UserAuthenticationAndDepartment) {
    // Off: no line for the methods that carry their own credentials.
    for (BYTE method : {3, 9, 10}) {
        Oem().nOutputMethod = method;
        EXPECT_EQ(Lines("UserAuthentication"), "") << int{method};
    }
    Oem().nOutputMethod = 1;
    EXPECT_EQ(Lines("UserAuthentication"), "UserAuthenticationOFF");
    // Department: authentication off, account track on.
    EXPECT_EQ(Lines("AccountTrack"), "DepartmentName DepartmentPassword");
    Option("DevAccountTrack", "DevAccountTrack_Dis");
    EXPECT_EQ(Lines("AccountTrack"), "");
    Option("DevAccountTrack", "DevAccountTrack_Ena");
    // A public user on the device engine; no department lines while authentication is on.
    Option("DevUserAuthentication", "DevUserAuthentic_Engin");
    EXPECT_EQ(Lines("UserAuthentication"), "PublicUser PublicUserPassword UserAuthSVType_None");
    EXPECT_EQ(Lines("AccountTrack"), "");
    cmn_->Feature.fgUserAuthentication_M = 0;
    EXPECT_EQ(Lines("UserAuthentication"), "UserAuthenticationOFF");
    cmn_->Feature.fgUserAuthentication_M = 1;
    // A recipient user.
    Oem().nUserAuthMode = 1;
    EXPECT_EQ(Lines("UserAuthentication"),
              "RecipientUser RecipientUserName RecipientPassword UserAuthSVType_None");
    EXPECT_EQ(Lines("AccountTrack"), "DepartmentName DepartmentPassword");
    Option("DevUserAuthentication", "DevUserAuthentic_GeneralSV");
    EXPECT_EQ(Lines("UserAuthentication"),
              "RecipientUser RecipientUserName RecipientPassword UserAuthSVType_Numb ServerSetting");
    // Without storage the name and password items drop out, while the user kind and the server
    // items remain.
    NoStorage();
    EXPECT_EQ(Lines("UserAuthentication"), "RecipientUser UserAuthSVType_Numb ServerSetting");
}

TEST_F(OutputGroupsTest, TheMiddleServerBlockWalksTenControlsAtMost) {
    // This description offers no middle server: the test names one of its values so.
    OPTLISTITEM* pValue = nullptr;
    for (const DEVOPTITEM* p = RdGetDeviceOptionTable(); p->szKey[0] != 0; ++p) {
        if (strcmp(p->szKey, "DevUserAuthentication") == 0) {
            pValue = &p->pValues[1];
        }
    }
    ASSERT_NE(pValue, nullptr);
    CHAR szSaved[32];
    // The key is changed in the description's own table and restored on the last line of the test.
    // The checks in between are non-fatal, since a fatal one would return before the key is put
    // back.
    memcpy(szSaved, pValue->szKey, 32);
    // The rename has to come before Option(), which selects the value by this key.
    strcpy(pValue->szKey, "DevUserAuthentic_InterSV");
    Oem().nUserAuthMode = 1;
    Option("DevUserAuthentication", "DevUserAuthentic_InterSV");
    Interim(1, {{1, 0}});
    // Without the description's middle-server setting, authentication counts as off.
    cmn_->Feature.fgInterimAuthenticSetting = 0;
    EXPECT_EQ(Lines("UserAuthentication"), "UserAuthenticationOFF");
    cmn_->Feature.fgInterimAuthenticSetting = 1;
    EXPECT_EQ(Lines("UserAuthentication"), "RecipientUser Interim_SelectType_Flex Interim_ControlCount 1 "
                                           "Interim_ControlID 1 C0 Interim_ControlType Interim_String "
                                           "Interim_ScreenID");
    // Every type, the date kinds, and the types without a line of their own.
    Interim(
        12,
        {{2, 0}, {3, 0}, {4, 3}, {4, 5}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {1, 0}, {1, 0}});
    // Twelve controls are claimed and ten are walked. Types 9 and 10 give Interim_String, as type
    // 1 did above; types 7, 8 and 11 and date kind 5 stop after Interim_ControlType. The ids count
    // from 1, while the names C0 to C9 count from 0.
    std::string lines = Lines("UserAuthentication");
    EXPECT_EQ(lines, "RecipientUser Interim_SelectType_Flex Interim_ControlCount 10 "
                     "Interim_ControlID 1 C0 Interim_ControlType Interim_Numeric "
                     "Interim_ControlID 2 C1 Interim_ControlType Interim_Toggle "
                     "Interim_ControlID 3 C2 Interim_ControlType Interim_DateAndTime3 "
                     "Interim_ControlID 4 C3 Interim_ControlType "
                     "Interim_ControlID 5 C4 Interim_ControlType Interim_Select "
                     "Interim_ControlID 6 C5 Interim_ControlType "
                     "Interim_ControlID 7 C6 Interim_ControlType "
                     "Interim_ControlID 8 C7 Interim_ControlType Interim_String "
                     "Interim_ControlID 9 C8 Interim_ControlType Interim_String "
                     "Interim_ControlID 10 C9 Interim_ControlType "
                     "Interim_ScreenID");
    // The counter keeps the number of controls walked.
    WORD wControl;
    memcpy(&wControl, reinterpret_cast<BYTE*>(&pdev_->Xl) + 1364, 2);
    EXPECT_EQ(wControl, 10);
    // A negative count is written as 0 and no control follows, yet the screen id still does.
    Interim(-3, {});
    EXPECT_EQ(Lines("UserAuthentication"),
              "RecipientUser Interim_SelectType_Flex Interim_ControlCount 0 Interim_ScreenID");
    memcpy(pValue->szKey, szSaved, 32);
}

} // namespace
