/*
 * Offsets a NURBS surface by moving its control points while degrees, knots and parameterisation
 * stay, which is why trim loops can be copied as they are. Each distinct control point first moves
 * by the offset vector at its Greville point; correction passes then pull the result towards the
 * exact offset until the deviation is within tolerance or hardly falls. After every move the
 * recorded seam conditions and flat border rows are restored, and only then is the deviation
 * measured. Per-direction data is prepared from the input once and shared by all steps.
 */
#include <cmath>
#include <vector>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/OffsetSurfaceCreator.h"
#include "qel/operators/detail/OffsetSurfaceFaces.h"
#include "qel/operators/detail/OffsetSurfaceSeams.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/FaceTrim.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

// Distance within which control points count as lying in a plane or on a line.
const double kRough = 0.001;
const int kMaxPasses = 30;
const size_t kMaxFlatRows = 4;

QEL_ParamDirection direction(int d)
{
    return d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
}

bool finite(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p != QEL_3dPoint::Unset;
}

// What one direction of the input contributes: knots, distinct control points, Greville points
// with the basis value of each control point there, and the exact boundary curves of its clamped ends.
struct Direction {
    QEL_Interval domain;
    // Negative when the direction is open.
    int seam = -1;
    QEL_KnotVector knots;
    // The number of control points and the number of distinct ones; in a closed direction those
    // from index m on repeat the first ones.
    size_t n = 0, m = 0;
    bool clamped[2] = {false, false};
    QEL_Curve3d_ptr boundary[2];
    QEL_ListOfDouble greville;
    // Value of a control point's own basis function at its Greville point, that is, how strongly
    // the surface there follows the control point.
    std::vector<double> weight;
    size_t flatRows[2] = {0, 0};
    QEL_Plane plane[2];
    std::vector<bool> straight;
};

bool setupDirection(QEL_NurbsSurface3d const& s, QEL_Surface3d_ptr const& offset, int d, Direction& dir)
{
    const QEL_ParamDirection pd = direction(d);
    dir.domain = s.getDomain(pd);
    dir.seam = s.getSeamContinuity(pd, 1.490116119385e-08);
    dir.knots = s.getKnotVector(pd);
    dir.n = s.getControlPointCount(pd);
    // Ten control points with seam continuity 2 leave seven distinct ones; 7, 8 and 9 repeat 0, 1
    // and 2. An open direction keeps m equal to n.
    dir.m = dir.seam >= 0 && static_cast<size_t>(dir.seam) + 1 < dir.n ? dir.n - static_cast<size_t>(dir.seam) - 1 : dir.n;
    const QEL_SurfaceSide sides[2][2] = {{QEL_SIDE_U_MIN, QEL_SIDE_U_MAX}, {QEL_SIDE_V_MIN, QEL_SIDE_V_MAX}};
    for (int side = 0; side < 2; ++side) {
        dir.clamped[side] = dir.knots.isClampedKnotVector(side == 0 ? QEL_CURVE_START : QEL_CURVE_END);
        // The border is taken from the offset, not from the input, since the corrections search
        // their targets on it.
        if (dir.clamped[side])
            dir.boundary[side].Create(new QEL_CurveOnSurface3d(sides[d][side], offset));
    }
    if (!dir.knots.getGrevilleAbscissae(dir.greville) || dir.greville.size() != dir.n || dir.m == 0)
        return false;
    // At a clamped end the abscissa equals the domain end in theory; setting it removes rounding.
    // The last entry must be set before the list is cut to m entries.
    if (dir.clamped[0])
        dir.greville[0] = dir.domain.getMin();
    if (dir.clamped[1])
        dir.greville[dir.n - 1] = dir.domain.getMax();
    dir.greville.resize(dir.m);
    dir.weight.assign(dir.m, 0.0);
    const size_t p = dir.knots.getDegree();
    std::vector<double> table((p + 1) * (p + 1));
    for (size_t i = 0; i < dir.m; ++i) {
        size_t function = i;
        // A closed direction's abscissa below the domain is the control point's repeat one period on.
        if (dir.greville[i] < dir.domain.getMin()) {
            // In a domain of 0 to 1, abscissa -0.1 becomes 0.9, where the basis function of the
            // repeat, index i + m, is the one that counts.
            dir.greville[i] += dir.domain.getLength();
            function = i + dir.m;
        }
        size_t span = 0;
        if (!dir.knots.evaluateNurbsBasis(dir.greville[i], span, table.data(), QEL_LIMIT_FROM_BELOW))
            return false;
        // At a span only functions span - p to span are non-zero. For degree 3, span 5 and
        // function 4 the column is 2. Signed arithmetic is needed as the difference can be
        // negative; outside the table the weight stays 0.
        const long column = static_cast<long>(p) - static_cast<long>(span) + static_cast<long>(function);
        if (column >= 0 && column <= static_cast<long>(p))
            dir.weight[i] = table[static_cast<size_t>(column)];
    }
    return true;
}

// The control point of index k in direction d and r in the other one.
bool readPoint(QEL_NurbsSurface3d const& s, int d, size_t k, size_t r, QEL_3dPoint& p)
{
    return d == 0 ? s.getControlPoint(k, r, p) : s.getControlPoint(r, k, p);
}

// Counts the boundary rows that lie in the tangent plane of a clamped side of an open direction
// and moves that plane by the offset.
void findFlatRows(QEL_NurbsSurface3d const& s, Direction& dir, Direction const& other, int d, double offset)
{
    const double mid = other.knots.getDomain().getMid();
    for (int side = 0; side < 2; ++side) {
        // Such a side keeps a count of 0 and is later left alone by keepFlatRows.
        if (!dir.clamped[side] || dir.seam >= 0)
            continue;
        const QEL_Interval domain = dir.knots.getDomain();
        const double t = side == 0 ? domain.getMin() : domain.getMax();
        QEL_3dPoint p;
        QEL_3dVector su, sv;
        const bool ok = d == 0 ? s.evalDeriv1At(t, mid, p, su, sv) : s.evalDeriv1At(mid, t, p, su, sv);
        QEL_Plane plane(p, CrossProduct(su, sv));
        // A unit normal has squared length 1. Where the derivatives vanish or are parallel there
        // is no usable normal, and the negated test also rejects NaN.
        if (!ok || !finite(p) || !(plane.getNormal().LengthSqr() > 0.5))
            continue;
        size_t count = 0;
        // Counts inwards from the border and stops at the first row with a point off the plane, so
        // the flat rows are always adjacent to the side.
        for (size_t k = 0; k < dir.n; ++k) {
            const size_t row = side == 0 ? k : dir.n - 1 - k;
            bool flat = true;
            for (size_t r = 0; r < other.n && flat; ++r) {
                QEL_3dPoint q;
                flat = readPoint(s, d, row, r, q) && plane.getDistanceTo(q) < kRough;
            }
            if (!flat)
                break;
            ++count;
        }
        // With six flat rows only the four next to the border are held.
        dir.flatRows[side] = count < kMaxFlatRows ? count : kMaxFlatRows;
        // The offset of a planar strip lies in the plane shifted along its normal, so the moved
        // plane is where these rows belong.
        if (count > 0)
            plane.setOrigin(plane.getOrigin() + offset * plane.getNormal());
        dir.plane[side] = plane;
    }
}

// Puts the flat boundary rows back onto their moved tangent planes (a single row is left alone).
void keepFlatRows(QEL_NurbsSurface3d& t, Direction const& dir, Direction const& other, int d)
{
    for (int side = 0; side < 2; ++side) {
        if (dir.flatRows[side] <= 1)
            continue;
        // Each point goes to its closest point on the plane, so only its distance from the plane
        // is corrected and not its position within it.
        for (size_t k = 0; k < dir.flatRows[side]; ++k) {
            const size_t row = side == 0 ? k : dir.n - 1 - k;
            for (size_t r = 0; r < other.n; ++r) {
                QEL_3dPoint q, foot;
                if (!readPoint(t, d, row, r, q) || !dir.plane[side].getClosestPoint(q, foot))
                    continue;
                if (d == 0)
                    t.setControlPoint(row, r, foot);
                else
                    t.setControlPoint(r, row, foot);
            }
        }
    }
}

// Rows of index i in d whose distinct control points lie on a line along the other direction.
void findStraightRows(QEL_NurbsSurface3d const& s, Direction& dir, Direction const& other, int d)
{
    // The flags are used to decide how far a correction is damped, so they are read from the input
    // before it is distorted by moves.
    dir.straight.assign(dir.m, false);
    for (size_t i = 0; i < dir.m; ++i) {
        // One or two distinct points cannot deviate from a line.
        if (other.m < 3) {
            dir.straight[i] = true;
            continue;
        }
        QEL_3dPoint first, last;
        if (!readPoint(s, d, i, 0, first) || !readPoint(s, d, i, other.m - 1, last))
            continue;
        const QEL_Line3d line(first, last);
        bool straight = true;
        // Interior points are checked against the chord between the first and last distinct point;
        // repeats in a closed direction are not looked at.
        for (size_t r = other.m - 2; r >= 1 && straight; --r) {
            QEL_3dPoint q;
            straight = readPoint(s, d, i, r, q) && line.getDistanceTo(q) < kRough;
        }
        dir.straight[i] = straight;
    }
}

// Adds the move of each distinct control point to it and to its repeats; false when a move is not finite.
bool addMoves(QEL_NurbsSurface3d& t, std::vector<QEL_3dVector> const& moves, Direction const& u, Direction const& v)
{
    for (size_t i = 0; i < u.n; ++i)
        for (size_t j = 0; j < v.n; ++j) {
            QEL_3dPoint p;
            if (!t.getControlPoint(i, j, p))
                return false;
            // With seven distinct points in U and five in V, point (8, 2) takes entry 1 * 5 + 2 =
            // 7, the same as point (1, 2). Equal moves keep the closed seam together.
            p += moves[(i % u.m) * v.m + j % v.m];
            // A failure here leaves the surface partly moved, so the caller must drop it.
            if (!finite(p) || !t.setControlPoint(i, j, p))
                return false;
        }
    return true;
}

// The loop's trim curves, copied in trim order.
ListOfQEL_Curve2d_ptr loopCurves(QEL_FaceLoop_ptr const& loop)
{
    ListOfQEL_Curve2d_ptr curves;
    if (!loop.IsValid())
        return curves;
    for (size_t k = 0; k < loop->getTrimCount(); ++k) {
        QEL_FaceTrim_ptr trim = loop->getFaceTrim(k);
        QEL_Curve2d_ptr curve = trim.IsValid() ? trim->getTrimCurve(true) : QEL_Curve2d_ptr();
        // The curves are cloned so that the new face does not share them with the input. A trim
        // without a curve leaves an empty entry, which keeps the trim order intact.
        curves.Append(curve.IsValid() ? QEL_Curve2d_ptr(curve->clone()) : QEL_Curve2d_ptr());
    }
    return curves;
}

// Copies the loops of every input face onto the same-parameterised result surface.
bool copyLoops(qel_detail::FaceAccess const& in, qel_detail::FaceAccess const& out, QEL_Surface3d_ptr const& surface)
{
    // Faces are written under the same index as in the input, so the first one that fails ends the
    // copy.
    for (size_t f = 0; f < in.count(); ++f) {
        size_t start = 0;
        if (in.trivialOuter(f)) {
            if (!qel_detail::takeTrivialOuterLoop(in, f, out, f, surface))
                return false;
            start = 1;
        }
        ListOfListOfQEL_Curve2d_ptr inner;
        for (size_t l = start; l < in.loopCount(f); ++l) {
            ListOfQEL_Curve2d_ptr curves = loopCurves(in.loop(f, l));
            if (l == 0) {
                if (!out.setOuter(f, curves))
                    return false;
            } else {
                inner.Append(curves);
            }
        }
        if (inner.size() > 0 && !out.addLoops(f, inner))
            return false;
    }
    // Guards against faces that were accepted but did not end up as separate entries.
    return out.count() == in.count();
}

} // namespace

bool QEL_OffsetSurfaceCreator::runTrivialMethod()
{
    qel_detail::FaceAccess in;
    QEL_Surface3d_ptr base;
    if (m_geometry->IsAKindOf(QEL_Face::ClassName())) {
        in.face = QEL_Face_ptr(m_geometry);
        base = in.face->getSurface();
    } else if (m_geometry->IsAKindOf(QEL_MultiFace::ClassName())) {
        in.faces = QEL_MultiFace_ptr(m_geometry);
        base = in.faces->getSurface();
    } else {
        base = QEL_Surface3d_ptr(m_geometry);
    }
    QEL_NurbsSurface3d_ptr source(base);
    // Only a NURBS surface has control points to move; any other base ends the method here.
    if (!source.IsValid())
        return false;
    QEL_NurbsSurface3d const& s = *source;
    QEL_OffsetSurface_ptr exact;
    exact.Create(new QEL_OffsetSurface(base, m_offset));
    const QEL_Surface3d_ptr offset(exact);

    Direction dirs[2];
    // Both directions have to be complete before the flat rows are sought, because that search
    // reads the point count and knots of the other direction.
    for (int d = 0; d < 2; ++d)
        if (!setupDirection(s, offset, d, dirs[d]))
            return false;
    Direction &u = dirs[0], &v = dirs[1];
    for (int d = 0; d < 2; ++d)
        findFlatRows(s, dirs[d], dirs[1 - d], d, m_offset);
    // Recorded from the untouched input, since restore() applies these conditions again after the
    // control points have moved.
    qel_detail::SeamRecord record;
    determineC0data(record.parameters, record.prevKnots, record.nextKnots, record.indices, record.c1Rows,
                    record.g1Rows, source);

    // Work goes on in a clone; the input stays as the reference for planes, straight rows and
    // seams.
    QEL_NurbsSurface3d_ptr result(s.clone());
    if (!result.IsValid())
        return false;
    QEL_NurbsSurface3d& t = *result;
    // The seam conditions come first and the flat rows last, so where both touch a point the plane
    // decides.
    auto restore = [&]() {
        restoreC0conti(record.parameters, record.prevKnots, record.nextKnots, record.indices, record.c1Rows,
                       record.g1Rows, result);
        for (int d = 0; d < 2; ++d)
            keepFlatRows(t, dirs[d], dirs[1 - d], d);
    };

    // One offset vector per distinct control point, at its Greville point.
    std::vector<QEL_3dVector> moves(u.m * v.m);
    for (size_t i = 0; i < u.m; ++i)
        for (size_t j = 0; j < v.m; ++j) {
            QEL_3dPoint p, q;
            // One evaluation yields both points at the same parameters, and their difference is
            // the move.
            if (!exact->evalPointPairAt(u.greville[i], v.greville[j], p, q) || !finite(p) || !finite(q))
                return false;
            moves[i * v.m + j] = q - p;
        }
    if (!addMoves(t, moves, u, v))
        return false;
    restore();
    for (int d = 0; d < 2; ++d)
        findStraightRows(s, dirs[d], dirs[1 - d], d);

    // The offset is sampled once; only the result is evaluated again in each pass.
    QEL_ListOfDouble su, sv;
    MatrixOfQEL_3dPoint offsetNet, resultNet;
    QEL_ConstructionUtils::getDiscretization(offset, su, sv, offsetNet, nullptr, nullptr, QEL_ConstructionUtils::MinSize,
                                             QEL_ConstructionUtils::MinSize, 0, 0, 0, 0);
    const QEL_Surface3d_ptr resultSurface(result);
    auto measure = [&]() {
        // Writes the deviation members directly, so after the loop they describe the surface as
        // the last pass left it. Returns false when no usable number came out.
        QEL_ConstructionUtils::evalNet(resultSurface, su, sv, resultNet);
        m_surfaceDeviation =
            QEL_DistUtils::evalMaxDistFast(offset, resultSurface, su, sv, offsetNet, resultNet,
                                           &m_surfaceDeviationPointOnOffset, &m_surfaceDeviationPointOnResult,
                                           nullptr, nullptr);
        return std::isfinite(m_surfaceDeviation) && m_surfaceDeviation != QEL_UNSET;
    };
    if (!measure())
        return false;

    QEL_Interval ranges[2];
    for (int pass = 1;; ++pass) {
        for (size_t i = 0; i < u.m; ++i)
            for (size_t j = 0; j < v.m; ++j) {
                QEL_3dVector& move = moves[i * v.m + j];
                // The previous move has already been added, so it is cleared; a point skipped
                // below then stays where it is.
                move = QEL_3dVector();
                // Gives 0 or 1 for a clamped border and -1 elsewhere. In a closed direction index
                // n - 1 is never reached, since i ends at m.
                const int onU = i == 0 && u.clamped[0] ? 0 : i == u.n - 1 && u.clamped[1] ? 1 : -1;
                const int onV = j == 0 && v.clamped[0] ? 0 : j == v.n - 1 && v.clamped[1] ? 1 : -1;
                // Corners stay where the first placement put them.
                if (onU >= 0 && onV >= 0)
                    continue;
                QEL_3dPoint q, z = QEL_3dPoint::Unset;
                if (!t.evalPointAt(u.greville[i], v.greville[j], q))
                    continue;
                // Set again for every point, so nothing a search does to the ranges carries over
                // to the next one.
                ranges[0] = u.domain;
                ranges[1] = v.domain;
                // A border point is matched with the border curve and not with the whole surface,
                // which keeps the edge from being pulled inwards. The search starts at the point's
                // own Greville parameter.
                if (onU >= 0)
                    QEL_DistUtils::closestPoint(q, u.boundary[onU], v.greville[j], ranges[1], z, nullptr, nullptr,
                                                nullptr);
                else if (onV >= 0)
                    QEL_DistUtils::closestPoint(q, v.boundary[onV], u.greville[i], ranges[0], z, nullptr, nullptr,
                                                nullptr);
                else
                    QEL_DistUtils::closestPoint(q, offset, QEL_2dPoint(u.greville[i], v.greville[j]), ranges[0],
                                                ranges[1], z, nullptr, nullptr, nullptr);
                // A failed search corrects nothing.
                if (!finite(z))
                    continue;
                // Damps the correction by the point's basis values, except across a straight row.
                // With both weights at 2/3, as in a uniform cubic, the factor is 4/9; if only the
                // row of index i is straight it is 2/3, and if both rows are straight the full
                // step is taken.
                double factor = 1.0;
                if (!u.straight[i])
                    factor *= v.weight[j];
                if (!v.straight[j])
                    factor *= u.weight[i];
                move = factor * (z - q);
            }
        if (!addMoves(t, moves, u, v))
            return false;
        restore();
        // Saved before measure() overwrites the member.
        const double previous = m_surfaceDeviation;
        if (!measure())
            return false;
        // A pass must gain more than a thousandth: from 0.05 the deviation has to fall below
        // 0.04995 to go on. The last pass is not undone, even if it gained nothing.
        if (pass >= kMaxPasses || !(m_surfaceDeviation < 0.999 * previous) ||
            !(m_surfaceDeviation > m_deviationTolerance))
            break;
    }

    // The seam and flat-row rules divide by knot spans: a result they blew up is no result.
    for (size_t i = 0; i < u.n; ++i)
        for (size_t j = 0; j < v.n; ++j) {
            QEL_3dPoint p;
            if (!t.getControlPoint(i, j, p) || !finite(p))
                return false;
        }
    if (!in.face.IsValid() && !in.faces.IsValid()) {
        m_result = QEL_Geometry3d_ptr(result);
    } else {
        qel_detail::FaceAccess out;
        if (in.face.IsValid())
            out.face.Create(new QEL_Face(resultSurface, in.face->getGapTolerance(), in.face->getOutsideTolerance()));
        else
            out.faces.Create(
                new QEL_MultiFace(resultSurface, in.faces->getGapTolerance(), in.faces->getOutsideTolerance()));
        // Needs the finished surface, and works only because its parameter domain is that of the
        // input.
        if (!copyLoops(in, out, resultSurface))
            return false;
        out.closeLoopGaps();
        m_result = out.geometry();
    }
    copyHostCurves();
    return m_result.IsValid();
}
