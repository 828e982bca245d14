/*
 * Cloning for the test curves goes through one template that copy-constructs the concrete type, so
 * switches and recorded calls are copied too.
 */
#include "support/TestCurves.h"

namespace {
template <class X>
QEL_Geometry_ptr cloneOf(X const& x)
{
    QEL_Geometry_ptr p;
    p.Create(new X(x));
    return p;
}
} // namespace

QEL_Geometry_ptr QEL_TestCurve1d::clone() const { return cloneOf(*this); }
QEL_Geometry_ptr QEL_TestCurve2d::clone() const { return cloneOf(*this); }
QEL_Geometry_ptr QEL_TestCurve3d::clone() const { return cloneOf(*this); }
