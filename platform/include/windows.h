// The Windows programming interface as this platform layer offers it.
#pragma once

#include <string.h>
#include <stdlib.h>

#include <windef.h>
#include <winnt.h>
#include <winerror.h>
#include <winbase.h>
#include <winnls.h>
#include <winver.h>
#include <winuser.h>
#include <winplat_wcrt.h>
#if __has_include(<wingdi.h>)
#include <wingdi.h>
#endif
#if __has_include(<winreg.h>)
#include <winreg.h>
#endif
