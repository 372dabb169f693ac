// UI framework: the control groups of the pages that the user can gather on My Tab. Per page: the page id,
// then its groups, each ended by -1 (the first id of a group is the group id, which an arrangement stores;
// the further ids are the group's other controls, placed relative to the first), -2 after the page's last
// group, and 0 after the last page.
#pragma once

#include <windows.h>

#define MYTAB_GROUP_END (-1)
#define MYTAB_PAGE_END (-2)
#define MYTAB_GROUP_TABLE_ENTRIES 280u

// The table of MYTAB_GROUP_TABLE_ENTRIES entries.
const INT* UiMyTabGroupTable(void);
