// The stamp, numbering and copy-protection variables of the command templates.
#include <cstdio>

#include "pjl/pjlvarsfamily.h"
#include "render/rdpdev.h"

namespace {

// The description's copy-protect variant that changes several rules.
constexpr INT kCopyProtectType2 = 2;

// Picks the keyword by position: 1 gives DATE2 and 4 gives DATE5. The range test keeps the index
// inside kForms, so 0, negatives and anything above 4 fall back to DATE1.
LPCSTR DateForm(LONG n) {
    static const LPCSTR kForms[] = {"DATE2", "DATE3", "DATE4", "DATE5"};
    return n >= 1 && n <= 4 ? kForms[n - 1] : "DATE1";
}

LPCSTR TimeForm(LONG n) {
    // Values other than 1 and 2 give OFF; SwitchedTime relies on this when it passes 0 for a time
    // that is switched off.
    return n == 1 ? "TIME1" : n == 2 ? "TIME2" : "OFF";
}

// Common exit of the text providers: its result becomes theirs, whereas a provider that has
// nothing to print returns 0 without coming here.
INT Put(LPCSTR psz, INT fUtf8, CHAR* pValue, INT cbValue) {
    return PjlPutValueText(psz, fUtf8, pValue, cbValue, FALSE);
}

// The answer comes from the device description, not from the job, so the settings argument stays
// unnamed. The description is read without a null test because a provider runs only while one is
// at hand.
BOOL IsType2(const OEMDEV*) {
    return RdGetCmnDevCap()->Feature.nCopyProtect == kCopyProtectType2;
}

// Builds one provider per numeric setting. The expression must reach its field through the local
// o, and the cast to LONG makes fields of any integer width fit the %ld format.
#define PJL_NUMBER(name, format, expr)                                                                       \
    INT name(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {                                     \
        const OEMDEV* o = PjlJobOem(pdev);                                                                   \
        return PjlPutNumber(format, static_cast<LONG>(expr), fUtf8, pValue, cbValue);                        \
    }
PJL_NUMBER(VarPageStampStartPage, "%ld", o->nPageStampStartPage)
PJL_NUMBER(VarPageNumStartPage, "%ld", o->DateTimePageNo.nPN_StartPage)
PJL_NUMBER(VarPageStampStartNumber, "%ld", o->nPageStampStartNum)
PJL_NUMBER(VarPageNumStartNum, "%ld", o->DateTimePageNo.nPN_StartNum)
PJL_NUMBER(VarChapterNum, "%ld", o->DateTimePageNo.nPN_ChapterNum)
PJL_NUMBER(VarNumberingDensity, "%ld", o->nNumberingDensity)
PJL_NUMBER(VarNumberingStartNumber, "%ld", o->nNumberingStartNum)
PJL_NUMBER(VarNumberingStartNum, "%ld", o->DateTimePageNo.nNM_StartNumPRN)
PJL_NUMBER(VarSelectDevSetting, "%ld", o->nHFE_DevSetting)
PJL_NUMBER(VarHFStartNum, "%ld", o->dwHFE_StartNumber)
PJL_NUMBER(VarStartNumber, "%ld", o->dwStartNumber)
#undef PJL_NUMBER

INT VarDateStampType(RDPDEV*, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    // The job has no influence on this value.
    return Put("TYPE1", fUtf8, pValue, cbValue);
}

INT VarDpeDate(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    // The switch has to be tested here because DateForm has no form for "no date": a format of 0
    // would come out as DATE1.
    return o->DateTimePageNo.bDateTime != 0
               ? Put(DateForm(o->DPE_DateTime.wDateFormat), fUtf8, pValue, cbValue)
               : 0;
}

// The time form of a date/time record whose format counts as 0 while its switch is off; the line fails while
// the feature (bOn) is off.
INT SwitchedTime(BYTE bOn, const DATETIMEFORMAT& format, INT fUtf8, CHAR* pValue, INT cbValue) {
    // A feature that is off yields 0 and no text, while a feature that is on with its time
    // switched off still writes the word OFF.
    if (bOn == 0) {
        return 0;
    }
    return Put(TimeForm(format.bTimeFormat != 0 ? format.wTimeFormat : 0), fUtf8, pValue, cbValue);
}

INT VarDpeTime(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    // Date and time hang on the same bDateTime switch as VarDpeDate, so the two fail together; the
    // time has a further switch in its own record.
    return SwitchedTime(o->DateTimePageNo.bDateTime, o->DPE_DateTime, fUtf8, pValue, cbValue);
}

INT VarNumberingColor(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    BYTE n = PjlJobOem(pdev)->nNumberingColor;
    // Unknown colour numbers print as BLACK.
    return Put(n == 1 ? "RED" : n == 2 ? "BLUE" : "BLACK", fUtf8, pValue, cbValue);
}

INT VarNumberingDensit(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    SHORT n = PjlJobOem(pdev)->DateTimePageNo.nNM_DensityPRN;
    // The stored scale runs the other way from the printed one: 0 becomes 3, 1 becomes 2 and 2
    // becomes 1. Values outside 0 to 2 print as 0.
    return PjlPutNumber("%ld", n >= 0 && n <= 2 ? 3 - n : 0, fUtf8, pValue, cbValue);
}

// The eight pattern slots; bSecond adds the numbering and job-id items and takes the time switch of the
// second date/time record.
INT Pattern(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, BOOL bSecond) {
    // Not const, since the type 2 branch below writes to the job's settings.
    OEMDEV* o = PjlJobOem(pdev);
    LPCSTR apszSlot[8] = {"OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF"};
    UINT k = 0;
    // Items fill the slots from the left without gaps, and unused slots keep OFF. The calls below
    // add six items at most, so the bound of eight is not reached today; it guards the array if
    // more are added.
    auto add = [&](LPCSTR psz) {
        if (k < 8) {
            apszSlot[k] = psz;
        }
        ++k;
    };
    if (o->bStamp != 0) {
        if (IsType2(o)) {
            // For type 2 the stamp number decides the kind: 101 and up is arbitrary, 100 and below
            // is fixed. The result is stored in the job's settings, so later readers of nStampType
            // see it too.
            o->nStampType = o->nFixedStamp >= 101 ? 1 : 0;
        }
        // A stamp that resolves to OFF still takes its slot, so a date that follows gives
        // "OFF,DATE,..." and not "DATE,...".
        add(o->nStampType == 1 ? "ARBITRARY" : o->bCopyProtect != 0 ? "FIXED" : "OFF");
    }
    if (o->bTimeDate != 0) {
        add("DATE");
        // TIME can appear only after DATE, as this test sits inside the date switch. The two
        // variants read different fields, matching VarCpTime and VarCpTime2.
        LONG nSwitch = bSecond ? o->CP_DateTime.bTimeFormat : o->nTimeFormat;
        if (nSwitch != 0) {
            add("TIME");
        }
    }
    if (o->bSerialNo != 0) {
        add("SERIALNUMBER");
    }
    if (bSecond && o->bDistributionNumber != 0) {
        add("NUMBERING");
    }
    if (bSecond && o->bJobNumber != 0) {
        add("JOBID");
    }
    CHAR sz[128];
    // The longest list, with ARBITRARY, DATE, TIME, SERIALNUMBER, NUMBERING, JOBID and two OFF
    // entries, is 56 characters, well inside the buffer.
    snprintf(sz, sizeof(sz), "%s,%s,%s,%s,%s,%s,%s,%s", apszSlot[0], apszSlot[1], apszSlot[2], apszSlot[3],
             apszSlot[4], apszSlot[5], apszSlot[6], apszSlot[7]);
    return Put(sz, fUtf8, pValue, cbValue);
}

INT VarPattern(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return Pattern(pdev, fUtf8, pValue, cbValue, FALSE);
}
INT VarPattern2(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return Pattern(pdev, fUtf8, pValue, cbValue, TRUE);
}

INT VarPatIdx(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    LONG n = 0;
    // Without both switches the index stays 0. Only the first of the eight positions ever carries
    // a number.
    if (o->bCopyProtect != 0 && o->bStamp != 0) {
        if (IsType2(o)) {
            // Arbitrary stamps of type 2 are stored from 101 up, so 103 prints as 3, while a fixed
            // stamp 3 also prints as 3; the pattern variable tells them apart.
            n = o->nFixedStamp >= 101 ? o->nFixedStamp - 100 : o->nFixedStamp;
        } else {
            n = o->nStampType == 1 ? o->nRecordStamp : o->nFixedStamp;
        }
    }
    CHAR sz[48];
    snprintf(sz, sizeof(sz), "%ld,0,0,0,0,0,0,0", static_cast<long>(n));
    return Put(sz, fUtf8, pValue, cbValue);
}

INT VarCpDate(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    // This variable and VarCpDate2 share the bTimeDate switch but take their formats from
    // different places, so a change to one format does not move the other.
    return o->bTimeDate != 0 ? Put(DateForm(o->nDateFormat), fUtf8, pValue, cbValue) : 0;
}
INT VarCpDate2(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    return o->bTimeDate != 0 ? Put(DateForm(o->CP_DateTime.wDateFormat), fUtf8, pValue, cbValue) : 0;
}
INT VarCpTime(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    // There is no separate time switch here: a format of 0 already comes out as OFF.
    return o->bTimeDate != 0 ? Put(TimeForm(o->nTimeFormat), fUtf8, pValue, cbValue) : 0;
}
INT VarCpTime2(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    return SwitchedTime(o->bTimeDate, o->CP_DateTime, fUtf8, pValue, cbValue);
}

INT VarPatSize(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    BYTE n = PjlJobOem(pdev)->nPatternSize;
    // Both 2 and unknown sizes print as SMALL.
    return Put(n == 1 ? "NORMAL" : n == 3 ? "LARGE" : "SMALL", fUtf8, pValue, cbValue);
}

// Jobs that match are held to plain output: VarEffect gives EFFECT1 and VarContrast gives
// CONTRASTN whatever the job stores.
BOOL RepeatableType2(const OEMDEV* o) {
    return IsType2(o) && o->nCSE_CopyProtectOp == 4;
}

INT VarEffect(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    return Put(!RepeatableType2(o) && o->nPattern == 1 ? "EFFECT2" : "EFFECT1", fUtf8, pValue, cbValue);
}

INT VarComposition(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    // bCompositeMethod chooses which of two parallel sets of fields counts; VarColor and
    // VarDensity choose in the same way, so the three must stay in step.
    BYTE n = o->bCompositeMethod != 0 ? o->nCPE_CP_Placement : o->nCPE_SS_Placement;
    return Put(n == 1 ? "COMPOSITION2" : "COMPOSITION1", fUtf8, pValue, cbValue);
}

INT VarColor(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    SHORT n = o->bCompositeMethod != 0 ? o->nCPE_CP_Color : o->nCPE_SS_Color;
    return Put(n == 6 ? "MAGENTA" : n == 7 ? "CYAN" : "BLACK", fUtf8, pValue, cbValue);
}

INT VarDensity(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    SHORT n = o->bCompositeMethod != 0 ? o->nCPE_CP_Density : o->nCPE_SS_Density;
    // The scale is signed, with -1 on the light side; 0 and unlisted values give DENSITYN.
    return Put(n == 1    ? "DENSITYD1"
               : n == 2  ? "DENSITYD2"
               : n == -1 ? "DENSITYL1"
                         : "DENSITYN",
               fUtf8, pValue, cbValue);
}

INT VarContrast(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    // Contrast is read from the CP set only. In the other cases it is forced to 0, which ends as
    // CONTRASTN.
    SHORT n = RepeatableType2(o) || o->bCompositeMethod == 0 ? 0 : o->nCPE_CP_Contrast;
    LPCSTR psz = n == 1    ? "CONTRASTP1"
                 : n == 2  ? "CONTRASTP2"
                 : n == -1 ? "CONTRASTM1"
                 : n == -2 ? "CONTRASTM2"
                           : "CONTRASTN";
    return Put(psz, fUtf8, pValue, cbValue);
}

INT VarAngle(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    SHORT n = PjlJobOem(pdev)->nAngle;
    // The setting is an index and not an angle: 0 means 45 degrees, 2 means 315, and everything
    // else prints 0.
    return Put(n == 0 ? "45" : n == 2 ? "315" : "0", fUtf8, pValue, cbValue);
}

} // namespace

// The row of nulls ends the table, because the header declares it without a length; new rows go
// before it. No row names an extra source, so the providers get 0 for it and leave that parameter
// unnamed. The head and foot start numbers share one provider and so print the same value.
const PJLFAMILYVAR PjlStampVariables[] = {
    {"DateStampType", VarDateStampType, nullptr},
    {"DPE_DateTimeDate", VarDpeDate, nullptr},
    {"DPE_DateTimeTime", VarDpeTime, nullptr},
    {"PageStampStartPage", VarPageStampStartPage, nullptr},
    {"DPE_PageNumStartPage", VarPageNumStartPage, nullptr},
    {"PageStampStartNumber", VarPageStampStartNumber, nullptr},
    {"DPE_PageNumStartNum", VarPageNumStartNum, nullptr},
    {"DPE_PN_ChapterNum", VarChapterNum, nullptr},
    {"NumberingDensity", VarNumberingDensity, nullptr},
    {"NumberingColor", VarNumberingColor, nullptr},
    {"NumberingStartNumber", VarNumberingStartNumber, nullptr},
    {"DPE_NumberingDensit", VarNumberingDensit, nullptr},
    {"DPE_NumberingStartNum", VarNumberingStartNum, nullptr},
    {"HFE_SelectDevSetting", VarSelectDevSetting, nullptr},
    {"HFE_HeadStartNum", VarHFStartNum, nullptr},
    {"HFE_FootStartNum", VarHFStartNum, nullptr},
    {"CP_Pattern", VarPattern, nullptr},
    {"CP_Pattern2", VarPattern2, nullptr},
    {"CP_PatIdx", VarPatIdx, nullptr},
    {"CP_Date", VarCpDate, nullptr},
    {"CP_Date2", VarCpDate2, nullptr},
    {"CP_Time", VarCpTime, nullptr},
    {"CP_Time2", VarCpTime2, nullptr},
    {"CP_PatSize", VarPatSize, nullptr},
    {"CP_Effect", VarEffect, nullptr},
    {"CP_Composition", VarComposition, nullptr},
    {"CP_Color", VarColor, nullptr},
    {"CP_Density", VarDensity, nullptr},
    {"CP_Contrast", VarContrast, nullptr},
    {"CP_Angle", VarAngle, nullptr},
    {"StartNumber", VarStartNumber, nullptr},
    {nullptr, nullptr, nullptr},
};
