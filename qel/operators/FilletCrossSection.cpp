/*
 * Builds the control points, and for two section types the weights, of one cross section of a
 * rolling-ball fillet. getCrossPoints takes the ball's centre, the spine direction and both
 * contacts and branches on the section type, with crossDegree giving the least number of points a
 * type needs. Two types also read the sets' surfaces through sectionPoint for tangent and
 * curvature; the others follow from the two contact radii. No status is returned: a section that
 * cannot be formed carries not-a-number points, which the caller has to look for.
 */
#include "qel/operators/FilletSurfaceCreator.h"

#include <cmath>
#include <limits>

#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/CreationUtils.h"

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
const QEL_3dPoint NO_POINT(NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER);
// Section curvatures below this count as flat.
constexpr double FLAT_CURVATURE = 0.0001;

QEL_3dVector scaledTo(QEL_3dVector v, double length)
{
    const double l = v.Length();
    // The negated test sends a not-a-number length down the same path as a zero one.
    if (!(l > 0.0))
        return QEL_3dVector(NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER);
    return v * (length / l);
}

// Points on the ball's circle through both contacts, spaced like the quintic through six of them.
void sampledArc(QEL_3dPoint const& c, QEL_3dVector const& v0, QEL_3dVector const& v1, double r,
                QEL_3dPoint const p[2], QEL_ListOfDouble const& params, ListOfQEL_3dPoint& out)
{
    const size_t m = out.size();
    // a points along the bisector of the two radii and b along the chord, both of length r, so
    // arc(-half) is the first contact and arc(half) the second. For an opening of 90 degrees half
    // is 45, and the four inner samples lie at -27, -9, 9 and 27 degrees.
    const QEL_3dVector a = scaledTo(v0 + v1, r), b = scaledTo(v1 - v0, r);
    const double half = a.Angle(v1);
    auto arc = [&](double x) { return c + a * std::cos(x) + b * std::sin(x); };
    ListOfQEL_3dPoint samples, control;
    samples.Append(p[0]);
    for (int k = 1; k <= 4; ++k)
        samples.Append(arc((2.0 * k / 5.0 - 1.0) * half));
    samples.Append(p[1]);
    out[0] = p[0];
    out[m - 1] = p[1];
    if (!QEL_ApproxUtils::evalBezierPolygon(samples, control)) {
        for (size_t k = 1; k + 1 < m; ++k)
            out[k] = NO_POINT;
        return;
    }
    const QEL_NurbsCurve3d quintic(QEL_KnotVector(5, QEL_Interval::Unit), &control, nullptr);
    for (size_t k = 1; k + 1 < m; ++k) {
        const QEL_3dVector y = quintic.getPointAt(params[k]) - c;
        // The quintic only sets the spacing. Its point is turned into an angle about the centre
        // and put back on the circle, so the result lies on the ball exactly.
        out[k] = arc(std::atan2(y * b, y * a));
    }
}

// The section of a set's surface across the spine at its contact, oriented into the fillet.
bool sectionPoint(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_3dVector const& direction,
                  QEL_3dVector const& radius, bool reverseWhenPositive, QEL_Curve3dPoint& section)
{
    QEL_Surface3dPoint record;
    if (surface.IsNull() || !surface->evalSurfacePointAt(uv.x, uv.y, record, 2))
        return false;
    section = record.getSectionCurvePoint(direction);
    if (section.getDerivativeDepth() < 2)
        return false;
    // The sign tells which way the section runs round the spine. The two contacts are called with
    // opposite flags, so both tangents end up pointing from their contact towards the other one.
    const double turn = TripleProduct(direction, radius, section.Derivative(1));
    if (reverseWhenPositive ? turn > 0.0 : turn < 0.0)
        section.revert();
    return true;
}

} // namespace

size_t QEL_FilletSurfaceCreator::crossDegree(int type)
{
    // Zero marks an unknown type, for which getCrossPoints writes no points.
    static const size_t degrees[9] = {1, 2, 5, 2, 2, 3, 3, 5, 4};
    return type >= 0 && type <= 8 ? degrees[type] : 0;
}

void QEL_FilletSurfaceCreator::getCrossPoints(QEL_3dPoint const centre, QEL_3dVector const direction,
                                              QEL_2dPoint const contactParameter[2],
                                              QEL_3dPoint const contactPoint[2],
                                              QEL_Surface3d_ptr const surface[2],
                                              QEL_ListOfDouble const& crossParameters,
                                              ListOfQEL_3dPoint& crossPoints, QEL_ListOfDouble& crossWeights) const
{
    const size_t m = crossParameters.size();
    const int type = static_cast<int>(filletType);
    crossPoints.resize(m);
    if (type == Arc || type == Conic)
        crossWeights.resize(m);
    // With too few parameters the lists are already resized but their entries are not filled here.
    if (crossDegree(type) == 0 || m < (type == Sampled ? 2 : crossDegree(type) + 1))
        return;
    const double r = ballRadius;
    const QEL_3dPoint p0 = contactPoint[0], p1 = contactPoint[1];
    const QEL_3dVector v0 = p0 - centre, v1 = p1 - centre;
    const double a = v0.Angle(v1);
    // Both radii have length r, so (v0 + v1) / (1 + cos a) reaches r / cos(a / 2) along the
    // bisector, where the contact tangents meet. With r = 1 and a = 90 degrees den is 1 and the
    // corner lies 1.414 from the centre.
    const double den = 1.0 + std::cos(a);
    // At an opening of pi the contact tangents are parallel and have no corner.
    const QEL_3dPoint corner = den > 0.0 ? centre + (v0 + v1) / den : NO_POINT;
    switch (type) {
    case Line:
        crossPoints[0] = p0;
        crossPoints[1] = p1;
        break;
    case Corner:
    case Arc:
    case Conic:
        crossPoints[0] = p0;
        crossPoints[1] = corner;
        crossPoints[2] = p1;
        if (type != Corner) {
            crossWeights[0] = crossWeights[2] = 1.0;
            // The cosine of half the opening is the middle weight that makes a rational quadratic
            // an exact circular arc, 0.707 at 90 degrees.
            crossWeights[1] = type == Arc ? std::cos(0.5 * a) : rhoWeight;
        }
        break;
    case Sampled:
        sampledArc(centre, v0, v1, r, contactPoint, crossParameters, crossPoints);
        break;
    case TangentCubic:
    case CurvatureCubic: {
        double f = 0.0;
        if (type == TangentCubic) {
            // f is the share of the way from contact to corner; it is 0.586 at 90 degrees and
            // tends to 2/3 as the opening closes.
            f = 1.0 - 0.5 / (std::cos(0.5 * a) + 0.5);
        } else if (a < 1e-9) {
            f = 2.0 / 3.0; // the limit of the fraction for a closing opening
        } else {
            const double s = std::sin(a), l = (v1 - v0).Length();
            // Solves the quadratic that gives the cubic the ball's curvature 1 / r at both ends.
            // At 90 degrees with r = 1 it is (sqrt(6 + 1) - 1) / 3 = 0.549, and 2/3 * (1 - f) /
            // f^2 is then 1.
            f = (std::sqrt(6.0 * l * std::sin(0.5 * a) / r + s * s) - s) / (3.0 * std::tan(0.5 * a));
        }
        crossPoints[0] = p0;
        crossPoints[1] = p0 + (corner - p0) * f;
        crossPoints[2] = p1 + (corner - p1) * f;
        crossPoints[3] = p1;
        break;
    }
    case Blend:
    case Quartic: {
        QEL_Curve3dPoint c[2];
        if (!sectionPoint(surface[0], contactParameter[0], direction, v0, false, c[0]) ||
            !sectionPoint(surface[1], contactParameter[1], direction, v1, true, c[1])) {
            for (size_t k = 0; k < m; ++k)
                crossPoints[k] = NO_POINT;
            break;
        }
        if (type == Blend) {
            QEL_ListOfDouble ones;
            ones.Append(1.0);
            ones.Append(1.0);
            QEL_Curve3d_ptr blend;
            ListOfQEL_3dPoint control;
            if (QEL_CreationUtils::createBlendCurve(c[0], c[1], ones, ones, blend, false, QEL_3dVector::Unset) &&
                blend->IsAKindOf(QEL_NurbsCurve3d::ClassName()) &&
                QEL_NurbsCurve3d_ptr(blend)->getControlPoints(control))
                crossPoints = control;
            else
                for (size_t k = 0; k < m; ++k)
                    crossPoints[k] = NO_POINT;
            break;
        }
        // A quartic's end curvature is 0.75 * h / leg^2, where h is the distance of the middle
        // point from the end tangent. Taking h = q at curved ends fixes the legs below: q = 1 and
        // curvature 0.5 give a leg of sqrt(1.5) = 1.225.
        const double q = shape * r;
        QEL_3dPoint anchor[2];
        double curvature[2];
        for (int s = 0; s < 2; ++s) {
            c[s].normalize();
            curvature[s] = c[s].Derivative(2).Length();
            anchor[s] = contactPoint[s];
            if (curvature[s] > FLAT_CURVATURE)
                anchor[s] = contactPoint[s] + c[s].Derivative(2) * (q / curvature[s]);
        }
        const QEL_3dVector t0 = c[0].Derivative(1);
        const double across = t0 * v1;
        QEL_3dPoint x = anchor[0] + (anchor[1] - anchor[0]) * 0.5;
        // A tangent parallel to the far plane meets it nowhere: the anchors' middle stands in.
        if (std::fabs(across) > 1e-12 * t0.Length() * v1.Length())
            x = anchor[0] + t0 * (((anchor[1] - anchor[0]) * v1) / across);
        double leg[2];
        for (int s = 0; s < 2; ++s)
            leg[s] = curvature[s] > FLAT_CURVATURE ? std::sqrt(0.75 * q / curvature[s])
                                                   : 0.5 * contactPoint[s].Dist(x);
        crossPoints[0] = p0;
        crossPoints[1] = p0 + t0 * leg[0];
        crossPoints[2] = x;
        crossPoints[3] = p1 + c[1].Derivative(1) * leg[1];
        crossPoints[4] = p1;
        break;
    }
    default:
        break;
    }
}
