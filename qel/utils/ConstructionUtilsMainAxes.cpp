// Gravity centres, main axes and regression lines and planes of point lists.

#include "qel/utils/ConstructionUtils.h"

#include "qel/curves/Polyline3d.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/math/BoundingCuboid.h"
#include "qel/math/BoundingRectangle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {

// Computes mean points and principal axes of point sets in two and three dimensions, and derives
// boxes, regression lines and regression planes from them. In 3D, mainAxes averages the points,
// builds an inertia tensor from scaled offsets, finds its eigenvalues in closed form and takes
// eigenvectors from cross products of rows. completeAxes fills the axes that are missing, and a
// result that fails isEigenFrame is replaced by jacobiFrame. Axes are ordered by ascending moment
// of inertia, so the first follows the greatest spread. orientedBox projects the points on these
// axes to get its extents.
constexpr double ROW_TOLERANCE = 1e-12;
constexpr double AXIS_TOLERANCE = 2.220446049250313e-16;
constexpr double PARALLEL_TOLERANCE = 0.001745329252;
constexpr double PI = 3.14159265358979323846;

// An empty list passes, so callers have to test the size themselves.
template <class List>
bool finitePoints(List const& points, std::size_t dimension)
{
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t c = 0; c < dimension; ++c)
            if (!std::isfinite(points[i][c]))
                return false;
    return true;
}

// A power of two that brings the largest magnitude near 1. Scaling by it is exact, so sums and
// differences of scaled values round as the plain ones would, only without overflow.
double powerOfTwoBelow(double largest)
{
    if (!(largest > 0.0))
        return 1.0;
    // frexp splits the value into f 2^e with f in [0.5, 1), so 2^-e brings it into that range: 6 =
    // 0.75 * 2^3 gives 0.125, and 6 * 0.125 = 0.75. The clamp to 1000 keeps the factor finite for
    // subnormal input and away from the subnormal range for huge input.
    int e = 0;
    std::frexp(largest, &e);
    return std::ldexp(1.0, -std::max(-1000, std::min(1000, e)));
}

// One factor serves all coordinates, so the shape of the point set is kept.
template <class List>
double powerScale(List const& points, std::size_t dimension)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t c = 0; c < dimension; ++c)
            largest = std::max(largest, std::fabs(points[i][c]));
    return powerOfTwoBelow(largest);
}

// The mean point; false, with the origin, without points or with a coordinate that is not finite.
template <class P, class List>
bool gravityCenter(List const& points, P& center)
{
    // The dimension is read from the size of P, which must therefore hold its double coordinates
    // and nothing else.
    constexpr std::size_t N = sizeof(P) / sizeof(double);
    center = P::Origin;
    if (points.size() == 0 || !finitePoints(points, N))
        return false;
    const double n = static_cast<double>(points.size());
    P sum = P::Origin;
    for (std::size_t i = 0; i < points.size(); ++i)
        sum += points[i];
    for (std::size_t c = 0; c < N; ++c) {
        // The inputs were checked to be finite, so a sum that is not can only come from overflow.
        // Two coordinates of 1.5e308 add up to infinity, while their scaled sum stays small and
        // the mean returns to 1.5e308 after dividing by n and then by k.
        if (std::isfinite(sum[c])) {
            center[c] = sum[c] / n;
            continue;
        }
        // The sum overflowed: add this coordinate scaled down instead.
        double largest = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i)
            largest = std::max(largest, std::fabs(points[i][c]));
        const double k = powerOfTwoBelow(largest);
        double scaled = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i)
            scaled += k * points[i][c];
        center[c] = scaled / n / k;
    }
    return true;
}

// The largest coordinate of the offsets from the centre, all scaled by k: the inertia tensor is
// built from offsets divided by it, so that its thresholds do not depend on the size of the
// point set (the axes do not change with the scale).
template <class P, class List>
double spread(List const& points, P const& center, double k, std::size_t dimension)
{
    double s = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t c = 0; c < dimension; ++c)
            s = std::max(s, std::fabs(k * points[i][c] - k * center[c]));
    // Coinciding points have no spread. Returning 1 lets the caller divide by the result, and the
    // offsets simply stay zero.
    return s > 0.0 && std::isfinite(s) ? s : 1.0;
}

struct Symmetric3 {
    double m[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    // Row r of M - lambda I. It reads the full row, so both triangles of m must be filled first.
    QEL_3dVector row(std::size_t r, double lambda) const
    {
        QEL_3dVector v(m[r][0], m[r][1], m[r][2]);
        v[r] -= lambda;
        return v;
    }
};

// Tells whether the cross product of two rows is too unreliable to give a direction: one of them
// nearly vanishes or they are almost parallel.
bool zeroCandidate(QEL_3dVector const& a, QEL_3dVector const& b)
{
    return a.LengthSqr() < ROW_TOLERANCE || b.LengthSqr() < ROW_TOLERANCE || a.isParallel(b, PARALLEL_TOLERANCE);
}

// The null direction of M - lambda I from the cross products of its rows; zero when none
// stands out, with the fallback direction f for the completion.
QEL_3dVector eigenvector(Symmetric3 const& M, double lambda, QEL_3dVector& f)
{
    // An eigenvector is perpendicular to every row of M - lambda I, so the cross product of two
    // independent rows points along it. For M = diag(1, 2, 3) and lambda = 1 the rows are (0,0,0),
    // (0,1,0) and (0,0,2); the pair 1, 2 gives (2,0,0), the x axis, and the other pairs are
    // dropped because row 0 vanishes.
    const QEL_3dVector r[3] = {M.row(0, lambda), M.row(1, lambda), M.row(2, lambda)};
    QEL_3dVector c[3] = {CrossProduct(r[1], r[2]), CrossProduct(r[2], r[0]), CrossProduct(r[0], r[1])};
    // Must list the same row pairs, in the same order, as the cross products in c.
    const std::size_t pairs[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    double length[3];
    for (std::size_t k = 0; k < 3; ++k) {
        if (zeroCandidate(r[pairs[k][0]], r[pairs[k][1]]))
            c[k] = QEL_3dVector::Zero;
        length[k] = c[k].LengthSqr();
    }
    QEL_3dVector axis = QEL_3dVector::Zero;
    for (std::size_t k = 0; k < 3; ++k)
        if (length[k] > 0.0 && length[k] >= length[(k + 1) % 3] && length[k] >= length[(k + 2) % 3]) {
            axis = c[k];
            break;
        }
    // At a double eigenvalue the rows are multiples of one vector and the cross products vanish.
    // Flipping rows that point against the running sum keeps them from cancelling, so f still
    // shows that vector, which is normal to the plane of the possible eigenvectors.
    f = r[0];
    for (std::size_t k = 1; k < 3; ++k)
        f = f * r[k] >= 0.0 ? f + r[k] : f - r[k];
    return axis;
}

QEL_3dVector unit(QEL_3dVector v)
{
    v.normalize();
    return v;
}

bool notParallel(QEL_3dVector const& a, QEL_3dVector const& b) { return !a.isParallel(b, PARALLEL_TOLERANCE); }

// Completes the axes when some of them could not be determined.
void completeAxes(QEL_3dVector* e, QEL_3dVector const* f)
{
    bool degenerate[3];
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        degenerate[k] = e[k].LengthSqr() < AXIS_TOLERANCE;
        count += degenerate[k] ? 1 : 0;
    }
    if (count == 3) {
        e[0] = QEL_3dVector::XAxis;
        e[1] = QEL_3dVector::YAxis;
        e[2] = QEL_3dVector::ZAxis;
        return;
    }
    // The middle axis is recomputed even when it was found, because cross products leave the signs
    // open: e[2] x e[0] makes the three right-handed. The two cases below do the same for
    // whichever axis is missing.
    if (count == 0 || (count == 1 && degenerate[1])) {
        e[0] = unit(e[0]);
        e[2] = unit(e[2]);
        e[1] = unit(CrossProduct(e[2], e[0]));
        return;
    }
    if (count == 1 && degenerate[2]) {
        e[0] = unit(e[0]);
        e[1] = unit(e[1]);
        e[2] = unit(CrossProduct(e[0], e[1]));
        return;
    }
    if (count == 1) {
        e[1] = unit(e[1]);
        e[2] = unit(e[2]);
        e[0] = unit(CrossProduct(e[1], e[2]));
        return;
    }
    // One axis known: a = e[k]; the next (b) and the one after (c) cyclically, so that
    // a x b = c for every k.
    const int k = !degenerate[0] ? 0 : !degenerate[1] ? 1 : 2;
    const int kb = (k + 1) % 3, kc = (k + 2) % 3;
    QEL_3dVector& a = e[k];
    QEL_3dVector& b = e[kb];
    QEL_3dVector& c = e[kc];
    a = unit(a);
    // The fallback directions help only if they are not along a. Each branch ends with a x b = c;
    // in the second one, b = c x a gives a x b = c because c is perpendicular to a. When both
    // fallbacks run along a, any perpendicular will do, since the two open moments then coincide.
    if (notParallel(f[kb], a)) {
        b = unit(CrossProduct(a, f[kb]));
        c = unit(CrossProduct(a, b));
    } else if (notParallel(f[kc], a)) {
        c = unit(CrossProduct(f[kc], a));
        b = unit(CrossProduct(c, a));
    } else {
        b = unit(a.perpendicular());
        c = unit(CrossProduct(a, b));
    }
}

// Whether e is an orthonormal, right-handed frame that diagonalises M with the moments in
// ascending order. The cross products of nearly parallel rows are dropped above, so two close
// eigenvalues next to a far larger one leave their axes to the completion, which then turns them
// anywhere in their plane.
bool isEigenFrame(Symmetric3 const& M, QEL_3dVector const* e)
{
    const double frameTol = 1e-12;
    for (int k = 0; k < 3; ++k) {
        // Negated comparisons here and below make a NaN fail the test.
        if (!(std::fabs(e[k].LengthSqr() - 1.0) <= frameTol))
            return false;
        for (int l = k + 1; l < 3; ++l)
            if (!(std::fabs(e[k] * e[l]) <= frameTol))
                return false;
    }
    if (!(CrossProduct(e[0], e[1]) * e[2] > 0.0))
        return false;
    double norm = 0.0;
    for (auto const& row : M.m)
        for (double v : row)
            norm = std::max(norm, std::fabs(v));
    const double tol = 1e-9 * norm;
    // B is M expressed in the frame, B[l][k] = e[l] * (M e[k]). For eigenvectors it is diagonal
    // with the moments on the diagonal, and the tolerance is taken relative to the largest entry
    // of M.
    double B[3][3];
    for (int k = 0; k < 3; ++k) {
        QEL_3dVector Me;
        for (int r = 0; r < 3; ++r)
            Me[r] = M.m[r][0] * e[k].x + M.m[r][1] * e[k].y + M.m[r][2] * e[k].z;
        for (int l = 0; l < 3; ++l)
            B[l][k] = e[l] * Me;
    }
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l)
            if (k != l && !(std::fabs(B[k][l]) <= tol))
                return false;
    return B[0][0] <= B[1][1] + tol && B[1][1] <= B[2][2] + tol;
}

// The eigenvectors of M by cyclic Jacobi rotations, ascending by eigenvalue, right-handed.
void jacobiFrame(Symmetric3 const& M, QEL_3dVector* e)
{
    double a[3][3], v[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = M.m[r][c];
    // Each sweep rotates away the three off-diagonal entries in turn. A rotation can bring back an
    // entry cleared before, hence the repetition until they are negligible against the diagonal;
    // 50 is only a limit.
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        const double diag = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
        if (!(off > 1e-18 * diag))
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0.0)
                    continue;
                // t is the smaller root of t^2 + 2 theta t - 1 = 0, which limits the rotation to
                // 45 degrees. With both diagonal entries 2 and a[p][q] = 1, theta = 0 and t = 1,
                // and the diagonal becomes 1 and 3. A zero a[p][q] has to be skipped above because
                // it is the divisor.
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                // Collects the product of the rotations; its columns end up as the eigenvectors.
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    // Sorts indices instead of values, so that each column of v stays with its eigenvalue.
    // Reordering can mirror the frame, which the sign change of e[2] undoes.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&a](int i, int j) { return a[i][i] < a[j][j]; });
    for (int k = 0; k < 3; ++k)
        e[k] = unit(QEL_3dVector(v[0][order[k]], v[1][order[k]], v[2][order[k]]));
    if (CrossProduct(e[0], e[1]) * e[2] < 0.0)
        e[2] = -e[2];
}

// Closed-form eigenvalues of the symmetric inertia tensor (trigonometric solution of the
// characteristic cubic), eigenvectors from cross products of the rows of M - lambda I.
template <class Points>
bool mainAxes(Points const& points, QEL_3dPoint& center, QEL_3dVector& first, QEL_3dVector& second,
              QEL_3dVector& third)
{
    // On failure the axes stay zero, and center keeps its old value because the mean is first
    // computed into g.
    first = second = third = QEL_3dVector::Zero;
    QEL_3dPoint g;
    if (!gravityCenter(points, g))
        return false;
    center = g;
    const double k = powerScale(points, 3);
    const double scale = 1.0 / spread(points, g, k, 3);
    Symmetric3 M;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Centre and points are scaled by k before subtracting, so the difference cannot overflow;
        // scale then brings the largest offset coordinate to 1.
        const QEL_3dVector d = scale * (k * points[i] - k * g);
        M.m[0][0] += d.y * d.y + d.z * d.z;
        M.m[1][1] += d.x * d.x + d.z * d.z;
        M.m[2][2] += d.x * d.x + d.y * d.y;
        M.m[0][1] -= d.x * d.y;
        M.m[1][2] -= d.y * d.z;
        M.m[2][0] -= d.z * d.x;
    }
    // Only one entry of each off-diagonal pair was summed up; the mirrored ones are needed by
    // Symmetric3::row and the formulas below.
    M.m[1][0] = M.m[0][1];
    M.m[2][1] = M.m[1][2];
    M.m[0][2] = M.m[2][0];
    const double n = static_cast<double>(points.size());
    for (auto& row : M.m)
        for (double& v : row)
            v /= n;
    const auto& a = M.m;
    const double m = (a[0][0] + a[1][1] + a[2][2]) / 3.0;
    const double I2 = a[0][0] * a[1][1] - a[0][1] * a[1][0] + a[1][1] * a[2][2] - a[1][2] * a[2][1] +
                      a[0][0] * a[2][2] - a[0][2] * a[2][0];
    // m is the mean eigenvalue, and 6 p is the sum of the squared deviations from it. If p is not
    // positive, the three moments coincide, as for the corners of a cube or a single point, and
    // any frame is valid, so the coordinate axes are returned.
    const double p = m * m - I2 / 3.0;
    if (!(p > 0.0)) {
        first = QEL_3dVector::XAxis;
        second = QEL_3dVector::YAxis;
        third = QEL_3dVector::ZAxis;
        return true;
    }
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    const double q = m * m * m - m * I2 / 2.0 + det / 2.0;
    const double ratio = q / std::pow(p, 1.5);
    // Rounding can push the ratio slightly beyond 1 or -1, where asin would give NaN. The limits
    // themselves belong to two equal eigenvalues.
    const double phi = ratio >= 1.0 ? PI / 2 : ratio <= -1.0 ? -PI / 2 : std::asin(ratio);
    // With phi in [-PI/2, PI/2] the three sines below have fixed ranges, so the eigenvalues come
    // out sorted. For the eigenvalues 1, 2, 3: m = 2, I2 = 11, det = 6, p = 1/3, q = 0, phi = 0
    // and root = 1.1547; the sines 0.866, 0 and -0.866 give back 1, 2 and 3.
    const double root = 2.0 * std::sqrt(p);
    // Smallest, middle and largest eigenvalue: smallest moment of inertia first.
    const double lambda[3] = {m - root * std::sin((phi + 2.0 * PI) / 3.0), m - root * std::sin(phi / 3.0),
                              m - root * std::sin((phi - 2.0 * PI) / 3.0)};
    QEL_3dVector e[3], f[3];
    for (int k = 0; k < 3; ++k)
        e[k] = eigenvector(M, lambda[k], f[k]);
    completeAxes(e, f);
    if (!isEigenFrame(M, e))
        jacobiFrame(M, e);
    first = e[0];
    second = e[1];
    third = e[2];
    return true;
}

// The main axes, then the extents of the points along them around their middle, each half
// extent widened by tol. The extents are measured on the points scaled by a power of two, so
// that huge coordinates do not overflow.
template <class Points, class Box>
bool orientedBox(Points const& points, Box& box, double tol)
{
    constexpr std::size_t N = sizeof(box.Center()) / sizeof(double);
    using V = std::decay_t<decltype(box.Axis(0))>;
    // Checked first, so that the centre is left alone; the axes are zeroed just as mainAxes does
    // when it fails.
    if (!std::isfinite(tol)) {
        for (std::size_t k = 0; k < N; ++k)
            box.Axis(k) = V::Zero;
        return false;
    }
    bool ok;
    if constexpr (N == 3)
        ok = mainAxes(points, box.Center(), box.Axis(0), box.Axis(1), box.Axis(2));
    else
        ok = QEL_ConstructionUtils::evalMainAxesSystem(points, box.Center(), box.Axis(0), box.Axis(1));
    if (!ok)
        return false;
    // The axes have unit length at this point, so the projections are plain coordinates along
    // them, multiplied by scale.
    const double scale = powerScale(points, N);
    double lo[N], hi[N];
    for (std::size_t k = 0; k < N; ++k) {
        lo[k] = std::numeric_limits<double>::max();
        hi[k] = -std::numeric_limits<double>::max();
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto p = points[i];
        for (std::size_t k = 0; k < N; ++k) {
            double v = 0.0;
            for (std::size_t c = 0; c < N; ++c)
                v += scale * p[c] * box.Axis(k)[c];
            lo[k] = std::min(lo[k], v);
            hi[k] = std::max(hi[k], v);
        }
    }
    // Replaces the mean point by the middle of the extents. Points at 0, 1 and 5 on a line have
    // the mean 2, but the box is centred at 2.5 with half extent 2.5. This needs the unit axes, so
    // it has to come before they are stretched.
    auto center = box.Center();
    for (std::size_t c = 0; c < N; ++c)
        center[c] = 0.0;
    for (std::size_t k = 0; k < N; ++k)
        for (std::size_t c = 0; c < N; ++c)
            center[c] += (lo[k] + hi[k]) / 2.0 * box.Axis(k)[c];
    for (std::size_t c = 0; c < N; ++c)
        center[c] /= scale;
    box.Center() = center;
    // The scale is divided out before tol is added, because tol is given in the units of the
    // points. Half extents 2 and 1 with tol = 0.1 give axes of length 2.1 and 1.1.
    for (std::size_t k = 0; k < N; ++k)
        box.Axis(k) = ((hi[k] - lo[k]) / 2.0 / scale + tol) * box.Axis(k);
    return true;
}

template <class P, class Box>
bool boxAroundPoint(P const& point, Box& box, double tol)
{
    box.reset();
    box.Center() = point;
    for (std::size_t k = 0; k < sizeof(P) / sizeof(double); ++k) {
        auto axis = box.Axis(k);
        for (std::size_t c = 0; c < sizeof(P) / sizeof(double); ++c)
            axis[c] = c == k ? tol : 0.0;
        box.Axis(k) = axis;
    }
    // The box is filled in either case; the result only tells whether it has a positive size.
    return tol > 0.0;
}

} // namespace

// Without usable points the centre is set to the origin, whereas the main axes methods leave it as
// it was.
bool QEL_ConstructionUtils::evalGravityCenter(ListOfQEL_2dPoint const& points, QEL_2dPoint& center)
{
    return gravityCenter(points, center);
}

bool QEL_ConstructionUtils::evalGravityCenter(ListOfQEL_3dPoint const& points, QEL_3dPoint& center)
{
    return gravityCenter(points, center);
}

bool QEL_ConstructionUtils::evalMainAxesSystem(ListOfQEL_2dPoint const& points, QEL_2dPoint& center,
                                               QEL_2dVector& first, QEL_2dVector& second)
{
    first = QEL_2dVector::Zero;
    second = QEL_2dVector::Zero;
    QEL_2dPoint g;
    if (!gravityCenter(points, g))
        return false;
    center = g;
    const double k = powerScale(points, 2);
    const double scale = 1.0 / spread(points, g, k, 2);
    double M00 = 0.0, M11 = 0.0, M01 = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QEL_2dVector d = scale * (k * points[i] - k * g);
        M00 += d.y * d.y;
        M11 += d.x * d.x;
        M01 -= d.x * d.y;
    }
    const double n = static_cast<double>(points.size());
    M00 /= n;
    M11 /= n;
    M01 /= n;
    const double m = (M00 + M11) / 2.0;
    // Equals ((M00 - M11) / 2)^2 + M01^2, the squared half distance of the two eigenvalues. Zero
    // means no preferred direction, and the coordinate axes are returned.
    const double x = m * m - (M00 * M11 - M01 * M01);
    if (x > 0.0) {
        const double lambda = m - std::sqrt(x);
        // As in 3D, the wanted axis is perpendicular to the rows of M - lambda I, and one usable
        // row is enough in the plane. For points along x, M00 = M01 = 0 and lambda = 0, so r0
        // vanishes and r1 = (0, M11) gives the x direction. Nearly equal moments can leave both
        // rows too short, hence the last fallback.
        const QEL_2dVector r0(M00 - lambda, M01), r1(M01, M11 - lambda);
        if (r0.LengthSqr() >= ROW_TOLERANCE)
            first = r0.perpendicular();
        else if (r1.LengthSqr() >= ROW_TOLERANCE)
            first = r1.perpendicular();
        else
            first = QEL_2dVector::XAxis;
        first.normalize();
        second = first.perpendicular();
    } else {
        first = QEL_2dVector::XAxis;
        second = QEL_2dVector::YAxis;
    }
    return true;
}

bool QEL_ConstructionUtils::evalMainAxesSystem(ListOfQEL_3dPoint const& points, QEL_3dPoint& center,
                                               QEL_3dVector& first, QEL_3dVector& second, QEL_3dVector& third)
{
    return mainAxes(points, center, first, second, third);
}

bool QEL_ConstructionUtils::evalMainAxesSystem(MatrixOfQEL_3dPoint const& points, QEL_3dPoint& center,
                                               QEL_3dVector& first, QEL_3dVector& second, QEL_3dVector& third)
{
    return mainAxes(points, center, first, second, third);
}

bool QEL_ConstructionUtils::evalGravityCenter(MatrixOfQEL_3dPoint const& points, QEL_3dPoint& center)
{
    return gravityCenter(points, center);
}

bool QEL_ConstructionUtils::evalBoundingCuboid(ListOfQEL_3dPoint const& points, QEL_BoundingCuboid& box, double tol)
{
    return orientedBox(points, box, tol);
}

bool QEL_ConstructionUtils::evalBoundingCuboid(MatrixOfQEL_3dPoint const& points, QEL_BoundingCuboid& box, double tol)
{
    return orientedBox(points, box, tol);
}

// The mesh is read like a point list, through size() and [i], so each of its points has the same
// weight whatever the size of the faces around it.
bool QEL_ConstructionUtils::evalBoundingCuboid(QEL_MeshAdapter const& mesh, QEL_BoundingCuboid& box, double tol)
{
    return orientedBox(mesh, box, tol);
}

bool QEL_ConstructionUtils::evalBoundingCuboid(QEL_Polyline3d const& polyline, QEL_BoundingCuboid& box, double tol)
{
    return orientedBox(polyline, box, tol);
}

bool QEL_ConstructionUtils::evalBoundingCuboid(QEL_3dPoint const& point, QEL_BoundingCuboid& box, double tol)
{
    return boxAroundPoint(point, box, tol);
}

bool QEL_ConstructionUtils::evalBoundingRectangle(ListOfQEL_2dPoint const& points, QEL_BoundingRectangle& box,
                                                  double tol)
{
    return orientedBox(points, box, tol);
}

bool QEL_ConstructionUtils::evalBoundingRectangle(QEL_2dPoint const& point, QEL_BoundingRectangle& box, double tol)
{
    return boxAroundPoint(point, box, tol);
}

bool QEL_ConstructionUtils::evalRegressionLine(ListOfQEL_2dPoint const& points, QEL_2dPoint& point,
                                               QEL_2dVector& direction)
{
    // The line of least squared distances runs through the mean point along the axis of smallest
    // moment. A single point still succeeds, with the x axis as direction.
    QEL_2dVector other;
    return evalMainAxesSystem(points, point, direction, other);
}

bool QEL_ConstructionUtils::evalRegressionLine(ListOfQEL_3dPoint const& points, QEL_3dPoint& point,
                                               QEL_3dVector& direction)
{
    QEL_3dVector second, third;
    return evalMainAxesSystem(points, point, direction, second, third);
}

bool QEL_ConstructionUtils::evalRegressionLineDirection(ListOfQEL_3dPoint const& points, QEL_3dVector& direction)
{
    QEL_3dPoint point;
    return evalRegressionLine(points, point, direction);
}

bool QEL_ConstructionUtils::evalRegressionPlane(ListOfQEL_3dPoint const& points, QEL_3dPoint& point,
                                                QEL_3dVector& normal)
{
    // The normal is the axis of largest moment, the direction in which the points spread least.
    // For points on one line the two larger moments are equal, so the normal is just one of many
    // perpendicular to that line.
    QEL_3dVector first, second;
    return evalMainAxesSystem(points, point, first, second, normal);
}

bool QEL_ConstructionUtils::evalRegressionPlaneNormal(ListOfQEL_3dPoint const& points, QEL_3dVector& normal)
{
    QEL_3dPoint point;
    return evalRegressionPlane(points, point, normal);
}
