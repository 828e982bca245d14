// Rolls a ball of radius 1 between a floor and a wall that meet at 60 degrees, then offsets the
// fillet surface by 0.25. Truth: the ball's centre stays at distance 1 from both planes, on the
// bisector at distance 2 from their common line (x = sqrt 3, z = 1); a circular fillet lies at
// distance 1 from that centre line, and its offset towards the centre at distance 0.75. Exits
// with 1 when a result is wrong.
#include "qel/qel.h"

#include <cmath>
#include <cstdio>

static int fail(const char* what)
{
    std::printf("wrong: %s\n", what);
    return 1;
}

// The bilinear patch with corners a, b, c, d; its normal (b - a) x (d - a) must point to the
// side where the ball rolls.
static QEL_Surface3d_ptr patch(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint const& c,
                               QEL_3dPoint const& d)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(a, b, c, d, QEL_Interval::Unit, QEL_Interval::Unit));
    return s;
}

// The largest difference between a point's distance from the line x = sqrt 3, z = 1 and radius.
static double offRadius(QEL_Surface3d_ptr const& surface, double radius)
{
    const QEL_Interval du = surface->getDomain(QEL_PARAM_U), dv = surface->getDomain(QEL_PARAM_V);
    double worst = 0.0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            const QEL_3dPoint p = surface->getPointAt(du.getValueAtBarycentricCoordinate(i / 20.0),
                                                      dv.getValueAtBarycentricCoordinate(j / 20.0));
            worst = std::fmax(worst, std::fabs(std::hypot(p.x - std::sqrt(3.0), p.z - 1.0) - radius));
        }
    return worst;
}

int main()
{
    const double s = std::sqrt(3.0) / 2.0;
    const QEL_Surface3d_ptr floor = patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0), QEL_3dPoint(10, 10, 0),
                                          QEL_3dPoint(0, 10, 0));
    const QEL_Surface3d_ptr wall = patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 10, 0),
                                         QEL_3dPoint(5, 10, 10 * s), QEL_3dPoint(5, 0, 10 * s));

    // Each input set is a list of surfaces or faces; the creator's defaults are continuity 1
    // (tangent) and a deviation tolerance of 0.001, and an Arc cross section gives the circular
    // rolling-ball fillet.
    QEL_FilletSurfaceCreator fillet;
    ListOfQEL_Geometry3d_ptr set0, set1;
    set0.Append(floor);
    set1.Append(wall);
    fillet.setInputSet(0, set0);
    fillet.setInputSet(1, set1);
    fillet.setBallRadius(1.0);
    fillet.setFilletType(QEL_FilletSurfaceCreator::Arc);
    if (!fillet.run() || fillet.getResult().size() != 1)
        return fail("the fillet gave no single surface");

    const ListOfQEL_3dPoint centres = fillet.getPolygon();
    double worstCentre = 0.0;
    for (size_t i = 0; i < centres.size(); ++i)
        worstCentre = std::fmax(worstCentre, std::hypot(centres[i].x - std::sqrt(3.0), centres[i].z - 1.0));
    const QEL_Surface3d_ptr surface = fillet.getResult()[0];
    const double filletError = offRadius(surface, 1.0);
    std::printf("fillet: %zu ball positions, centre off its line by %.2e, surface off the radius by %.2e, "
                "reported deviation %.2e\n",
                centres.size(), worstCentre, filletError, fillet.getMaxDeviation(0, nullptr, nullptr));
    if (centres.size() < 2 || worstCentre > 1e-9 || filletError > 2e-3)
        return fail("the fillet is not the rolling-ball surface");

    // The offset is along the surface normal; which way the fillet's normal points decides the
    // sign, so the offset is tried as given and the result tells its radius.
    QEL_OffsetSurfaceCreator offset;
    offset.setGeometry(surface);
    offset.setOffset(0.25);
    offset.setDeviationTolerance(1e-4);
    if (!offset.run())
        return fail("the offset failed");
    const QEL_Surface3d_ptr moved(offset.getResult());
    if (moved.IsNull())
        return fail("the offset is not a surface");
    const double inner = offRadius(moved, 0.75), outer = offRadius(moved, 1.25);
    std::printf("offset by 0.25: off radius 0.75 by %.2e, off radius 1.25 by %.2e, reported deviation %.2e\n",
                inner, outer, offset.getResultSurfaceDeviation(nullptr, nullptr));
    return std::fmin(inner, outer) < 3e-3 ? 0 : fail("the offset is not parallel to the fillet");
}
