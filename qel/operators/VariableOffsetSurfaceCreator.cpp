/*
 * Offsets a surface along its normals by a distance that a second, scalar surface gives at each
 * parameter point. After the input checks, a clone of the NURBS input has its control points moved
 * by the offsets sampled at the Greville points. Repeated passes then compare the clone at those
 * points with the wanted offset position and feed the difference back into the control points,
 * until the error stops falling enough. What a parameter direction contributes (samples, weights,
 * boundary curves, repeated control points) is prepared once before the first move and only read
 * afterwards.
 */
#include "qel/operators/VariableOffsetSurfaceCreator.h"
#include "qel/operators/OffsetSurfaceCreator.h"

#include <cmath>
#include <limits>
#include <vector>

#include "qel/foundation/PointNets.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/DistUtils.h"

namespace {

constexpr double kSeamTolerance = 1.490116119385e-8;
constexpr double kClosedTolerance = 0.0001;
// Compared with the squared length of du x dv, so a normal counts as sound above a length of 1e-6.
constexpr double kDegenerateNormal = 1e-12;
// An absolute distance in model units, not relative to the length of the row.
constexpr double kStraightRow = 0.001;
constexpr size_t kMaxPasses = 30;
// Applied to squared lengths: 0.998001 is 0.999 squared, so the error length itself has to fall
// below 99.9 % of the previous one.
constexpr double kProgress = 0.998001;

QEL_ParamDirection otherOf(QEL_ParamDirection d) { return d == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U; }

// The parameter point whose coordinate d is a and whose other coordinate is b.
void place(QEL_ParamDirection d, double a, double b, double& u, double& v)
{
    u = d == QEL_PARAM_U ? a : b;
    v = d == QEL_PARAM_U ? b : a;
}

// du x dv with the given limit sides; unset when the surface does not evaluate.
QEL_3dVector crossNormal(QEL_Surface3d const& s, double u, double v, QEL_LimitSide su, QEL_LimitSide sv)
{
    QEL_3dPoint p;
    QEL_3dVector du, dv;
    if (!s.evalDeriv1At(u, v, p, du, dv, su, sv))
        return QEL_3dVector::Unset;
    // Not normalised, so that the caller can tell a degenerate point by the length.
    return CrossProduct(du, dv);
}

// The direction's parameters at which the offset is sampled and their basis weights.
struct Direction {
    // -1 when the direction is not closed; a value k of 0 or more means closed with continuity k
    // across the seam.
    int seamContinuity = -1;
    size_t count = 0;       // control points
    size_t independent = 0; // control points that do not repeat across a closed seam
    // On closed clamped knots the end flag is cleared, because the last control row is the first
    // one again.
    bool clamped[2] = {false, false};
    QEL_CurveOnSurface3d_ptr boundary[2]; // at the clamped start and end
    // Both lists hold one entry for each independent control point, under the same index i.
    std::vector<double> greville;
    std::vector<double> weight;

    // The end is looked for at independent - 1, not count - 1, as repeated control points have no
    // samples. With a single independent control point the start wins.
    bool onClampedEnd(size_t i, int* end = nullptr) const
    {
        for (int e = 0; e < 2; ++e)
            if (clamped[e] && i == (e == 0 ? 0 : independent - 1)) {
                if (end)
                    *end = e;
                return true;
            }
        return false;
    }
};

// Value of basis function `index` at t; 0 when t lies beyond its support or does not evaluate.
double basisValue(QEL_KnotVector const& knots, size_t index, double t)
{
    // Only the first p + 1 entries of the table are read: the functions that are non-zero on the
    // span, from span - p to span. For degree 3 and span 5 these are functions 2 to 5, and index 4
    // reads table[2]. The test span < p keeps the unsigned subtraction from wrapping.
    const size_t p = knots.getDegree();
    std::vector<double> table((p + 1) * (p + 1));
    size_t span = 0;
    if (!knots.evaluateNurbsBasis(t, span, table.data(), QEL_LIMIT_FROM_BELOW) || span < p)
        return 0.0;
    const size_t first = span - p;
    return index >= first && index <= span ? table[index - first] : 0.0;
}

bool prepareDirection(QEL_NurbsSurface3d_ptr const& S, QEL_ParamDirection d, Direction& out)
{
    QEL_Surface3d_ptr surface(S);
    const QEL_KnotVector& knots = S->getKnotVector(d);
    const QEL_Interval domain = S->getDomain(d);
    out.seamContinuity = S->getSeamContinuity(d, kSeamTolerance);
    if (out.seamContinuity < -1)
        out.seamContinuity = -1;
    out.count = S->getControlPointCount(d);
    // Guarantees at least one independent control point, so the subtraction for independent below
    // cannot wrap.
    if (out.count < static_cast<size_t>(out.seamContinuity + 2))
        return false;
    const QEL_SurfaceSide sides[2][2] = {{QEL_SIDE_U_MIN, QEL_SIDE_U_MAX}, {QEL_SIDE_V_MIN, QEL_SIDE_V_MAX}};
    for (int e = 0; e < 2; ++e)
        out.clamped[e] = knots.isClampedKnotVector(e == 0 ? QEL_CURVE_START : QEL_CURVE_END);
    // Closed on clamped knots only the last control row repeats the first, whatever the seam's
    // continuity; on periodic knots the last k + 1 do.
    const bool clampedClosed = out.seamContinuity >= 0 && out.clamped[0] && out.clamped[1];
    // With 10 control points and seam continuity 2, periodic knots leave 7 independent ones, while
    // closed clamped knots leave 9.
    out.independent = out.count - (clampedClosed ? 1 : static_cast<size_t>(out.seamContinuity + 1));
    // Has to come after clampedClosed is computed and before the boundary curves are made. If the
    // flag stayed set, the last independent row, which lies inside the surface, would be treated
    // as a boundary row.
    if (clampedClosed)
        out.clamped[1] = false;
    for (int e = 0; e < 2; ++e) {
        if (out.clamped[e]) {
            out.boundary[e].Create(new QEL_CurveOnSurface3d(sides[d == QEL_PARAM_V ? 1 : 0][e], surface));
            if (!out.boundary[e]->isValid())
                return false;
        }
    }
    QEL_ListOfDouble g;
    if (!knots.getGrevilleAbscissae(g) || g.size() < out.independent)
        return false;
    // Sets the end samples exactly on the domain ends, so that they lie on the boundary curves
    // used for the closest point search.
    if (out.clamped[0])
        g[0] = domain.getMin();
    if (out.clamped[1])
        g[g.size() - 1] = domain.getMax();
    out.greville.clear();
    out.weight.clear();
    for (size_t i = 0; i < out.independent; ++i) {
        double t = g[i];
        size_t index = i;
        // Before the start of a closed direction: the same point one period on.
        if (t < domain.getMin()) {
            // With the domain 0 to 10 and 7 independent control points, t = -1 of control point 0
            // becomes 9. The basis function that counts there is that of its repeat, control point
            // 7.
            t += domain.getLength();
            index += out.independent;
        }
        out.greville.push_back(t);
        out.weight.push_back(basisValue(knots, index, t));
    }
    return true;
}

// Whether the control points of the row lie within kStraightRow of the line through its ends.
bool straight(ListOfQEL_3dPoint const& row)
{
    if (row.size() < 3)
        return true;
    const QEL_3dPoint& a = row[0];
    const QEL_3dVector axis = row[row.size() - 1] - a;
    const double length2 = axis * axis;
    for (size_t k = 1; k + 1 < row.size(); ++k) {
        const QEL_3dVector w = row[k] - a;
        // When the two ends coincide there is no axis; s = 0 then measures the distance to the
        // first point, so a closed row is straight only if it shrinks to nearly a point.
        const double s = length2 > 0.0 ? (w * axis) / length2 : 0.0;
        // Written as a negated comparison so that a NaN distance counts as not straight.
        if (!((w - s * axis).Length() < kStraightRow))
            return false;
    }
    return true;
}

// Moves control point (i, j) of R by the entry (i mod mu, j mod mv) of the matrix.
bool moveNet(QEL_NurbsSurface3d& R, MatrixOfQEL_3dPoint const& shift)
{
    // The matrix covers the independent control points only; the modulo gives each repeat the same
    // move as its original, which keeps a closed surface closed. With 10 rows and mu = 7, rows 7,
    // 8 and 9 take the shifts of rows 0, 1 and 2.
    const size_t nu = R.getControlPointCount(QEL_PARAM_U), nv = R.getControlPointCount(QEL_PARAM_V);
    const size_t mu = shift.rowCount(), mv = shift.columnCount();
    MatrixOfQEL_3dPoint net;
    if (mu == 0 || mv == 0 || !R.getControlPoints(net))
        return false;
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j)
            net(i, j) += shift(i % mu, j % mv) - QEL_3dPoint::Origin;
    return R.setControlPoints(net);
}

} // namespace

QEL_VariableOffsetSurfaceCreator::QEL_VariableOffsetSurfaceCreator() = default;
QEL_VariableOffsetSurfaceCreator::~QEL_VariableOffsetSurfaceCreator() = default;

// Clears the results of an earlier run first, so a failure leaves m_result empty. Failed checks
// append a code: 2 for the surface, 4 for the law, 5 for the orientation, 3 for a surface that is
// not NURBS. A failure inside runTrivialMethod() appends none.
bool QEL_VariableOffsetSurfaceCreator::run()
{
    m_progress.RemoveAll(true);
    m_result.Clear();
    if (!m_surface.IsValid() || !m_surface->isValid()) {
        m_progress.Append(2);
        return false;
    }
    if (!m_law.IsValid() || !m_law->isValid()) {
        m_progress.Append(4);
        return false;
    }
    QEL_Interval range;
    m_law->getBoundingBox(range);
    // A law that is zero throughout needs only a copy; as this comes before the other checks, it
    // also succeeds for surfaces that are not NURBS.
    if (range[0] == 0.0 && range[1] == 0.0) {
        m_result = QEL_Surface3d_ptr(m_surface->clone());
        return m_result.IsValid();
    }
    // Lets one pair (u, v) address both the surface and the law. This changes the law object
    // itself, and the change remains if a later check fails.
    m_law->setDomain(QEL_PARAM_U, m_surface->getDomain(QEL_PARAM_U));
    m_law->setDomain(QEL_PARAM_V, m_surface->getDomain(QEL_PARAM_V));
    if (!orientationConsistent(QEL_PARAM_U) || !orientationConsistent(QEL_PARAM_V)) {
        m_progress.Append(5);
        return false;
    }
    if (!m_surface.IsAKindOf("QEL_NurbsSurface3d")) {
        m_progress.Append(3);
        return false;
    }
    return runTrivialMethod();
}

// Compares the normals on both sides of the seam and of each inner discontinuity. Where they
// differ by more than m_maxAngle, the offset would pull the two sides apart.
bool QEL_VariableOffsetSurfaceCreator::orientationConsistent(QEL_ParamDirection d) const
{
    const QEL_Surface3d& s = *m_surface;
    const QEL_ParamDirection o = otherOf(d);
    const QEL_Interval dd = s.getDomain(d);
    const QEL_Interval od = s.getDomain(o);
    // The pair fails when both normals are sound and they do not point the same way.
    auto agree = [&](double a, QEL_LimitSide sideA, double b, QEL_LimitSide sideB) {
        // Seven samples, both ends included: a domain from 0 to 3 is tested at 0, 0.5, 1 and so on
        // up to 3.
        for (int k = 0; k <= 6; ++k) {
            const double t = od.getMin() + od.getLength() * k / 6.0;
            double u1, v1, u2, v2;
            place(d, a, t, u1, v1);
            place(d, b, t, u2, v2);
            const QEL_LimitSide o0 = QEL_LIMIT_FROM_BELOW;
            const QEL_3dVector n1 = crossNormal(s, u1, v1, d == QEL_PARAM_U ? sideA : o0, d == QEL_PARAM_V ? sideA : o0);
            const QEL_3dVector n2 = crossNormal(s, u2, v2, d == QEL_PARAM_U ? sideB : o0, d == QEL_PARAM_V ? sideB : o0);
            // Points without a usable normal, such as a pole, say nothing about orientation and
            // are passed over.
            if (n1 == QEL_3dVector::Unset || n2 == QEL_3dVector::Unset)
                continue;
            if (n1 * n1 > kDegenerateNormal && n2 * n2 > kDegenerateNormal &&
                !n1.isParallelWithSameOrientation(n2, m_maxAngle))
                return false;
        }
        return true;
    };
    // The end is approached from below and the start from above, so both limits are taken from
    // inside the domain.
    if (s.isClosed(d, kClosedTolerance) &&
        !agree(dd.getMax(), QEL_LIMIT_FROM_BELOW, dd.getMin(), QEL_LIMIT_FROM_ABOVE))
        return false;
    QEL_ListOfDouble inner;
    if (s.getInnerDiscontinuities(d, inner, 1, true, true))
        for (size_t k = 0; k < inner.size(); ++k)
            if (inner[k] > dd.getMin() && inner[k] < dd.getMax() &&
                !agree(inner[k], QEL_LIMIT_FROM_BELOW, inner[k], QEL_LIMIT_FROM_ABOVE))
                return false;
    return true;
}

// The input's inner C0 knots and the rows meeting there, recorded before the move and made
// position-continuous again after it, as the offset surface creator does.
void QEL_VariableOffsetSurfaceCreator::determineC0data(C0Record& record, QEL_NurbsSurface3d_ptr const& surface)
{
    QEL_OffsetSurfaceCreator::determineC0data(record.parameters, record.prevKnots, record.nextKnots, record.indices,
                                              record.c1Rows, record.g1Rows, surface);
}

// Has to follow each moveNet(), since that moves the rows meeting at a C0 knot independently. The
// record is only read, so the one taken from the input serves all passes.
void QEL_VariableOffsetSurfaceCreator::restoreC0conti(C0Record const& record, QEL_NurbsSurface3d_ptr& surface)
{
    QEL_OffsetSurfaceCreator::restoreC0conti(record.parameters, record.prevKnots, record.nextKnots, record.indices,
                                             record.c1Rows, record.g1Rows, surface);
}

bool QEL_VariableOffsetSurfaceCreator::runTrivialMethod()
{
    const QEL_NurbsSurface3d_ptr S(m_surface);
    if (!S.IsValid() || !m_law.IsValid())
        return false;
    const QEL_Surface3d_ptr surface(S);
    const QEL_Surface1d& L = *m_law;
    Direction dir[2];
    if (!prepareDirection(S, QEL_PARAM_U, dir[0]) || !prepareDirection(S, QEL_PARAM_V, dir[1]))
        return false;
    const size_t mu = dir[0].independent, mv = dir[1].independent;
    const std::vector<double>& gu = dir[0].greville;
    const std::vector<double>& gv = dir[1].greville;

    C0Record record;
    determineC0data(record, S);

    // Initial offset at the Greville points.
    MatrixOfQEL_3dPoint shift(mu, mv);
    for (size_t i = 0; i < mu; ++i)
        for (size_t j = 0; j < mv; ++j) {
            const double l = L.getPointAt(gu[i], gv[j], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            const QEL_3dVector n = S->getNormalAt(gu[i], gv[j], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            // One sample without a finite law value or a normal fails the whole run, unlike in the
            // passes below, where such a point merely keeps its place.
            if (!std::isfinite(l) || isUnset(l) || n == QEL_3dVector::Unset)
                return false;
            shift(i, j) = QEL_3dPoint::Origin + l * n;
        }
    QEL_NurbsSurface3d_ptr R(S->clone());
    if (!R.IsValid() || !moveNet(*R, shift))
        return false;
    restoreC0conti(record, R);

    // Rows of S whose control points lie on a line need no basis weight.
    std::vector<bool> straightU(mu), straightV(mv);
    // Row i has a fixed u index and runs along v, so its straightness decides about the v weight.
    // Cutting it to mv leaves out points repeated across the seam.
    for (size_t i = 0; i < mu; ++i) {
        ListOfQEL_3dPoint row;
        S->getControlPointRow(QEL_PARAM_U, i, row);
        row.resize(std::min(row.size(), mv));
        straightU[i] = straight(row);
    }
    for (size_t j = 0; j < mv; ++j) {
        ListOfQEL_3dPoint row;
        S->getControlPointRow(QEL_PARAM_V, j, row);
        row.resize(std::min(row.size(), mu));
        straightV[j] = straight(row);
    }

    QEL_Interval uRange = S->getDomain(QEL_PARAM_U), vRange = S->getDomain(QEL_PARAM_V);
    // Makes the first pass count as progress, whatever finite error it measures.
    double previous = std::numeric_limits<double>::max();
    for (size_t pass = 0; pass < kMaxPasses; ++pass) {
        double largest = 0.0;
        for (size_t i = 0; i < mu; ++i)
            for (size_t j = 0; j < mv; ++j) {
                int endU = -1, endV = -1;
                const bool onU = dir[0].onClampedEnd(i, &endU);
                const bool onV = dir[1].onClampedEnd(j, &endV);
                if (onU && onV) {
                    // At a corner clamped in both directions the surface passes through the
                    // control point, which the initial offset has already placed. The entry still
                    // holds an earlier shift and must be zeroed, or moveNet() would add that
                    // again.
                    shift(i, j) = QEL_3dPoint::Origin;
                    continue;
                }
                const QEL_3dPoint Q = R->getPointAt(gu[i], gv[j]);
                double u = gu[i], v = gv[j];
                QEL_3dPoint foot;
                if (onU) {
                    // The search gets a copy, so vRange stays whole for the following points.
                    QEL_Interval range = vRange;
                    // On a clamped edge the foot is sought along the boundary curve only, and u
                    // stays at gu[i]. The edge of the result is thus measured against the edge of
                    // the input and not against its interior.
                    QEL_DistUtils::closestPoint(Q, QEL_Curve3d_ptr(dir[0].boundary[endU]), gv[j], range, foot, &v,
                                                nullptr, nullptr);
                } else if (onV) {
                    QEL_Interval range = uRange;
                    QEL_DistUtils::closestPoint(Q, QEL_Curve3d_ptr(dir[1].boundary[endV]), gu[i], range, foot, &u,
                                                nullptr, nullptr);
                } else {
                    QEL_Interval ru = uRange, rv = vRange;
                    QEL_2dPoint uv(u, v);
                    QEL_DistUtils::closestPoint(Q, surface, QEL_2dPoint(gu[i], gv[j]), ru, rv, foot, &uv, nullptr,
                                                nullptr);
                    u = uv[0];
                    v = uv[1];
                }
                // Without usable parameters from the search, the sample's own Greville point
                // serves as the foot.
                if (!std::isfinite(u) || !std::isfinite(v) || isUnset(u) || isUnset(v)) {
                    u = gu[i];
                    v = gv[j];
                }
                const double l = L.getPointAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
                const QEL_3dVector n = S->getNormalAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
                // The vector from the present position to the wanted one, that is, the move still
                // lacking at this sample.
                const QEL_3dVector e = (S->getPointAt(u, v) + l * n) - Q;
                // One test catches a non-finite law value, normal or point, since each makes e * e
                // non-finite. The point then stays out of the error and is not moved in this pass.
                if (!std::isfinite(e * e)) {
                    shift(i, j) = QEL_3dPoint::Origin;
                    continue;
                }
                largest = std::max(largest, e * e);
                double w = 1.0;
                if (!straightU[i])
                    w *= dir[1].weight[j];
                if (!straightV[j])
                    w *= dir[0].weight[i];
                // Moving one control point moves its sample only by a part, so the correction is
                // enlarged; the square root holds it below e / w, as neighbouring control points
                // move too. With both weights 2/3, w is 4/9 and e is scaled by 1.5. A weight of 0
                // would divide by zero, so e is then used as it is.
                shift(i, j) = QEL_3dPoint::Origin + (w > 0.0 ? e / std::sqrt(w) : e);
            }
        // A pass whose error no longer falls by 0.1 % is not applied.
        if (!(largest < kProgress * previous))
            break;
        // Reached only after enough progress; otherwise the loop has ended before the move, and R
        // stays as this pass measured it.
        previous = largest;
        if (!moveNet(*R, shift))
            return false;
        restoreC0conti(record, R);
    }
    // Set only here, once all moves have succeeded. Running out of passes is no failure: the
    // surface is accepted with whatever error remains.
    m_result = R;
    return m_result.IsValid();
}
