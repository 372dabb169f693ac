// The rules of the job header's setting groups (colour and quality; output method, collation and
// authentication; paper, layout and finishing; stamps, numbering, header/footer and copy protection), and the
// job queries they share.
#pragma once

#include <authcomm.h>

#include "pjl/pjlcmd.h"

// One group being handled: the render context, the group, its index in the table, the rows of the job's
// colour setting (null when none), the job's private settings and the description's capability record (never
// null while a rule runs).
struct PJLGROUPCTX {
    RDPDEV* pdev;
    const PJLCMDLINEGROUP* pGroup;
    UINT iGroup;
    const COLORCMDITEM* pColorRows;
    OEMDEV* pOem;
    PCMNDCDATA pCmn;
};

typedef VOID (*PFNPJLGROUPRULE)(const PJLGROUPCTX& g);
struct PJLGROUPRULE {
    LPCSTR pszName;
    PFNPJLGROUPRULE pfn;
};

// Writes the item of that name of the group being handled (nothing when the group lacks it); TRUE when bytes
// of its line reached the output.
BOOL PjlWriteGroupItem(const PJLGROUPCTX& g, LPCSTR pszItem);

// ---- Held and authenticated jobs
// ---------------------------------------------------------------------------

// What the job's settings ask the printer for that a job printed without its commands would give away:
// holding (any output method but normal printing, with the secure-print PIN), user authentication, account
// track.
#define PJLREQ_HOLD 0x1u
#define PJLREQ_AUTH 0x2u
#define PJLREQ_ACCOUNT 0x4u
DWORD PjlSecureRequests(RDPDEV* pdev);

// The check of one job header: the groups of the requests that ran, and the first command line that such a
// group had to write and could not (its item name), with the request it belongs to.
struct PJLSECURECHECK {
    DWORD dwGroupsRun;
    DWORD dwLost;
    CHAR szLostItem[64];
};
// The check the rules of the calling thread record into while a header is written (null: none).
VOID PjlSetSecureCheck(PJLSECURECHECK* pCheck);

// Runs the rule of a setting group: TRUE when the name is one of the setting groups (whether or not it wrote
// anything), FALSE when no setting-group rule knows it.
BOOL PjlHandleSettingGroup(RDPDEV* pdev, const PJLCMDLINEGROUP& group, UINT iGroup,
                           const COLORCMDITEM* pColorRows);

// The rule of a group name: the first of that name in the order colour, output, paper, stamp; null when no
// family has one.
const PJLGROUPRULE* PjlFindGroupRule(LPCSTR pszName);

// The family tables, each ended by a null name.
extern const PJLGROUPRULE PjlColourGroupRules[];
extern const PJLGROUPRULE PjlOutputGroupRules[];
extern const PJLGROUPRULE PjlPaperGroupRules[];
extern const PJLGROUPRULE PjlStampGroupRules[];

// The colour-adjustment hooks: each writes the item of its own name from group iGroup of the start-command
// table.
VOID PjlWriteColAdjBrightness(RDPDEV* pdev, const OEMDEV* pOem, UINT iGroup);
VOID PjlWriteColAdjContrast(RDPDEV* pdev, const OEMDEV* pOem, UINT iGroup);

// ---- Job queries ------------------------------------------------------------------------------------------

// Whether the job's device options select value pszValue for installable option pszItem (exact keys). FALSE
// without the option table, when the options do not cover the item or select no value of it.
BOOL PjlIsOptionValue(RDPDEV* pdev, LPCSTR pszItem, LPCSTR pszValue);
// Neither a hard disk nor a memory card is installed.
BOOL PjlNoJobStorage(RDPDEV* pdev);
// The job is collated: the public collate field is 1 or the private one is set.
BOOL PjlIsCollated(RDPDEV* pdev);

// A separator page is asked for the job on a device that prints them; the driver draws separator pages
// itself.
BOOL PjlIsSeparatorPageOn(const PJLGROUPCTX& g);
BOOL PjlDriverDrawsSeparatorPage(const PJLGROUPCTX& g);

// The binding code of the job: nBinding, with the automatic code (14), or any code when bFeedDirection is
// set, resolved by the output paper's feed direction.
LONG PjlBindingCode(RDPDEV* pdev, BOOL bFeedDirection);

// The middle-server input counters of the PCL XL state: the control and the sub-item that the lines of the
// middle-server block describe.
WORD PjlGetInterimControl(RDPDEV* pdev);
WORD PjlGetInterimSubItem(RDPDEV* pdev);
VOID PjlSetInterimCounters(RDPDEV* pdev, WORD wControl, WORD wSubItem);
// The chapter data that the UI core sent for the job (kept in the PCL XL state), null when none.
INTERSHEETLIST* PjlGetXlChapterData(RDPDEV* pdev);
VOID PjlSetXlChapterData(RDPDEV* pdev, INTERSHEETLIST* pList);

// The middle-server input record of the job.
#define PJL_INTERIM_MAX_CONTROLS MSINTERIMUI_ITEMS
#define PJL_INTERIM_CONTROL_SIZE MSITEM_SIZE
// The control count (low 16 bits of the count word, signed), capped at PJL_INTERIM_MAX_CONTROLS.
INT PjlInterimControlCount(RDPDEV* pdev);
// Control i of the record (0 .. PJL_INTERIM_MAX_CONTROLS - 1), null outside.
const BYTE* PjlInterimControl(RDPDEV* pdev, INT i);
