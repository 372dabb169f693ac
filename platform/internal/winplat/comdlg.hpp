// The common dialogs' answers and records: the layer shows no chooser, a hook answers (the test kit's
// script, the host's answers); without a hook every chooser is cancelled.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <windef.h>

namespace winplat::comdlg {

// What a colour chooser was opened with.
struct ColorRequest {
    HWND owner = nullptr;
    COLORREF initial = 0; // rgbResult at the call
    DWORD flags = 0;
    std::array<COLORREF, 16> custom{};
};
// The user's answer: the chosen colour and, when the user edited them, the new custom colours.
struct ColorAnswer {
    COLORREF color = 0;
    std::optional<std::array<COLORREF, 16>> custom;
};
// nullopt: the user cancelled.
using ColorAnswerHook = std::function<std::optional<ColorAnswer>(const ColorRequest&)>;
void SetColorAnswer(ColorAnswerHook hook);
std::vector<ColorRequest> ColorRequests();
void ClearColorRequests();

// What an Open or Save dialog was opened with.
struct FileRequest {
    bool save = false;
    HWND owner = nullptr;
    DWORD flags = 0;
    std::u16string file;       // lpstrFile at the call
    std::u16string initialDir; // lpstrInitialDir
    std::u16string folder;     // the folder the dialog starts in
    std::u16string title;      // the caption shown
    std::u16string defExt;
    std::vector<std::pair<std::u16string, std::u16string>> filters; // (description, pattern)
    DWORD filterIndex = 0;                                          // 1-based, as selected at the start
    bool hooked = false;                                            // a hook dialog is there
};
// One try of the user: the file (a name in the current folder, or a path: an existing folder in it is
// opened first) and the file type; `act` acts on the dialog (its frame and the hook's dialog, null
// without a hook) before OK is pressed. A try the dialog refuses (a failed check, "No" to a question, the
// hook's CDN_FILEOK answer) asks the hook for the next one.
struct FileAnswer {
    std::u16string path;
    DWORD filterIndex = 0; // 0: the type stays
    std::function<void(HWND frame, HWND hookDialog)> act;
};
// nullopt: the user cancels. `attempt` counts from 0 within one dialog.
using FileAnswerHook = std::function<std::optional<FileAnswer>(const FileRequest&, int attempt)>;
void SetFileAnswer(FileAnswerHook hook);
std::vector<FileRequest> FileRequests();
void ClearFileRequests();

// What a folder browser was opened with.
struct FolderRequest {
    HWND owner = nullptr;
    std::u16string title;
    UINT flags = 0;
    std::u16string root; // the root's path, empty for the desktop
};
// A folder for the user to pick and OK; nullopt: Cancel. A folder that does not exist (or lies outside
// the root) cannot be picked: the browser asks again.
using FolderAnswerHook = std::function<std::optional<std::u16string>(const FolderRequest&, int attempt)>;
void SetFolderAnswer(FolderAnswerHook hook);
std::vector<FolderRequest> FolderRequests();
void ClearFolderRequests();

// The common-dialog error of this thread (CommDlgExtendedError).
void SetDialogError(DWORD error);

} // namespace winplat::comdlg
