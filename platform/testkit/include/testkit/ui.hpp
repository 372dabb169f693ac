// Test kit for windows and dialogs: user actions sent as the messages Windows sends, scripts for modal
// dialogs and message boxes, the clock, a readable message log per window, and pictures of windows and
// of the desktop with golden comparison.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <testkit/gdi.hpp>

namespace testkit {

class Ui;

// One try of the user in an Open or Save dialog: the file typed or picked (a name in the dialog's
// folder, or a path whose existing folder the user opens first; nullopt: Cancel), the file type (1-based,
// 0: as it is) and what the user does in the caller's part of the dialog (the hook's dialog, null without
// a hook) before pressing OK.
struct FileDialogAnswer {
    std::optional<std::u16string> path;
    DWORD filterIndex = 0;
    std::function<void(Ui& ui, HWND hookDialog)> act;
};

// One step of a modal dialog's script: it acts on the dialog as a user would.
using UiAction = std::function<void(Ui& ui, HWND dialog)>;

// A tooltip's tip as it shows now: the tooltip window, the tool (its window and id), the text and the
// tip's rectangle on the screen.
struct ShownTooltip {
    HWND tooltip = nullptr;
    HWND toolWindow = nullptr;
    UINT_PTR toolId = 0;
    std::u16string text;
    RECT rect{};
};

struct RecordedMessageBox {
    std::u16string text, caption;
    UINT flags = 0;
    int result = 0;
};

class Ui {
public:
    // Installs the kit's hooks and fixes the clock (when it is not fixed yet) so that timers run only as
    // the kit advances it. Failures (a modal dialog that does not end) go to `onFailure`, default stderr.
    explicit Ui(std::function<void(const std::string&)> onFailure = {});
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // ---- User actions -------------------------------------------------------------------------------
    // A left click at the middle of a control (button down with capture, button up), as the mouse sends it.
    void Click(HWND control);
    void ClickAt(HWND window, POINT client);
    void ClickItem(HWND dialog, int id) { Click(GetDlgItem(dialog, id)); }
    void ClickClose(HWND window);  // the close box of the caption
    void RightClick(HWND control); // the right button down and up: WM_CONTEXTMENU follows
    // The mouse moved to a point of a window (the cursor follows): WM_MOUSEMOVE to it, then what is queued.
    void MoveMouse(HWND window, POINT client);
    // A key down and up at the focus window, through the dialog manager and TranslateMessage.
    void Key(UINT vk);
    void KeyWith(UINT modifier, UINT vk); // with Shift, Ctrl or Alt held
    static void Hold(UINT vk, bool down); // a key held (or released) as GetKeyState reads it
    // Text typed at the focus window, one WM_CHAR per character.
    void Type(const std::u16string& text);
    void Tab(bool backwards = false) { backwards ? KeyWith(VK_SHIFT, VK_TAB) : Key(VK_TAB); }
    // Focus to a control as a click would put it, then select its whole text and type.
    void TypeInto(HWND dialog, int id, const std::u16string& text);
    // The text of a control set as a program sets it (SetDlgItemTextW).
    void SetText(HWND dialog, int id, const std::u16string& text);
    void Check(HWND dialog, int id, bool checked = true); // clicks when the state differs
    // Picks item `index` of a list box (a click on it), a combo box (opens it, clicks the item) or a tab
    // control (a click on its tab).
    void Select(HWND dialog, int id, int index);
    // Opens a combo box's list and closes it again with Escape.
    void CancelDrop(HWND dialog, int id);
    // Runs what is queued (sent and posted messages, paints, due timers) as an application's loop does.
    void Pump();
    void Advance(DWORD milliseconds); // moves the clock on and pumps

    // ---- Property sheets -------------------------------------------------------------------------------
    // A click on the tab of page `index` of a sheet frame.
    void ClickTab(HWND sheet, int index);
    // A click on a button of a sheet frame: PSBTN_OK, PSBTN_CANCEL, PSBTN_APPLYNOW or PSBTN_HELP.
    void PressSheetButton(HWND sheet, int button);
    struct SheetState {
        std::vector<std::u16string> tabs; // the tab titles in page order
        int current = -1;                 // the page shown
        bool hasApply = false, applyEnabled = false, cancelEnabled = false, hasHelp = false;
    };
    // What a sheet frame shows; nullopt for a window that is not a sheet.
    static std::optional<SheetState> Sheet(HWND sheet);
    // The window of the page shown (null once the sheet has ended).
    static HWND CurrentPage(HWND sheet);

    // ---- Scripts --------------------------------------------------------------------------------------
    // When a modal dialog made from template `templateId` opens: these actions, then a click on
    // `endButton` (0: none). With nothing left, the kit presses Escape; a dialog that still does not end
    // fails the test naming its template and is ended with -1. Scripts are used in order. A dialog made
    // from a template in memory is known by the window identifier it has when it opens (the driver's
    // launcher gives it its template id); a property sheet's frame is 0.
    void Script(int templateId, std::vector<UiAction> actions, int endButton = IDOK);
    // A user's way through nested modal dialogs. The steps run one at a time, each from the modal loop of
    // the dialog that is in front when the step is due, and are given that dialog (a sheet's frame, or a
    // sub-dialog an earlier step opened). A step that opens a modal dialog returns once that dialog has
    // ended, so the steps after it act inside the new dialog until one of them ends it. A dialog with a
    // script of its own (Script) and a message box follow their own answers instead. A modal dialog that is
    // idle when no step is left is given to `atEnd` once, then handled as a dialog without a script.
    void Steps(std::vector<UiAction> steps, UiAction atEnd = {});
    size_t StepsLeft() const { return steps_.size(); }
    // A callback when a modal dialog opens (after WM_INITDIALOG), for pictures and checks.
    void OnOpen(std::function<void(HWND dialog, int templateId)> onOpen);
    // Message boxes: the next ones answer these in order, then the default button answers.
    void AnswerMessageBoxes(std::vector<int> answers);
    std::vector<RecordedMessageBox> MessageBoxes() const;
    void AnswerPopupMenus(std::vector<UINT> commands);
    // Colour choosers: the next ones answer these in order (a colour: OK with it; nullopt: Cancel), then
    // every chooser is cancelled.
    void AnswerColorChoosers(std::vector<std::optional<COLORREF>> answers);
    // Open and Save dialogs: each try takes the next answer; a try the dialog refuses (a failed check, "No"
    // to its question, the hook keeping it open) takes the one after. With none left, Cancel.
    void AnswerFileDialogs(std::vector<FileDialogAnswer> answers);
    // Folder browsers: the next ones pick these folders and press OK (nullopt: Cancel); a folder that does
    // not exist cannot be picked and the next answer is taken. With none left, Cancel.
    void AnswerFolderBrowsers(std::vector<std::optional<std::u16string>> folders);
    std::vector<int> OpenedTemplates() const { return opened_; }

    // ---- Message log ----------------------------------------------------------------------------------
    // Every message the procedures of `window` received since the kit started (or the last ClearLog), as
    // "WM_COMMAND 1001 EN_CHANGE", "WM_SETFOCUS", "WM_NOTIFY 1002 -722", ...
    std::vector<std::string> Log(HWND window) const;
    // The WM_COMMAND and WM_NOTIFY lines only.
    std::vector<std::string> Notifications(HWND window) const;
    void ClearLog();

    // ---- Pictures -------------------------------------------------------------------------------------
    // The picture of a top-level window (pending paints first).
    Picture WindowPicture(HWND window);
    bool SaveWindowPng(HWND window, const std::string& path);
    // The desktop with the visible top-level windows in z-order.
    Picture DesktopPicture();
    bool SaveDesktopPng(const std::string& path);
    // A control's rectangle in the picture of its top-level window.
    static RECT PictureRect(HWND control);

    // ---- Tooltips ---------------------------------------------------------------------------------------
    // The tips shown now, of every tooltip control (none while no tip shows).
    static std::vector<ShownTooltip> ShownTooltips();
    // Compares a picture with a golden PNG; with WDRX7T_UPDATE_GOLDEN=1 in the environment the golden
    // file is (re)written. On a difference the picture is saved beside it as "<golden>.actual.png".
    static bool MatchesGolden(const Picture& picture, const std::string& goldenPath,
                              std::string* why = nullptr);

private:
    struct Entry {
        HWND hwnd;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    struct Pending {
        std::vector<UiAction> actions;
        int endButton = IDOK;
    };
    struct Running {
        Pending script;
        size_t next = 0;
        bool ended = false;
        int escapes = 0;
        bool stepped = false; // driven by the steps of Steps
        bool atEndDone = false;
    };
    bool Idle(HWND dialog, int templateId);
    void Opened(HWND dialog, int templateId);
    void PostInput(HWND target, UINT msg, WPARAM wParam, LPARAM lParam);
    std::string Describe(const Entry& e) const;

    std::function<void(const std::string&)> onFailure_;
    std::function<void(HWND, int)> onOpen_;
    std::map<int, std::deque<Pending>> scripts_;
    std::map<HWND, Running> running_;
    std::deque<UiAction> steps_;
    UiAction atEnd_;
    std::deque<int> answers_;
    std::deque<UINT> menuCommands_;
    std::deque<std::optional<COLORREF>> colors_;
    std::deque<FileDialogAnswer> files_;
    std::deque<std::optional<std::u16string>> folders_;
    std::vector<Entry> log_;
    std::vector<int> opened_;
    bool fixedClock_ = false;
};

} // namespace testkit
