// The text helpers of the UI framework that the constraint engine uses; they live in framework/.
#pragma once
#include "../framework/uitext.h"
