// UI framework: message texts of the description and the message boxes that show them.
#pragma once

#include <windows.h>

// Message n of the general message table (MessageStr) into the buffer (cchBuffer characters, at most one
// message): zero-filled first, at most cchBuffer - 1 characters, each backslash-n pair turned into a blank
// and a line feed. Nothing for a null buffer or a length of 0.
void UiGetMessageText(UINT nMessage, LPWSTR pszBuffer, INT cchBuffer);
// The same on the hint table (HintStr).
void UiGetHintText(UINT nMessage, LPWSTR pszBuffer, INT cchBuffer);
// A message box with the caption message and the text message (followed, when nSecondText is above 0, by
// that message without a separator), its "%d" conversions filled with the two numbers. A message text is
// never used as a printf format: only "%d" takes a number, any other conversion shows as written. The
// MessageBoxW result; 2 (IDCANCEL) without a box when memory runs out.
INT UiMessageBoxMsg(HWND hOwner, UINT nCaption, UINT nText, INT nSecondText, UINT uFlags, INT nFirst,
                    INT nSecond);
// 1 when message n of MessageStr is not empty; 0 also when no buffer can be had.
INT UiHasMessageText(UINT nMessage);
// 1 when message n holds "%d" (a caller then passes it a number); 0 otherwise or when memory runs out.
INT UiMsgHasNumberArg(UINT nMessage);
// As UiMessageBoxMsg with two texts (null counts as empty) for the "%s" conversions.
INT UiMessageBoxMsgStr(HWND hOwner, UINT nCaption, UINT nText, INT nSecondText, UINT uFlags, LPCWSTR pszFirst,
                       LPCWSTR pszSecond);
// A message box whose caption and text start at the given character offsets of MessageStr (350 × n for
// message n), shown as stored: no escapes, no conversions. 1 when the box was shown; 0, without a box, when
// either text is empty, an offset lies outside the table or the table cannot be read. The answer is not
// returned.
INT UiMessageBoxByOffset(HWND hOwner, INT nCaptionOffset, INT nTextOffset, UINT uFlags);
