/*
 * Finds where a ball centre comes nearest to one fillet element, and tells from bounding boxes
 * when two shapes are farther apart than a given distance. filletContact asks the memo first and
 * otherwise runs searchContact, which finds a foot on the surface and, when that foot is on a
 * domain border or outside the loop, tries filletLoopContact to move it onto the loop. Results
 * travel in FilletContact, whose uv is also the input of the loop and side searches. The memo is
 * the state kept between calls; its hash and its comparison both work on bits and have to stay in
 * step.
 */
#include "qel/operators/detail/FilletContacts.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "qel/math/Interval.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/PolylineUtils.h"

namespace qel_detail {

namespace {

bool finite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool usable(QEL_2dPoint const& p) { return p != QEL_2dPoint::Unset && std::isfinite(p.x) && std::isfinite(p.y); }

// The same bits: a search may tell -0 from 0.
template <class T>
bool sameBits(T const& a, T const& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// How far the boxes lie apart along coordinate c; 0 where they overlap in it.
double gapAlong(QEL_BoundingBox3d const& a, QEL_BoundingBox3d const& b, int c)
{
    const double below = a.getMinCorner()[c] - b.getMaxCorner()[c];
    const double above = b.getMinCorner()[c] - a.getMaxCorner()[c];
    // At most one of the two differences is positive: for [0, 1] against [3, 5] below is -5 and
    // above is 2, so the gap is 2.
    return below > 0.0 ? below : (above > 0.0 ? above : 0.0);
}

// Compares the objects pointed to by identity, not by shape: an equal copy of a surface does not
// match, and an edit made in place goes unnoticed.
bool sameElement(FilletElement const& a, FilletElement const& b)
{
    return a.surface.operator->() == b.surface.operator->() && a.curve.operator->() == b.curve.operator->() &&
           a.polyline.operator->() == b.polyline.operator->() && a.onSurface.operator->() == b.onSurface.operator->();
}

} // namespace

bool filletInsideLoop(QEL_PolylineCurve2d_ptr const& polyline, QEL_2dPoint const& uv)
{
    int index = 0;
    return QEL_PolylineUtils::computeWindingNumber(polyline, uv, index, 1e-5) != 0;
}

bool filletLoopContact(FilletElement const& element, QEL_3dPoint const& centre, FilletContact& contact)
{
    if (!element.hasLoop() || element.polyline.IsNull() || !usable(contact.uv))
        return false;
    QEL_2dPoint near;
    double start = QEL_UNSET;
    // The parameter of the nearest polyline point starts the search on onSurface, so the polyline
    // has to be parametrised like the curve it samples.
    QEL_DistUtils::closestPoint(contact.uv, QEL_Curve2d_ptr(element.polyline), near, &start, nullptr, nullptr);
    if (!std::isfinite(start) || start == QEL_UNSET)
        return false;
    QEL_Interval range = element.onSurface->getDomain();
    QEL_3dPoint foot = QEL_3dPoint::Unset;
    double t = QEL_UNSET;
    double dist = QEL_UNSET;
    QEL_DistUtils::closestPoint(centre, QEL_Curve3d_ptr(element.onSurface), start, range, foot, &t, &dist, nullptr);
    if (t == QEL_UNSET || !std::isfinite(t) || !finite(foot) || foot == QEL_3dPoint::Unset)
        return false;
    // The same t is used on both curves: onSurface gives the point in space and curve the matching
    // uv, which holds only while the two share one parametrisation.
    const QEL_2dPoint uv = element.curve->getPointAt(t);
    if (!usable(uv))
        return false;
    contact.uv = uv;
    contact.point = foot;
    contact.distance = dist;
    return true;
}

namespace {

// The contact itself; contact is written only when one is found.
bool searchContact(FilletElement const& element, QEL_3dPoint const& centre, QEL_2dPoint const& start,
                   FilletContact& contact)
{
    if (element.surface.IsNull() || !finite(centre))
        return false;
    FilletContact c;
    if (start == QEL_2dPoint::Unset) {
        QEL_DistUtils::closestPoint(centre, element.surface, c.point, &c.uv, &c.distance, c.sides);
    } else {
        if (!usable(start))
            return false;
        QEL_Interval u = element.surface->getDomain(QEL_PARAM_U);
        QEL_Interval v = element.surface->getDomain(QEL_PARAM_V);
        QEL_DistUtils::closestPoint(centre, element.surface, start, u, v, c.point, &c.uv, &c.distance, c.sides);
    }
    if (!usable(c.uv) || !finite(c.point) || c.point == QEL_3dPoint::Unset)
        return false;
    c.onBorder = c.sides[0] != QEL_CURVE_NEITHER_END || c.sides[1] != QEL_CURVE_NEITHER_END;
    if (!element.polyline.IsNull()) {
        // A foot on the domain border goes to the loop search even when its uv lies inside the
        // loop, and the winding number is then not computed.
        if (c.onBorder || !filletInsideLoop(element.polyline, c.uv)) {
            c.onBorder = true;
            // The result is not looked at: without a foot on the loop the contact keeps its
            // surface foot and still counts as a border contact.
            filletLoopContact(element, centre, c);
        }
    }
    contact = c;
    return true;
}

} // namespace

// Hashes the surface address with the bits of centre and start. The loop is left out, so elements
// that share a surface compete for one slot and recall tells them apart by sameElement. There must
// be at least one entry, since the hash is taken modulo their number; recall and keep both see to
// that.
std::size_t FilletContactMemo::slotOf(FilletElement const& element, QEL_3dPoint const& centre,
                                      QEL_2dPoint const& start) const
{
    const double values[5] = {centre.x, centre.y, centre.z, start.x, start.y};
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(element.surface.operator->());
    for (double v : values) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        // One step of the splitmix64 finaliser per value.
        h = (h ^ bits) + 0x9e3779b97f4a7c15ULL;
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
        h ^= h >> 31;
    }
    return static_cast<std::size_t>(h % entries.size());
}

bool FilletContactMemo::recall(FilletElement const& element, QEL_3dPoint const& centre, QEL_2dPoint const& start,
                               FilletContact& contact, bool& found) const
{
    if (entries.empty())
        return false;
    Entry const& e = entries[slotOf(element, centre, start)];
    if (!e.used || !sameBits(e.centre, centre) || !sameBits(e.start, start) || !sameElement(e.element, element))
        return false;
    if (e.found)
        contact = e.contact;
    // A remembered failure is a hit too: recall returns true with found false and leaves contact
    // alone.
    found = e.found;
    return true;
}

void FilletContactMemo::put(Entry const& entry)
{
    entries[slotOf(entry.element, entry.centre, entry.start)] = entry;
}

void FilletContactMemo::keep(FilletElement const& element, QEL_3dPoint const& centre, QEL_2dPoint const& start,
                             FilletContact const& contact, bool found)
{
    if (entries.empty()) {
        entries.resize(FIRST_SIZE);
    } else if (kept >= entries.size() && entries.size() < LAST_SIZE) {
        std::vector<Entry> held;
        // The swap leaves entries empty, so the resize gives unused slots only. Each held entry is
        // put anew because its slot depends on the size: from 64 to 128 slots, one in slot 5 goes
        // to 5 or 69, so no two held entries collide.
        held.swap(entries);
        entries.resize(2 * held.size());
        for (Entry const& e : held)
            if (e.used)
                put(e);
        kept = 0;
    }
    put(Entry{element, centre, start, contact, found, true});
    ++kept;
}

bool filletContact(FilletElement const& element, QEL_3dPoint const& centre, QEL_2dPoint const& start,
                   FilletContact& contact, FilletContactMemo* memo)
{
    bool found = false;
    if (memo && memo->recall(element, centre, start, contact, found))
        return found;
    found = searchContact(element, centre, start, contact);
    if (memo)
        memo->keep(element, centre, start, contact, found);
    return found;
}

bool filletSideContact(QEL_Surface3d_ptr const& surface, QEL_SurfaceSide side, QEL_3dPoint const& centre,
                       FilletContact& contact)
{
    const QEL_ParamDirection fixed = QEL_getSideDirection(side);
    if (surface.IsNull() || fixed == QEL_PARAM_BOTH || !finite(centre) || !usable(contact.uv))
        return false;
    QEL_Curve3d_ptr border;
    if (!surface->createIsoCurve(side, border) || border.IsNull())
        return false;
    // The side holds one parameter fixed, so the search runs along the other: with u fixed, k is 0
    // and uv.y gives the start and takes the result. The fixed coordinate of uv stays as the
    // caller passed it.
    const QEL_ParamDirection along = fixed == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U;
    const int k = fixed == QEL_PARAM_U ? 0 : 1;
    QEL_Interval range = surface->getDomain(along);
    const double start = k == 0 ? contact.uv.y : contact.uv.x;
    QEL_3dPoint foot = QEL_3dPoint::Unset;
    double t = QEL_UNSET;
    double dist = QEL_UNSET;
    QEL_DistUtils::closestPoint(centre, border, start, range, foot, &t, &dist, nullptr);
    if (t == QEL_UNSET || !std::isfinite(t) || !finite(foot) || foot == QEL_3dPoint::Unset)
        return false;
    if (k == 0)
        contact.uv.y = t;
    else
        contact.uv.x = t;
    contact.point = foot;
    contact.distance = dist;
    contact.onBorder = false;
    return true;
}

bool filletBoxesApart(QEL_BoundingBox3d const& a, QEL_BoundingBox3d const& b, double d)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double out = gapAlong(a, b, c);
        sum += out * out;
    }
    // Squares are compared to spare the root: gaps of 3, 4 and 0 add up to 25, so the boxes are
    // apart for d = 4.9 (24.01) but not for d = 5.
    return sum > d * d;
}

bool filletBoxesApart(QEL_BoundingBox3d const& box, QEL_3dPoint const& point, double d)
{
    QEL_BoundingBox3d around;
    around.expandBy(point);
    return filletBoxesApart(box, around, d);
}

namespace {

// Relative allowance for the rounding of the points found on the boxes' surfaces and of the
// distances measured between them.
constexpr double ROUNDING = 1e-9;

double largestCoordinate(QEL_BoundingBox3d const& box)
{
    double m = 0.0;
    for (int c = 0; c < 3; ++c)
        m = std::fmax(m, std::fmax(std::fabs(box.getMinCorner()[c]), std::fabs(box.getMaxCorner()[c])));
    return m;
}

// The distance is compared in units of the bound, which keeps far-off boxes from overflowing it.
bool farApart(QEL_BoundingBox3d const& a, QEL_BoundingBox3d const& b, double d)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // For d = 2 and coordinates up to 1000 the bound is about 2.000001: the allowance grows with
    // the coordinates, as their rounding does.
    const double bound = d * (1.0 + ROUNDING) + ROUNDING * std::fmax(largestCoordinate(a), largestCoordinate(b));
    // The bound is a divisor below, so 0 is refused; d = 0 with both boxes at the origin would
    // give it.
    if (!std::isfinite(bound) || !(bound > 0.0))
        return false;
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double out = gapAlong(a, b, c);
        if (out > bound)
            return true;
        sum += (out / bound) * (out / bound);
    }
    return sum > 1.0;
}

} // namespace

bool filletSetsApart(std::vector<QEL_BoundingBox3d> const& a, std::vector<QEL_BoundingBox3d> const& b, double d)
{
    if (a.empty() || b.empty() || !std::isfinite(d))
        return false;
    for (QEL_BoundingBox3d const& x : a)
        for (QEL_BoundingBox3d const& y : b)
            if (!farApart(x, y, d))
                return false;
    return true;
}

} // namespace qel_detail
