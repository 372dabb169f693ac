// The output-method, collation and authentication groups of the job header.
#include <cstring>
#include <string_view>

#include "pjl/pjlgroups.h"
#include "render/description.h"
#include "render/rdpdev.h"

namespace {

using G = PJLGROUPCTX;

// Kept per thread, so headers written on different threads record into separate checks. The
// pointer is borrowed: it has to be set back to null before the caller's structure goes away.
thread_local PJLSECURECHECK* t_pCheck = nullptr;

// The lines that carry a request to the printer, by the request they carry: a job whose header asks for one
// of them and cannot write it is not printed.
struct CarrierLine {
    LPCSTR pszItem;
    DWORD dwRequest;
};
// Write looks up failed items here by name. A new item that carries one of these requests needs an
// entry, or its loss goes unrecorded.
const CarrierLine kCarrierLines[] = {
    {"StoreJob", PJLREQ_HOLD},          {"PrintHold", PJLREQ_HOLD},
    {"SecurePrint", PJLREQ_HOLD},       {"ProofPrint", PJLREQ_HOLD},
    {"SaveBox", PJLREQ_HOLD},           {"SaveBoxAndPrint", PJLREQ_HOLD},
    {"TouchAndPrint", PJLREQ_HOLD},     {"SecuredJob2", PJLREQ_HOLD},
    {"SecPassword", PJLREQ_HOLD},       {"WaitMode", PJLREQ_HOLD},
    {"ProofAndPrint", PJLREQ_HOLD},     {"RecipientUser", PJLREQ_AUTH},
    {"RecipientUserName", PJLREQ_AUTH}, {"RecipientPassword", PJLREQ_AUTH},
    {"DepartmentName", PJLREQ_ACCOUNT}, {"DepartmentPassword", PJLREQ_ACCOUNT},
};

VOID Write(const G& g, LPCSTR pszItem) {
    BOOL fWritten = PjlWriteGroupItem(g, pszItem);
    // Only the first loss is kept: once dwLost is set, later failures change nothing. If
    // "SecurePrint" and "SecPassword" both fail, the check names "SecurePrint".
    if (t_pCheck == nullptr || fWritten || t_pCheck->dwLost != 0) {
        return;
    }
    for (const CarrierLine& c : kCarrierLines) {
        // The views compare the characters; comparing the bare pointers would tell nothing about
        // equal names.
        if (std::string_view(c.pszItem) == std::string_view(pszItem)) {
            t_pCheck->dwLost = c.dwRequest;
            // lstrcpynA cuts the name to the buffer and terminates it.
            lstrcpynA(t_pCheck->szLostItem, pszItem, sizeof(t_pCheck->szLostItem));
            return;
        }
    }
}

// Called at the start of a rule, before it decides anything, so the bit says that the group was
// handled, not that it wrote a line.
VOID GroupRuns(DWORD dwRequest) {
    if (t_pCheck != nullptr) {
        t_pCheck->dwGroupsRun |= dwRequest;
    }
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
    // When the options do not cover the authentication item, both tests are FALSE and
    // authentication does not count as off; the description's feature flag then decides alone in
    // AsksAuthentication.
    return AuthOption(g, "DevUserAuthentic_Dis") ||
           (MiddleServer(g) && g.pCmn->Feature.fgInterimAuthenticSetting == 0);
}

BOOL RecipientUser(const G& g) {
    return g.pOem->nUserAuthMode == 1;
}

VOID WriteJobRetention(const G& g) {
    GroupRuns(PJLREQ_HOLD);
    static const LPCSTR kItems[] = {"NormalPrint", "StoreJob", "PrintHold",      "SecurePrint",
                                    "ProofPrint",  "SaveBox",  "SaveBoxAndPrint"};
    // Codes 0 to 6 index the table, 11 and 17 have items of their own, and the rest write nothing.
    // The codes differ from those of WriteOutputMethod: "SaveBox" is 5 here and 7 there.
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
    GroupRuns(PJLREQ_HOLD);
    switch (g.pOem->nOutputMethod) {
    case 0:
        Write(g, "NormalPrint");
        break;
    case 3:
        // The password is a carrier line of its own, so losing it is recorded even when
        // "SecurePrint" itself was written.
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
    // Collation by the printer needs the description's flag, a collated job and installed storage;
    // missing any one, it is switched off explicitly.
    if (g.pCmn->Feature.fgCollate == 0 || !PjlIsCollated(g.pdev) || PjlNoJobStorage(g.pdev)) {
        Write(g, "CollateOFF");
        return;
    }
    // A separator page between the copies that the driver draws itself does the collation.
    if (PjlIsSeparatorPageOn(g) && PjlDriverDrawsSeparatorPage(g) &&
        g.pOem->CoverPrinter.nSeparatorMode == 1) {
        // Leaves without either collate line and without touching the copy override.
        return;
    }
    Write(g, "CollateON");
    // Set only on the path that asks the printer to collate, so the copy count of the PCL XL state
    // goes together with "CollateON".
    g.pdev->Xl.wCopyOverride = g.pOem->nCopies;
}

// The item written for one middle-server control, null for none.
LPCSTR InterimItem(const BYTE* pControl) {
    // Byte 32 of the record selects the kind of item; for kind 4, byte 36 selects one of the four
    // date and time forms. The record must not be null, which the caller ensures by staying below
    // the capped control count.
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
    // Declared outside the loop because its final value is used after it. The comparison is done
    // in int, so a negative count gives no passes.
    WORD wControl = 0;
    for (; wControl < cControls; ++wControl) {
        // Must come before the writes: the control's lines describe whichever control the counters
        // point at.
        PjlSetInterimCounters(g.pdev, wControl, 0);
        Write(g, "Interim_ControlID");
        Write(g, "Interim_ControlType");
        LPCSTR pszItem = InterimItem(PjlInterimControl(g.pdev, wControl));
        if (pszItem != nullptr) {
            Write(g, pszItem);
        }
    }
    // Moves the counters one past the last control before the closing line: with three controls
    // the loop uses 0, 1 and 2, and this sets 3.
    PjlSetInterimCounters(g.pdev, wControl, 0);
    Write(g, "Interim_ScreenID");
}

// Whether the job asks for user authentication and for account track, as the two groups decide.
BOOL AsksAuthentication(const G& g) {
    // The header rule and PjlSecureRequests both use this test and the next one, so what is
    // requested and what is written follow the same conditions.
    return g.pCmn->Feature.fgUserAuthentication_M != 0 && !AuthenticationOff(g);
}
BOOL AsksAccountTrack(const G& g) {
    // Account track goes with a named user or with authentication disabled on the device. A public
    // user on a device with authentication enabled therefore does not ask for it.
    return !PjlIsOptionValue(g.pdev, "DevAccountTrack", "DevAccountTrack_Dis") && !PjlNoJobStorage(g.pdev) &&
           (AuthOption(g, "DevUserAuthentic_Dis") || RecipientUser(g));
}

VOID WriteUserAuthentication(const G& g) {
    GroupRuns(PJLREQ_AUTH);
    if (!AsksAuthentication(g)) {
        BYTE n = g.pOem->nOutputMethod;
        // Output methods 3, 9 and 10 get no authentication line at all here, not even the OFF one.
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
    // The name and password lines are left out without storage and for the middle server, whose
    // input goes out in its own block below.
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
    GroupRuns(PJLREQ_ACCOUNT);
    if (!AsksAccountTrack(g)) {
        return;
    }
    Write(g, "DepartmentName");
    Write(g, "DepartmentPassword");
}

} // namespace

// Only the pointer is stored. The caller clears the structure first, since a leftover dwLost would
// stop Write from recording.
VOID PjlSetSecureCheck(PJLSECURECHECK* pCheck) {
    t_pCheck = pCheck;
}

DWORD PjlSecureRequests(RDPDEV* pdev) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    if (pJob == nullptr || pCmn == nullptr) {
        return 0;
    }
    // A context without a group: good for the tests, which read only the device, settings and
    // description, but not for Write.
    PJLGROUPCTX g = {pdev, nullptr, 0, nullptr, &pJob->DrvDevMode.OemDev, pCmn};
    DWORD dw = 0;
    // Any code but 0 counts as holding, including codes that the output rules have no item for.
    if (g.pOem->nOutputMethod != 0) {
        dw |= PJLREQ_HOLD;
    }
    // The public user's authentication names no one and carries no secret: a job of the public user that
    // cannot carry it prints as it would for everyone. A named user's authentication is a request.
    if (AsksAuthentication(g) && RecipientUser(g)) {
        dw |= PJLREQ_AUTH;
    }
    if (AsksAccountTrack(g)) {
        dw |= PJLREQ_ACCOUNT;
    }
    // A job with output method 3 and a named user, without account track, returns 0x1 | 0x2 = 0x3.
    return dw;
}

const PJLGROUPRULE PjlOutputGroupRules[] = {
    {"JobRetention", WriteJobRetention},
    {"OutputMethod", WriteOutputMethod},
    {"BoxHold",
     [](const G& g) {
         // These are the two box codes of WriteOutputMethod; other methods have no box to name.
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
