// Key-to-value vocabularies of the enumerated document settings: the keys the description's sections
// name, the value each stores in the settings, and (for a few lists) the built-in display text.
//
// One table per vocabulary, read by the UI procedure library's start-up (the built-in items of its option
// lists and the maps of its key rules) and by the completion of the built-in default document settings
// (which maps a section's default key through the same rows). Rows are listed in the order of the built-in
// option list; the key-rule maps and the default lookups search a table by key, and no table repeats a key,
// so their order means nothing to them.
#pragma once

#include <windows.h>

struct OPTIONKEY {
    LPCSTR pszKey;
    LONG nValue;
    LPCWSTR pszText = nullptr; // built-in display text (null: none until the description gives one)
};

// ---- Colour
// ------------------------------------------------------------------------------------------------
// ColorSetting. The built-in list and the built-in defaults take the first kColorSettingBuiltinCount rows;
// Color_Disable gives its value only to an entry of the ColorSetting section.
inline constexpr OPTIONKEY kColorSettingKeys[] = {
    {"Color_Auto", 0}, {"Color_Doc", 1}, {"Color_Photo", 2}, {"Color_Presen", 3}, {"Color_DTP", 4},
    {"Color_Web", 5},  {"Color_CAD", 6}, {"Color_ICM", 7},   {"Color_Custom", 8}, {"Color_Disable", 9}};
inline constexpr UINT kColorSettingBuiltinCount = 9;

// Colour matching, grey and halftone by object kind, without the kind prefix ("Text_", "Img_", "Graph_").
inline constexpr OPTIONKEY kColorMatchKeys[] = {
    {"Vivid", 0}, {"Photographic", 1}, {"Proof", 2}, {"Match", 3}, {"RGBColorMatch_SameAs", 4}};
inline constexpr OPTIONKEY kGrayKeys[] = {
    {"4Color", 0}, {"BandG", 1}, {"BlackOnly", 2}, {"RGBGray_SameAs", 3}};
inline constexpr OPTIONKEY kHalftoneKeys[] = {
    {"UltraDetail", 0}, {"Detail", 1}, {"Smooth", 2}, {"Halftone_SameAs", 5}};
// Graphics halftone: also the choices that follow the text or image setting, first in its built-in list.
inline constexpr OPTIONKEY kGraphHalftoneKeys[] = {{"HalftoneText", 3, TEXT("Same as Text Setting")},
                                                   {"HalftoneImage", 4, TEXT("Same as Image Setting")},
                                                   {"UltraDetail", 0, TEXT("UltraDetail")},
                                                   {"Detail", 1, TEXT("Detail")},
                                                   {"Smooth", 2, TEXT("Smooth")},
                                                   {"Halftone_SameAs", 5, TEXT("Same as")}};

// RGB source profiles by object kind (without the kind prefix): the full list. The common RGBProf list
// starts with the first kRGBProfCommonCount rows.
inline constexpr OPTIONKEY kRGBProfKeys[] = {{"DeviceRGB", 0},      {"sRGB", 1},
                                             {"AdobeRGB1998", 128}, {"AppleRGB", 129},
                                             {"CIERGB", 130},       {"ColorMatchRGB", 131},
                                             {"NTSC1953", 132},     {"PAL", 133},
                                             {"SMPTE_C", 134},      {"sRGB_MS", 135},
                                             {"WideGamutRGB", 136}, {"SMPTE_240M", 137},
                                             {"EFIRGB", 138},       {"sRGB_Standard", 139},
                                             {"ProPhotoRGB", 140},  {"BlueAdjust", 141},
                                             {"RGBProf_SameAs", 2}};
inline constexpr UINT kRGBProfCommonCount = 2;

// Destination by object kind (without the kind prefix).
inline constexpr OPTIONKEY kDestinationKeys[] = {{"DestAuto", 0}, {"Destination_SameAs", 1}};

inline constexpr OPTIONKEY kSimulationProfKeys[] = {
    {"Simu_None", 0}, {"Simu_SWOP", 1}, {"Simu_Euroscale", 2}, {"Simu_CommercialPress", 3},
    {"Simu_TOYO", 4}, {"Simu_DIC", 5},  {"Simu_JapanColor", 6}};

// ---- Quality and black
// -------------------------------------------------------------------------------------
inline constexpr OPTIONKEY kEdgeTypeKeys[] = {{"EdgeB", 0}, {"EdgeC", 1}, {"EdgeD", 2}};
inline constexpr OPTIONKEY kPrintWithBlackKeys[] = {
    {"PrnBk_Text", 2}, {"PrnBk_TextAndGraphics", 0}, {"PrnBk_All", 1}};
inline constexpr OPTIONKEY kBlackOverPrintKeys[] = {{"BlackOverPrintText", 0},
                                                    {"BlackOverPrintTextAndGraphics", 1}};
inline constexpr OPTIONKEY kPureBlackKeys[] = {
    {"OT_Auto", 0}, {"OT_PureBlack_OFF", 1}, {"OT_PureBlack_ON", 2}};
inline constexpr OPTIONKEY kChkBlankRatioKeys[] = {{"ChkBlankRatio_75", 75}, {"ChkBlankRatio_50", 50}};
inline constexpr OPTIONKEY kFontDownloadKeys[] = {
    {"FontDownloadAuto", 0}, {"OutlineDownload", 1}, {"BitmapDownload", 2}, {"NativeTTDownload", 3}};

// ---- Layout
// ------------------------------------------------------------------------------------------------
inline constexpr OPTIONKEY kBindingPortraitKeys[] = {
    {"LongEdgeLeft", 0}, {"LongEdgeRight", 1}, {"ShortEdgeTop", 6}, {"ShortEdgeBottom", 7}};
inline constexpr OPTIONKEY kBindingLandscapeKeys[] = {
    {"LongEdgeTop", 2}, {"LongEdgeBottom", 3}, {"ShortEdgeLeft", 4}, {"ShortEdgeRight", 5}};

// ---- Overlay, header and footer
// ---------------------------------------------------------------------------- Overlay_Switch:
// Ovl_Host_CreateShare is offered only when the device shares overlays.
inline constexpr OPTIONKEY kOverlaySwitchKeys[] = {{"Ovl_Nosetting", 0},
                                                   {"Ovl_Host_CreateShare", 4},
                                                   {"Ovl_Host_Create", 1},
                                                   {"Ovl_Host_Print", 2},
                                                   {"Ovl_Device_Print", 3}};
inline constexpr OPTIONKEY kHeaderPositionKeys[] = {
    {"HFE_HeaderLeft", 1}, {"HFE_HeaderCenter", 2}, {"HFE_HeaderRight", 3}};
inline constexpr OPTIONKEY kFooterPositionKeys[] = {
    {"HFE_FooterLeft", 1}, {"HFE_FooterCenter", 2}, {"HFE_FooterRight", 3}};

// ---- Copy protection
// ---------------------------------------------------------------------------------------
inline constexpr OPTIONKEY kCopyProtectOpKeys[] = {
    {"CP_CopyGuard", 1}, {"CP_PasswordCopy", 2}, {"CP_CopyProtect", 3}, {"CP_RepeatableStamp", 4}};
// The stamp strings; the machine (registered) stamps follow the fixed ones, from kFirstMachineStampKey on.
inline constexpr OPTIONKEY kStampStringKeys[] = {{"CPE_InvalidCopy", 1},     {"CPE_COPY", 2},
                                                 {"CPE_Invalid", 3},         {"CPE_InternalUse", 4},
                                                 {"CPE_Confidential", 5},    {"CPE_DRAFT", 6},
                                                 {"CPE_TopSecret", 7},       {"CPE_IllegalCopy", 8},
                                                 {"CPE_MachineSetting1", 1}, {"CPE_MachineSetting2", 2},
                                                 {"CPE_MachineSetting3", 3}, {"CPE_MachineSetting4", 4},
                                                 {"CPE_MachineSetting5", 5}, {"CPE_MachineSetting6", 6},
                                                 {"CPE_MachineSetting7", 7}, {"CPE_MachineSetting8", 8}};
inline constexpr UINT kFirstMachineStampKey = 8; // index of CPE_MachineSetting1
// The strings of the driver-side copy-protect dialog.
inline constexpr OPTIONKEY kDriverStringKeys[] = {
    {"CPDE_String1", 1}, {"CPDE_String2", 2}, {"CPDE_String3", 3}, {"CPDE_String4", 4}, {"CPDE_String5", 5},
    {"CPDE_String6", 6}, {"CPDE_String7", 7}, {"CPDE_String8", 8}, {"CPDE_Custom", 100}};
