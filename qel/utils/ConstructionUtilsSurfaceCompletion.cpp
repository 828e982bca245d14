// Completion of NURBS surface nets from prescribed border rows and columns, and their restoring.
#include "qel/utils/ConstructionUtils.h"

#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/nurbs/NurbsSurfaceBase.h"
#include "qel/utils/detail/HomogeneousPoints.h"

#include <algorithm>
#include <cstring>

namespace {

// The net seen line by line: line `line` along direction `along` is the row i = line (along v)
// or the column j = line (along u); x runs along it.
struct NetLines {
    // Held by reference, so a NetLines passed by value, as completeLine takes it, still writes
    // into the caller's net.
    QEL_NurbsSurfaceBase& net;
    int along;
    // On a net of 4 by 7 points (u by v), along = 0 gives 7 lines of length 4 and along = 1 gives
    // 4 lines of length 7.
    std::size_t length() const { return net.getControlPointCount(along == 0 ? QEL_PARAM_U : QEL_PARAM_V); }
    std::size_t count() const { return net.getControlPointCount(along == 0 ? QEL_PARAM_V : QEL_PARAM_U); }
    double* at(std::size_t line, std::size_t x) { return along == 0 ? net.getCP(x, line) : net.getCP(line, x); }
};

// True when c0 + c1 < n, written without the sum so that huge counts cannot wrap. For n = 6,
// counts 2 and 3 leave index 2 free; counts 2 and 4 leave nothing.
bool isFreeLine(std::size_t n, std::size_t c0, std::size_t c1) { return c0 < n && c1 < n - c0; }

// Completes one line of the net by the curve completion on curve (whose knot vector is the
// line's direction's) and writes its free points back; false when the completion fails.
bool completeLine(NetLines lines, QEL_NurbsCurveBase& curve, std::size_t line, std::size_t c0, std::size_t c1,
                  bool bezierFill, bool (*complete)(QEL_NurbsCurveBase&, std::size_t const*, bool))
{
    const std::size_t n = lines.length();
    // A line without free points counts as success and stays as it is.
    if (!isFreeLine(n, c0, c1))
        return true;
    const std::size_t stride = curve.getStride();
    for (std::size_t x = 0; x < n; ++x)
        std::memcpy(curve.getCP(x), lines.at(line, x), stride * sizeof(double));
    // The curve is reused from line to line and its points were just overwritten through raw
    // pointers, so derivatives cached for the previous line must be dropped.
    curve.resetDerivativeCache();
    const std::size_t counts[2] = {c0, c1};
    if (!complete(curve, counts, bezierFill))
        return false;
    // Only x = c0 .. n - c1 - 1 goes back, so the prescribed points keep their exact values
    // whatever the completion did to its curve.
    for (std::size_t x = c0; x + c1 < n; ++x)
        std::memcpy(lines.at(line, x), curve.getCP(x), stride * sizeof(double));
    return true;
}

// Commits the whole net of work into the surface when every point is sound.
bool commitNet(QEL_NurbsSurfaceBase& work, QEL_NurbsSurfaceBase& surface)
{
    const std::size_t count = work.getControlPointCount();
    // The test covers the prescribed points too and runs before the copy, so a failure leaves the
    // surface as it was.
    if (!qel_detail::isSoundHomogeneous(work.getCP(0, 0), count, work.getStride(), work.isRational()))
        return false;
    // One block copy needs both nets to have the same size and stride and to store their points
    // contiguously from (0, 0).
    std::memcpy(surface.getCP(0, 0), work.getCP(0, 0), count * work.getStride() * sizeof(double));
    return true;
}

bool coversDirection(std::size_t n, std::size_t const* counts) { return !isFreeLine(n, counts[0], counts[1]); }

} // namespace

// Builds the inner block as a Boolean sum: the completion along v plus the one along u, minus the
// one along both, which the first two share. All steps run on working nets; the surface is written
// only by commitNet at the end, so every false return leaves it unchanged.
bool QEL_ConstructionUtils::completeSurface(QEL_NurbsSurface3d_ptr surface, std::size_t const* uCounts,
                                            std::size_t const* vCounts, bool flagU, bool flagV)
{
    if (surface.IsNull() || !uCounts || !vCounts || !surface->base().isValid())
        return false;
    QEL_NurbsSurfaceBase& S = surface->base();
    const std::size_t nU = S.getControlPointCount(QEL_PARAM_U);
    const std::size_t nV = S.getControlPointCount(QEL_PARAM_V);
    // Tested on the raw counts and before the clamping check, so a direction without free points
    // succeeds even on an unclamped surface.
    if (coversDirection(nU, uCounts) || coversDirection(nV, vCounts))
        return true;
    if (!S.isClamped(QEL_PARAM_U, QEL_CURVE_BOTH_ENDS) || !S.isClamped(QEL_PARAM_V, QEL_CURVE_BOTH_ENDS))
        return false;
    // A completion needs at least the end point on each side, so a count of 0 becomes 1; the raw
    // counts are still needed below to tell which borders must be computed first.
    const std::size_t a0 = std::max<std::size_t>(uCounts[0], 1), a1 = std::max<std::size_t>(uCounts[1], 1);
    const std::size_t b0 = std::max<std::size_t>(vCounts[0], 1), b1 = std::max<std::size_t>(vCounts[1], 1);
    // A row runs along v and therefore takes the v knots, a column the u knots.
    QEL_NurbsCurveBase rowCurve(S.getDimension(), S.getKnotVector(QEL_PARAM_V), S.isRational());
    QEL_NurbsCurveBase columnCurve(S.getDimension(), S.getKnotVector(QEL_PARAM_U), S.isRational());
    auto complete = &QEL_ConstructionUtils::completeCurveBase;
    auto rows = [&](QEL_NurbsSurfaceBase& net, std::size_t i) {
        return completeLine(NetLines{net, 1}, rowCurve, i, b0, b1, flagV, complete);
    };
    auto columns = [&](QEL_NurbsSurfaceBase& net, std::size_t j) {
        return completeLine(NetLines{net, 0}, columnCurve, j, a0, a1, flagU, complete);
    };

    // The working net: boundary rows and columns of sides with count 0 first completed from their
    // own ends.
    QEL_NurbsSurfaceBase S0(S);
    // Rows and columns can follow each other here because b0, b1, a0 and a1 are at least 1: no
    // completion changes a corner that another one starts from.
    if ((uCounts[0] == 0 && !rows(S0, 0)) || (uCounts[1] == 0 && !rows(S0, nU - 1)) ||
        (vCounts[0] == 0 && !columns(S0, 0)) || (vCounts[1] == 0 && !columns(S0, nV - 1)))
        return false;
    // Along v, along u, and along u then v (the correction term).
    QEL_NurbsSurfaceBase S1(S0);
    for (std::size_t i = 0; i < nU; ++i)
        if (!rows(S1, i))
            return false;
    QEL_NurbsSurfaceBase S2(S0);
    for (std::size_t j = 0; j < nV; ++j)
        if (!columns(S2, j))
            return false;
    QEL_NurbsSurfaceBase S3(S2);
    const std::size_t stride = S.getStride();
    // Starting from S2, each inner row is completed along v between the end points that the column
    // completion gave it.
    for (std::size_t i = 0; i < nU; ++i) {
        const bool borderRow = i < a0 || i + a1 >= nU;
        if (borderRow) {
            for (std::size_t j = b0; j + b1 < nV; ++j)
                std::memcpy(S3.getCP(i, j), S1.getCP(i, j), stride * sizeof(double));
        } else if (!rows(S3, i)) {
            return false;
        }
    }
    // The Boolean sum on the inner block.
    for (std::size_t i = a0; i + a1 < nU; ++i)
        for (std::size_t j = b0; j + b1 < nV; ++j) {
            double* out = S0.getCP(i, j);
            double const* s1 = S1.getCP(i, j);
            double const* s2 = S2.getCP(i, j);
            double const* s3 = S3.getCP(i, j);
            for (std::size_t c = 0; c < stride; ++c)
                out[c] = s1[c] + s2[c] - s3[c];
        }
    return commitNet(S0, S);
}

// Completes each line along dir independently of its neighbours; nothing is blended across the
// other direction, which need not be clamped.
bool QEL_ConstructionUtils::completeSurface(QEL_ParamDirection dir, QEL_NurbsSurface3d_ptr surface,
                                            std::size_t const* counts, bool bezierFill)
{
    if (surface.IsNull() || !counts || (dir != QEL_PARAM_U && dir != QEL_PARAM_V) || !surface->base().isValid())
        return false;
    QEL_NurbsSurfaceBase& S = surface->base();
    const std::size_t n = S.getControlPointCount(dir);
    if (coversDirection(n, counts))
        return true;
    if (!S.isClamped(dir, QEL_CURVE_BOTH_ENDS))
        return false;
    const std::size_t p = S.getDegree(dir);
    // At most p points per end are held fixed, and at least one. With p = 3, counts 5 and 0 become
    // 3 and 1, so points 3 .. n - 2 of each line are computed.
    const std::size_t m0 = std::max<std::size_t>(std::min(counts[0], p), 1);
    const std::size_t m1 = std::max<std::size_t>(std::min(counts[1], p), 1);
    QEL_NurbsCurveBase curve(S.getDimension(), S.getKnotVector(dir), S.isRational());
    QEL_NurbsSurfaceBase work(S);
    const NetLines lines{work, dir == QEL_PARAM_U ? 0 : 1};
    for (std::size_t line = 0; line < lines.count(); ++line)
        if (!completeLine(lines, curve, line, m0, m1, bezierFill, &QEL_ConstructionUtils::completeCurveBase))
            return false;
    return commitNet(work, S);
}

// Copies the border rows and columns selected by the counts from source to target and leaves the
// target's inner points alone.
bool QEL_ConstructionUtils::restoreSurface(QEL_NurbsSurface3d_ptr source, QEL_NurbsSurface3d_ptr target,
                                           std::size_t const* uCounts, std::size_t const* vCounts)
{
    if (source.IsNull() || target.IsNull() || !uCounts || !vCounts)
        return false;
    QEL_NurbsSurfaceBase const& S = source->base();
    QEL_NurbsSurfaceBase& T = target->base();
    // Equal strides are required because points are copied as raw doubles, weights included.
    if (!T.isCompatible(S, true) || S.getStride() != T.getStride() || !S.getCP(0, 0) || !T.getCP(0, 0))
        return false;
    if (uCounts[0] == 0 && uCounts[1] == 0 && vCounts[0] == 0 && vCounts[1] == 0)
        return true;
    const std::size_t nU = T.getControlPointCount(QEL_PARAM_U);
    const std::size_t nV = T.getControlPointCount(QEL_PARAM_V);
    const std::size_t stride = T.getStride();
    // Counts that leave no inner point copy everything; none of the tests can wrap.
    const bool all = coversDirection(nU, uCounts) || coversDirection(nV, vCounts);
    // For nU = 5 and uCounts 1 and 2, rows 0, 3 and 4 are copied whole, rows 1 and 2 only in their
    // border columns. memmove keeps the copy defined when source and target are the same surface.
    for (std::size_t i = 0; i < nU; ++i)
        for (std::size_t j = 0; j < nV; ++j)
            if (all || i < uCounts[0] || i + uCounts[1] >= nU || j < vCounts[0] || j + vCounts[1] >= nV)
                std::memmove(T.getCP(i, j), S.getCP(i, j), stride * sizeof(double));
    return true;
}
