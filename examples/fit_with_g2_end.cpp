// Fits a cubic NURBS curve to points of a quarter circle and aligns its start to the end of a
// neighbouring arc with curvature continuity (G2). Truth: the points lie on the unit circle; at
// the joint the neighbour has the position (1, 0, 0), the unit tangent (0, 1, 0) and the
// curvature vector (-1, 0, 0), which the aligned curve must match. Exits with 1 when wrong.
#include "qel/qel.h"

#include <cmath>
#include <cstdio>

static int fail(const char* what)
{
    std::printf("wrong: %s\n", what);
    return 1;
}

// The largest distance of the curve from the unit circle in the plane z = 0.
static double offCircle(QEL_Curve3d_ptr const& curve)
{
    const QEL_Interval d = curve->getDomain();
    double worst = 0.0;
    for (int k = 0; k <= 500; ++k) {
        const QEL_3dPoint p = curve->getPointAt(d.getValueAtBarycentricCoordinate(k / 500.0));
        worst = std::fmax(worst, std::fabs(std::hypot(p.x, p.y) - 1.0) + std::fabs(p.z));
    }
    return worst;
}

int main()
{
    const double pi = std::acos(-1.0);
    // The data: 41 points of the quarter from 0 to 90 degrees. A fit passes near them, not
    // through them, so alone it meets the neighbour only to about its deviation.
    ListOfQEL_3dPoint points;
    for (int k = 0; k <= 40; ++k) {
        const double a = (90.0 * k / 40.0) * pi / 180.0;
        points.Append(QEL_3dPoint(std::cos(a), std::sin(a), 0.0));
    }
    QEL_PolylineCurve3d_ptr data;
    data.Create(new QEL_PolylineCurve3d(points));

    // A least-squares fit on a given knot vector: cubic, 8 control points, clamped on [0, 1].
    QEL_Curve3dApproxOperator approx;
    approx.setInputCurve(data);
    approx.setKnotVector(QEL_KnotVector(3, 8, QEL_Interval(0, 1), true));
    approx.setDeviationEvaluation(true);
    if (!approx.run() || approx.getResult().IsNull())
        return fail("the fit failed");
    const QEL_Curve3d_ptr fitted = approx.getResult();
    std::printf("fit: deviation from the data %.2e, from the circle %.2e\n",
                approx.getResultDeviation(nullptr, nullptr, nullptr, nullptr), offCircle(fitted));

    // The neighbour: the arc from -90 to 0 degrees; its end is the joint, a curve point record
    // with position and two derivatives.
    QEL_NurbsCurve3d_ptr neighbour;
    neighbour.Create(new QEL_NurbsCurve3d());
    const QEL_Plane ground(QEL_3dPoint::Origin, QEL_3dVector::XAxis, QEL_3dVector::YAxis);
    if (!neighbour->createArc(ground, 1.0, -pi / 2, 0.0, false, -1.0))
        return fail("the neighbour could not be made");
    const QEL_Curve3dPoint joint = neighbour->getCurvePointAt(neighbour->getDomain().getMax(), 2);

    // G2 at the start only: the end (side 1) keeps its geometry. The align operator moves the
    // first three control points; adapt degree lets it raise the degree when they are too few.
    QEL_Curve3dAlignOperator align;
    align.setInputCurve(fitted);
    align.setInputCurvePoint(QEL_CURVE_START, joint);
    align.setContinuity(QEL_CURVE_START, 2);
    align.setAdaptDegree(true);
    if (!align.run() || align.getResult().IsNull())
        return fail("the alignment failed");
    const QEL_Curve3d_ptr aligned = align.getResult();

    const double t0 = aligned->getDomain().getMin();
    const QEL_3dPoint p = aligned->getPointAt(t0, QEL_LIMIT_FROM_ABOVE);
    const QEL_3dVector tangent = aligned->getTangentAt(t0, QEL_LIMIT_FROM_ABOVE);
    const QEL_3dVector curvature = aligned->getCurvatureVectorAt(t0, QEL_LIMIT_FROM_ABOVE);
    const double gap = Dist(p, QEL_3dPoint(1, 0, 0));
    const double turn = (tangent - QEL_3dVector(0, 1, 0)).Length();
    const double bend = (curvature - QEL_3dVector(-1, 0, 0)).Length();
    std::printf("joint: gap %.2e, tangent off by %.2e, curvature vector off by %.2e; aligned curve off the "
                "circle by %.2e\n",
                gap, turn, bend, offCircle(aligned));
    if (gap > 1e-12 || turn > 1e-9 || bend > 1e-9)
        return fail("the start is not curvature continuous with the neighbour");
    return offCircle(aligned) < 1e-3 ? 0 : fail("the aligned curve left the circle");
}
