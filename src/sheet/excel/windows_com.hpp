#pragma once

// The Windows and COM headers, included one way everywhere in the automation engine.
#include <windows.h>
// windows.h first: these rely on its types.
#include <ole2.h>
#include <oleauto.h>
