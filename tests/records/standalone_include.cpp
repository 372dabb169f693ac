// The records header must stand on its own: this unit includes nothing before it.
#include <drvrecords.h>

// A second inclusion is harmless.
#include <drvrecords.h>
