// The output-method, collation and authentication groups of the job header.
#include "pjl/pjlgroups.h"
#include "render/rdpdev.h"

namespace {

using G = PJLGROUPCTX;

VOID Write(const G& g, LPCSTR pszItem) {
    PjlWriteGroupItem(g, pszItem);
}

BOOL AuthOption(const G& g, LPCSTR pszValue) {
    return PjlIsOptionValue(g.pdev, "DevUserAuthentication", pszValue);
}

BOOL MiddleServer(const G& g) {
    return AuthOption(g, "DevUserAuthentic_InterSV");
}

// Authentication counts as off when its option is off, and when the middle server is chosen but the
// description does not enable middle-server authentication.
BOOL AuthenticationOff(const G& g) {
    return AuthOption(g, "DevUserAuthentic_Dis") ||
           (MiddleServer(g) && g.pCmn->Feature.fgInterimAuthenticSetting == 0);
}

BOOL RecipientUser(const G& g) {
    return g.pOem->nUserAuthMode == 1;
}

VOID WriteJobRetention(const G& g) {
    static const LPCSTR kItems[] = {"NormalPrint", "StoreJob", "PrintHold",      "SecurePrint",
                                    "ProofPrint",  "SaveBox",  "SaveBoxAndPrint"};
    BYTE n = g.pOem->nOutputMethod;
    if (n < ARRAYSIZE(kItems)) {
        Write(g, kItems[n]);
    } else if (n == 11) {
        Write(g, "TouchAndPrint");
    } else if (n == 17) {
        Write(g, "SecuredJob2");
    }
}

VOID WriteOutputMethod(const G& g) {
    switch (g.pOem->nOutputMethod) {
    case 0:
        Write(g, "NormalPrint");
        break;
    case 3:
        Write(g, "SecurePrint");
        Write(g, "SecurePrintId");
        Write(g, "SecPassword");
        break;
    case 7:
        Write(g, "SaveBox");
        break;
    case 8:
        Write(g, "SaveBoxAndPrint");
        break;
    case 9:
        Write(g, "WaitMode");
        break;
    case 10:
        Write(g, "ProofAndPrint");
        break;
    case 11:
        Write(g, "TouchAndPrint");
        break;
    default:
        break;
    }
}

VOID WriteCollate(const G& g) {
    if (g.pCmn->Feature.fgCollate == 0 || !PjlIsCollated(g.pdev) || PjlNoJobStorage(g.pdev)) {
        Write(g, "CollateOFF");
        return;
    }
    // A separator page between the copies that the driver draws itself does the collation.
    if (PjlIsSeparatorPageOn(g) && PjlDriverDrawsSeparatorPage(g) &&
        g.pOem->CoverPrinter.nSeparatorMode == 1) {
        return;
    }
    Write(g, "CollateON");
    g.pdev->Xl.wCopyOverride = g.pOem->nCopies;
}

// The item written for one middle-server control, null for none.
LPCSTR InterimItem(const BYTE* pControl) {
    switch (pControl[32]) {
    case 1:
    case 5:
    case 9:
    case 10:
        return "Interim_String";
    case 2:
        return "Interim_Numeric";
    case 3:
        return "Interim_Toggle";
    case 4:
        switch (pControl[36]) {
        case 1:
            return "Interim_DateAndTime1";
        case 2:
            return "Interim_DateAndTime2";
        case 3:
            return "Interim_DateAndTime3";
        case 4:
            return "Interim_DateAndTime4";
        default:
            return nullptr;
        }
    case 6:
        return "Interim_Select";
    default:
        return nullptr;
    }
}

VOID WriteMiddleServerBlock(const G& g) {
    Write(g, "Interim_SelectType_Flex");
    Write(g, "Interim_ControlCount");
    INT cControls = PjlInterimControlCount(g.pdev);
    WORD wControl = 0;
    for (; wControl < cControls; ++wControl) {
        PjlSetInterimCounters(g.pdev, wControl, 0);
        Write(g, "Interim_ControlID");
        Write(g, "Interim_ControlType");
        LPCSTR pszItem = InterimItem(PjlInterimControl(g.pdev, wControl));
        if (pszItem != nullptr) {
            Write(g, pszItem);
        }
    }
    PjlSetInterimCounters(g.pdev, wControl, 0);
    Write(g, "Interim_ScreenID");
}

VOID WriteUserAuthentication(const G& g) {
    if (g.pCmn->Feature.fgUserAuthentication_M == 0 || AuthenticationOff(g)) {
        BYTE n = g.pOem->nOutputMethod;
        if (n != 3 && n != 9 && n != 10) {
            Write(g, "UserAuthenticationOFF");
        }
        return;
    }
    if (!RecipientUser(g)) {
        Write(g, "PublicUser");
        Write(g, "PublicUserPassword");
        Write(g, "UserAuthSVType_None");
        return;
    }
    Write(g, "RecipientUser");
    if (!MiddleServer(g) && !PjlNoJobStorage(g.pdev)) {
        Write(g, "RecipientUserName");
        Write(g, "RecipientPassword");
    }
    if (AuthOption(g, "DevUserAuthentic_Engin")) {
        Write(g, "UserAuthSVType_None");
    } else if (AuthOption(g, "DevUserAuthentic_GeneralSV")) {
        Write(g, "UserAuthSVType_Numb");
        Write(g, "ServerSetting");
    } else if (MiddleServer(g)) {
        WriteMiddleServerBlock(g);
    }
}

VOID WriteAccountTrack(const G& g) {
    if (PjlIsOptionValue(g.pdev, "DevAccountTrack", "DevAccountTrack_Dis") || PjlNoJobStorage(g.pdev) ||
        (!AuthOption(g, "DevUserAuthentic_Dis") && !RecipientUser(g))) {
        return;
    }
    Write(g, "DepartmentName");
    Write(g, "DepartmentPassword");
}

} // namespace

const PJLGROUPRULE PjlOutputGroupRules[] = {
    {"JobRetention", WriteJobRetention},
    {"OutputMethod", WriteOutputMethod},
    {"BoxHold",
     [](const G& g) {
         if (g.pOem->nOutputMethod == 7 || g.pOem->nOutputMethod == 8) {
             Write(g, "BoxNum");
             Write(g, "BoxFileName");
         }
     }},
    {"EmailNotify",
     [](const G& g) { Write(g, g.pOem->nEmailNotify != 0 ? "EmailNotifyON" : "EmailNotifyOFF"); }},
    {"Collate", WriteCollate},
    {"UserAuthentication", WriteUserAuthentication},
    {"AccountTrack", WriteAccountTrack},
    {nullptr, nullptr},
};
