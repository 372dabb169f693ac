// The private escapes through which the UI core steers a job on the application's DC, and the sizes of the
// records they carry. The rendering core answers them in its DrvEscape; both sides use this one table.
#pragma once

// ---- Codes -----------------------------------------------------------------------------------------------
#define PRIVESC_GET_CONTEXT 0x10001u
#define PRIVESC_GET_SHEET_ORIENTATION 0x10004u
#define PRIVESC_GET_CONTEXT_FIRST_PAGE 0x10005u
#define PRIVESC_SET_WM_GDI 0x20001u
#define PRIVESC_SET_NO_CLIP 0x20002u
#define PRIVESC_SET_KEPT_VALUE 0x20004u
#define PRIVESC_SET_PAGE_ORIGIN 0x20009u
#define PRIVESC_SET_CHAPTER_LIST 0x2000Au
#define PRIVESC_SET_TAB_MARK 0x2000Du
#define PRIVESC_SET_AUTH_SETTING 0x2000Fu
#define PRIVESC_QUERY_CHAPTER_LIST 0x20010u
#define PRIVESC_SET_TAB_FLAG1 0x20011u
#define PRIVESC_SET_TAB_FLAG4 0x20014u
#define PRIVESC_SET_USER_AUTH 0x20015u
#define PRIVESC_SET_AUTH_TYPE 0x20016u
#define PRIVESC_SET_PAGE_DEFAULT_CTM 0x30002u
#define PRIVESC_SET_CLIP_TO_PAGE 0x30003u
#define PRIVESC_BEGIN_TAB_CAPTURE 0x30004u
#define PRIVESC_END_TAB_CAPTURE 0x30005u
#define PRIVESC_EMIT_TAB_POST 0x30006u
#define PRIVESC_SET_JOB_ID 0x30007u
#define PRIVESC_RESET_PAGE_FLAGS 0x3000Bu
#define PRIVESC_RESET_GRAPHICS_STATE 0x3000Cu
#define PRIVESC_FREE_DOWNLOAD_FONTS 0x3000Du
#define PRIVESC_EXTEND_PAGE_RECORD 0x3000Eu
#define PRIVESC_SET_JOB_DATE 0x30011u
#define PRIVESC_BEGIN_TAB_REPLAY 0x30012u
#define PRIVESC_END_TAB_REPLAY 0x30013u
#define PRIVESC_CLEAR_DEVICE_AUTH 0x30014u
#define PRIVESC_SET_COPY_PROTECT 0x30015u
#define PRIVESC_SET_WATERMARK 0x30018u
#define PRIVESC_FORCE_OUTPUT_METHOD 0x30019u
#define PRIVESC_SET_MESSAGES 0x3001Au
#define PRIVESC_FREE_MESSAGES 0x3001Bu
#define PRIVESC_APPLY_MESSAGES 0x3001Cu
#define PRIVESC_SET_FORM_FILE 0x40001u
#define PRIVESC_STOP_JOB 0x40002u
#define PRIVESC_QUERY_STOP 0x40003u
#define PRIVESC_SET_OEMDEV 0x40004u
#define PRIVESC_SET_MIDDLE_SERVER_AUTH 0x40005u
#define PRIVESC_SET_OEMDEV2 0x40010u
#define PRIVESC_SET_DEVICE_OPTION 0x40020u
// The stop and query codes the UI core sends at its other places (same effect as 0x40002 and 0x40003).
#define PRIVESC_STOP_JOB_FORM 0x40030u
#define PRIVESC_QUERY_STOP_PAGE 0x40031u
#define PRIVESC_STOP_JOB_MESSAGES 0x40032u
#define PRIVESC_GET_PAGE_COVERAGE 0x60001u
#define PRIVESC_CANCEL_OUTPUT 0x60002u
#define PRIVESC_BEGIN_WM_DRAW 0x60003u
#define PRIVESC_END_WM_DRAW 0x60004u
#define PRIVESC_SET_SHORT_TEXT 0x70001u

// ---- Sizes of the exchanged records (bytes) --------------------------------------------------------------
#define PRIVESC_CONTEXT_SIZE 36464u      // the render context copy of PRIVESC_GET_CONTEXT
#define PRIVESC_USERAUTHDATA_SIZE 903u   // PRIVESC_SET_USER_AUTH
#define PRIVESC_AUTHSETTING_SIZE 904u    // PRIVESC_SET_AUTH_SETTING
#define PRIVESC_AUTHSETTING_OUTPUT 504u  // offset of the output method byte in it
#define PRIVESC_WMESCDATA_SIZE 451u      // PRIVESC_SET_WATERMARK
#define PRIVESC_JOBMSGBUF_SIZE 9204u     // PRIVESC_SET_MESSAGES
#define PRIVESC_JOBMSG_ITEMS 13u         //   its items
#define PRIVESC_JOBMSG_ITEM_SIZE 708u    //   and their size
#define PRIVESC_MIDDLE_SERVER_SIZE 4472u // PRIVESC_SET_MIDDLE_SERVER_AUTH
#define PRIVESC_JOB_ID_SIZE 27u          // PRIVESC_SET_JOB_ID
#define PRIVESC_JOB_DATE_SIZE 9u         // PRIVESC_SET_JOB_DATE
#define PRIVESC_HANDLE_SIZE 8u           // PRIVESC_SET_FORM_FILE
#define PRIVESC_PAGE_RECORD_SIZE 544u    // PRIVESC_GET_PAGE_COVERAGE output
#define PRIVESC_FLAG_SIZE 4u // the u32 of PRIVESC_SET_WM_GDI, PRIVESC_SET_AUTH_TYPE, PRIVESC_QUERY_STOP

// ---- Offsets of the render context copy that the UI core reads -------------------------------------------
#define PRIVESC_CTX_SELFDMODE 8u // the job's SELFDMODE (OEMDEV at 232, DEVOPTION at 8,044)
#define PRIVESC_CTX_OEMDEV 232u
#define PRIVESC_CTX_DEVOPTION 8044u
#define PRIVESC_CTX_JOB_ID 14944u        // u32 job identifier of DrvStartDoc
#define PRIVESC_CTX_SURFACE_CX 15052u    // i32 page surface width in device pixels
#define PRIVESC_CTX_SURFACE_CY 15056u    // i32 and height
#define PRIVESC_CTX_PAGES_STARTED 16532u // u32 pages started in the document
#define PRIVESC_CTX_LOGICAL_PAGES 28104u // u16 logical pages placed (N-up, booklet)
#define PRIVESC_CTX_PAGE_RECORDS 28352u  // count of captured page records (low 16 bits)
#define PRIVESC_CTX_PAGES_OUTPUT 28372u  // u32 pages output in the job
#define PRIVESC_CTX_LAST_JOB_ID 28408u   // u32 last non-zero job identifier of the DC
#define PRIVESC_CTX_JOB_ID_TEXT 28478u   // char[27] driver job identifier text
#define PRIVESC_CTX_FORM_FILE 28520u     // 64-bit form file handle, 0 or -1 when none
