// Blends between two random strips (ruled strips over NURBS rows, open or closed, or strips along
// the sides of random patches) under random settings, bad values among them. A false run leaves
// an empty result; a true one holds exactly one valid NURBS surface with finite control points.
#include "FuzzInput.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/BlendSurfaceCreator.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"

#include <cmath>
#include <limits>

namespace {

// Stands for "no leading chain". As an unsigned value it is far above the one to three chains
// built here, so it cannot be mistaken for a chain's index.
constexpr std::size_t NONE = static_cast<std::size_t>(-2);
constexpr double PI = 3.14159265358979323846;

// Whole multiples of step around zero. Such coarse values make equal coordinates and coincident
// points likely, which freely drawn doubles would hardly ever give.
double grid(FuzzInput& in, double step, int range) { return step * static_cast<double>(in.smallInt(-range, range)); }

// A row of degree 1 to 3 near height y, open or closed round the z axis.
QEL_Curve3d_ptr row(FuzzInput& in, double y)
{
    const std::size_t degree = 1 + in.index(3);
    const bool closed = in.byte() % 4 == 0;
    // A clamped curve of degree p needs at least p + 1 control points, so degree 3 gets 4 to 7
    // here.
    const std::size_t count = degree + 1 + in.index(4);
    ListOfQEL_3dPoint points;
    for (std::size_t k = 0; k < count; ++k) {
        if (closed) {
            const double a = 2.0 * PI * static_cast<double>(k) / static_cast<double>(count);
            // The radius grows with y so that the closed rows of a run stay apart: the heights 0,
            // 1.5 and 3 give control points at radii 1.0 to 1.2, 2.5 to 2.7 and 4.0 to 4.2.
            const double r = 1.0 + y + 0.1 * in.index(3);
            points.Append(QEL_3dPoint(r * std::cos(a), r * std::sin(a), y + grid(in, 0.1, 2)));
        } else {
            // The shift in x is at most 0.2 either way, so neighbouring control points stay at
            // least 0.6 apart and the row keeps running forward.
            points.Append(QEL_3dPoint(static_cast<double>(k) + grid(in, 0.1, 2), y + grid(in, 0.1, 2), grid(in, 0.2, 2)));
        }
    }
    // Repeats the first point exactly. Working it out again at the full angle would bring rounding
    // and a fresh random shift, and the clamped curve, which ends on its last control point, would
    // not close.
    if (closed)
        points.Append(points[0]);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    const double t0 = grid(in, 0.5, 4);
    // The domain is 0.5 to 3.5 long, so it is not empty wherever t0 falls. A refused curve comes
    // back as a null pointer, which strip() hands on to its caller.
    if (!c->createClampedUniformCurve(degree, points, QEL_Interval(t0, t0 + 0.5 + in.index(4))))
        return QEL_Curve3d_ptr();
    return QEL_Curve3d_ptr(c);
}

QEL_Strip_ptr strip(FuzzInput& in, double y)
{
    // One strip in three comes from a surface side instead of a ruled row, so a blend can meet
    // both kinds in one run. This branch does not return null.
    if (in.byte() % 3 == 0) {
        // A side of a bilinear patch next to the row.
        const double z = grid(in, 0.25, 2);
        QEL_NurbsSurface3d_ptr s;
        s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, y, 0), QEL_3dPoint(4, y, 0), QEL_3dPoint(4, y + 1, z),
                                        QEL_3dPoint(0, y + 1, z), QEL_Interval(0, 1), QEL_Interval(0, 1)));
        QEL_CurveSetStrip_ptr c;
        c.Create(new QEL_CurveSetStrip(in.byte() % 2 == 0 ? QEL_SIDE_V_MIN : QEL_SIDE_V_MAX, QEL_Surface3d_ptr(s)));
        return QEL_Strip_ptr(c);
    }
    QEL_Curve3d_ptr c = row(in, y);
    if (c.IsNull())
        return QEL_Strip_ptr();
    // The third direction has length sqrt(2), not 1. On a closed row the y direction nearly
    // follows the row itself in places, which leaves the strip almost no width there.
    const QEL_3dVector vectors[3] = {QEL_3dVector::ZAxis, QEL_3dVector::YAxis, QEL_3dVector(0, 1, 1)};
    QEL_CylinderStrip_ptr s;
    s.Create(new QEL_CylinderStrip(c, vectors[in.index(3)]));
    return QEL_Strip_ptr(s);
}

// Four draws in sixteen give a special value: NaN, unset, negative or zero. The others scale
// normal by 0.5 to 1.25, so 1.5 becomes 0.75, 1.125, 1.5 or 1.875.
double setting(FuzzInput& in, double normal)
{
    switch (in.byte() % 16) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return QEL_UNSET;
    case 2: return -normal;
    case 3: return 0.0;
    default: return normal * (0.5 + 0.25 * in.index(4));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    ListOfListOfQEL_Strip_ptr chains;
    for (std::size_t i = 1 + in.index(3); i > 0; --i) {
        ListOfQEL_Strip_ptr chain;
        // The height is taken from the number of chains already stored, which puts the rows at 0,
        // 1.5 and 3.
        QEL_Strip_ptr s = strip(in, 1.5 * static_cast<double>(chains.size()));
        if (!s.IsNull())
            chain.Append(s);
        // The chain is stored even when its strip is null. The creator then sees an empty chain,
        // and the leading index drawn below may name it.
        chains.Append(chain);
    }
    QEL_BlendSurfaceCreator op;
    op.setInputStrips(chains, in.byte() % 4 == 0 ? in.index(chains.size()) : NONE);
    // Settings for both sides are given whatever the number of chains, so they also reach a
    // creator that has one chain or three.
    for (int side = 0; side < 2; ++side) {
        op.setContinuity(side, in.smallInt(-1, 4));
        const int ends[2] = {in.smallInt(0, 4), in.smallInt(0, 4)};
        op.setEndContinuity(side, ends);
        if (in.byte() % 3 == 0) {
            const double angles[2] = {setting(in, 1.5), setting(in, 1.5)};
            op.setEndAngle(side, angles);
        }
        const double scaling[2] = {setting(in, 1.0), setting(in, 1.0)};
        const bool flags[2] = {in.byte() % 2 == 0, in.byte() % 2 == 0};
        op.setEndScaling(side, scaling, flags);
        op.setCrossOrientation(side, in.byte() % 2 == 0);
        if (in.byte() % 4 == 0)
            op.setLengthRatio(side, setting(in, 1.0));
        if (in.byte() % 4 == 0) {
            op.setPartial(side, true);
            // The height 1.5 * side is that of the first or second chain's row. In x the points
            // may lie beyond the row's ends, coincide or come in reverse order.
            const QEL_3dPoint positions[2] = {QEL_3dPoint(grid(in, 0.5, 8), 1.5 * side, 0),
                                              QEL_3dPoint(grid(in, 0.5, 8), 1.5 * side, 0)};
            op.setEndPositions(side, positions);
        }
        if (in.byte() % 4 == 0) {
            QEL_ListOfDouble values;
            QEL_ListOfBool stationFlags;
            ListOfQEL_3dPoint points;
            // The three lists grow together and keep one length, from 0 to 3. The stations are not
            // sorted and may repeat.
            for (std::size_t k = in.index(4); k > 0; --k) {
                values.Append(setting(in, 1.0));
                stationFlags.Append(in.byte() % 2 == 0);
                points.Append(QEL_3dPoint(grid(in, 0.25, 16), 1.5 * side, 0));
            }
            op.setInnerScaling(side, values, stationFlags, points);
        }
        if (in.byte() % 8 == 0)
            op.setSmoothFactor(side, setting(in, 0.01));
        op.setRaiseDegree(side, in.byte() % 8 == 0);
    }
    op.setCrossDirection(in.byte() % 2 == 0);
    op.setOrthogonal(in.byte() % 2 == 0);
    op.setShaping(in.byte() % 3 != 0);
    op.setMatching(in.byte() % 4 != 0);
    op.setTangencyMatching(in.byte() % 2 == 0);
    const QEL_ApproxUtils::DiscretisationMethod methods[3] = {QEL_ApproxUtils::KeepParameters,
                                                              QEL_ApproxUtils::RelativeArcLength,
                                                              QEL_ApproxUtils::RelativeFlexure};
    op.setCorrelationType(methods[in.index(3)], QEL_UNSET);
    if (in.byte() % 4 == 0)
        op.setParameterizationU(in.index(7), in.index(6));
    op.setAvoidMultipleKnots(in.byte() % 4 == 0);
    const double tolerances[3] = {0.001, 0.01, 0.0};
    op.setDeviationTolerance(tolerances[in.index(3)]);
    op.setLimitNSegments(1 + in.index(20));

    const bool ok = op.run();
    // The result is fetched before ok is looked at, because a failed run has to be checked for
    // leaving nothing behind.
    ListOfQEL_Surface3d_ptr result = op.getResult();
    if (!ok) {
        FUZZ_CHECK(result.size() == 0);
        return 0;
    }
    // Must come before result[0] is read, just as the class check must come before the pointer is
    // used as a NURBS surface.
    FUZZ_CHECK(result.size() == 1);
    FUZZ_CHECK(result[0]->IsAKindOf(QEL_NurbsSurface3d::ClassName()));
    QEL_NurbsSurface3d_ptr s(result[0]);
    FUZZ_CHECK(s->isValid());
    for (std::size_t i = 0; i < s->getControlPointCount(QEL_PARAM_U); ++i) {
        for (std::size_t j = 0; j < s->getControlPointCount(QEL_PARAM_V); ++j) {
            QEL_3dPoint p;
            FUZZ_CHECK(s->getControlPoint(i, j, p));
            // Rejects NaN as well as infinity, either of which could spread from a bad setting
            // into the control points.
            FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    }
    return 0;
}
