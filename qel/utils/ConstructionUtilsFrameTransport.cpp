// Completion of surface rows by carrying reference rows through local frames.
#include "qel/utils/ConstructionUtils.h"

#include "qel/math/CoordinateSystem.h"
#include "qel/math/Interval.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/nurbs/NurbsSurfaceBase.h"
#include "qel/utils/detail/HomogeneousPoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Refills the inner control points of NURBS net rows with the shape of one or two reference rows,
// carried from row to row by local frames. completeSurface picks the reference rows from the side
// and the seam continuity, Rows hides which parameter direction is walked, and rowFrame builds a
// frame from a row's end points and the cross vectors there. The reference rows are held in frame
// coordinates, blended by the target row's position and mapped back out. Reads go to the original
// surface and writes to a copy, which replaces it after the last row.
constexpr double kSeamTolerance = 1.490116119385e-8;
// A frame whose normal is shorter than this share of |X| |W| counts as degenerate.
constexpr double kParallel = 1e-12;

bool finite(QEL_3dVector const& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The rows across direction d of the net: row r holds the points with index r along d.
class Rows {
public:
    // Keeps a reference to s, so s must outlive this object and stay unchanged while rows are
    // still read. The u direction is recognised by d == 0, so QEL_PARAM_U has to convert to 0.
    Rows(QEL_NurbsSurfaceBase const& s, int d) : m_s(s), m_d(d) {}
    std::size_t count() const { return m_s.getControlPointCount(m_d == 0 ? QEL_PARAM_U : QEL_PARAM_V); }
    std::size_t length() const { return m_s.getControlPointCount(m_d == 0 ? QEL_PARAM_V : QEL_PARAM_U); }
    double const* cp(std::size_t r, std::size_t x) const { return m_d == 0 ? m_s.getCP(r, x) : m_s.getCP(x, r); }
    bool point(std::size_t r, std::size_t x, QEL_3dPoint& p) const
    {
        return m_d == 0 ? m_s.getControlPoint(r, x, p) : m_s.getControlPoint(x, r, p);
    }
    // The cross derivative at the start (e = 0) or end (e = 1) of row r, whose parameter is g.
    bool crossDerivative(double g, int e, QEL_3dVector& T) const
    {
        const QEL_Interval along = m_s.getDomain(m_d == 0 ? QEL_PARAM_V : QEL_PARAM_U);
        const double t = along[e];
        // Nine doubles hold the point, the u derivative and the v derivative, three each. The
        // derivative across rows of constant u therefore starts at 3, and across rows of constant
        // v at 6.
        double out[9];
        const bool ok = m_d == 0 ? m_s.evaluate(g, t, out, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)
                                 : m_s.evaluate(t, g, out, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        if (!ok)
            return false;
        double const* d = out + (m_d == 0 ? 3 : 6);
        T = QEL_3dVector(d[0], d[1], d[2]);
        return true;
    }

private:
    QEL_NurbsSurfaceBase const& m_s;
    int m_d;
};

struct FrameSettings {
    // Up to 1 leaves W and N at unit length, 2 multiplies N by the chord length, and from 3 on W
    // is multiplied too. X keeps the full chord in each case.
    int scaling;
    bool netDifferences;
    bool keepCross;
};

// The frame of row r: origin at its start point, X to its end point, W from the summed cross
// vectors and N = X x W; false when it is degenerate.
bool rowFrame(Rows const& rows, std::size_t r, double g, double t, FrameSettings const& set,
              QEL_CoordinateSystem3d& frame)
{
    const std::size_t n = rows.count();
    const std::size_t last = rows.length() - 1;
    QEL_3dPoint A, B;
    if (!rows.point(r, 0, A) || !rows.point(r, last, B))
        return false;
    QEL_3dVector T[2];
    for (int e = 0; e < 2; ++e) {
        const std::size_t x = e == 0 ? 0 : last;
        if (!set.netDifferences) {
            if (!rows.crossDerivative(g, e, T[e]))
                return false;
            continue;
        }
        QEL_3dPoint here, prev, next;
        if (!rows.point(r, x, here))
            return false;
        // The outer rows have one neighbour and use that single difference. Inner rows mix both by
        // position: at t = 0.25 the step ahead counts 0.75 and the step behind 0.25.
        if (r == 0) {
            if (!rows.point(1, x, next))
                return false;
            T[e] = next - here;
        } else if (r == n - 1) {
            if (!rows.point(r - 1, x, prev))
                return false;
            T[e] = here - prev;
        } else {
            if (!rows.point(r - 1, x, prev) || !rows.point(r + 1, x, next))
                return false;
            T[e] = (1.0 - t) * (next - here) + t * (here - prev);
        }
    }
    const QEL_3dVector X = B - A;
    QEL_3dVector W = T[0] + T[1];
    QEL_3dVector N = CrossProduct(X, W);
    const double lengthX = X.Length();
    const double lengthN = N.Length();
    // The negated comparisons make a NaN count as degenerate too. The bound on N is relative to
    // |X| |W|, so it does not depend on the size of the surface.
    if (!finite(X) || !finite(W) || !(lengthX > 0.0) || !(lengthN > kParallel * lengthX * W.Length()))
        return false;
    N = N / lengthN;
    // N x X is perpendicular to chord and normal. With keepCross, W may stay slanted against X.
    if (!set.keepCross)
        W = CrossProduct(N, X);
    const double lengthW = W.Length();
    if (!(lengthW > 0.0))
        return false;
    W = W / lengthW;
    if (set.scaling > 1)
        N = lengthX * N;
    if (set.scaling > 2)
        W = lengthX * W;
    frame = QEL_CoordinateSystem3d(A, X, W, N);
    return finite(W) && finite(N) && frame.isRegular();
}

} // namespace

bool QEL_ConstructionUtils::completeSurface(QEL_ParamDirection dir, QEL_CurveSide side,
                                            QEL_NurbsSurface3d_ptr surface, int transportScaling,
                                            bool useNetDifferences, bool keepCrossDirection)
{
    if (surface.IsNull() || (dir != QEL_PARAM_U && dir != QEL_PARAM_V) || !surface->base().isValid())
        return false;
    QEL_NurbsSurfaceBase& S = surface->base();
    // Leaving small nets alone counts as success. The code below relies on it: each row has an
    // inner point to fill, and rows 0 and n - 1 have a neighbour for the net differences.
    if (S.getControlPointCount(QEL_PARAM_U) < 3 || S.getControlPointCount(QEL_PARAM_V) < 3)
        return true;
    // Frames and reference rows come from the surface as it was; the rows are written into work.
    const Rows rows(S, dir);
    QEL_NurbsSurfaceBase work(S);
    const std::size_t n = rows.count();
    const std::size_t m = rows.length();
    const std::size_t stride = S.getStride();
    const int seam = S.getSeamContinuity(dir, kSeamTolerance);
    const std::size_t c = static_cast<std::size_t>(std::max(seam, 0));
    const std::size_t first = side == QEL_CURVE_END ? 1 : 0;
    // A side naming one end gives first == last and a single reference row. Otherwise both ends
    // serve, except at seam continuity 0, where the start row is used alone.
    const std::size_t last = seam != 0 ? (side != QEL_CURVE_START ? 1 : 0) : (side == QEL_CURVE_END ? 1 : 0);
    if (c >= n)
        return true;
    QEL_ListOfDouble greville;
    if (!S.getGrevilleAbscissae(dir, greville) || greville.size() != n)
        return false;
    const QEL_Interval domain = S.getDomain(dir);
    auto position = [&](std::size_t r) { return domain.getBarycentricCoordinateOf(greville[r]); };
    const FrameSettings settings{transportScaling, useNetDifferences, keepCrossDirection};
    const QEL_CoordinateSystem3d world;

    // The reference rows in their own frames; a degenerate one changes nothing.
    std::vector<double> local[2];
    for (std::size_t e = first; e <= last; ++e) {
        const std::size_t r = e == 0 ? c : n - 1 - c;
        QEL_CoordinateSystem3d frame;
        if (!rowFrame(rows, r, greville[r], position(r), settings, frame))
            return true;
        const QEL_Transformation3d toLocal(world, frame);
        local[e].resize(m * stride);
        for (std::size_t x = 0; x < m; ++x)
            toLocal.applyTrafo(stride, rows.cp(r, x), local[e].data() + x * stride);
        if (!qel_detail::isSoundHomogeneous(local[e].data(), m, stride, false))
            return true;
    }

    std::vector<double> L(m * stride);
    std::vector<double> filled(m * stride);
    bool changed = false;
    // The reference rows themselves are not refilled. With n = 6 and c = 0, two references fill
    // rows 1 to 4, the start row alone fills 1 to 5 and the end row alone 0 to 4; with c = 1, two
    // references fill rows 2 and 3.
    for (std::size_t r = c + 1 - first; c + r + last < n; ++r) {
        QEL_CoordinateSystem3d frame;
        const double t = position(r);
        // A row with a degenerate frame keeps its points.
        if (!rowFrame(rows, r, greville[r], t, settings, frame))
            continue;
        for (std::size_t k = 0; k < L.size(); ++k)
            L[k] = first == last ? local[first][k] : (1.0 - t) * local[0][k] + t * local[1][k];
        const QEL_Transformation3d toWorld(frame, world);
        for (std::size_t x = 1; x + 1 < m; ++x)
            toWorld.applyTrafo(stride, L.data() + x * stride, filled.data() + x * stride);
        // The first and last points of filled are not computed, so the check leaves them out. It
        // covers the row before anything is copied, so a row is replaced at all its inner points
        // or not at all.
        if (!qel_detail::isSoundHomogeneous(filled.data() + stride, m - 2, stride, S.isRational()))
            continue;
        for (std::size_t x = 1; x + 1 < m; ++x)
            std::memcpy(dir == QEL_PARAM_U ? work.getCP(r, x) : work.getCP(x, r), filled.data() + x * stride,
                        stride * sizeof(double));
        changed = true;
    }
    if (changed)
        S = work;
    return true;
}
