#pragma once

#include <cmath>

#include "FuzzInput.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"
#include "qel/surfacecurves/SurfaceCurve.h"

// A curve parameter: once in oneIn draws (and for a domain without finite length) any number,
// else a point of the domain or a little beyond its ends.
inline double parameterIn(FuzzInput& in, QEL_Interval const& domain, unsigned oneIn)
{
    if (in.byte() % oneIn == 0 || !domain.isValid() || !std::isfinite(domain.getLength()))
        return in.number();
    return domain.getValueAtBarycentricCoordinate(in.smallInt(-8, 72) / 64.0);
}

// The parameter-plane queries every surface curve answers: a finite (u, v) or the unset point,
// and a parameter-plane box only for a valid curve.
inline void checkSurfaceCurveQueries(QEL_SurfaceCurve const& c, double t, QEL_LimitSide side)
{
    const QEL_2dPoint q = c.getSurfaceParameterAt(t, side);
    FUZZ_CHECK(q == QEL_2dPoint::Unset || (std::isfinite(q.x) && std::isfinite(q.y)));
    (void)c.getContinuityAt(t);
    (void)c.getMatchParamDirection();
    QEL_BoundingBox2d box;
    FUZZ_CHECK(!c.getBoundingBox(box) || c.isValid());
}
