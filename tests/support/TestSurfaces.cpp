/*
 * Copies the test surface and answers iso curve requests from a preset curve, logging each
 * request.
 */
#include "support/TestSurfaces.h"

#include "qel/geometry/Curve3d.h"

namespace qel_test {

QEL_Geometry_ptr TestSurface::clone() const
{
    QEL_Geometry_ptr p;
    p.Create(new TestSurface(*this));
    return p;
}

bool TestSurface::createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& out) const
{
    calls.push_back("createIsoCurve");
    isoRequests.push_back({dir, t});
    // Handed out even when isoSucceeds is false; the two settings are independent.
    if (isoCurve)
        out = *isoCurve;
    return isoSucceeds;
}

} // namespace qel_test
