// A user's authentication settings for one printer, read from the five subkeys of the per-user printer key.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include <authreg.h>
