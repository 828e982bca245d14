/*
 * Checks the input of an offset run, finds the plane normal and passes the curve to one of three
 * methods, of which the exact one for polygons is here. A run clears the earlier results first,
 * then settles the normal, because the direction of the offset is the cross product of normal and
 * tangent. The chosen method appends to the shared result list and stores the largest deviation
 * with its two points, which the getters read afterwards.
 */
#include "qel/operators/OffsetCurve3dCreator.h"

#include <cmath>

#include "qel/curves/OffsetCurve3d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace {

enum Code { kInvalidInput = 2, kNoNormal = 4 };

bool isFinite(QEL_3dVector const& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A normal the host set: neither zero, nor unset, nor with a non-finite component.
bool isSetNormal(QEL_3dVector const& v)
{
    return !(v == QEL_3dVector::Zero) && !(v == QEL_3dVector::Unset) && isFinite(v);
}

} // namespace

QEL_OffsetCurve3dCreator::QEL_OffsetCurve3dCreator() = default;
QEL_OffsetCurve3dCreator::~QEL_OffsetCurve3dCreator() = default;

QEL_Curve3d_ptr QEL_OffsetCurve3dCreator::getResult(std::size_t i) const
{
    return i < m_results.size() ? m_results[i] : QEL_Curve3d_ptr();
}

double QEL_OffsetCurve3dCreator::getResultCurveDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onOffset) const
{
    if (onResult)
        *onResult = m_deviationPointOnResult;
    if (onOffset)
        *onOffset = m_deviationPointOnOffset;
    return m_resultDeviation;
}

void QEL_OffsetCurve3dCreator::setDeviation(double deviation, QEL_3dPoint const& onResult,
                                            QEL_3dPoint const& onOffset)
{
    m_resultDeviation = deviation;
    m_deviationPointOnResult = onResult;
    m_deviationPointOnOffset = onOffset;
}

QEL_Curve3d_ptr QEL_OffsetCurve3dCreator::exactOffset(QEL_Curve3d_ptr const& base) const
{
    QEL_Curve3d_ptr exact;
    exact.Create(new QEL_OffsetCurve3d(base, m_options.offset, m_usedNormal));
    return exact;
}

void QEL_OffsetCurve3dCreator::setCurves(ListOfQEL_Curve3d_ptr const& curves, bool merging, double tolerance)
{
    // A tolerance of zero or less keeps the connect tolerance set before.
    if (tolerance > 0)
        m_options.connectTolerance = tolerance;
    QEL_Curve3dConnectOperator connect;
    connect.setMaxDist(m_options.connectTolerance);
    // Two directions never differ by more than pi, so a sharp turn between curves does not stop
    // them from being joined.
    connect.setMaxAngle(3.141592653589793);
    connect.setInputList(curves);
    connect.setMerging(merging);
    if (connect.run()) {
        // The first joined curve becomes the input; further results of the operator are not used.
        QEL_Curve3d_ptr joined = connect.getResult(0);
        if (joined.IsValid())
            m_curve = joined;
    }
}

bool QEL_OffsetCurve3dCreator::run()
{
    m_progress.RemoveAll(true);
    m_results.RemoveAll(true);
    m_resultDeviation = 0;
    if (!m_curve.IsValid() || !m_curve->isValid() || !hasFinitePolygon(m_curve) || !std::isfinite(m_options.offset)) {
        m_progress.Append(kInvalidInput);
        return false;
    }
    // A zero offset needs no direction, so this case comes before the normal is looked for and
    // succeeds even when none can be found.
    if (m_options.offset == 0) {
        QEL_Curve3d_ptr copy(m_curve->clone());
        if (!copy.IsValid())
            return false;
        m_results.Append(copy);
        m_deviationPointOnOffset = m_deviationPointOnResult = copy->getPointAtStart();
        return true;
    }
    if (!evalUsedNormal(false)) {
        m_progress.Append(kNoNormal);
        return false;
    }
    if (QEL_MeasureUtils::isPolygon(m_curve))
        return runPolygonMethod();
    return m_options.trivialMethod ? runTrivialMethod() : runNonTrivialMethod();
}

bool QEL_OffsetCurve3dCreator::evalUsedNormal(bool checkInput)
{
    // In average mode the regression normal of the sampled curve wins, and the host's normal can
    // merely flip it: with a regression normal (0,0,1) and a host normal (0,0,-1) the dot product
    // is -1 and the result is (0,0,-1). A host normal within 0.1 degree of the regression plane
    // says nothing reliable about the side and is ignored.
    m_usedNormal = QEL_3dVector::Unset;
    const bool hostNormal = isSetNormal(m_normal);
    if (!m_averagePlane) {
        if (!hostNormal)
            return false;
        m_usedNormal = m_normal;
        return true;
    }
    const bool validCurve = m_curve.IsValid() && m_curve->isValid();
    if (checkInput && !validCurve)
        return false;
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint points;
    if (validCurve) {
        QEL_ConstructionUtils::getDiscretization(m_curve, parameters, points, nullptr, QEL_ConstructionUtils::MinSize,
                                                 0, 0);
        // The closing point repeats the first and would weigh it twice.
        if (points.size() > 1 && m_curve->isClosed(0.001))
            points.RemoveEnd();
    }
    QEL_3dVector normal;
    // Fewer than three points, or points without a usable plane, fall back to the Z axis, so
    // average mode still yields a normal for a straight line.
    if (points.size() < 3 || !QEL_ConstructionUtils::evalRegressionPlaneNormal(points, normal) || !isFinite(normal))
        normal = QEL_3dVector::ZAxis;
    // The host's normal only chooses the side.
    if (hostNormal && !m_normal.isOrthogonal(normal, 0.001745329252) && normal * m_normal < 0)
        normal = -normal;
    m_usedNormal = normal;
    return true;
}

bool QEL_OffsetCurve3dCreator::runPolygonMethod()
{
    ListOfQEL_3dPoint P;
    QEL_MeasureUtils::getPolygon(m_curve, P, nullptr);
    const std::size_t n = P.size();
    if (n < 2) {
        m_progress.Append(kInvalidInput);
        return false;
    }
    // Starts as a copy of the vertices; the open ends and the fallback below add their shift to
    // it.
    ListOfQEL_3dPoint R(P);
    const bool closed = m_curve->isClosed(1.490116119385e-08);
    const double d = m_options.offset;
    const QEL_Plane plane(QEL_3dPoint::Origin, m_usedNormal);
    auto project = [&plane](QEL_3dPoint const& p) {
        QEL_2dPoint q;
        plane.getClosestPoint(p, q.x, q.y);
        return q;
    };
    // The unit length makes d a true distance, whatever the length of the segment.
    auto side = [this](QEL_3dVector const& along) { return CrossProduct(m_usedNormal, along).normalized(); };
    QEL_Line2d lines2d[2];
    QEL_Line3d lines3d[2];
    QEL_3dVector sides[2];
    // The offset lines of segment i -> i + 1 into a slot.
    auto place = [&](std::size_t slot, std::size_t i) {
        const QEL_2dPoint a = project(P[i]), b = project(P[i + 1]);
        const QEL_2dVector along = b - a;
        // Turning the direction (2,0) to the left gives (-0,2), normalised (0,1), so a positive d
        // moves the line to the left as seen against the normal. This is the same side as the
        // cross product used in space.
        lines2d[slot] = QEL_Line2d(a + d * QEL_2dVector(-along.y, along.x).normalized(), along);
        sides[slot] = side(P[i + 1] - P[i]);
        // Plane line and space line start at the same vertex and follow the same segment, because
        // parameters found on the first are used on the second.
        lines3d[slot] = QEL_Line3d(P[i] + d * sides[slot], P[i + 1] - P[i]);
    };
    // Vertex 0 of a closed polygon needs the segment that arrives there, n - 2, since vertex n - 1
    // repeats vertex 0.
    if (closed)
        place(1, n - 2);
    for (std::size_t i = 0; i < n; ++i) {
        // Alternating slots keep the segments before and after vertex i at hand: at i = 3 slot 1
        // takes segment 3 and slot 0 still holds segment 2.
        if (i + 1 < n)
            place(i % 2, i);
        if (i == 0 && !closed) {
            R[0] += d * sides[0];
        } else if (i == n - 1) {
            // The closing vertex copies the first so that the result closes exactly. An open end
            // moves square to its last segment, which sits in slot (n - 2) % 2.
            if (closed)
                R[n - 1] = R[0];
            else
                R[n - 1] += d * sides[(n - 2) % 2];
        } else {
            double t0 = 0, t1 = 0;
            if (getClosestPoints(lines2d[0], lines2d[1], t0, t1) && lines3d[0].isValid() && lines3d[1].isValid()) {
                // For the corner (0,0,0), (2,0,0), (2,2,0) with normal Z and d = 0.5, the lines y
                // = 0.5 and x = 1.5 meet at (1.5,0.5,0). Segments that leave the plane may meet in
                // the image but pass each other in space, hence the mean of both points.
                R[i] = 0.5 * (lines3d[0].getPointAt(t0) + lines3d[1].getPointAt(t1));
            } else {
                // Without a usable crossing, as on a straight run, the vertex moves square to the
                // chord between its neighbours. For vertex 0 the neighbour before is n - 2,
                // because n - 1 is the same point.
                const std::size_t next = i + 1, previous = i > 0 ? i - 1 : n - 2;
                R[i] += d * side(P[next] - P[previous]);
            }
        }
    }
    for (QEL_3dPoint const& r : R.Vector())
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) {
            m_progress.Append(kInvalidInput);
            return false;
        }
    setDeviation(0, R[0], R[0]);
    QEL_Curve3d_ptr result;
    // A polyline stays a polyline; other polygons become a NURBS curve of degree 1 with the moved
    // vertices as control points.
    if (m_curve->IsAKindOf(QEL_PolylineCurve3d::ClassName()))
        result.Create(new QEL_PolylineCurve3d(R));
    else
        result.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, n, QEL_Interval::Unit, true), &R, nullptr));
    m_results.Append(result);
    return true;
}
