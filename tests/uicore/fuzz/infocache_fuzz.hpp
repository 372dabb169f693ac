// Fuzz target of the printer-information cache: the section every process of the machine that loads the UI
// core shares (the current default DEVMODE of one printer and user), changed at arbitrary bytes by another
// process, then read by the UI core when an application asks for the printer's default settings.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The printer whose default settings are asked (its queue name); builds the sound entry of the cache (its
// default DEVMODE for this user). nullptr forgets it.
BOOL InfoCacheFuzzSetPrinter(const char16_t* pszQueue);
// The cache changed as the bytes describe, then the default settings asked; 0, or aborts when the answer is
// not a whole DEVMODE of the driver's size.
int InfoCacheFuzzOne(const uint8_t* data, size_t size);
