/*
 * A function-local static, created on first call and shared by every caller.
 */
#include "core/notifications/test_builds_flag.h"

Observable<bool> &testBuildsFlag()
{
    static Observable<bool> flag(false);
    return flag;
}
