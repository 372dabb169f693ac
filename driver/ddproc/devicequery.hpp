// What WDRX7T_D reads from the printer and how it fills the rows of its callers; one set of routines for the
// network and the USB channel (only the way to the printer differs).
#pragma once

#include <windows.h>

#include <ddprocapi.h>

#include "dialogue.hpp"

namespace ddproc {

// Asks for the model, the configuration and (with trays) the paper of the trays, and fills the rows.
// Unreachable: nothing changed; NoAnswer: the rows are left as they were (also for a model the table does not
// know).
Reply ReadDevice(const Endpoint& ep, DWORD msWait, DWORD nOptions, PDEVOPTREQOPTION pOptions, DWORD nTrays,
                 PDEVOPTREQTRAY pTrays);
// The machine key of the printer, empty when it did not answer or is another model.
std::string ReadMachine(const Endpoint& ep, Reply* pReply = nullptr);

// A text field of a caller's row, read within its width (a field without a terminator ends at its width).
std::string FieldText(const CHAR* field, size_t width);
// Writes a key into a field of the width, cut to width - 1 and terminated; the rest zeroed.
void PutField(CHAR* field, size_t width, const std::string& text);

} // namespace ddproc
