#include "qel/foundation/SystemAssertion.h"

void QEL_SystemAssertion::Assert(bool, const char*, int) {}

void QEL_SystemAssertion::AssertionFailed(const char*, int) {}
