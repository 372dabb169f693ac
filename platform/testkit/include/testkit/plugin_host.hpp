// Test kit: a printer-UI host for a plug-in's pages. It hands the plug-in an OEMCUIPPARAM over an item list
// and an OEMUIPSPARAM, both carrying its IPrintOemDriverUI, and records every DrvUpdateUISetting and
// OEMCUIPCallback call, so pages written for another host's sheet run in tests.
#pragma once

#include <printoem.h>

#include <string>
#include <vector>

namespace testkit {

class PluginHost {
public:
    struct Call {
        std::string what; // "DrvUpdateUISetting" or "OEMCUIPCallback"
        const OPTITEM* item = nullptr;
        DWORD mode = 0;  // DrvUpdateUISetting's OEMCUIP_DOCPROP or OEMCUIP_PRNPROP
        WORD reason = 0; // OEMCUIPCallback's CPSUICBPARAM reason
    };

    // The host of a document (OEMCUIP_DOCPROP) or printer (OEMCUIP_PRNPROP) sheet over `items`.
    PluginHost(std::vector<OPTITEM>& items, PDEVMODEW publicDm = nullptr, HANDLE printer = nullptr) {
        vtbl_.QueryInterface = [](IPrintOemDriverUI*, const void*, void** out) -> HRESULT {
            if (out)
                *out = nullptr;
            return static_cast<HRESULT>(0x80004002L); // E_NOINTERFACE
        };
        vtbl_.AddRef = [](IPrintOemDriverUI*) -> ULONG { return 1; };
        vtbl_.Release = [](IPrintOemDriverUI*) -> ULONG { return 1; };
        vtbl_.DrvGetDriverSetting = [](IPrintOemDriverUI*, PVOID, PCSTR, PVOID, DWORD, PDWORD,
                                       PDWORD) -> HRESULT {
            return static_cast<HRESULT>(0x80004001L); // E_NOTIMPL
        };
        vtbl_.DrvUpgradeRegistrySetting = [](IPrintOemDriverUI*, HANDLE, PCSTR, PCSTR) -> HRESULT {
            return static_cast<HRESULT>(0x80004001L);
        };
        vtbl_.DrvUpdateUISetting = [](IPrintOemDriverUI* self, PVOID, PVOID item, DWORD,
                                      DWORD mode) -> HRESULT {
            HostOf(self)->calls_.push_back(
                {"DrvUpdateUISetting", static_cast<const OPTITEM*>(item), mode, 0});
            return 0; // S_OK
        };
        face_.host = this;
        face_.ui.lpVtbl = &vtbl_;
        cuip_.cbSize = sizeof(cuip_);
        cuip_.poemuiobj = &face_;
        cuip_.hPrinter = printer;
        cuip_.pPublicDM = publicDm;
        cuip_.pDrvOptItems = items.data();
        cuip_.cDrvOptItems = static_cast<DWORD>(items.size());
        cuip_.OEMCUIPCallback = [](PCPSUICBPARAM p, OEMCUIPPARAM* param) -> LONG {
            auto* face = static_cast<Face*>(param->poemuiobj);
            face->host->calls_.push_back(
                {"OEMCUIPCallback", p ? p->pCurItem : nullptr, 0, p ? p->Reason : WORD(0)});
            return CPSUICB_ACTION_NONE;
        };
        uips_.cbSize = sizeof(uips_);
        uips_.poemuiobj = &face_;
        uips_.hPrinter = printer;
        uips_.pPublicDM = publicDm;
    }
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    OEMCUIPPARAM* CommonUiParam() { return &cuip_; }
    OEMUIPSPARAM* PropertySheetParam() { return &uips_; }
    IPrintOemDriverUI* DriverUi() { return &face_.ui; }
    const std::vector<Call>& Calls() const { return calls_; }

private:
    // The interface the plug-in sees first, then the host it belongs to.
    struct Face {
        IPrintOemDriverUI ui;
        PluginHost* host;
    };
    static PluginHost* HostOf(IPrintOemDriverUI* self) { return reinterpret_cast<Face*>(self)->host; }

    IPrintOemDriverUIVtbl vtbl_{};
    Face face_{};
    OEMCUIPPARAM cuip_{};
    OEMUIPSPARAM uips_{};
    std::vector<Call> calls_;
};

} // namespace testkit
