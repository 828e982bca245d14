// Intersections of two planar NURBS curves: recursive subdivision of copies refined in place by
// knot insertion, pruned by the boxes of the pieces' control points, then Newton refinement of
// every crossing on the given curves.

#include "qel/utils/IntersectionUtils.h"

#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/PlanarIntersection.h"

#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace QEL_IntersectionUtils {

namespace {

using namespace qel_detail::planar;

// Squared distance within which a leaf's crossing is one already found.
constexpr double FOUND_SAME_SQR = 9.999999999999998e-15;
constexpr double MIN_PIECE_RANGE = 1e-7;
constexpr double MIN_LENGTH_LIMIT = 0.001;
// pi / 64
constexpr double MAX_TURNING = 0.04908738521234052;
constexpr int MAX_DEPTH = 255;
constexpr double SPLIT_KNOT_TOLERANCE = 1.1920928955078125e-7;
constexpr double MIN_DETERMINANT = 1e-5;
constexpr double REFINE_POINT_TOLERANCE = 1e-7;
constexpr double REFINE_PARAMETER_TOLERANCE = 1e-7;
constexpr int REFINE_ITERATIONS = 20;
// Splits of one search, which bound its time (every split inserts knots into a copy that grows):
// two cubics of 50 spans crossing 20 times take about two thirds of them.
constexpr int MAX_SPLITS = 2048;

int knotCount(QEL_NurbsCurve2d_ptr const& curve)
{
    return static_cast<int>(curve->getKnotVector().getKnotCount());
}

double knot(NurbsCurve2dInPlaceProxy const& piece, int i)
{
    return piece.curve->getKnotVector().getKnotValue(static_cast<std::size_t>(i));
}

QEL_2dPoint controlPoint(NurbsCurve2dInPlaceProxy const& piece, int i)
{
    QEL_2dPoint p = QEL_2dPoint::Unset;
    if (!piece.curve->getControlPoint(static_cast<std::size_t>(i), p))
        return QEL_2dPoint::Unset;
    return p;
}

// The indices lie in the copy.
bool describesCopy(NurbsCurve2dInPlaceProxy const& piece)
{
    if (piece.curve.IsNull())
        return false;
    const int points = static_cast<int>(piece.curve->getControlPointCount());
    return 0 <= piece.firstControlPoint && piece.firstControlPoint <= piece.lastControlPoint &&
           piece.lastControlPoint < points && 0 <= piece.firstKnot && piece.firstKnot <= piece.lastKnot &&
           piece.lastKnot < knotCount(piece.curve);
}

Box controlBox(NurbsCurve2dInPlaceProxy const& piece)
{
    Box box;
    for (int i = piece.firstControlPoint; i <= piece.lastControlPoint; ++i)
        box.add(controlPoint(piece, i));
    return box;
}

// Length and turning of the control polygon, from the last edge backwards; the turning adds
// acos |cos| of every pair of consecutive edges.
void measurePolygon(NurbsCurve2dInPlaceProxy const& piece, double& length, double& turning)
{
    length = 0.0;
    turning = 0.0;
    QEL_2dVector later;
    bool haveLater = false;
    for (int i = piece.lastControlPoint; i > piece.firstControlPoint; --i) {
        const QEL_2dVector edge = controlPoint(piece, i) - controlPoint(piece, i - 1);
        length += edge.Length();
        if (haveLater) {
            const double c = std::fabs(edge * later) / std::sqrt((edge * edge) * (later * later));
            if (c < 1.0)
                turning += std::acos(c);
        }
        later = edge;
        haveLater = true;
    }
}

// The chords of both pieces are collinear and overlap, and every control point lies on A's chord
// line.
bool onOneLine(NurbsCurve2dInPlaceProxy const& a, NurbsCurve2dInPlaceProxy const& b)
{
    const QEL_2dPoint a1 = controlPoint(a, a.firstControlPoint), a2 = controlPoint(a, a.lastControlPoint);
    const QEL_2dPoint b1 = controlPoint(b, b.firstControlPoint), b2 = controlPoint(b, b.lastControlPoint);
    QEL_2dPoint x;
    if (intersection(a1, a2, b1, b2, false, x) != Coincident)
        return false;
    for (NurbsCurve2dInPlaceProxy const* piece : {&a, &b})
        for (int i = piece->firstControlPoint; i <= piece->lastControlPoint; ++i)
            if (!onLineOf(a1, a2, controlPoint(*piece, i)))
                return false;
    return true;
}

void grow(NurbsCurve2dInPlaceProxy& piece, int knots)
{
    piece.lastKnot += knots;
    piece.lastControlPoint += knots;
}

int splitAndRecurse(SubcurveData& piece, SubcurveData& other, ListOfQEL_2dPoint& points, int depth)
{
    if (piece.splitsLeft) {
        if (*piece.splitsLeft <= 0)
            return Failure;
        --*piece.splitsLeft;
    }
    NurbsCurve2dInPlaceProxy left, right;
    int inserted = 0;
    const bool split = splitInPlace(*piece.proxy, left, right, inserted);
    piece.insertedKnots += inserted;
    if (!split)
        return Failure;
    SubcurveData leftData{&left, piece.parameters, 0, piece.splitsLeft};
    SubcurveData rightData{&right, piece.parameters, 0, piece.splitsLeft};
    // Knots inserted inside a half lie inside this piece: its last indices grow by the change of
    // the copy's knot count, whoever of the descendants inserted them.
    const QEL_NurbsCurve2d_ptr copy = piece.proxy->curve;
    int before = knotCount(copy);
    int result = intersectInPlace(other, rightData, points, depth + 1);
    grow(*piece.proxy, knotCount(copy) - before);
    if (result != Failure) {
        before = knotCount(copy);
        result |= intersectInPlace(other, leftData, points, depth + 1);
        grow(*piece.proxy, knotCount(copy) - before);
    }
    return result;
}

double squaredGap(QEL_NurbsCurve2d_ptr const& A, QEL_NurbsCurve2d_ptr const& B, double u, double v)
{
    const QEL_2dPoint a = A->getPointAt(u, QEL_LIMIT_FROM_BELOW), b = B->getPointAt(v, QEL_LIMIT_FROM_BELOW);
    if (!usable(a) || !usable(b))
        return HUGE_VAL;
    const double d = a.DistSqr(b);
    return std::isnan(d) ? HUGE_VAL : d;
}

// The parameter of the foot of point on the planar curve, searched from start over its domain;
// false, t untouched, when there is none (the subdivision's parameter then stands).
bool closestParameter(QEL_NurbsCurve2d_ptr const& curve, QEL_2dPoint const& point, double start, double& t)
{
    if (curve.IsNull())
        return false;
    QEL_Interval range = curve->getDomain();
    QEL_2dPoint foot;
    double found = QEL_UNSET;
    QEL_DistUtils::closestPoint(point, QEL_Curve2d_ptr(curve), start, range, foot, &found, nullptr, nullptr);
    if (found == QEL_UNSET)
        return false;
    t = found;
    return true;
}

// t moved to the nearer end of the domain when outside; whether it moved.
bool clampInto(QEL_Interval const& domain, double& t)
{
    const double lo = domain.getMin(), hi = domain.getMax();
    if (t < lo) {
        t = lo;
        return true;
    }
    if (t > hi) {
        t = hi;
        return true;
    }
    return false;
}

} // namespace

bool splitInPlace(NurbsCurve2dInPlaceProxy& piece, NurbsCurve2dInPlaceProxy& left, NurbsCurve2dInPlaceProxy& right,
                  int& inserted)
{
    inserted = 0;
    if (!describesCopy(piece))
        return false;
    QEL_NurbsCurve2d_ptr const& curve = piece.curve;
    const int p = static_cast<int>(curve->getKnotVector().getDegree());
    const double a = knot(piece, piece.firstKnot), b = knot(piece, piece.lastKnot);
    double mid = 0.5 * a + 0.5 * b;
    if (!(a < mid && mid < b))
        return false;
    // The snap tolerance stays below a quarter of the piece, so that the middle cannot snap onto
    // one of its ends.
    const double tolerance = std::min(SPLIT_KNOT_TOLERANCE, 0.25 * (b - a));
    const int before = knotCount(curve);
    const bool ok = curve->insertKnot(mid, static_cast<std::size_t>(p), tolerance, false);
    inserted = knotCount(curve) - before;
    grow(piece, inserted);
    if (!ok)
        return false;
    // The last knot below the (possibly snapped) middle; the knots inserted there come after it.
    const std::size_t found = curve->getKnotVector().getPrevKnotIndex(mid, false);
    if (found == QEL_KnotVector::NO_INDEX)
        return false;
    const int k = static_cast<int>(found);
    left.curve = curve;
    left.firstControlPoint = piece.firstControlPoint;
    left.lastControlPoint = piece.firstControlPoint - piece.firstKnot + k + 1;
    left.firstKnot = piece.firstKnot;
    left.lastKnot = k + p;
    right.curve = curve;
    right.firstControlPoint = p + k - piece.lastKnot + piece.lastControlPoint;
    right.lastControlPoint = piece.lastControlPoint;
    right.firstKnot = k + 1;
    right.lastKnot = piece.lastKnot;
    return describesCopy(left) && describesCopy(right) && curve->isValid();
}

int intersectInPlace(SubcurveData& A, SubcurveData& B, ListOfQEL_2dPoint& points, int depth)
{
    if (!A.proxy || !B.proxy || !A.parameters || !B.parameters || !describesCopy(*A.proxy) || !describesCopy(*B.proxy))
        return Failure;
    if (!controlBox(*A.proxy).meets(controlBox(*B.proxy)))
        return NoIntersection;
    // Two pieces on one line (every control point within the widening of A's chord line) overlap
    // as their chords do; splitting them down to the length limit would find only that.
    if (onOneLine(*A.proxy, *B.proxy))
        return Coincident;
    for (int which = 0; which < 2; ++which) {
        SubcurveData& piece = which == 0 ? A : B;
        SubcurveData& other = which == 0 ? B : A;
        NurbsCurve2dInPlaceProxy const& proxy = *piece.proxy;
        if (!(knot(proxy, proxy.lastKnot) - knot(proxy, proxy.firstKnot) >= MIN_PIECE_RANGE))
            continue;
        const double limit = std::max(proxy.curve->getParameterSnapTolerance(), MIN_LENGTH_LIMIT);
        double length = 0.0, turning = 0.0;
        measurePolygon(proxy, length, turning);
        if (depth < MAX_DEPTH && (turning > MAX_TURNING || length > limit))
            return splitAndRecurse(piece, other, points, depth);
    }
    // A leaf: the chords of both pieces.
    NurbsCurve2dInPlaceProxy const& pa = *A.proxy;
    NurbsCurve2dInPlaceProxy const& pb = *B.proxy;
    const QEL_2dPoint a1 = controlPoint(pa, pa.firstControlPoint), a2 = controlPoint(pa, pa.lastControlPoint);
    const QEL_2dPoint b1 = controlPoint(pb, pb.firstControlPoint), b2 = controlPoint(pb, pb.lastControlPoint);
    QEL_2dPoint x;
    const IntersectionClass c = intersection(a1, a2, b1, b2, false, x);
    if (c != CrossingPoint)
        return c;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].DistSqr(x) <= FOUND_SAME_SQR)
            return CrossingPoint;
    auto along = [&x](NurbsCurve2dInPlaceProxy const& piece, QEL_2dPoint const& start, QEL_2dPoint const& end) {
        const QEL_2dVector chord = end - start;
        const double lo = knot(piece, piece.firstKnot), hi = knot(piece, piece.lastKnot);
        return lo + (hi - lo) * ((x - start) * chord) / (chord * chord);
    };
    A.parameters->Append(along(pa, a1, a2));
    B.parameters->Append(along(pb, b1, b2));
    points.Append(x);
    return CrossingPoint;
}

bool improveAccurancy(QEL_NurbsCurve2d_ptr const& A, QEL_NurbsCurve2d_ptr const& B, double startA, double startB,
                      double& u, double& v, double pointTol, double parameterTol, int iterationLimit)
{
    if (A.IsNull() || B.IsNull() || !A->isValid() || !B->isValid() || !std::isfinite(startA) ||
        !std::isfinite(startB))
        return false;
    const QEL_Interval domainA = A->getDomain(), domainB = B->getDomain();
    double s = startA, t = startB;
    const bool movedA = clampInto(domainA, s);
    const bool movedB = clampInto(domainB, t);
    bool movedBefore = movedA || movedB;
    u = s;
    v = t;
    bool converged = false, stuck = false;
    for (int iteration = 0; !converged && iteration < iterationLimit && !stuck; ++iteration) {
        QEL_2dPoint P, Q;
        QEL_2dVector dP, dQ;
        if (!A->evalDeriv1At(s, P, dP, QEL_LIMIT_FROM_BELOW) || !B->evalDeriv1At(t, Q, dQ, QEL_LIMIT_FROM_BELOW))
            return false;
        const QEL_2dVector diff = P - Q;
        if (std::max(std::fabs(diff[0]), std::fabs(diff[1])) * 1.4142135623730951 < pointTol)
            return true;
        const double det = dP[1] * dQ[0] - dQ[1] * dP[0];
        // Tested before it divides; u and v keep the last finite iterate.
        if (!(std::fabs(det) > MIN_DETERMINANT))
            return false;
        const double du = (dQ[0] * diff[1] - dQ[1] * diff[0]) / det;
        const double dv = (diff[1] * dP[0] - dP[1] * diff[0]) / det;
        double nextS = s - du, nextT = t - dv;
        if (!std::isfinite(nextS) || !std::isfinite(nextT))
            return false;
        const bool movedS = clampInto(domainA, nextS);
        const bool movedT = clampInto(domainB, nextT);
        const bool moved = movedS || movedT;
        stuck = moved && movedBefore;
        movedBefore = moved;
        converged = std::fabs(du) < parameterTol && std::fabs(dv) < parameterTol;
        s = nextS;
        t = nextT;
        u = s;
        v = t;
    }
    return converged;
}

IntersectionClass intersection(QEL_NurbsCurve2d_ptr const& A, QEL_NurbsCurve2d_ptr const& B,
                               ListOfQEL_2dPoint& points, QEL_ListOfDouble& parametersOnA,
                               QEL_ListOfDouble& parametersOnB)
{
    if (A.IsNull() || B.IsNull() || !A->isValid() || !B->isValid())
        return Failure;
    points.RemoveAll(true);
    parametersOnA.RemoveAll(true);
    parametersOnB.RemoveAll(true);
    // The subdivision inserts knots: it works on copies.
    const QEL_NurbsCurve2d_ptr copyA(A->clone()), copyB(B->clone());
    if (copyA.IsNull() || copyB.IsNull())
        return Failure;
    auto whole = [](QEL_NurbsCurve2d_ptr const& copy) {
        NurbsCurve2dInPlaceProxy proxy;
        proxy.curve = copy;
        proxy.lastControlPoint = static_cast<int>(copy->getControlPointCount()) - 1;
        proxy.lastKnot = knotCount(copy) - 1;
        return proxy;
    };
    NurbsCurve2dInPlaceProxy proxyA = whole(copyA), proxyB = whole(copyB);
    int splitsLeft = MAX_SPLITS;
    SubcurveData dataA{&proxyA, &parametersOnA, 0, &splitsLeft}, dataB{&proxyB, &parametersOnB, 0, &splitsLeft};
    const int result = intersectInPlace(dataA, dataB, points, 0);

    bool refined = true;
    ListOfQEL_2dPoint keptPoints;
    QEL_ListOfDouble keptA, keptB;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double uS = parametersOnA[i], vS = parametersOnB[i];
        double uC = uS, vC = vS;
        if (!closestParameter(A, points[i], uS, uC) || !closestParameter(B, points[i], vS, vC)) {
            uC = uS;
            vC = vS;
        }
        double uN = uC, vN = vC;
        refined = improveAccurancy(A, B, uC, vC, uN, vN, REFINE_POINT_TOLERANCE, REFINE_PARAMETER_TOLERANCE,
                                   REFINE_ITERATIONS) &&
                  refined;
        // The closest of the three pairs, the refined one first. A refined pair that cannot be
        // evaluated (the last Newton step is not evaluated by the iteration) is no refinement.
        double u = uN, v = vN, best = squaredGap(A, B, uN, vN);
        if (!(best < HUGE_VAL))
            refined = false;
        for (auto pair : {std::make_pair(uC, vC), std::make_pair(uS, vS)}) {
            const double gap = squaredGap(A, B, pair.first, pair.second);
            if (gap < best) {
                best = gap;
                u = pair.first;
                v = pair.second;
            }
        }
        // A Newton step may end a rounding beyond a domain end: the crossing stays on both curves.
        A->getDomain().ropeValue(u);
        B->getDomain().ropeValue(v);
        const QEL_2dPoint x = A->getPointAt(u, QEL_LIMIT_FROM_BELOW);
        // A crossing is one only where both curves can be evaluated.
        if (!usable(x) || !usable(B->getPointAt(v, QEL_LIMIT_FROM_BELOW)))
            refined = false;
        // Two leaves that found one crossing from both sides of a split refine to one point.
        bool repeated = false;
        for (std::size_t j = 0; j < keptPoints.size() && !repeated; ++j)
            repeated = keptPoints[j].DistSqr(x) <= FOUND_SAME_SQR;
        if (repeated)
            continue;
        keptPoints.Append(x);
        keptA.Append(u);
        keptB.Append(v);
    }
    points = keptPoints;
    parametersOnA = keptA;
    parametersOnB = keptB;
    return refined ? static_cast<IntersectionClass>(result) : Failure;
}

} // namespace QEL_IntersectionUtils
