// The curve projection operator on curves, bases and settings made from the fuzzer's bytes:
// lines and wavy cubics with now and then a NaN, unset or far control point, base lists of
// planes, faces, grid meshes, points and empty slots, any direction, distance limit, tolerance,
// segment limit and flag. A refused run carries exactly one code (2 without input, 3 with an
// empty base, 4 without a piece) or none (no piece refitted); a run that wants no result
// succeeds with none. Results are valid curves, the 2D results come with their surfaces, the
// deviation is finite and not negative, and the input curve is left as it was.
#include "FuzzInput.h"
#include "FuzzProjectionBases.h"
#include "support/ArrayMeshAdapter.cpp"

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dProjectionOperator.h"

#include <cmath>
#include <vector>

namespace {

QEL_NurbsCurve3d_ptr curveOf(FuzzInput& in)
{
    const std::size_t degree = 1 + in.index(3);
    const std::size_t n = degree + 1 + in.index(3);
    const QEL_KnotVector knots(degree, n, QEL_Interval(0, 1), true);
    ListOfQEL_3dPoint points;
    const double height = coordinate(in);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n - 1);
        QEL_3dPoint p(x, 0.3 + 0.2 * std::sin(3.0 * x), height);
        if (in.byte() % 6 == 0)
            p = QEL_3dPoint(p[0] + coordinate(in) / 4, p[1] + coordinate(in) / 4, p[2] + coordinate(in) / 4);
        points.Append(p);
    }
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(knots, &points, nullptr));
    return c;
}

std::vector<double> state(QEL_NurbsCurve3d_ptr const& c)
{
    std::vector<double> bits;
    for (std::size_t i = 0; i < c->getControlPointCount(); ++i) {
        QEL_3dPoint p;
        c->getControlPoint(i, p);
        bits.insert(bits.end(), {p[0], p[1], p[2]});
    }
    return bits;
}

bool sameBits(std::vector<double> const& a, std::vector<double> const& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_NurbsCurve3d_ptr curve = in.byte() % 8 ? curveOf(in) : QEL_NurbsCurve3d_ptr();
    const std::vector<double> before = curve.IsNull() ? std::vector<double>() : state(curve);
    const ListOfQEL_Geometry3d_ptr base = baseOf(in);
    QEL_Curve3dProjectionOperator op;
    const bool listed = in.byte() % 2;
    if (curve.IsValid()) {
        if (listed) {
            ListOfQEL_Curve3d_ptr one;
            one.Append(QEL_Curve3d_ptr(curve));
            op.setInputCurves(one);
        } else {
            op.setInputCurve(QEL_Curve3d_ptr(curve));
        }
    }
    op.setProjectionBase(base);
    commonSettings(in, op);
    op.setSkipLoops(in.byte() % 2);
    op.setSkipHoles(in.byte() % 2);
    op.setSSI(in.byte() % 2);
    op.setSingleSpan(in.byte() % 2);
    op.setJoinResult(in.byte() % 2);
    if (in.byte() % 4 == 0)
        op.setEnlarging(true, in.byte() % 4 ? in.byte() / 64.0 : in.number());
    // Small searches keep one run short.
    op.setMaxDegree(in.smallInt(-1, 4));
    op.setLimitNSegments(in.smallInt(-2, 3));
    op.setMaxNSegments(in.smallInt(-1, 3));
    const bool want2d = in.byte() % 2, want3d = in.byte() % 4 != 0;
    op.setRequiredResult(want2d, want3d);
    const bool ran = op.run();
    QEL_ListOfInt const& codes = op.getProgressInfo();
    if (!want2d && !want3d) {
        FUZZ_CHECK(ran && codes.size() == 0);
    } else if (curve.IsNull()) {
        FUZZ_CHECK(!ran && codes.size() == 1 && codes[0] == 2);
    } else if (base.size() == 0) {
        FUZZ_CHECK(!ran && codes.size() == 1 && codes[0] == 3);
    } else if (ran) {
        FUZZ_CHECK(codes.size() == 0);
    } else {
        FUZZ_CHECK(codes.size() == 0 || (codes.size() == 1 && codes[0] == 4));
    }
    const ListOfQEL_Curve3d_ptr spatial = op.getResult3d();
    const ListOfQEL_CurveOnSurface3d_ptr planar = op.getResult2d();
    const ListOfQEL_Surface3d_ptr surfaces = op.getResult2dBase();
    FUZZ_CHECK(ran == (want2d || want3d ? spatial.size() + planar.size() > 0 : true));
    FUZZ_CHECK(want3d || spatial.size() == 0);
    FUZZ_CHECK(want2d || planar.size() == 0);
    FUZZ_CHECK(planar.size() == surfaces.size());
    for (std::size_t k = 0; k < spatial.size(); ++k)
        FUZZ_CHECK(spatial[k].IsValid() && spatial[k]->isValid());
    for (std::size_t k = 0; k < planar.size(); ++k)
        FUZZ_CHECK(planar[k].IsValid() && planar[k]->isValid() && surfaces[k].IsValid());
    const double deviation = op.getMaxDeviation(nullptr, nullptr);
    FUZZ_CHECK(std::isfinite(deviation) && deviation >= 0.0);
    if (curve.IsValid())
        FUZZ_CHECK(sameBits(state(curve), before));
    return 0;
}
