// Authentication through the intermediate server: the check of its credentials.
#pragma once

#include <windows.h>

#include <drvrecords.h>

// Always 1: the intermediate server asks for its credentials itself.
INT MsAuth_ValidateStub(HANDLE hPrinter, const OEMDEV* pOemDev, const DEVOPTION* pDevOption);
