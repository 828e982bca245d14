/*
 * Builds the surface that a profile sweeps when it slides from a frame along the base surfaces.
 * The frame's local x axis is projected along its y axis onto each base surface, and the resulting
 * pieces are sorted, joined around the frame origin and used as the rail of an auxiliary profile
 * surface. The pieces keep the local x coordinate as their parameter, which lets them be ordered
 * and joined and makes zero the unslid position. slidTrafo then turns a rail parameter found on
 * that surface into a placement.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <vector>

#include "qel/curves/CompositeCurve.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfaces/ProfileSurface.h"

namespace {
// Sections whose ends lie this close in parameter are joined.
constexpr double JOIN_TOLERANCE = 0.0075;
// A projection that keeps leaving uncovered parts cannot split the line more often than this.
constexpr int MAX_PROJECTIONS = 64;

// The local box of the surface's box in the frame.
bool localBox(QEL_Surface3d_ptr const& surface, QEL_CoordinateSystem3d const& frame, QEL_BoundingBox3d& local)
{
    QEL_BoundingBox3d box;
    if (!surface.IsValid() || !surface->isValid() || !surface->getBoundingBox(box) || !box.isValid())
        return false;
    const QEL_3dPoint lo = box.getMinCorner();
    const QEL_3dPoint hi = box.getMaxCorner();
    local = QEL_BoundingBox3d();
    // The bits of i choose the lower or upper value per axis: i = 5 takes upper x, lower y and
    // upper z. The frame may be tilted against the box, so all eight corners are needed, and the
    // local box may be looser than the surface itself.
    for (int i = 0; i < 8; ++i) {
        const QEL_3dPoint corner((i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]);
        local.expandBy(frame.getCoordinates(corner));
    }
    return local.isValid();
}

// The sections of the line by projecting it onto the surface along the direction; each piece
// lies inside the range it was projected from.
void projectSections(QEL_NurbsCurve3d_ptr const& line, QEL_Surface3d_ptr const& surface,
                     QEL_3dVector const& direction, ListOfQEL_Curve3d_ptr& pieces, QEL_ListOfDouble& middles)
{
    const double tol = line->getParameterSnapTolerance();
    std::vector<QEL_Interval> stack(1, line->getDomain());
    bool enlarge[2] = {true, true};
    for (int step = 0; step < MAX_PROJECTIONS && !stack.empty(); ++step) {
        const QEL_Interval r = stack.back();
        stack.pop_back();
        QEL_NurbsCurve3d_ptr copy(line->clone());
        if (!r.isIncreasing() || !copy.IsValid() || !copy->trim(r))
            continue;
        QEL_CurveOverSurface3d_ptr piece;
        piece.Create(new QEL_CurveOverSurface3d(QEL_Curve3d_ptr(copy), surface, false, direction, nullptr, enlarge,
                                                QEL_UNSET, DBL_MAX, false));
        if (!piece.IsValid() || !piece->isValid())
            continue;
        // A piece that grew past its range is cut back to it; one outside it covers nothing.
        const QEL_Interval d = piece->getDomain();
        const QEL_Interval c(std::max(d.getMin(), r.getMin()), std::min(d.getMax(), r.getMax()));
        if (!c.isIncreasing() || (c != d && !piece->trim(c)))
            continue;
        pieces.Append(QEL_Curve3d_ptr(piece));
        middles.Append(0.5 * (c.getMin() + c.getMax()));
        // Uncovered ends go back on the stack, set off from the piece by the snap tolerance. With
        // a range of 0 to 10, a piece over 3 to 6 and a tolerance of 0.001, the ranges 0 to 2.999
        // and 6.001 to 10 remain. The last one pushed is taken first, so pieces are not found in
        // order.
        if (c.getMin() - tol > r.getMin())
            stack.emplace_back(r.getMin(), c.getMin() - tol);
        if (r.getMax() > c.getMax() + tol)
            stack.emplace_back(c.getMax() + tol, r.getMax());
    }
}

// Meets the neighbours at the middle of their gap or overlap; false for a gap too wide.
bool joinNeighbours(QEL_Curve3d_ptr const& earlier, QEL_Curve3d_ptr const& later)
{
    const QEL_Interval a = earlier->getDomain();
    const QEL_Interval b = later->getDomain();
    // Negative for an overlap. Ranges 0 to 2 and 2.004 to 5 have a gap of 0.004 and meet at 2.002;
    // ranges 0 to 3 and 2 to 5 have a gap of -1 and are cut at 2.5.
    const double gap = b.getMin() - a.getMax();
    const double m = 0.5 * (b.getMin() + a.getMax());
    if (gap > JOIN_TOLERANCE)
        return false;
    const QEL_Interval first(a.getMin(), m);
    const QEL_Interval second(m, b.getMax());
    // A tiny mismatch is absorbed by giving both curves new domains, because a trim cannot reach
    // across a gap. Only a larger overlap is really cut.
    if (std::fabs(gap) <= JOIN_TOLERANCE) {
        earlier->setDomain(first);
        later->setDomain(second);
    } else {
        earlier->trim(first);
        later->trim(second);
    }
    return true;
}
} // namespace

bool QEL_ProfileSurface::evalSlidingCurve(QEL_CoordinateSystem3d const& frame, QEL_Curve3d_ptr& curve) const
{
    if (!frame.isRegular())
        return false;
    ListOfQEL_Curve3d_ptr found;
    QEL_ListOfDouble middles;
    for (std::size_t j = 0; j < m_baseSurfaces.size(); ++j) {
        QEL_BoundingBox3d local;
        if (!localBox(m_baseSurfaces[j], frame, local))
            continue;
        const QEL_3dPoint lo = local.getMinCorner();
        const QEL_3dPoint hi = local.getMaxCorner();
        // The line and the projection direction span the plane at local z = 0, so a surface whose
        // box does not reach both sides of it is skipped. The written form of the tests also
        // rejects values that are not numbers.
        if (!(lo[2] < 0.0 && hi[2] > 0.0) || !(hi[0] > lo[0]) || !std::isfinite(hi[0] - lo[0]))
            continue;
        // The line's parameter is the local x coordinate.
        QEL_NurbsCurve3d_ptr line;
        line.Create(new QEL_NurbsCurve3d(frame.getPoint(QEL_3dPoint(lo[0], 0.0, 0.0)),
                                         frame.getPoint(QEL_3dPoint(hi[0], 0.0, 0.0)), QEL_Interval(lo[0], hi[0])));
        if (!line.IsValid() || !line->isValid())
            continue;
        const double tol = line->getParameterSnapTolerance();
        // Parameter zero is the frame origin. It gets a knot only if it lies inside the line by at
        // least the snap tolerance at both ends.
        if (lo[0] + tol <= 0.0 && 0.0 <= hi[0] - tol) {
            double zero = 0.0;
            line->insertKnot(zero, 1, 1.1920928955078125e-07, false);
        }
        projectSections(line, m_baseSurfaces[j], frame.Axis(1), found, middles);
    }
    const std::size_t count = found.size();
    if (count == 0)
        return false;
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Sorting indices leaves found and middles paired. The sort is stable, so pieces with equal
    // middles stay in base surface order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return middles[a] < middles[b]; });
    std::vector<QEL_Curve3d_ptr> pieces;
    for (std::size_t i : order)
        pieces.push_back(found[i]);

    std::size_t anchor = count;
    for (std::size_t i = 0; i < count && anchor == count; ++i)
        if (pieces[i]->getDomain().contains(0.0))
            anchor = i;
    // Starting at the piece that holds the origin, neighbours are joined outwards until a gap is
    // too wide, and what lies beyond is dropped. If no piece holds the origin, all of them are
    // kept unjoined.
    if (anchor < count) {
        std::size_t end = count;
        for (std::size_t i = anchor + 1; i < end; ++i)
            if (!joinNeighbours(pieces[i - 1], pieces[i]))
                end = i;
        std::size_t begin = 0;
        for (std::size_t i = anchor; i-- > begin;)
            if (!joinNeighbours(pieces[i], pieces[i + 1]))
                begin = i + 1;
        pieces = std::vector<QEL_Curve3d_ptr>(pieces.begin() + static_cast<std::ptrdiff_t>(begin),
                                              pieces.begin() + static_cast<std::ptrdiff_t>(end));
    }
    if (pieces.size() == 1) {
        curve = pieces[0];
        return true;
    }
    ListOfQEL_Curve3d_ptr list;
    for (QEL_Curve3d_ptr const& p : pieces)
        list.Append(p);
    QEL_CompositeCurve3d_ptr composite;
    composite.Create(new QEL_CompositeCurve3d(list, true, JOIN_TOLERANCE));
    if (!composite.IsValid())
        return false;
    curve = QEL_Curve3d_ptr(composite);
    return true;
}

bool QEL_ProfileSurface::makeSlidingSurface(QEL_CoordinateSystem3d const& frame, QEL_NurbsCurve3d_ptr const& profile,
                                            QEL_ProfileSurface_ptr& surface) const
{
    QEL_Curve3d_ptr rail;
    if (!profile.IsValid() || !evalSlidingCurve(frame, rail))
        return false;
    QEL_ProfileSurface_ptr s;
    s.Create(new QEL_ProfileSurface());
    s->setRailCurve(rail);
    // The profile is attached at rail parameter zero, the frame origin, so it must already be
    // placed in the frame. The new surface is not checked here; callers test isValid before they
    // use it.
    s->setProfile(profile, 0.0, false);
    s->setNormalMode(m_baseSurfaces, QEL_3dVector::Zero);
    surface = s;
    return true;
}

bool QEL_ProfileSurface::evalSlidingSurface(QEL_CoordinateSystem3d const& frame, QEL_ProfileSurface_ptr& surface) const
{
    if (!m_frameTouchProfile.IsValid())
        return false;
    QEL_NurbsCurve3d_ptr placed(m_frameTouchProfile->clone());
    if (!placed.IsValid() || !placed->transform(QEL_Transformation3d(frame, m_Model)))
        return false;
    return makeSlidingSurface(frame, placed, surface);
}

bool QEL_ProfileSurface::evalSlidingRuledSurface(QEL_CoordinateSystem3d const& frame,
                                                 QEL_ProfileSurface_ptr& surface) const
{
    // Parameter s is the point at s times the touch distance along the ray.
    QEL_NurbsCurve3d_ptr ray;
    // Stretching the ray to parameter 4 lets the touch point move out to four times its distance:
    // at a distance of 5, parameter 2 means 10. slideOntoCurve uses this parameter as its scale
    // factor.
    ray.Create(new QEL_NurbsCurve3d(frame.Origin(), frame.Origin() + frame.getVector(m_touchVector),
                                    QEL_Interval::Unit));
    if (!ray.IsValid() || !ray->isValid() || !ray->extend(QEL_Interval(0.0, 4.0)))
        return false;
    return makeSlidingSurface(frame, ray, surface);
}

QEL_Transformation3d QEL_ProfileSurface::slidTrafo(QEL_Transformation3d const& placed,
                                                   QEL_ProfileSurface_ptr const& sliding, double u)
{
    // The first argument of a product acts first: place the profile, express it in the sliding
    // frame at zero, then carry it out from the frame at u. For u = 0 the last two steps cancel
    // and placed is left unchanged.
    return QEL_Transformation3d(QEL_Transformation3d(placed, QEL_Transformation3d(m_Model, sliding->getFrame(
                                                                                              0.0, QEL_LIMIT_FROM_BELOW))),
                                QEL_Transformation3d(sliding->getFrame(u, QEL_LIMIT_FROM_BELOW), m_Model));
}
