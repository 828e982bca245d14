/*
 * Moves the border rows of a rational surface net to meet planes or strips up to a chosen order.
 * run() is the driver: prepare() checks the input and copies the border rows and weights, one step
 * per side computes new row points, corners() reconciles points shared by neighbouring sides, and
 * writeBack() stores the result in the net. A Place is one cross section of a border, with the
 * coefficients that convert between row points and cross derivatives. Sides 0 and 2 are the start
 * and end in v and run along u; sides 3 and 1 are the start and end in u and run along v.
 */
#include "qel/fitting/detail/SurfaceAlignment.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/AlignCoefficients.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Plane.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/utils/ConstructionUtils.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

using Frame = qel_detail::SurfaceAlignment;

// Row k of a side of a matrix through its row and column access.
template <class M, class L>
bool getSideRow(int side, std::size_t k, M const& m, L& row)
{
    // Row 0 is the border itself and k counts inward. The test on k comes first so that nu - 1 - k
    // cannot wrap around. Entries follow increasing u or v on all four sides, not a walk around
    // the boundary.
    const std::size_t nu = m.rowCount();
    const std::size_t nv = m.columnCount();
    switch (side) {
    case 0:
        return k < nv && m.GetColumn(k, row);
    case 1:
        return k < nu && m.GetRow(nu - 1 - k, row);
    case 2:
        return k < nv && m.GetColumn(nv - 1 - k, row);
    case 3:
        return k < nu && m.GetRow(k, row);
    default:
        return false;
    }
}

// Counterpart of getSideRow. Both switches and netIndex must use the same numbering, or a row
// would go back to a different border than it came from.
template <class M, class L>
bool setSideRow(int side, std::size_t k, M& m, L const& row)
{
    const std::size_t nu = m.rowCount();
    const std::size_t nv = m.columnCount();
    switch (side) {
    case 0:
        return k < nv && m.SetColumn(k, row);
    case 1:
        return k < nu && m.SetRow(nu - 1 - k, row);
    case 2:
        return k < nv && m.SetColumn(nv - 1 - k, row);
    case 3:
        return k < nu && m.SetRow(k, row);
    default:
        return false;
    }
}

// Net indices (i, j) of point `index` of row k of a side.
void netIndex(int side, std::size_t k, std::size_t index, std::size_t nu, std::size_t nv, std::size_t& i,
              std::size_t& j)
{
    // With nu = 5, point 2 of row 1 on side 1 is net point (3, 2). There is no range check here,
    // so k must be below the number of rows across the side.
    switch (side) {
    case 0:
        i = index;
        j = k;
        break;
    case 1:
        i = nu - 1 - k;
        j = index;
        break;
    case 2:
        i = index;
        j = nv - 1 - k;
        break;
    default:
        i = k;
        j = index;
        break;
    }
}

} // namespace

namespace QEL_AlignUtils {

// The enumerator is used as the side number 0 to 3. The result is false when the net has no row k
// on that side.
bool extractRow(QEL_SurfaceSide side, std::size_t k, MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& row)
{
    return getSideRow(side, k, net, row);
}

bool extractRow(QEL_SurfaceSide side, std::size_t k, QEL_MatrixOfDouble const& weights, QEL_ListOfDouble& row)
{
    return getSideRow(side, k, weights, row);
}

} // namespace QEL_AlignUtils

namespace qel_detail {

// The displacements as the net of a polynomial surface on the knot vectors, completed from its
// moved rows by the construction utilities (both directions, or only dir) and read back.
bool completeNetDisplacement(MatrixOfQEL_3dVector& delta, std::size_t const* uCounts, std::size_t const* vCounts,
                             QEL_KnotVector const* knots, int dir)
{
    // knots points to two vectors, u first. Rows of delta belong to u control points and columns
    // to v control points.
    if (!knots || knots[0].getControlPointCount() != delta.rowCount() ||
        knots[1].getControlPointCount() != delta.columnCount())
        return false;
    QEL_NurbsSurface3d_ptr surface;
    surface.Create(new (std::nothrow) QEL_NurbsSurface3d(knots[0], knots[1], false));
    if (surface.IsNull() || !surface->isValid())
        return false;
    QEL_NurbsSurfaceBase& core = surface->base();
    for (std::size_t i = 0; i < delta.rowCount(); ++i)
        for (std::size_t j = 0; j < delta.columnCount(); ++j)
            for (std::size_t c = 0; c < 3; ++c)
                core.getCP(i, j)[c] = delta(i, j)[c];
    // dir is -1 for both directions, 0 for u alone, and any other value means v alone. delta is
    // overwritten only after success, so a failure leaves it unchanged.
    const bool done = dir == -1 ? QEL_ConstructionUtils::completeSurface(surface, uCounts, vCounts, true, true)
                      : dir == 0 ? QEL_ConstructionUtils::completeSurface(QEL_PARAM_U, surface, uCounts, true)
                                 : QEL_ConstructionUtils::completeSurface(QEL_PARAM_V, surface, vCounts, true);
    if (!done)
        return false;
    for (std::size_t i = 0; i < delta.rowCount(); ++i)
        for (std::size_t j = 0; j < delta.columnCount(); ++j)
            for (std::size_t c = 0; c < 3; ++c)
                delta(i, j)[c] = core.getCP(i, j)[c];
    return true;
}

bool isFiniteVector(QEL_3dVector const& v)
{
    // The unset marker is tested separately because it may be an ordinary finite number that
    // isfinite accepts.
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(v[c]) || isUnset(v[c]))
            return false;
    return true;
}

bool isFinitePoint(QEL_3dPoint const& p)
{
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(p[c]) || isUnset(p[c]))
            return false;
    return true;
}

// Evaluates at t and, if that fails or the point is not regular, once more at t + shift. The
// second result is accepted without a regularity test, so a true return does not promise a regular
// point. used receives the parameter of the last attempt, even when that attempt fails.
bool evalStripPoint(QEL_Strip const& strip, StripSurface which, double t, double shift, std::size_t depth,
                    QEL_Surface3dPoint& point, double* used)
{
    auto eval = [&](double u) {
        switch (which) {
        case StripSurface::Germ:
            return strip.evalStripSurfacePointAt(u, point, depth, QEL_LIMIT_FROM_BELOW);
        case StripSurface::Surface:
            return strip.evalSurfacePointAt(u, point, depth, QEL_LIMIT_FROM_BELOW);
        default:
            return strip.evalBaseSurfacePointAt(u, point, depth, QEL_LIMIT_FROM_BELOW);
        }
    };
    bool ok = eval(t);
    if (used)
        *used = t;
    if (ok && point.isRegular())
        return true;
    if (used)
        *used = t + shift;
    return eval(t + shift);
}

// Row k - 1 of c belongs to derivative k and has k entries. Using differences to P[0] makes the
// result independent of the origin. k must not exceed the order the place was built for.
QEL_3dVector SurfaceAlignment::Place::derivative(std::size_t k) const
{
    QEL_3dVector d;
    for (std::size_t i = 1; i <= k; ++i)
        d += c[k - 1][i - 1] * (P[i] - P[0]);
    return d;
}

// Solves derivative(k) = X for P[k], with P[0] to P[k - 1] held. With the coefficients -12 and 6,
// P[2] becomes P[0] + (X + 12 (P[1] - P[0])) / 6. k must be at least 1 and the divisor nonzero,
// which Place::valid confirms for k equal to the order.
QEL_3dPoint SurfaceAlignment::Place::rowPointFor(std::size_t k, QEL_3dVector const& X) const
{
    QEL_3dVector rest = X;
    for (std::size_t i = 1; i < k; ++i)
        rest -= c[k - 1][i - 1] * (P[i] - P[0]);
    return P[0] + rest / c[k - 1][k - 1];
}

SurfaceAlignment::SurfaceAlignment(int order, Arguments const& args) : m_order(order), m_args(args) {}

QEL_Plane const* SurfaceAlignment::plane(int side) const { return m_args.planes ? m_args.planes[side] : nullptr; }

QEL_Strip* SurfaceAlignment::strip(int side) const
{
    return m_args.strips && m_args.strips[side].IsValid() ? m_args.strips[side].DataPtr() : nullptr;
}

// A value of 0 or more means the surface is closed along the side; -1 also stands for no seam data
// given.
int SurfaceAlignment::seamAlong(int side) const
{
    return m_args.seamContinuity ? m_args.seamContinuity[alongDirection(side)] : -1;
}

bool SurfaceAlignment::closedAlong(int side) const { return seamAlong(side) >= 0; }

std::size_t SurfaceAlignment::rowLength(int side) const { return alongDirection(side) == 0 ? m_nu : m_nv; }

// Returns how many rows, counted from the border, take part on a side. A side across which the
// surface is closed gets 0, since it is a seam and not a free border. A plane takes precedence
// over a strip, and an invalid plane does not fall back to the strip.
std::size_t SurfaceAlignment::countRows(int side) const
{
    const int k = m_order;
    if (m_args.seamContinuity && m_args.seamContinuity[crossDirection(side)] >= 0)
        return 0;
    std::size_t count = 0;
    if (QEL_Plane const* pl = plane(side)) {
        // A plane that is not a plane is no target.
        if (!pl->isValid())
            return 0;
        count = k == 4 ? 0 : static_cast<std::size_t>(k) + 1;
    } else if (QEL_Strip* st = strip(side)) {
        if (!st->isValid() || !m_args.fitParameters || !m_args.stripParameters)
            return 0;
        const std::size_t samples = stripParameters(side).size();
        if (samples == 0 || samples != fitParameters(side).size())
            return 0;
        const int depth = st->getCrossDerivativeDepth();
        if (depth + 1 <= 0)
            return 0;
        // A strip supplies derivatives up to its depth only. Order 3 with depth 1 gives min(4, 2)
        // = 2 rows.
        count = std::min(static_cast<std::size_t>(k) + 1, static_cast<std::size_t>(depth) + 1);
    }
    count = std::min(count, crossDirection(side) == 1 ? m_nv : m_nu);
    // At a clamped border of degree p, rows beyond the first p + 1 have no influence on the
    // derivatives there.
    if (k >= 1)
        count = std::min(count, crossDegree(side) + 1);
    return count;
}

bool SurfaceAlignment::prepare()
{
    if (!m_args.net || !m_args.weights || !m_args.knotVectors || !std::isfinite(m_args.blendFactor))
        return false;
    QEL_KnotVector const* kv = m_args.knotVectors;
    if (!kv[0].isValid(false) || !kv[1].isValid(false))
        return false;
    m_nu = kv[0].getControlPointCount();
    m_nv = kv[1].getControlPointCount();
    MatrixOfQEL_3dPoint const& net = *m_args.net;
    QEL_MatrixOfDouble const& w = *m_args.weights;
    if (net.rowCount() != m_nu || net.columnCount() != m_nv || w.rowCount() != m_nu || w.columnCount() != m_nv)
        return false;
    // Written as !(w > 0) so that NaN is refused too. Positive weights keep the ratios to w[0]
    // defined.
    for (std::size_t i = 0; i < m_nu; ++i)
        for (std::size_t j = 0; j < m_nv; ++j)
            if (!(w(i, j) > 0.0) || !std::isfinite(w(i, j)))
                return false;

    for (int s = 0; s < 4; ++s)
        m_rowsMoved[s] = countRows(s);
    // Opposite sides must not claim the same row, so both give up one row at a time until they
    // fit. With nv = 5 and 4 rows on each side, 4 + 4 drops to 3 + 3 and then 2 + 2, leaving one
    // free row. Order 0 uses at most one row per side and skips this.
    if (m_order >= 1) {
        while (m_rowsMoved[0] + m_rowsMoved[2] > m_nv && m_rowsMoved[0] > 0 && m_rowsMoved[2] > 0) {
            --m_rowsMoved[0];
            --m_rowsMoved[2];
        }
        while (m_rowsMoved[1] + m_rowsMoved[3] > m_nu && m_rowsMoved[1] > 0 && m_rowsMoved[3] > 0) {
            --m_rowsMoved[1];
            --m_rowsMoved[3];
        }
    }

    for (int s = 0; s < 4; ++s) {
        const QEL_SurfaceSide side = static_cast<QEL_SurfaceSide>(s);
        // Only strip sides are sampled at parameters between control points, so only they need row
        // curves.
        const bool curves = m_order >= 1 && !plane(s);
        for (std::size_t k = 0; k < m_rowsMoved[s]; ++k) {
            // Order 0 takes a strip side's row only from its transfer or fit.
            if (m_order > 0 || plane(s))
                QEL_AlignUtils::extractRow(side, k, net, m_rows[k][s]);
            QEL_AlignUtils::extractRow(side, k, w, m_weightRows[k][s]);
            if (!curves)
                continue;
            // The curve carries the row's points and weights along the border. It holds copies, so
            // a later change to m_rows does not move it.
            auto curve = std::make_unique<QEL_NurbsCurveBase>(3, alongKnots(s), true);
            bool ok = curve->getControlPointCount() == rowLength(s);
            for (std::size_t j = 0; ok && j < rowLength(s); ++j) {
                const QEL_3dPoint& q = m_rows[k][s][j];
                const double xyz[3] = {q[0], q[1], q[2]};
                ok = curve->setControlWeight(j, m_weightRows[k][s][j]) && curve->setControlPoint(j, xyz);
            }
            // Without its row curves the side cannot be sampled: it keeps its rows.
            if (!ok) {
                m_rowsMoved[s] = std::min(m_rowsMoved[s], k);
                break;
            }
            m_rowCurves[k][s] = std::move(curve);
        }
    }
    return true;
}

// getEndSpanFactors may refuse without writing. The preset marker then remains in out instead of
// an indeterminate value.
void SurfaceAlignment::spanFactors(int side, std::size_t count, double* out) const
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = QEL_UNSET;
    QEL_AlignUtils::getEndSpanFactors(sideEnd(side), &m_args.knotVectors[crossDirection(side)], count, out);
}

// Fills the lower triangle of c: row r gets the r + 1 coefficients of derivative r + 1, and the
// entries to its right are not written.
void SurfaceAlignment::crossCoefficients(std::size_t degree, double const* f, double const* w, std::size_t k,
                                         double (*c)[4])
{
    using Coefficients = void (*)(std::size_t, double const*, double const*, double*);
    static const Coefficients table[4] = {QEL_AlignUtils::getG1Coefficients, QEL_AlignUtils::getG2Coefficients,
                                          QEL_AlignUtils::getG3Coefficients, QEL_AlignUtils::getG4Coefficients};
    for (std::size_t r = 0; r < k && r < 4; ++r)
        table[r](degree, f, w, c[r]);
}

// place.P and place.w must be filled before this call, because the weights enter the coefficients
// and both are checked below. Order 4 across a degree 3 direction, for example, ends with valid
// false, since its top coefficient has the factor d - 3 = 0.
void SurfaceAlignment::coefficients(int side, Place& place) const
{
    const std::size_t k = static_cast<std::size_t>(m_order);
    double f[4];
    spanFactors(side, k, f);
    crossCoefficients(crossDegree(side), f, place.w, k, place.c);
    place.valid = true;
    for (std::size_t r = 0; r < k; ++r)
        for (std::size_t i = 0; i <= r; ++i)
            place.valid = place.valid && std::isfinite(place.c[r][i]);
    // The top coefficient divides when a row point is made from a derivative.
    place.valid = place.valid && (k == 0 || place.c[k - 1][k - 1] != 0.0);
    for (std::size_t r = 0; r <= k; ++r)
        place.valid = place.valid && isFinitePoint(place.P[r]) && place.w[r] > 0.0 && std::isfinite(place.w[r]);
}

// Takes the cross section at control index j. Rows 0 to m_order of the side must already be loaded
// and j must be below the row length, as neither is checked.
SurfaceAlignment::Place SurfaceAlignment::controlPlace(int side, std::size_t j) const
{
    Place place;
    for (std::size_t r = 0; r <= static_cast<std::size_t>(m_order) && r < MAX_ROWS; ++r) {
        place.P[r] = m_rows[r][side][j];
        place.w[r] = m_weightRows[r][side][j];
    }
    coefficients(side, place);
    return place;
}

// A rational tensor product surface cut at a fixed t is itself a rational curve, whose control
// points and weights are the row curves evaluated at t. That is why the same coefficients apply
// here as in controlPlace.
SurfaceAlignment::Place SurfaceAlignment::samplePlace(int side, double t) const
{
    Place place;
    for (std::size_t r = 0; r <= static_cast<std::size_t>(m_order) && r < MAX_ROWS; ++r) {
        QEL_NurbsCurveBase const* curve = m_rowCurves[r][side].get();
        double p[3] = {QEL_UNSET, QEL_UNSET, QEL_UNSET};
        if (!curve || !curve->evaluate(t, p, 0, QEL_LIMIT_FROM_BELOW)) {
            // Unset values make coefficients() mark the place invalid, so a failed evaluation
            // needs no separate flag.
            place.P[r] = QEL_3dPoint::Unset;
            place.w[r] = QEL_UNSET;
            continue;
        }
        place.P[r] = QEL_3dPoint(p[0], p[1], p[2]);
        place.w[r] = curve->getWeightAt(t, QEL_LIMIT_FROM_BELOW);
    }
    coefficients(side, place);
    return place;
}

// Fits the row at depth m_order to one target per fit parameter, with that row's weights passed
// in. The current row is replaced only if the fit succeeds with the right length and finite
// points; otherwise it stays as it was.
void SurfaceAlignment::fitRow(int side, ListOfQEL_3dPoint const& targets, double smoothing)
{
    const std::size_t k = static_cast<std::size_t>(m_order);
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (!isFinitePoint(targets[i]))
            return;
    ListOfQEL_3dPoint fitted(m_rows[k][side]);
    const QEL_ListOfSizeType noFixed;
    const ListOfQEL_3dVector noDerivatives;
    const QEL_ListOfDouble noParameters;
    if (!QEL_ApproxUtils::evalDeBoorPolygon(targets, fitParameters(side), noFixed, noDerivatives, noParameters,
                                            noDerivatives, noParameters, alongKnots(side), seamAlong(side),
                                            &m_weightRows[k][side], fitted, QEL_ApproxUtils::Weight(smoothing, 0, 0)))
        return;
    if (fitted.size() != rowLength(side))
        return;
    for (std::size_t j = 0; j < fitted.size(); ++j)
        if (!isFinitePoint(fitted[j]))
            return;
    m_rows[k][side] = fitted;
}

bool SurfaceAlignment::run(SideStep planeStep, SideStep stripStep)
{
    if (!prepare())
        return false;
    for (int s = 0; s < 4; ++s) {
        if (!isFull(s))
            continue;
        // A side with a plane gets the plane step even if a strip is given too. An empty step
        // leaves the side's rows as loaded.
        SideStep step = plane(s) ? planeStep : stripStep;
        if (step)
            step(*this, s);
    }
    corners();
    return writeBack();
}

// A net point near a corner is stored in a row of each of the two sides meeting there. The copies
// must agree before writeBack, or the side written last would decide.
void SurfaceAlignment::corners()
{
    static const int pairs[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    const std::size_t k = static_cast<std::size_t>(m_order);
    // The point of rows[i][A] that row j of B crosses, and the point of rows[j][B] that row i of
    // A crosses; false when either row is not complete.
    auto crossing = [this](int A, std::size_t i, int B, std::size_t j, QEL_3dPoint*& a, QEL_3dPoint*& b) {
        ListOfQEL_3dPoint& ra = m_rows[i][A];
        ListOfQEL_3dPoint& rb = m_rows[j][B];
        if (ra.size() != rowLength(A) || rb.size() != rowLength(B) || j >= ra.size() || i >= rb.size())
            return false;
        // On side 0 crossing side 1 with nu = 6 and i = j = 2, a is entry 6 - 1 - 2 = 3 of the
        // first row and b is entry 2 of the second. Both stand for net point (3, 2).
        a = &ra[sideEnd(B) == 0 ? j : ra.size() - 1 - j];
        b = &rb[sideEnd(A) == 0 ? i : rb.size() - 1 - i];
        return true;
    };
    for (auto const& pair : pairs) {
        const int A = pair[0];
        const int B = pair[1];
        QEL_3dPoint* a = nullptr;
        QEL_3dPoint* b = nullptr;
        // Where the rows at depth k of both sides cross, neither has priority, so both take the
        // mean.
        if (isFull(A) && isFull(B) && crossing(A, k, B, k, a, b)) {
            const QEL_3dPoint mean = 0.5 * (*a + *b);
            *a = mean;
            *b = mean;
        }
        // Rows nearer the border carry the lower derivatives, so their points win over the
        // neighbour's row at depth k. Such a row counts even if its own side is not full. For
        // order 0 these loops do nothing.
        for (std::size_t r = 0; r < k; ++r)
            if (m_rowsMoved[A] > r && isFull(B) && crossing(A, r, B, k, a, b))
                *b = *a;
        for (std::size_t r = 0; r < k; ++r)
            if (m_rowsMoved[B] > r && isFull(A) && crossing(B, r, A, k, b, a))
                *a = *b;
    }
}

bool SurfaceAlignment::writeBack()
{
    MatrixOfQEL_3dPoint& net = *m_args.net;
    const double blend = m_args.blendFactor;
    // Without blending just the border rows are replaced. A row whose length does not match, such
    // as an order 0 strip row that was never filled, is skipped.
    if (blend == 0.0) {
        for (int s = 0; s < 4; ++s)
            for (std::size_t k = 0; k < m_rowsMoved[s]; ++k)
                if (m_rows[k][s].size() == rowLength(s))
                    setSideRow(s, k, net, m_rows[k][s]);
        return true;
    }
    QEL_KnotVector const* kv = m_args.knotVectors;
    const bool clampedU = kv[0].isClampedKnotVector(QEL_CURVE_BOTH_ENDS);
    const bool clampedV = kv[1].isClampedKnotVector(QEL_CURVE_BOTH_ENDS);
    // Spreading the displacement needs at least one direction clamped at both ends; with one,
    // completion runs in that direction alone.
    if (!clampedU && !clampedV)
        return false;
    MatrixOfQEL_3dVector delta(m_nu, m_nv);
    for (int s = 0; s < 4; ++s)
        for (std::size_t k = 0; k < m_rowsMoved[s]; ++k) {
            ListOfQEL_3dPoint const& r = m_rows[k][s];
            if (r.size() != rowLength(s))
                continue;
            for (std::size_t x = 0; x < r.size(); ++x) {
                std::size_t i = 0, j = 0;
                netIndex(s, k, x, m_nu, m_nv, i, j);
                // net still holds the old points here, so this is the pure displacement. A loaded
                // row that no step changed contributes zero and is thereby held in place.
                delta(i, j) = r[x] - net(i, j);
            }
        }
    // Each pair is start then end of its direction, which is why side 3 comes before side 1.
    const std::size_t uCounts[2] = {m_rowsMoved[3], m_rowsMoved[1]};
    const std::size_t vCounts[2] = {m_rowsMoved[0], m_rowsMoved[2]};
    const int dir = clampedU && clampedV ? -1 : (clampedU ? 0 : 1);
    if (!completeNetDisplacement(delta, uCounts, vCounts, kv, dir) || delta.rowCount() != m_nu ||
        delta.columnCount() != m_nv)
        return false;
    // Moved aside first: a blend that overflows moves nothing.
    MatrixOfQEL_3dPoint moved = net;
    for (std::size_t i = 0; i < m_nu; ++i)
        for (std::size_t j = 0; j < m_nv; ++j) {
            // Inside means outside all moved rows. With nu = 6 and uCounts {2, 1} that is i = 2 to
            // 4. Moved rows take their full displacement, as scaling them by blend would undo the
            // alignment.
            const bool inside = uCounts[0] <= i && i + uCounts[1] < m_nu && vCounts[0] <= j && j + vCounts[1] < m_nv;
            moved(i, j) += inside ? blend * delta(i, j) : delta(i, j);
            // A point that was already unset or not finite is tolerated if it did not change. The
            // comparison is bytewise because NaN never equals itself.
            if (!isFinitePoint(moved(i, j)) && std::memcmp(&moved(i, j), &net(i, j), sizeof(QEL_3dPoint)) != 0)
                return false;
        }
    net = moved;
    return true;
}

} // namespace qel_detail
