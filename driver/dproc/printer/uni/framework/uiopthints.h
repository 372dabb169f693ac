// UI framework: the per-option hint list, the texts shown beside unavailable entries of a dropped-down list.
#pragma once

#include <windows.h>

// Adds a node for a control and option value at the head of the list; its zeroed text of n + 1 characters,
// or null when memory is short.
LPWSTR UiOptHintAdd(INT nCtrlId, INT nOptionValue, INT n);
// The text of the first node of the control and option value, or null.
LPWSTR UiOptHintFind(INT nCtrlId, INT nOptionValue);
void UiOptHintFreeAll(void);
