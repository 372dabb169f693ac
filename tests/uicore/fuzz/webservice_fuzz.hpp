// Fuzz target of the UI procedure library's device services: every answer of the stand-in web-service
// client is made of the input's bytes (its NOISE mode), and the print-time entries and the copy-protect
// list read them through the built WDRX7T_U.DLL.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The printer the services ask about (its queue name) and the device folder of the emulated printer;
// nullptr closes it.
void WebServiceFuzzSetPrinter(const char16_t* pszQueue);
// One run of the services over the answers the bytes make; 0, or aborts when a service writes outside what
// it was given or hands back a list beyond its bounds.
int WebServiceFuzzOne(const uint8_t* data, size_t size);
