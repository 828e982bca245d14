// Surfaces over surfaces and over meshes made from the fuzzer's bytes: bicubic originals with
// NaN, unset and far values among their control points, carried normally, in parallel or along
// their own normal onto a plane or a cylinder (whose feet and line hits closed-form searches give
// while the intersections are still to come) or onto a grid mesh, with any max distance,
// extension permission and boundary-plane choice. Evaluations are finite or fail; a valid surface
// keeps its grid in step with its parameter lists; a refused edit changes neither the domains nor
// the grid.
#include "FuzzInput.h"
#include "../tests/surfaces/SurfaceOverMeshStandIns.h"
#include "../tests/surfaces/SurfaceOverStandIns.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/RevolutionSurface.h"
#include "qel/surfaces/SurfaceOverMesh.h"
#include "qel/surfaces/SurfaceOverSurface3d.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace surface_over_test;

// Seven times in eight the value lies between -2 and just under 2, in steps of 1/64: a byte of 192
// gives 1.0. Otherwise it is whatever number() decodes.
double coordinate(FuzzInput& in) { return in.byte() % 8 ? (static_cast<int>(in.byte()) - 128) / 64.0 : in.number(); }

QEL_Surface3d_ptr originalOf(FuzzInput& in)
{
    const std::size_t degree = 1 + in.index(3);
    const std::size_t nu = degree + 1 + in.index(3), nv = degree + 1 + in.index(3);
    QEL_Interval du(0, 1), dv(0, 1);
    // A random domain is kept only if it is increasing and its length is finite. Two finite ends
    // can still be so far apart that their difference overflows, hence the second test.
    if (in.byte() % 8 == 0) {
        du = QEL_Interval(in.number(), in.number());
        if (!du.isIncreasing() || !std::isfinite(du.getLength()))
            du = QEL_Interval(0, 1);
    }
    auto* nurbs = new QEL_NurbsSurface3d(QEL_KnotVector(degree, nu, du, true), QEL_KnotVector(degree, nv, dv, true),
                                         false);
    // The undisturbed original is a flat sheet at this height, from 0 to just under 2 above the
    // plane z = 0.
    const double lift = in.byte() / 128.0;
    for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
            const double x = double(i) / double(nu - 1), y = double(j) / double(nv - 1);
            QEL_3dPoint p(x, y, lift);
            // About one control point in four is moved. An ordinary coordinate shifts it by at
            // most 0.25, while an extreme one stays extreme after the division by 8.
            if (in.byte() % 4 == 0)
                p = QEL_3dPoint(p.x + coordinate(in) / 8, p.y + coordinate(in) / 8, p.z + coordinate(in) / 8);
            nurbs->setControlPoint(i, j, p);
        }
    QEL_Surface3d_ptr s;
    s.Create(nurbs);
    return s;
}

// The domain is the same interval as the square's sides, so a parameter pair equals the x and y of
// its point. Bytes 128 and 64 give a = 0 and b = 1.05; b exceeds a by at least 0.05.
QEL_Surface3d_ptr planeOf(FuzzInput& in)
{
    const double a = (static_cast<int>(in.byte()) - 128) / 128.0;
    const double b = a + 0.05 + in.byte() / 64.0;
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(a, a, 0), QEL_3dPoint(b, a, 0), QEL_3dPoint(b, b, 0),
                                    QEL_3dPoint(a, b, 0), QEL_Interval(a, b), QEL_Interval(a, b)));
    return s;
}

// Turns a line at distance r from the z axis through -1.5 to 1.5 radians, which leaves an open
// patch rather than a full cylinder.
QEL_Surface3d_ptr cylinderOf(FuzzInput& in)
{
    const double r = 0.25 + in.byte() / 64.0;
    QEL_Curve3d_ptr line;
    line.Create(new QEL_NurbsCurve3d(QEL_3dPoint(r, 0, -2), QEL_3dPoint(r, 0, 2), QEL_Interval(-2, 2)));
    QEL_Surface3d_ptr s;
    s.Create(new QEL_RevolutionSurface(line, QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), -1.5, 1.5));
    // Shared state: checkEvaluation measures points against this radius, so it has to match the
    // cylinder in use.
    radius() = r;
    return s;
}

// Covers an unset direction, a zero one, straight up, moderate values and arbitrary ones, the last
// possibly not finite.
QEL_3dVector directionOf(FuzzInput& in)
{
    switch (in.byte() % 5) {
    case 0: return QEL_3dVector::Unset;
    case 1: return QEL_3dVector::Zero;
    case 2: return QEL_3dVector(0, 0, 1);
    case 3: return QEL_3dVector(coordinate(in), coordinate(in), coordinate(in));
    default: return QEL_3dVector(in.number(), in.number(), in.number());
    }
}

// Ordinary draws reach from -1/8 to 9/8 of the domain, so parameters a little outside it are
// common. A domain that is invalid or of infinite length cannot be interpolated and gets an
// arbitrary number.
double parameter(FuzzInput& in, QEL_Interval const& domain)
{
    if (in.byte() % 4 == 0 || !domain.isValid() || !std::isfinite(domain.getLength()))
        return in.number();
    return domain.getValueAtBarycentricCoordinate(in.smallInt(-8, 72) / 64.0);
}

// The two ends are drawn independently, so the interval can be decreasing, of zero length or
// partly outside the domain.
QEL_Interval intervalOf(FuzzInput& in, QEL_Interval const& domain)
{
    return QEL_Interval(parameter(in, domain), parameter(in, domain));
}

// Compares bits, not values. An unchanged NaN counts as equal, which == would deny, while 0.0 and
// -0.0 count as different.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What a refused edit must leave as it was.
struct State {
    bool valid;
    QEL_Interval u, v;
    std::vector<double> numbers;
    // Copies the numbers out instead of keeping references, so the state survives the edit that
    // follows.
    explicit State(qel_detail::SurfaceOver const& s)
        : valid(s.isValid()), u(s.getDomain(QEL_PARAM_U)), v(s.getDomain(QEL_PARAM_V))
    {
        for (int d = 0; d < 2; ++d) {
            QEL_ListOfDouble const& list = s.getGridParameters(static_cast<QEL_ParamDirection>(d));
            for (std::size_t k = 0; k < list.size(); ++k)
                numbers.push_back(list[k]);
        }
        MatrixOfQEL_3dPoint const& points = s.getGridPoints();
        // The row and column counts go in with the coordinates, so a grid turned from 2 by 6 into
        // 3 by 4 is seen as changed although it has as many points.
        numbers.push_back(double(points.rowCount()));
        numbers.push_back(double(points.columnCount()));
        for (std::size_t k = 0; k < points.size(); ++k)
            for (int c = 0; c < 3; ++c)
                numbers.push_back(points[k][c]);
    }
    bool operator==(State const& o) const
    {
        // Sizes are compared first, which keeps the loop over numbers within both lists.
        if (valid != o.valid || numbers.size() != o.numbers.size())
            return false;
        for (int k = 0; k < 2; ++k)
            if (!same(u[k], o.u[k]) || !same(v[k], o.v[k]))
                return false;
        for (std::size_t k = 0; k < numbers.size(); ++k)
            if (!same(numbers[k], o.numbers[k]))
                return false;
        return true;
    }
};

// An invalid surface is exempt. For a valid one, rows follow the u parameters and columns the v
// parameters.
void checkGrid(qel_detail::SurfaceOver const& s)
{
    if (!s.isValid())
        return;
    FUZZ_CHECK(s.getGridPoints().rowCount() == s.getGridParameters(QEL_PARAM_U).size());
    FUZZ_CHECK(s.getGridPoints().columnCount() == s.getGridParameters(QEL_PARAM_V).size());
    FUZZ_CHECK(s.getDomain(QEL_PARAM_U).isValid() && s.getDomain(QEL_PARAM_V).isValid());
}

// 0: no check; 1: every evaluation lies in the plane z = 0 with its partials; 2: on the
// cylinder of radius radius().
int& baseShape()
{
    // The value outlives a single input because the fuzzer calls the entry point again in the same
    // process. It must be back at 0 before a mesh run, whose points follow neither shape.
    static int shape = 0;
    return shape;
}

void checkEvaluation(QEL_Surface3d const& s, FuzzInput& in)
{
    const double u = parameter(in, s.getDomain(QEL_PARAM_U)), v = parameter(in, s.getDomain(QEL_PARAM_V));
    const std::size_t depth = in.index(10);
    // Room for the point and its partials up to order depth, three doubles each. Depth 2 needs 3 *
    // 3 * 4 / 2 = 18 doubles: the point, two first and three second partials.
    std::vector<double> out(3 * (depth + 1) * (depth + 2) / 2, 0.0);
    if (s.evaluate3d(u, v, out.data(), depth, static_cast<QEL_LimitSide>(in.byte() % 2),
                     static_cast<QEL_LimitSide>(in.byte() % 2)))
    {
        for (double x : out)
            FUZZ_CHECK(std::isfinite(x));
        // Starting at 2 in steps of 3 visits the z components, so the partials must have exactly
        // zero height as well as the point.
        if (baseShape() == 1)
            for (std::size_t k = 2; k < out.size(); k += 3)
                FUZZ_CHECK(out[k] == 0.0);
        // Far along its axis an extended cylinder rounds its own radius off.
        if (baseShape() == 2 && std::fabs(out[0]) + std::fabs(out[1]) + std::fabs(out[2]) < 1e6)
            FUZZ_CHECK(std::fabs(std::hypot(out[0], out[1]) - radius()) <= 1e-9 * (1 + radius()));
    }
    const QEL_3dPoint p = s.getPointAt(u, v);
    FUZZ_CHECK(p == QEL_3dPoint::Unset || (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)));
}

void lookup(QEL_SurfaceOverSurface3d const& s, FuzzInput& in)
{
    const QEL_2dPoint uv = s.getSurfaceParameterAt(parameter(in, s.getDomain(QEL_PARAM_U)),
                                                   parameter(in, s.getDomain(QEL_PARAM_V)));
    FUZZ_CHECK(uv == QEL_2dPoint::Unset || (std::isfinite(uv.x) && std::isfinite(uv.y)));
}

// The overload for meshes; exercise() picks between the two by the type of surface. The point is
// only held to finite values when the parameter is valid and reported as on the mesh.
void lookup(QEL_SurfaceOverMesh const& s, FuzzInput& in)
{
    QEL_3dPoint p = QEL_3dPoint::Unset;
    bool onMesh = false;
    std::size_t loop = QEL_MeshAdapterParameter::NO_INDEX;
    const QEL_MeshAdapterParameter at = s.getMeshParameterAt(parameter(in, s.getDomain(QEL_PARAM_U)),
                                                             parameter(in, s.getDomain(QEL_PARAM_V)), p, onMesh, loop);
    FUZZ_CHECK(loop == QEL_MeshAdapterParameter::NO_INDEX || loop < s.getBoundaryLoops().size());
    if (at.isValid() && onMesh)
        FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// One edit; false when it was refused.
template <class Surface>
bool edit(Surface& s, FuzzInput& in)
{
    // The direction can also be -1, which is neither u nor v. The u domain then serves to draw the
    // interval.
    const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(in.smallInt(-1, 1));
    const QEL_Interval domain = s.getDomain(dir == QEL_PARAM_V ? QEL_PARAM_V : QEL_PARAM_U);
    switch (in.byte() % 7) {
    case 0: return s.revert(dir);
    case 1: return s.swapUV();
    case 2: return s.setDomain(dir, intervalOf(in, domain));
    case 3: return s.trim(dir, intervalOf(in, domain));
    case 4: return s.extend(dir, intervalOf(in, domain));
    case 5: {
        const QEL_3dVector shift(coordinate(in), coordinate(in), coordinate(in));
        // Cleared before the transform is tried, so even a refused one drops the shape check for
        // the rest of the run.
        baseShape() = 0;
        return s.transform(QEL_Transformation3d(shift));
    }
    default:
        baseShape() = 0;
        return s.transform(QEL_Transformation3d(QEL_3dPoint::Origin, in.number()));
    }
}

// Each round evaluates, looks up, then edits once. The edits accumulate on the same surface, so
// later rounds work on what earlier ones left.
template <class Surface>
void exercise(Surface& s, FuzzInput& in)
{
    checkGrid(s);
    for (int step = 0; step < 6 && !in.empty(); ++step) {
        checkEvaluation(s, in);
        lookup(s, in);
        // Taken after the evaluation and the lookup, so that only the edit lies between the two
        // states compared.
        const State before(s);
        if (!edit(s, in))
            FUZZ_CHECK(State(s) == before);
        checkGrid(s);
        QEL_BoundingBox3d box;
        if (s.getBoundingBox(box))
            for (int c = 0; c < 3; ++c)
                FUZZ_CHECK(std::isfinite(box.getMinCorner()[c]) && std::isfinite(box.getMaxCorner()[c]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_Surface3d_ptr original = originalOf(in);
    const QEL_3dVector direction = directionOf(in);
    const bool extension = in.byte() % 2, knotSampling = in.byte() % 2;
    const double maxDistance = in.byte() % 4 ? in.byte() / 16.0 : in.number();
    switch (in.byte() % 3) {
    case 0:
    case 1: {
        const bool cylinder = in.byte() % 2;
        const Installed standIns(cylinder ? Kind::Cylinder : Kind::Plane, in.byte() % 2);
        const QEL_Surface3d_ptr base = cylinder ? cylinderOf(in) : planeOf(in);
        QEL_SurfaceOverSurface3d s(original, base, extension, direction, maxDistance, knotSampling);
        // Transforms move the base off the shape the checks know.
        baseShape() = cylinder ? 2 : 1;
        exercise(s, in);
        // Puts the shared shape back to "no check" for the next input.
        baseShape() = 0;
        break;
    }
    default: {
        const MeshInstalled standIns;
        QEL_MeshAdapter_ptr mesh;
        // One to six in each direction, with a last argument between 0.05 and about 2.04, never
        // zero.
        mesh.Create(new GridMesh(1 + in.index(6), 1 + in.index(6), 0.05 + in.byte() / 128.0));
        QEL_SurfaceOverMesh s(original, mesh, extension, direction, maxDistance, knotSampling, in.byte() % 2);
        exercise(s, in);
        break;
    }
    }
    return 0;
}
