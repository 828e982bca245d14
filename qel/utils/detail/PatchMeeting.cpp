/*
 * Checks by sampling that the patches of a fill join each other and the strips around them. Each
 * patch is first wrapped as a view, a function giving its second-order jet plus a list of
 * parameter segments, so that rectangular and triangular patches go through the same test. The
 * check derives its tolerances from the fill's size, drops the strip pieces whose germs conflict
 * at a corner, then pairs sides by their end points and compares jets along each pair. The first
 * disagreement or failed evaluation on a pair ends it with false.
 */
#include "qel/utils/detail/PatchMeeting.h"

#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/detail/CornerPatches.h"

#include <algorithm>
#include <cmath>

namespace qel_detail {

namespace {

const int kSamples = 50;

// Homogeneous coordinates of one control point.
struct H {
    double x[4];
};
// The weight in x[3] is combined like the coordinates; the division by it waits until the end.
H lerp3(double u, H const& a, double v, H const& b, double w, H const& c)
{
    H r;
    for (int q = 0; q < 4; ++q)
        r.x[q] = u * a.x[q] + v * b.x[q] + w * c.x[q];
    return r;
}
QEL_3dVector part(H const& h) { return QEL_3dVector(h.x[0], h.x[1], h.x[2]); }

// Gives the zero vector where the two derivatives are parallel or vanish, which agree reads as
// having no normal.
QEL_3dVector normalOf(QEL_Surface3dPoint const& j)
{
    QEL_3dVector n = CrossProduct(j.Derivative(1, 0), j.Derivative(0, 1));
    const double l = n.Length();
    return l > 0.0 ? n / l : n;
}

// The normal curvature of the jet in the tangent direction c (projected onto the tangent plane);
// 0 where the first fundamental form degenerates.
double curvatureAcross(QEL_Surface3dPoint const& j, QEL_3dVector const& c)
{
    const QEL_3dVector du = j.Derivative(1, 0), dv = j.Derivative(0, 1);
    const double E = du * du, F = du * dv, G = dv * dv, det = E * G - F * F;
    if (!(det > 0.0))
        return 0.0;
    // a and b solve a E + b F = p and a F + b G = q, so that t is the projection of c. Dividing by
    // tt below cancels the length of c: for orthonormal du and dv, c = 2 du gives a = 2, b = 0, tt
    // = 4, and the factor a * a / tt is 1.
    const double p = c * du, q = c * dv;
    const double a = (G * p - F * q) / det, b = (E * q - F * p) / det;
    const QEL_3dVector n = normalOf(j), t = a * du + b * dv;
    const double tt = t * t;
    if (!(tt > 0.0))
        return 0.0;
    return (a * a * (j.Derivative(2, 0) * n) + 2.0 * a * b * (j.Derivative(1, 1) * n) +
            b * b * (j.Derivative(0, 2) * n)) /
           tt;
}

// Opposite vectors count as parallel, since patches may be oriented either way. The arctangent
// keeps angles that an arccosine would lose: the cosine of 1e-8 is about 1 - 5e-17, which rounds
// to 1 in a double.
double angleBetween(QEL_3dVector const& a, QEL_3dVector const& b)
{
    return std::atan2(CrossProduct(a, b).Length(), std::fabs(a * b));
}

QEL_2dPoint along(std::array<QEL_2dPoint, 2> const& side, double l) { return side[0] + l * (side[1] - side[0]); }

bool pointOn(PatchView const& p, std::array<QEL_2dPoint, 2> const& side, double l, QEL_3dPoint& point)
{
    QEL_Surface3dPoint j;
    const QEL_2dPoint q = along(side, l);
    if (!p.jet(q.x, q.y, j))
        return false;
    point = j.Position();
    return true;
}

// A side's jet at l with its direction along the side.
bool sideJet(PatchView const& p, std::array<QEL_2dPoint, 2> const& side, double l, QEL_Surface3dPoint& j,
             QEL_3dVector& direction)
{
    const QEL_2dPoint q = along(side, l);
    if (!p.jet(q.x, q.y, j) || j.getDerivativeDepth() < 2)
        return false;
    const QEL_2dVector e = side[1] - side[0];
    direction = e.x * j.Derivative(1, 0) + e.y * j.Derivative(0, 1);
    return true;
}

// gap and curvatureFloor have no default and must be set from the fill's size before agree is
// called.
struct Bounds {
    double gap, angle = 1e-8, curvature = 1e-6, curvatureFloor;
};

// Compares jet a with the jet b at the same point: position, normal and, when asked, the
// normal curvature across the direction along the side.
bool agree(QEL_Surface3dPoint const& a, QEL_3dVector const& direction, QEL_Surface3dPoint const& b, bool normal,
           bool curvature, Bounds const& bounds)
{
    // Written as a negated <= so that a distance that is not a number fails.
    if (!(a.Position().Dist(b.Position()) <= bounds.gap))
        return false;
    if (!normal)
        return true;
    const QEL_3dVector na = normalOf(a), nb = normalOf(b);
    // Collapsed corners carry no normal.
    if (na.LengthSqr() == 0.0 || nb.LengthSqr() == 0.0)
        return true;
    if (!(angleBetween(na, nb) <= bounds.angle))
        return false;
    if (!curvature)
        return true;
    // This vector is tangent to a and perpendicular to the side. Both jets are measured along it,
    // so their parameters need not run the same way, but opposite normals flip the sign of kb.
    const QEL_3dVector across = CrossProduct(na, direction);
    const double ka = curvatureAcross(a, across), kb = curvatureAcross(b, across) * (na * nb < 0.0 ? -1.0 : 1.0);
    // The floor keeps nearly flat patches from failing on rounding: at size 10 it is 0.1, so
    // curvatures 0 and 5e-8 pass under a limit of 1e-7.
    return std::fabs(ka - kb) <= bounds.curvature * std::max({std::fabs(ka), std::fabs(kb), bounds.curvatureFloor});
}

} // namespace

PatchView patchView(QEL_NurbsSurface3d const& patch)
{
    const QEL_Interval U = patch.getDomain(QEL_PARAM_U), V = patch.getDomain(QEL_PARAM_V);
    PatchView view;
    // The view keeps a bare pointer, so the patch must outlive the view and its copies.
    QEL_NurbsSurface3d const* s = &patch;
    view.jet = [s](double u, double v, QEL_Surface3dPoint& j) {
        return s->evalSurfacePointAt(u, v, j, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    };
    const QEL_2dPoint c[4] = {QEL_2dPoint(U.getMin(), V.getMin()), QEL_2dPoint(U.getMax(), V.getMin()),
                              QEL_2dPoint(U.getMax(), V.getMax()), QEL_2dPoint(U.getMin(), V.getMax())};
    for (int k = 0; k < 4; ++k)
        view.sides.push_back({c[k], c[(k + 1) % 4]});
    return view;
}

PatchView patchView(QEL_TriangleBezierSurface const& patch)
{
    PatchView view;
    QEL_TriangleBezierSurface const* t = &patch;
    view.jet = [t](double u, double v, QEL_Surface3dPoint& jet) {
        const std::size_t n = t->getDegree();
        // The second derivatives need a level 2 net, so a patch of degree 1 gives no jet and
        // patchesMeet returns false for it.
        if (n < 2 || n > 64 || !t->isValid())
            return false;
        const double w = 1.0 - u - v;
        // level[i][j] holds node (i, j, m - i - j) of de Casteljau level m, homogeneous.
        std::vector<std::vector<H>> level(n + 1, std::vector<H>(n + 1));
        for (std::size_t i = 0; i <= n; ++i)
            for (std::size_t j = 0; i + j <= n; ++j) {
                QEL_3dPoint p;
                if (!t->getControlPoint(i, j, n - i - j, p))
                    return false;
                const double wt = t->isRational() ? t->getControlWeight(i, j, n - i - j) : 1.0;
                level[i][j] = H{{p.x * wt, p.y * wt, p.z * wt, wt}};
            }
        // Turns level m into level m - 1 in place. The indices must rise, because each node reads
        // its neighbours at i + 1 and j + 1 while they still hold level m.
        auto step = [&](std::size_t m) {
            for (std::size_t i = 0; i < m; ++i)
                for (std::size_t j = 0; i + j < m; ++j)
                    level[i][j] = lerp3(u, level[i + 1][j], v, level[i][j + 1], w, level[i][j]);
        };
        // Stops at level 2, whose six nodes give the second derivatives; level 1 then gives the
        // first derivatives and level 0 the point. Each set of differences must be taken before
        // the next step overwrites its nodes. Degree 3 takes one step here and has the factors dn
        // = 3 and d2 = 6.
        for (std::size_t m = n; m > 2; --m)
            step(m);
        const double dn = static_cast<double>(n), d2 = dn * (dn - 1.0);
        H huu, huv, hvv, hu, hv;
        for (int q = 0; q < 4; ++q) {
            huu.x[q] = d2 * (level[2][0].x[q] - 2.0 * level[1][0].x[q] + level[0][0].x[q]);
            hvv.x[q] = d2 * (level[0][2].x[q] - 2.0 * level[0][1].x[q] + level[0][0].x[q]);
            huv.x[q] = d2 * (level[1][1].x[q] - level[0][1].x[q] - level[1][0].x[q] + level[0][0].x[q]);
        }
        step(2);
        for (int q = 0; q < 4; ++q) {
            hu.x[q] = dn * (level[1][0].x[q] - level[0][0].x[q]);
            hv.x[q] = dn * (level[0][1].x[q] - level[0][0].x[q]);
        }
        step(1);
        const H& h = level[0][0];
        const double W = h.x[3];
        if (!(std::fabs(W) > 0.0))
            return false;
        // The quotient rule up to second order.
        const QEL_3dVector P = part(h) / W;
        // From H = W P follows Hu = Wu P + W Pu, solved here for Pu. The second derivatives reuse
        // Pu and Pv, so these come first. Without weights W is 1 and its derivatives are 0, up to
        // rounding.
        const QEL_3dVector Pu = (part(hu) - hu.x[3] * P) / W, Pv = (part(hv) - hv.x[3] * P) / W;
        const QEL_3dVector Puu = (part(huu) - 2.0 * hu.x[3] * Pu - huu.x[3] * P) / W;
        const QEL_3dVector Pvv = (part(hvv) - 2.0 * hv.x[3] * Pv - hvv.x[3] * P) / W;
        const QEL_3dVector Puv = (part(huv) - hu.x[3] * Pv - hv.x[3] * Pu - huv.x[3] * P) / W;
        jet = QEL_Surface3dPoint(QEL_3dPoint::Origin + P, Pu, Pv, Puu, Puv, Pvv);
        return true;
    };
    const QEL_2dPoint c[3] = {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(0, 1)};
    for (int k = 0; k < 3; ++k)
        view.sides.push_back({c[k], c[(k + 1) % 3]});
    return view;
}

// A side that matches no other side and no piece is not compared and does not cause a failure.
// Every piece needs a strip that is not null.
bool patchesMeet(std::vector<PatchView> const& patches, std::vector<StripPiece> const& pieces, int depth,
                 bool innerCurvature)
{
    // The fill's size from the patch corners.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (PatchView const& p : patches)
        for (auto const& side : p.sides) {
            QEL_3dPoint corner;
            if (!pointOn(p, side, 0.0, corner) || !finite(corner))
                return false;
            const double c[3] = {corner.x, corner.y, corner.z};
            for (int q = 0; q < 3; ++q)
                lo[q] = std::min(lo[q], c[q]), hi[q] = std::max(hi[q], c[q]);
        }
    // The lower limit keeps 1.0 / size finite when all corners coincide.
    const double size =
        std::max(std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                           (hi[2] - lo[2]) * (hi[2] - lo[2])),
                 1e-300);
    Bounds bounds;
    bounds.gap = 1e-11 * std::max(size, 1.0);
    bounds.curvatureFloor = 1.0 / size;
    // This only pairs up end points and is usually much wider than gap: size 10 gives 1e-6 against
    // 1e-10. Sides whose ends lie 1e-8 apart are therefore still paired and then fail on the gap,
    // instead of passing unnoticed as unrelated.
    const double match = 1e-7 * size;
    const bool normals = depth >= 1;
    // A piece is held to its germ only where the germs meeting at its ends agree: strips that
    // disagree at a corner leave no patch that meets both.
    std::vector<bool> consistent(pieces.size(), true);
    if (normals) {
        const std::size_t germDepth = depth >= 2 ? 2 : 1;
        std::vector<std::array<QEL_Surface3dPoint, 2>> ends(pieces.size());
        // A germ that cannot be evaluated at an end frees its piece from the check, whereas a
        // failure at a sample further down fails the whole fill.
        for (std::size_t q = 0; q < pieces.size(); ++q)
            for (int e = 0; e < 2; ++e)
                if (!pieces[q].strip->evalStripSurfacePointAt(pieces[q].range.getValueAtBarycentricCoordinate(e), ends[q][e],
                                                              germDepth, QEL_LIMIT_FROM_BELOW))
                    consistent[q] = false;
        for (std::size_t q = 0; q < pieces.size(); ++q)
            for (std::size_t r = q + 1; r < pieces.size(); ++r)
                for (int e = 0; e < 2; ++e)
                    for (int f = 0; f < 2; ++f) {
                        QEL_Surface3dPoint const &a = ends[q][e], &b = ends[r][f];
                        // Ends further apart than match belong to different corners. Closer ones
                        // must still agree within gap, and one disagreement frees both pieces.
                        if (!(a.Position().Dist(b.Position()) <= match))
                            continue;
                        // Each germ's normal curvature along the other strip counts at depth 2.
                        const QEL_3dVector ta = a.Derivative(0, 1), tb = b.Derivative(0, 1);
                        if (!agree(a, tb, b, true, depth >= 2, bounds) || !agree(b, ta, a, true, depth >= 2, bounds))
                            consistent[q] = consistent[r] = false;
                    }
    }
    // Later patches only are searched for neighbours, so each pair is compared once and two sides
    // of the same patch are not compared.
    for (std::size_t a = 0; a < patches.size(); ++a)
        for (auto const& side : patches[a].sides) {
            QEL_3dPoint a0, a1;
            if (!pointOn(patches[a], side, 0.0, a0) || !pointOn(patches[a], side, 1.0, a1))
                return false;
            // A neighbour's side with the same ends, run the same way or back.
            for (std::size_t b = a + 1; b < patches.size(); ++b)
                for (auto const& other : patches[b].sides) {
                    QEL_3dPoint b0, b1;
                    if (!pointOn(patches[b], other, 0.0, b0) || !pointOn(patches[b], other, 1.0, b1))
                        return false;
                    // When a side's own ends coincide, both tests can hold, and the same direction
                    // is then used.
                    const bool same = a0.Dist(b0) <= match && a1.Dist(b1) <= match;
                    const bool back = a0.Dist(b1) <= match && a1.Dist(b0) <= match;
                    if (!same && !back)
                        continue;
                    // Points at equal l are compared, so the two sides must be parameterised
                    // alike, not merely trace the same curve. A side run back is read at 1 - l: k
                    // = 0 takes its end.
                    for (int k = 0; k < kSamples; ++k) {
                        const double l = static_cast<double>(k) / (kSamples - 1);
                        QEL_Surface3dPoint ja, jb;
                        QEL_3dVector da, db;
                        if (!sideJet(patches[a], side, l, ja, da) ||
                            !sideJet(patches[b], other, same ? l : 1.0 - l, jb, db) ||
                            !agree(ja, da, jb, normals, innerCurvature, bounds))
                            return false;
                    }
                }
            // A strip piece with the same ends.
            for (std::size_t pi = 0; pi < pieces.size(); ++pi) {
                StripPiece const& piece = pieces[pi];
                if (!consistent[pi])
                    continue;
                QEL_Strip const& strip = *piece.strip;
                const double t0 = piece.range.getValueAtBarycentricCoordinate(0.0);
                const double t1 = piece.range.getValueAtBarycentricCoordinate(1.0);
                const QEL_3dPoint p0 = strip.getPointAt(t0), p1 = strip.getPointAt(t1);
                const bool same = a0.Dist(p0) <= match && a1.Dist(p1) <= match;
                const bool back = a0.Dist(p1) <= match && a1.Dist(p0) <= match;
                if (!same && !back)
                    continue;
                // A negative depth counts as 0; converted directly it would become a huge unsigned
                // number.
                const std::size_t germDepth = static_cast<std::size_t>(std::max(depth, 0));
                for (int k = 0; k < kSamples; ++k) {
                    const double l = static_cast<double>(k) / (kSamples - 1);
                    // For t0 = 2 and t1 = 4 the first sample reads the strip at 2, or at 4 when
                    // the side runs back.
                    const double t = t0 + (same ? l : 1.0 - l) * (t1 - t0);
                    QEL_Surface3dPoint ja, g;
                    QEL_3dVector da;
                    if (!sideJet(patches[a], side, l, ja, da) ||
                        !strip.evalStripSurfacePointAt(t, g, germDepth, QEL_LIMIT_FROM_BELOW))
                        return false;
                    // A germ asked for at depth 0 or 1 may come with fewer derivatives. Its second
                    // derivatives are not read then, as curvature is compared only from depth 2.
                    if (g.getDerivativeDepth() < 2)
                        g.setDerivativeDepth(2);
                    // Against a strip depth decides whether curvature counts; innerCurvature
                    // applies only between patches.
                    if (!agree(ja, da, g, normals, depth >= 2, bounds))
                        return false;
                }
            }
        }
    return true;
}

} // namespace qel_detail
