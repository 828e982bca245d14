// Enclosing circles and spheres and the collapse test of point lists.

#include "qel/utils/ConstructionUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Triples and quadruples flatter than this, relative to their size, have no proper circle or
// sphere through them.
constexpr double DEGENERATE = 1.490116119385e-8;
// Containment allows for the rounding of a ball just built through the point tested.
constexpr double CONTAINMENT_SLACK = 1e-12;

template <class P>
bool contains(P const& center, double radius, P const& p)
{
    return center.DistSqr(p) <= radius * radius * (1.0 + CONTAINMENT_SLACK);
}

template <class P>
bool finite(P const& p)
{
    for (std::size_t c = 0; c < sizeof(P) / sizeof(double); ++c)
        if (!std::isfinite(p[c]))
            return false;
    return true;
}

template <class P>
void rangeBall(P const& a, P const& b, P& center, double& radius)
{
    center = (a + b) / 2.0;
    radius = center.Dist(a);
}

template <class P>
double farthest(P const& center, std::initializer_list<P const*> points)
{
    double r = 0.0;
    for (P const* p : points)
        r = std::max(r, center.Dist(*p));
    return r;
}

template <class P>
bool circleVia3(P const& p0, P const& p1, P const& p2, P& center, double& radius)
{
    const auto A = p2 - p1;
    const auto B = p0 - p2;
    const auto C = p1 - p0;
    // Worked out on the triangle scaled to a longest edge of 1, so that neither the test nor the
    // products of four lengths depend on its size (or underflow).
    const double L = std::sqrt(std::max({A * A, B * B, C * C}));
    const double f = L > 0.0 && std::isfinite(L) ? 1.0 / L : 0.0;
    const auto a = f * A;
    const auto b = f * B;
    const auto c = f * C;
    const double ab = a * b, bc = b * c, ca = c * a;
    // Four times the squared area of the scaled triangle.
    const double s = ab * ca + bc * ab + bc * ca;
    if (!(f > 0.0) || !std::isfinite(f) || !(s >= DEGENERATE)) {
        P const* pairs[3][2] = {{&p2, &p0}, {&p0, &p1}, {&p1, &p2}};
        rangeBall(*pairs[0][0], *pairs[0][1], center, radius);
        for (int k = 1; k < 3; ++k) {
            P m;
            double r;
            rangeBall(*pairs[k][0], *pairs[k][1], m, r);
            if (r > radius) {
                center = m;
                radius = r;
            }
        }
        radius = std::max(radius, farthest(center, {&p0, &p1, &p2}));
        return false;
    }
    center = (p0 + p1 + p2) / 3.0 +
             (L / (6.0 * s)) * ((bc * ab - bc * ca) * a + (bc * ca - ab * ca) * b + (ab * ca - bc * ab) * c);
    radius = center.Dist(p0);
    return true;
}

// The smallest ball of the points with up to three (circle) or four (sphere) given on its
// boundary: the iterative form of Welzl's algorithm. The points are visited in a fixed
// pseudo-random order, which keeps the expected work linear also for ordered inputs such as
// control polygons.
template <class P, class List, std::size_t MaxSupport>
struct EnclosingBall {
    List const& points;
    std::vector<std::size_t> order;
    P center;
    double radius;

    explicit EnclosingBall(List const& list) : points(list), order(list.size()), center(), radius(0.0)
    {
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        for (std::size_t i = order.size(); i > 1; --i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            std::swap(order[i - 1], order[static_cast<std::size_t>((state >> 33) % i)]);
        }
    }

    P const& at(std::size_t i) const { return points[order[i]]; }
    bool holds(P const& p) const { return contains(center, radius, p); }

    // Ball of points 0 .. i-1 with q on the boundary.
    void withOne(std::size_t i, P const& q)
    {
        center = q;
        radius = 0.0;
        for (std::size_t j = 0; j < i; ++j)
            if (!holds(at(j)))
                withTwo(j, q, at(j));
    }
    void withTwo(std::size_t j, P const& q1, P const& q2)
    {
        rangeBall(q1, q2, center, radius);
        for (std::size_t k = 0; k < j; ++k)
            if (!holds(at(k)))
                withThree(k, q1, q2, at(k));
    }
    void withThree(std::size_t k, P const& q1, P const& q2, P const& q3)
    {
        circleVia3(q1, q2, q3, center, radius);
        if constexpr (MaxSupport == 4) {
            for (std::size_t l = 0; l < k; ++l)
                if (!holds(at(l)))
                    QEL_ConstructionUtils::evalSphereVia4Points(q1, q2, q3, at(l), center, radius);
        }
    }

    // false as soon as the radius exceeds limit.
    bool run(double limit)
    {
        center = at(0);
        radius = 0.0;
        for (std::size_t i = 1; i < order.size(); ++i) {
            if (!holds(at(i)))
                withOne(i, at(i));
            if (radius > limit)
                return false;
        }
        return true;
    }
};

template <class P, class List, std::size_t MaxSupport>
bool boundingBall(List const& points, P& center, double& radius, double limit)
{
    const std::size_t n = points.size();
    if (n == 0)
        return false;
    if (n == 1) {
        center = points[0];
        radius = 0.0;
        return radius <= limit;
    }
    // The ends of the list first: far apart, they settle a collapse test at once.
    rangeBall(points[0], points[n - 1], center, radius);
    if (n == 2 || radius > limit)
        return radius <= limit;
    // Worked relative to the first point: a small cluster far from the origin keeps the digits of
    // its spread, so points on the boundary still test as contained.
    const P origin = points[0];
    std::vector<P> local(n);
    for (std::size_t i = 0; i < n; ++i)
        local[i] = P::Origin + (points[i] - origin);
    EnclosingBall<P, std::vector<P>, MaxSupport> ball(local);
    const bool within = ball.run(limit);
    center = origin + (ball.center - P::Origin);
    // Moving the centre back rounds it: the radius is measured again so that it covers every point.
    radius = ball.radius;
    if (within)
        for (std::size_t i = 0; i < n; ++i)
            radius = std::max(radius, center.Dist(points[i]));
    return within && radius <= limit && finite(center);
}

} // namespace

bool QEL_ConstructionUtils::evalRangeVia2Points(QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dPoint& center,
                                                double& radius)
{
    rangeBall(a, b, center, radius);
    return true;
}

bool QEL_ConstructionUtils::evalRangeVia2Points(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint& center,
                                                double& radius)
{
    rangeBall(a, b, center, radius);
    return true;
}

bool QEL_ConstructionUtils::evalCircleVia3Points(QEL_2dPoint const& p0, QEL_2dPoint const& p1, QEL_2dPoint const& p2,
                                                 QEL_2dPoint& center, double& radius)
{
    return circleVia3(p0, p1, p2, center, radius);
}

bool QEL_ConstructionUtils::evalCircleVia3Points(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                                 QEL_3dPoint& center, double& radius)
{
    return circleVia3(p0, p1, p2, center, radius);
}

bool QEL_ConstructionUtils::evalSphereVia4Points(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                                 QEL_3dPoint const& p3, QEL_3dPoint& center, double& radius)
{
    // On the tetrahedron scaled to a longest edge of 1, as for the circle.
    const double L = std::sqrt(std::max({(p1 - p0).LengthSqr(), (p2 - p1).LengthSqr(), (p3 - p2).LengthSqr(),
                                         (p0 - p3).LengthSqr(), (p2 - p0).LengthSqr(), (p3 - p1).LengthSqr()}));
    const double f = L > 0.0 && std::isfinite(L) ? 1.0 / L : 0.0;
    const QEL_3dVector e0 = f * (p1 - p0), e1 = f * (p2 - p1), e2 = f * (p3 - p2), e3 = f * (p0 - p3);
    // Six times the signed volume of the scaled tetrahedron.
    const double T = e0 * CrossProduct(e1, e2);
    if (!(f > 0.0) || !std::isfinite(f) || !(std::fabs(T) >= DEGENERATE)) {
        QEL_3dPoint const* triples[4][3] = {{&p2, &p3, &p0}, {&p3, &p0, &p1}, {&p0, &p1, &p2}, {&p1, &p2, &p3}};
        circleVia3(*triples[0][0], *triples[0][1], *triples[0][2], center, radius);
        for (int k = 1; k < 4; ++k) {
            QEL_3dPoint m;
            double r;
            circleVia3(*triples[k][0], *triples[k][1], *triples[k][2], m, r);
            if (r > radius) {
                center = m;
                radius = r;
            }
        }
        radius = std::max(radius, farthest(center, {&p0, &p1, &p2, &p3}));
        return false;
    }
    const QEL_3dVector offset = -(e0 * e1) * CrossProduct(e2, e3) + (e1 * e2) * CrossProduct(e3, e0) -
                                (e2 * e3) * CrossProduct(e0, e1) + (e3 * e0) * CrossProduct(e1, e2);
    center = (p0 + p1 + p2 + p3) / 4.0 + (L / (4.0 * T)) * offset;
    radius = center.Dist(p0);
    return true;
}

bool QEL_ConstructionUtils::evalBoundingCircleBase(ListOfQEL_2dPoint const& points, QEL_2dPoint& center,
                                                   double& radius, double limit)
{
    return boundingBall<QEL_2dPoint, ListOfQEL_2dPoint, 3>(points, center, radius, limit);
}

bool QEL_ConstructionUtils::evalBoundingSphereBase(ListOfQEL_3dPoint const& points, QEL_3dPoint& center,
                                                   double& radius, double limit)
{
    return boundingBall<QEL_3dPoint, ListOfQEL_3dPoint, 4>(points, center, radius, limit);
}

bool QEL_ConstructionUtils::evalBoundingCircle(ListOfQEL_2dPoint const& points, QEL_2dPoint& center, double& radius)
{
    return evalBoundingCircleBase(points, center, radius, std::numeric_limits<double>::max());
}

bool QEL_ConstructionUtils::evalBoundingSphere(ListOfQEL_3dPoint const& points, QEL_3dPoint& center, double& radius)
{
    return evalBoundingSphereBase(points, center, radius, std::numeric_limits<double>::max());
}

bool QEL_ConstructionUtils::isCollapsed(ListOfQEL_2dPoint const& points, double tol)
{
    QEL_2dPoint center;
    double radius = 0.0;
    return evalBoundingCircleBase(points, center, radius, tol * 0.5);
}

bool QEL_ConstructionUtils::isCollapsed(ListOfQEL_3dPoint const& points, double tol)
{
    QEL_3dPoint center;
    double radius = 0.0;
    return evalBoundingSphereBase(points, center, radius, tol * 0.5);
}
