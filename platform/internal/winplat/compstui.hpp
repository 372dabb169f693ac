// The common property sheet service inside the layer: what tests inject and read.
#pragma once

#include <compstui.h>

#include <functional>
#include <string>
#include <vector>

namespace winplat::compstui {

// Every ComPropSheet call, in order.
struct FunctionCall {
    UINT function = 0;
    LPARAM lParam1 = 0, lParam2 = 0;
    LONG_PTR result = 0;
};
std::vector<FunctionCall> FunctionCalls();
void ClearFunctionCalls();

// CPSFUNC_ADD_HPROPSHEETPAGE asks this first; true refuses the page (the call answers 0).
using AddPageRefusal = std::function<bool(HPROPSHEETPAGE page)>;
void SetAddPageRefusal(AddPageRefusal refuse);

// The service's own strings (English or Japanese by the UI language); empty for an unknown id.
std::u16string String(UINT id);
// The sheet frame of the service's sheet now running on this thread (null when none).
HWND RunningSheet();

} // namespace winplat::compstui
