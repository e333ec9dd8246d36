#pragma once

// The tests take their in-memory clipboard from here, beside their other doubles.
#include "platform/MemoryClipboard.h"
