/*
 * Moves the second row of a control net so that the surface shares a tangent plane with a strip or
 * stands upright on a plane. For a strip, alignToStrip first tries to copy from the neighbouring
 * surface; otherwise it computes one target per fit parameter and fits the row to them. crossLaw
 * supplies the end rates for the copy and for lawTargets. Row 0 is the base of the cross vectors,
 * so it must be in place before row 1 is set.
 */
#include "qel/fitting/AlignUtils.h"

#include "qel/fitting/detail/SurfaceAlignment.h"

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Plane.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/Strip.h"

#include <cmath>

namespace {

using Frame = qel_detail::SurfaceAlignment;
using qel_detail::StripSurface;

constexpr double eps = Frame::eps;
constexpr double tiny = Frame::tiny;
constexpr double projectionAngle = Frame::projectionAngle;

// The common cross component of two ends: their mean on equal signs, else the larger, limited to
// 1.5 times either.
double joinCrossComponents(double a0, double a1)
{
    // Opposite signs or a zero take the larger value, and the limits below then decide: 1 and 4
    // give 2.5 cut to 1.5, -1 and 4 give 4 cut to -1.5, and 0 with 4 gives 0.
    double m = a0 * a1 > 0.0 ? (a0 + a1) * 0.5 : (std::fabs(a0) > std::fabs(a1) ? a0 : a1);
    if (std::fabs(m) > std::fabs(1.5 * a0))
        m = 1.5 * a0;
    if (std::fabs(m) > std::fabs(1.5 * a1))
        m = 1.5 * a1;
    return m;
}

// Gives g the cross component x, scaling it when it has one.
void takeCrossComponent(QEL_2dVector& g, double x)
{
    // Scaling keeps the direction, so the along part changes too: (2, 1) with x = 3 becomes (3,
    // 1.5). Without a usable cross part only that part is set.
    if (std::fabs(g[0]) > tiny)
        g *= x / g[0];
    else
        g[0] = x;
}

void alignToPlane(Frame& frame, int side)
{
    const QEL_3dVector n = frame.plane(side)->getNormal();
    ListOfQEL_3dPoint const& row0 = frame.row(0, side);
    ListOfQEL_3dPoint& row1 = frame.row(1, side);
    for (std::size_t j = 0; j < row1.size() && j < row0.size(); ++j) {
        // Keeps only the normal part of the cross vector, which needs n at unit length.
        QEL_3dVector d = ((row1[j] - row0[j]) * n) * n;
        if (frame.inverted(side))
            d.negate();
        row1[j] = row0[j] + d;
    }
}

// The cross law of the side's two ends, from the strip's germ (x cross, y along).
bool crossLaw(Frame const& frame, int side, QEL_Strip const& strip, QEL_2dVector* g)
{
    QEL_ListOfDouble const& t = frame.fitParameters(side);
    QEL_ListOfDouble const& u = frame.stripParameters(side);
    const double F[2] = {t.Start(), t.End()};
    const double S[2] = {u.Start(), u.End()};
    const bool closed = frame.closedAlong(side);
    for (int e = 0; e < 2; ++e) {
        // This default stands when the net's cross derivative is too short or has no usable image;
        // only a failed evaluation gives up the law.
        g[e] = QEL_2dVector(1.0, 0.0);
        const Frame::Place place = frame.samplePlace(side, F[e]);
        if (!place.valid)
            return false;
        const QEL_3dVector D = place.derivative(1);
        QEL_Surface3dPoint G;
        if (!strip.evalStripSurfacePointAt(S[e], G, 1, QEL_LIMIT_FROM_BELOW))
            return false;
        const double L = D.LengthSqr();
        if (!(L > eps))
            continue;
        QEL_2dVector image = G.getImage(D);
        if (!std::isfinite(image[0]) || !std::isfinite(image[1]) || isUnset(image[0]) || isUnset(image[1]))
            continue;
        const double sf = frame.scaleFactor(side, e);
        if (std::fabs(image[0]) > tiny) {
            // A corner that asks for continuity must follow the strip's own cross direction, so
            // the along part is dropped; on a closed side either end's request counts for both.
            if (frame.endContinuity(side, e) >= 1 || (closed && frame.endContinuity(side, 1 - e) >= 1) ||
                std::fabs(image[1]) < tiny)
                image[1] = 0.0;
            if (sf != 0.0) {
                // The image is rescaled so that its tangent is sf times as long as D. With D of
                // length 2, a tangent of length 1 and sf = 2, r is 0.25 and the factor 4 gives
                // length 4.
                const double r = G.getTangent(image).LengthSqr() / L;
                if (r > eps)
                    image *= sf / std::sqrt(r);
            }
            g[e] = image;
        } else {
            const double r = G.Derivative(1, 0).LengthSqr() / L;
            if (r > eps)
                g[e] = QEL_2dVector((sf != 0.0 ? sf : 1.0) / std::sqrt(r), 0.0);
        }
    }
    const double s0 = frame.scaleFactor(side, 0);
    const double s1 = frame.scaleFactor(side, 1);
    const double a0 = g[0][0];
    const double a1 = g[1][0];
    // A scale factor of 0 leaves an end free. Two free ends, or the ends of a closed side, share
    // one cross component; a single free end takes over the other's.
    if ((s0 == 0.0 && s1 == 0.0) || closed) {
        const double m = joinCrossComponents(a0, a1);
        takeCrossComponent(g[0], m);
        takeCrossComponent(g[1], m);
    } else if (s0 == 0.0) {
        takeCrossComponent(g[0], a1);
    } else if (s1 == 0.0) {
        takeCrossComponent(g[1], a0);
    } else if (a0 * a1 < 0.0) {
        // Both lengths are prescribed, so only a sign may change, at the end that is smaller
        // relative to its scale factor. With -2 at scale 1 and 3 at scale 3 the ratios are 2 and
        // 1, and the second end turns to -3.
        if (std::fabs(a0 / s0) <= std::fabs(a1 / s1))
            g[0].negate();
        else
            g[1].negate();
    }
    // Inversion comes last, once the signs of the ends have been settled.
    if (frame.inverted(side)) {
        g[0].negate();
        g[1].negate();
    }
    return true;
}

bool lawTargets(Frame const& frame, int side, QEL_Strip const& strip, ListOfQEL_3dPoint& targets)
{
    QEL_2dVector g[2];
    if (!crossLaw(frame, side, strip, g))
        return false;
    QEL_Curve2dPoint ends[2] = {QEL_Curve2dPoint(1), QEL_Curve2dPoint(1)};
    for (int e = 0; e < 2; ++e)
        ends[e].Derivative(1) = g[e];
    return qel_detail::lawTargets(frame, side, strip, ends, targets);
}

// Row 1 moved along the projection direction into the strip's tangent plane through row 0.
bool projectionTargets(Frame const& frame, int side, QEL_Strip const& strip, ListOfQEL_3dPoint& targets)
{
    QEL_ListOfDouble const& t = frame.fitParameters(side);
    QEL_ListOfDouble const& u = frame.stripParameters(side);
    const QEL_3dVector& dir = frame.args().projectionDirection;
    // The shift points into the parameter range from either half, also for decreasing parameters,
    // where h is negative. Of five samples the first three get h and the last two -h.
    const double h = (u.End() - u.Start()) * 0.001;
    const std::size_t n = u.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Frame::Place place = frame.samplePlace(side, t[i]);
        QEL_Surface3dPoint G;
        if (!place.valid ||
            !qel_detail::evalStripPoint(strip, StripSurface::Surface, u[i], 2 * i < n ? h : -h, 1, G, nullptr))
            return false;
        const QEL_3dVector N = G.getNormal();
        if (!qel_detail::isFiniteVector(N))
            return false;
        const QEL_3dVector d = place.P[1] - place.P[0];
        // A direction nearly in the tangent plane would make the divisor dir * N vanish, so the
        // point stays. Otherwise the shift cancels the normal part whatever the length of dir: d *
        // N = 2 and dir * N = 0.5 move the point by -4 dir.
        if (dir.isOrthogonal(N, projectionAngle))
            targets.Append(place.P[1]);
        else
            targets.Append(place.P[1] - ((d * N) / (dir * N)) * dir);
    }
    return true;
}

// Row 1 moved into the strip's tangent plane, turned to the strip's cross direction towards the
// corners that ask for it, with the lengths and sides of the ends kept.
bool tangentPlaneTargets(Frame const& frame, int side, QEL_Strip const& strip, ListOfQEL_3dPoint& targets)
{
    QEL_ListOfDouble const& t = frame.fitParameters(side);
    QEL_ListOfDouble const& u = frame.stripParameters(side);
    const double h = (u.End() - u.Start()) * 0.001;
    const std::size_t n = u.size();
    const double F[2] = {t.Start(), t.End()};
    const double S[2] = {u.Start(), u.End()};
    double len[2];
    double orientation[2];
    for (int e = 0; e < 2; ++e) {
        const Frame::Place place = frame.samplePlace(side, F[e]);
        QEL_Surface3dPoint B;
        if (!place.valid ||
            !qel_detail::evalStripPoint(strip, StripSurface::Base, S[e], e == 0 ? h : -h, 1, B, nullptr))
            return false;
        const QEL_3dVector d = place.P[1] - place.P[0];
        const QEL_3dVector T = strip.getTangentAt(S[e], QEL_LIMIT_FROM_BELOW);
        // The sign records on which side of the strip the net's row lies; a length of 0 below
        // means that none is prescribed.
        orientation[e] = TripleProduct(d, T, B.getNormal());
        const double sf = frame.scaleFactor(side, e);
        len[e] = sf != 0.0 ? d.Length() * sf : 0.0;
        orientation[e] *= sf != 0.0 ? sf : 1.0;
    }
    if (frame.closedAlong(side)) {
        // With one length missing the sum is the other one, so 0 and 3 give 3 at both ends.
        if (len[0] == 0.0 || len[1] == 0.0)
            len[0] = len[1] = len[0] + len[1];
        else
            len[0] = len[1] = joinCrossComponents(len[0], len[1]);
        orientation[0] = orientation[1] =
            std::fabs(orientation[0]) > std::fabs(orientation[1]) ? orientation[0] : orientation[1];
    }
    if (frame.inverted(side))
        for (int e = 0; e < 2; ++e) {
            // Lengths and orientations turn together, otherwise the side test at the end of the
            // sample loop would undo the inversion.
            len[e] = -len[e];
            orientation[e] = -orientation[e];
        }
    const bool start = frame.endContinuity(side, 0) >= 1;
    const bool end = frame.endContinuity(side, 1) >= 1;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        const double shift = 2 * i < n ? h : -h;
        const Frame::Place place = frame.samplePlace(side, t[i]);
        if (!place.valid)
            return false;
        const QEL_3dVector d = place.P[1] - place.P[0];
        QEL_3dVector T, N;
        QEL_3dPoint Qc, Qt;
        // Qc keeps only the part along the strip's cross direction, Qt drops only the normal part.
        // When just one corner asks for continuity both are computed, and T and N come from the
        // second block.
        if (start || end) {
            QEL_Surface3dPoint G;
            if (!qel_detail::evalStripPoint(strip, StripSurface::Germ, u[i], shift, 1, G, nullptr))
                return false;
            T = G.Derivative(0, 1);
            N = G.getNormal();
            QEL_3dVector C = G.Derivative(1, 0);
            C.normalize();
            Qc = place.P[0] + (d * C) * C;
        }
        if (!start || !end) {
            QEL_Surface3dPoint G;
            double used = u[i];
            if (!qel_detail::evalStripPoint(strip, StripSurface::Surface, u[i], shift, 1, G, &used))
                return false;
            T = strip.getTangentAt(used, QEL_LIMIT_FROM_BELOW);
            N = G.getNormal();
            Qt = place.P[1] - (d * N) * N;
        }
        // With only the start asking, w = 0 gives Qc and w = 1 gives Qt; with only the end asking
        // it is the other way round.
        QEL_3dPoint target = start && end ? Qc : (start ? Qc + w * (Qt - Qc) : (end ? Qt + w * (Qc - Qt) : Qt));
        if (len[0] != 0.0 || len[1] != 0.0) {
            const QEL_3dVector v = target - place.P[0];
            const double lv = v.Length();
            if (v.LengthSqr() > eps) {
                // An end without a prescribed length contributes the sample's own: lengths 2 and 0
                // with lv = 3 and w = 0.5 give 2.5.
                const double l0 = len[0] != 0.0 ? len[0] : lv;
                const double l1 = len[1] != 0.0 ? len[1] : lv;
                target = place.P[0] + v * (((1.0 - w) * l0 + w * l1) / lv);
            }
        }
        const QEL_3dVector v = target - place.P[0];
        // A target on the other side than the blended ends is mirrored through its boundary point.
        if (TripleProduct(v, T, N) * ((1.0 - w) * orientation[0] + w * orientation[1]) < 0.0)
            target = place.P[0] - v;
        targets.Append(target);
    }
    return true;
}

void alignToStrip(Frame& frame, int side)
{
    QEL_Strip const& strip = *frame.strip(side);
    qel_detail::NeighbourSurface neighbour;
    // The exact copy needs both a usable neighbour and the end rates; if either is missing the row
    // is fitted instead.
    if (qel_detail::neighbourSurface(frame, side, 1, neighbour)) {
        QEL_2dVector g[2];
        if (crossLaw(frame, side, strip, g)) {
            const QEL_2dVector rates[2][4] = {{g[0]}, {g[1]}};
            qel_detail::copyNeighbourRow(frame, side, neighbour, rates);
            return;
        }
    }
    ListOfQEL_3dPoint targets(frame.stripParameters(side).size());
    bool ok = false;
    if (frame.formulaDepth(side) >= 1)
        ok = lawTargets(frame, side, strip, targets);
    else if (frame.args().projectionDirection != QEL_3dVector::Zero)
        ok = projectionTargets(frame, side, strip, targets);
    else
        ok = tangentPlaneTargets(frame, side, strip, targets);
    // After a failed evaluation the targets are incomplete, so the row is not fitted.
    if (ok)
        frame.fitRow(side, targets, frame.smoothFactor(side));
}

} // namespace

namespace QEL_AlignUtils {

bool alignSurfaceG1(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble const& weights,
                    QEL_KnotVector const* const knotVectors, int const* const seamContinuity,
                    QEL_Strip_ptr const* const strips, QEL_Plane const** const planes,
                    QEL_ListOfDouble const* const fitParameters, QEL_ListOfDouble const* const stripParameters,
                    double blendFactor, int const* const exactDepth, int const (*const endContinuity)[2],
                    int const* const formulaDepth, QEL_3dVector const& projectionDirection,
                    double const (*const scaleFactors)[2], double const* const smoothFactor,
                    bool const* const invert)
{
    Frame::Arguments args(net, weights, knotVectors, seamContinuity, strips, planes, fitParameters, stripParameters,
                          blendFactor, exactDepth);
    args.orderSettings(endContinuity, formulaDepth, projectionDirection, scaleFactors, smoothFactor).invert = invert;
    Frame frame(1, args);
    return frame.run(alignToPlane, alignToStrip);
}

} // namespace QEL_AlignUtils
