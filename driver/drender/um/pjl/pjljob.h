// The PJL side of a job as the render core calls it: the command tables are loaded when the render context is
// created and freed when it is deleted; the job header opens the job's first page, the trailer ends the job.
#pragma once

#include <windows.h>

#include "render/rdpdev.h"

// Builds the three command tables of the render context from WDRX7T_M.XPD beside the module and reads the
// encipherment settings. What was not loaded stays null.
VOID PjlLoadCommandTables(RDPDEV* pdev);
// Frees the three tables and their item arrays, or lets go of the kept tables the context shares.
VOID PjlFreeCommandTables(RDPDEV* pdev);
// Gives up the module's kept tables (the driver is disabled or the module unloaded): freed once no context
// shares them.
VOID PjlReleaseKeptTables();

// Clears the copies override of the PCL XL state and writes the PJL job header.
VOID PjlStartJob(RDPDEV* pdev);
// Writes the PJL trailer.
VOID PjlEndJob(RDPDEV* pdev);
