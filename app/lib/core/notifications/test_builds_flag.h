#pragma once

#include "observable/observable.h"

// The "Receive test builds" flag as the alert client reads it (value and change listeners).
// The update checker owns the value; until it is linked, a process-wide flag that stays off.
Observable<bool> &testBuildsFlag();
