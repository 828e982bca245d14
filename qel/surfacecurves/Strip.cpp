#include "qel/surfacecurves/Strip.h"

QEL_IMPLEMENT_CLASS(QEL_Strip)

QEL_Strip::~QEL_Strip() = default;
