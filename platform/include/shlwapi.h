// shlwapi.dll: the colour conversions between RGB and hue, luminance and saturation (each 0 to 240).
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

WINBASEAPI void WINAPI ColorRGBToHLS(COLORREF clrRGB, WORD* pwHue, WORD* pwLuminance, WORD* pwSaturation);
WINBASEAPI COLORREF WINAPI ColorHLSToRGB(WORD wHue, WORD wLuminance, WORD wSaturation);

#ifdef __cplusplus
}
#endif
