// Surface point records of every dimension on partials biased towards zero (so that the
// degenerate cases of the normal and the images are reached), NaN, infinities, the unset value
// and extreme magnitudes: nothing may crash; on moderate data the images, projections and
// sections do not crash and the images of vectors are numbers; the continuity measures are never NaN and never negative.
// On Bezier patches and curves of such points, often with a collapsed edge or a vanishing end
// derivative, the normal and the tangent at a domain-end parameter do not depend on the side
// passed for it.
#include "FuzzInput.h"
#include "qel/geometry/Deviation.h"
#include "qel/geometry/Surface1dPoint.h"
#include "qel/geometry/Surface2dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <cmath>
#include <cstring>

namespace {

// Neither huge nor tiny unless zero.
bool moderate(double x) { return x == 0.0 || (std::isfinite(x) && std::fabs(x) <= 1e6 && std::fabs(x) >= 1e-6); }

struct Data {
    bool moderate = true;
    double take(FuzzInput& in)
    {
        // Zero often: vanishing partials are the interesting cases.
        const double x = in.byte() % 3 == 0 ? 0.0 : in.number();
        moderate = moderate && ::moderate(x);
        return x;
    }
    QEL_3dVector vector3(FuzzInput& in)
    {
        const double x = take(in), y = take(in), z = take(in);
        return QEL_3dVector(x, y, z);
    }
    QEL_2dVector vector2(FuzzInput& in)
    {
        const double x = take(in), y = take(in);
        return QEL_2dVector(x, y);
    }
};

QEL_LimitSide side(FuzzInput& in) { return in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW; }

bool isNumber(const QEL_2dVector& v) { return !std::isnan(v.X()) && !std::isnan(v.Y()); }

QEL_Surface3dPoint record3(FuzzInput& in, Data& d)
{
    double data[45];
    for (double& x : data)
        x = d.take(in);
    const std::size_t depth = in.index(6);
    const QEL_LimitSide su = side(in), sv = side(in);
    return QEL_Surface3dPoint(depth, data, su, sv);
}

QEL_Curve3dPoint curve3(FuzzInput& in, Data& d)
{
    const QEL_3dVector p = d.vector3(in);
    const QEL_3dVector d1 = d.vector3(in), d2 = d.vector3(in), d3 = d.vector3(in), d4 = d.vector3(in);
    QEL_Curve3dPoint c(QEL_3dPoint(p.X(), p.Y(), p.Z()), d1, d2, d3, d4);
    c.setDerivativeDepth(in.index(5));
    return c;
}

void checkMeasure(double m) { FUZZ_CHECK(m == QEL_UNSET || (!std::isnan(m) && m >= 0.0)); }

void images(FuzzInput& in)
{
    Data d;
    const QEL_Surface3dPoint r = record3(in, d);
    const QEL_3dVector v = d.vector3(in);
    const QEL_Curve3dPoint c = curve3(in, d);
    const QEL_Surface3dPoint other = record3(in, d);
    const QEL_2dVector w = r.getImage(v);
    const QEL_Curve2dPoint image = r.getImage(c);
    const QEL_Surface2dPoint map = r.getImage(other);
    const QEL_Curve2dPoint foot = r.getOrthogonalProjection(c);
    const QEL_Curve2dPoint along = r.getParallelProjection(c, v);
    const QEL_Curve3dPoint section = r.getSectionCurvePoint(v);
    FUZZ_CHECK(image.getDerivativeDepth() <= 4 && map.getDerivativeDepth() <= 4);
    FUZZ_CHECK(foot.getDerivativeDepth() <= 3 && along.getDerivativeDepth() <= 3);
    if (d.moderate) {
        FUZZ_CHECK(w == QEL_2dVector::Unset || isNumber(w));
        FUZZ_CHECK(isNumber(map.Derivative(1, 0)) && isNumber(map.Derivative(0, 1)));
    }
    (void)section.getDerivativeDepth();
    const QEL_Surface3dPoint composed = r.getSurfacePoint(other);
    FUZZ_CHECK(composed.getDerivativeDepth() <= 4);
    const QEL_Surface3dPoint mean = getAverageSurfacePoint(r, other, d.take(in), in.smallInt(0, 3),
                                                           static_cast<QEL_ParamDirection>(in.smallInt(-1, 1)));
    FUZZ_CHECK(mean.getDerivativeDepth() <= std::min(r.getDerivativeDepth(), other.getDerivativeDepth()) ||
               mean.getDerivativeDepth() == -1);
}

void measures(FuzzInput& in)
{
    Data d;
    const QEL_Curve3dPoint a = curve3(in, d), b = curve3(in, d);
    checkMeasure(QEL_Deviation::G0(a, b));
    checkMeasure(QEL_Deviation::G1(a, b));
    checkMeasure(QEL_Deviation::G2(a, b));
    checkMeasure(QEL_Deviation::G3(a, b));
    checkMeasure(QEL_Deviation::G4(a, b));
    const QEL_Curve2dPoint p(QEL_2dPoint::Origin, d.vector2(in), d.vector2(in), d.vector2(in), d.vector2(in));
    const QEL_Curve2dPoint q(QEL_2dPoint::Origin, d.vector2(in), d.vector2(in), d.vector2(in), d.vector2(in));
    checkMeasure(QEL_Deviation::G1(p, q));
    checkMeasure(QEL_Deviation::G2(p, q));
    checkMeasure(QEL_Deviation::G3(p, q));
    checkMeasure(QEL_Deviation::G4(p, q));
    const QEL_Surface3dPoint s = record3(in, d), t = record3(in, d);
    const QEL_3dVector dir = d.vector3(in);
    checkMeasure(QEL_Deviation::G1(s, t));
    checkMeasure(QEL_Deviation::G2(s, t, dir));
    checkMeasure(QEL_Deviation::G3(s, t, dir));
    checkMeasure(QEL_Deviation::G4(s, t, dir));
}

void chainRule(FuzzInput& in)
{
    Data d;
    QEL_2dVector m[14];
    for (QEL_2dVector& x : m)
        x = d.vector2(in);
    QEL_Surface2dPoint map(QEL_2dPoint::Origin, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10],
                           m[11], m[12], m[13]);
    map.setDerivativeDepth(in.index(6));
    double values[15];
    for (double& x : values)
        x = d.take(in);
    QEL_Surface1dPoint f(in.index(6), values);
    f.applyTrafo(map);
    f.normalize(static_cast<QEL_ParamDirection>(in.smallInt(-1, 1)));
    QEL_Surface2dPoint g = map;
    g.applyTrafo(in.number());
    g.applyTrafo(map);
    QEL_Surface3dPoint r = record3(in, d);
    r.applyTrafo(d.take(in));
    r.applyTrafo(map);
    const QEL_Curve2dPoint c(QEL_2dPoint::Origin, m[0], m[1], m[2], m[3]);
    FUZZ_CHECK(r.getCurvePoint(c).getDerivativeDepth() <= 4);
    FUZZ_CHECK(f.getCurvePoint(m[4]).getDerivativeDepth() <= 4);
    FUZZ_CHECK(g.getSurfacePoint(map).getDerivativeDepth() <= 4);
}

// Equal to the bit, NaN included.
bool sameBits(const QEL_3dVector& a, const QEL_3dVector& b)
{
    const double x[3] = {a.X(), a.Y(), a.Z()}, y[3] = {b.X(), b.Y(), b.Z()};
    return std::memcmp(x, y, sizeof x) == 0;
}

// A parameter of [0, 1]: mostly an end or a value that snaps onto one, else one inside.
double endParameter(FuzzInput& in)
{
    switch (in.byte() % 6) {
    case 0: return 0.0;
    case 1: return 1.0;
    case 2: return 1e-9;
    case 3: return 1.0 - 1e-9;
    default: return (in.byte() % 255 + 1) / 256.0;
    }
}

bool atEnd(double t) { return t <= 1e-6 || t >= 1.0 - 1e-6; }

const QEL_LimitSide kSides[2] = {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE};

void domainEnds(FuzzInput& in)
{
    Data d;
    MatrixOfQEL_3dPoint net(3, 3);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            const QEL_3dVector p = d.vector3(in);
            net(i, j) = QEL_3dPoint(p.X(), p.Y(), p.Z());
        }
    // Collapse the edge v = 0 or u = 0 to one point now and then: a pole on a domain end.
    const int collapse = in.byte() % 4;
    for (std::size_t k = 1; k < 3; ++k) {
        if (collapse == 1)
            net(k, 0) = net(0, 0);
        else if (collapse == 2)
            net(0, k) = net(0, 0);
    }
    const QEL_Interval unit(0.0, 1.0);
    const QEL_NurbsSurface3d patch(QEL_KnotVector(2, unit), QEL_KnotVector(2, unit), &net, nullptr);
    const double u = endParameter(in), v = endParameter(in);
    // The side of a direction at its end cannot matter; inside, the side may choose.
    for (QEL_LimitSide su : kSides) {
        for (QEL_LimitSide sv : kSides) {
            const QEL_LimitSide ru = atEnd(u) ? QEL_LIMIT_FROM_BELOW : su;
            const QEL_LimitSide rv = atEnd(v) ? QEL_LIMIT_FROM_BELOW : sv;
            FUZZ_CHECK(sameBits(patch.getNormalAt(u, v, su, sv), patch.getNormalAt(u, v, ru, rv)));
            QEL_Surface3dPoint a, b;
            const bool ok = patch.evalSurfacePointAt(u, v, a, 2, su, sv);
            FUZZ_CHECK(ok == patch.evalSurfacePointAt(u, v, b, 2, ru, rv));
            if (ok)
                FUZZ_CHECK(sameBits(a.getNormal(), b.getNormal()));
        }
    }
    // A cubic whose first two control points coincide now and then: a zero end derivative.
    ListOfQEL_3dPoint points;
    for (std::size_t k = 0; k < 4; ++k) {
        const QEL_3dVector p = d.vector3(in);
        points.Append(QEL_3dPoint(p.X(), p.Y(), p.Z()));
    }
    if (in.byte() % 2)
        points[1] = points[0];
    const QEL_NurbsCurve3d curve(QEL_KnotVector(3, unit), &points, nullptr);
    const double t = endParameter(in);
    if (atEnd(t))
        FUZZ_CHECK(sameBits(curve.getTangentAt(t, QEL_LIMIT_FROM_BELOW), curve.getTangentAt(t, QEL_LIMIT_FROM_ABOVE)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 4) {
    case 0: images(in); break;
    case 1: measures(in); break;
    case 2: chainRule(in); break;
    default: domainEnds(in); break;
    }
    return 0;
}
