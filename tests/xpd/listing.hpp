// The listing of a description file as the readers see it, in the same form as xpdref.py prints it, made
// with the reader's functions only.
#pragma once

#include <xpdfile.h>

#include <string>

std::string XpdListing(PXPDFILE pFile, bool bCommand);
