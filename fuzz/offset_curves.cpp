// Planar and spatial offset curves and the space curve on a curve over NURBS curves made from
// the fuzzer's bytes: evaluations are finite or refused, a point pair is finite when given,
// a refused edit leaves the curve's domain and points as they were, and the box of an offset
// curve holds its evaluated points.
#include "CurveSnapshot.h"
#include "FuzzInput.h"
#include "qel/curves/CurveOnCurve3d.h"
#include "qel/curves/OffsetCurve2d.h"
#include "qel/curves/OffsetCurve3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

QEL_Interval interval(FuzzInput& in) { return QEL_Interval(in.number(), in.number()); }

double& coordinate(double& value, std::size_t) { return value; }
template <class P>
double& coordinate(P& p, std::size_t j)
{
    return p[j];
}

// A clamped NURBS curve: degree 1 to 3, up to six control points, on a domain from the bytes
// half of the time.
template <class Nurbs, class Ptr, std::size_t N>
Ptr nurbs(FuzzInput& in)
{
    const std::size_t degree = 1 + in.index(3);
    const std::size_t count = degree + 1 + in.index(3);
    QEL_Interval domain = in.byte() % 2 ? interval(in) : QEL_Interval(0, 1);
    if (!domain.isValid() || !(domain.getLength() > 0) || !std::isfinite(domain.getLength()))
        domain = QEL_Interval(0, 1);
    Ptr result;
    auto* c = new Nurbs(QEL_KnotVector(degree, count, domain, true), false);
    for (std::size_t i = 0; i < count; ++i) {
        typename Nurbs::Point p{};
        for (std::size_t j = 0; j < N; ++j)
            coordinate(p, j) = in.byte() % 8 ? (static_cast<int>(in.byte()) - 128) / 16.0 : in.number();
        c->setControlPoint(i, p);
    }
    result.Create(c);
    return result;
}

double parameter(FuzzInput& in, QEL_Interval const& domain)
{
    if (in.byte() % 4 == 0 || !domain.isValid() || !std::isfinite(domain.getLength()))
        return in.number();
    return domain.getValueAtBarycentricCoordinate(in.smallInt(-8, 72) / 64.0);
}

template <std::size_t N, class C, class Box>
void checkEvaluation(C const& c, FuzzInput& in, Box const& box, bool boxed)
{
    double out[N * 9];
    const std::size_t n = in.index(9);
    const double t = parameter(in, c.getDomain());
    bool ok;
    if constexpr (N == 2)
        ok = c.evaluate2d(t, out, n, in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW);
    else
        ok = c.evaluate3d(t, out, n, in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW);
    if (!ok)
        return;
    FUZZ_CHECK(c.isValid());
    for (std::size_t k = 0; k < N * (n + 1); ++k)
        FUZZ_CHECK(std::isfinite(out[k]));
    // Inside the domain an offset point lies in the box, up to rounding. (The box of a curve on
    // a curve bounds only the carrier between g's end values; NURBS bases on domains of
    // astronomic length do not keep their points in their hull, which is theirs to answer.)
    const QEL_Interval domain = c.getDomain();
    const bool moderate = std::fabs(domain[0]) < 1e6 && std::fabs(domain[1]) < 1e6;
    if (boxed && moderate && domain.contains(t, 0.0) && !c.IsAKindOf("QEL_CurveOnCurve3d")) {
        double size = 1.0;
        for (std::size_t k = 0; k < N; ++k)
            size = std::fmax(size, std::fmax(std::fabs(box.getMinCorner()[k]), std::fabs(box.getMaxCorner()[k])));
        if (size < 1e100)
            FUZZ_CHECK(box.contains(std::decay_t<decltype(box.getMinCorner())>(out), 1e-9 * size));
    }
}

template <class C>
void checkPair(C const& c, FuzzInput& in)
{
    using Point = decltype(c.getPointAt(0.0));
    Point base, offset;
    if (!c.evalPointPairAt(parameter(in, c.getDomain()), base, offset))
        return;
    for (std::size_t k = 0; k < sizeof(Point) / sizeof(double); ++k)
        FUZZ_CHECK(std::isfinite(base[k]) && std::isfinite(offset[k]));
}

template <std::size_t N, class C, class Box, class Trafo>
void exercise(C& c, FuzzInput& in, Trafo const& trafo)
{
    Box box;
    bool boxed = c.getBoundingBox(box);
    FUZZ_CHECK(!boxed || c.isValid());
    (void)c.getFitKnotVector();
    for (int step = 0; step < 10 && !in.empty(); ++step) {
        const Snapshot<C> before(c);
        bool ok = true;
        switch (in.byte() % 10) {
        case 0:
        case 1: checkEvaluation<N>(c, in, box, boxed); break;
        case 2: ok = c.trim(interval(in)); break;
        case 3: ok = c.extend(interval(in)); break;
        case 4: ok = c.setDomain(interval(in)); break;
        case 5: ok = c.revert(); break;
        case 6: ok = c.transform(trafo); break;
        case 7: {
            QEL_ListOfDouble list;
            (void)c.getInnerDiscontinuities(list, in.smallInt(-1, 3), false, false);
            (void)c.isClosed(in.number());
            (void)c.getContinuityAt(parameter(in, c.getDomain()));
            break;
        }
        case 8: {
            QEL_ListOfDouble a, b;
            ok = c.smoothParameterization(in.byte() % 2, &a, &b);
            break;
        }
        default: {
            // A copy has the same points.
            const C copy(c);
            FUZZ_CHECK(Snapshot<C>(copy) == before);
            break;
        }
        }
        if (!ok)
            FUZZ_CHECK(Snapshot<C>(c) == before);
        boxed = c.getBoundingBox(box);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 3) {
    case 0: {
        QEL_OffsetCurve2d c(nurbs<QEL_NurbsCurve2d, QEL_Curve2d_ptr, 2>(in), in.number());
        checkPair(c, in);
        exercise<2, QEL_OffsetCurve2d, QEL_BoundingBox2d>(
            c, in, in.byte() % 2 ? QEL_Transformation2d(QEL_2dPoint(in.number(), in.number()), in.number())
                                 : QEL_Transformation2d(QEL_2dPoint(0, 0), QEL_2dVector(in.number(), in.number()), -1));
        break;
    }
    case 1: {
        QEL_Curve3d_ptr base = nurbs<QEL_NurbsCurve3d, QEL_Curve3d_ptr, 3>(in);
        const QEL_3dVector direction(in.number(), in.number(), in.number());
        if (in.byte() % 3 == 0)
            base.Create(new QEL_OffsetCurve3d(base, in.number(), QEL_3dVector(in.number(), in.number(), in.number())));
        QEL_OffsetCurve3d c(base, in.number(), direction);
        checkPair(c, in);
        const double m[4][4] = {{in.number(), 0, 0, 0}, {0, 1, 0, 0}, {0, 0, in.byte() % 2 ? 1.0 : -1.0, 0}, {0, 0, 0, 1}};
        exercise<3, QEL_OffsetCurve3d, QEL_BoundingBox3d>(c, in, QEL_Transformation3d(m));
        break;
    }
    default: {
        QEL_Curve1d_ptr g = nurbs<QEL_NurbsCurve1d, QEL_Curve1d_ptr, 1>(in);
        QEL_Curve1d_ptr h;
        if (in.byte() % 2)
            h = nurbs<QEL_NurbsCurve1d, QEL_Curve1d_ptr, 1>(in);
        QEL_CurveOnCurve3d c(g, h, nurbs<QEL_NurbsCurve3d, QEL_Curve3d_ptr, 3>(in));
        QEL_CurveOnCurve3d_ptr smart(c.cloneSmart());
        FUZZ_CHECK(smart.IsValid() && smart->getCurve().DataPtr() == c.getCurve().DataPtr());
        exercise<3, QEL_CurveOnCurve3d, QEL_BoundingBox3d>(c, in,
                                                           QEL_Transformation3d(QEL_3dVector(in.number(), in.number(), in.number())));
        break;
    }
    }
    return 0;
}
