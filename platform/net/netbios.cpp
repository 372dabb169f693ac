// NetBIOS over the machine's network adapters (the identity's "adapters"): each adapter is one LAN adapter
// number, counted from 0 in the order the profile lists them. Only the commands that ask about adapters are
// served: the enumeration, the reset and the adapter status; every other command is refused.
#include <windows.h>

#include <nb30.h>

#include <cstring>

#include <winplat/machine.hpp>

namespace {

UCHAR Finish(PNCB pncb, UCHAR code) {
    pncb->ncb_retcode = code;
    pncb->ncb_cmd_cplt = code;
    return code;
}

} // namespace

extern "C" UCHAR WINAPI Netbios(PNCB pncb) {
    if (!pncb)
        return NRC_INVADDRESS;
    const auto& adapters = winplat::CurrentIdentity().adapters;
    size_t count = adapters.size() < MAX_LANA ? adapters.size() : MAX_LANA;
    switch (pncb->ncb_command) {
    case NCBENUM: {
        if (!pncb->ncb_buffer || pncb->ncb_length < 1)
            return Finish(pncb, NRC_BUFLEN);
        size_t room = pncb->ncb_length - 1u;
        if (room < count)
            return Finish(pncb, NRC_BUFLEN);
        auto* lanas = reinterpret_cast<LANA_ENUM*>(pncb->ncb_buffer);
        lanas->length = static_cast<UCHAR>(count);
        for (size_t i = 0; i < count; ++i)
            lanas->lana[i] = static_cast<UCHAR>(i);
        return Finish(pncb, NRC_GOODRET);
    }
    case NCBRESET:
        return Finish(pncb, pncb->ncb_lana_num < count ? NRC_GOODRET : NRC_BRIDGE);
    case NCBASTAT: {
        if (pncb->ncb_lana_num >= count)
            return Finish(pncb, NRC_BRIDGE);
        if (!pncb->ncb_buffer || pncb->ncb_length < sizeof(ADAPTER_STATUS))
            return Finish(pncb, NRC_BUFLEN);
        ADAPTER_STATUS status{};
        std::memcpy(status.adapter_address, adapters[pncb->ncb_lana_num].data(), 6);
        status.rev_major = 3;
        status.adapter_type = 0xFE; // Ethernet
        status.max_dgram_size = 1464;
        std::memcpy(pncb->ncb_buffer, &status, sizeof(status));
        pncb->ncb_length = sizeof(status);
        return Finish(pncb, NRC_GOODRET);
    }
    default:
        return Finish(pncb, NRC_ILLCMD);
    }
}
