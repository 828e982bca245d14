// The surface trim operator and the section operator on arbitrary input. Every call returns.
// Trim: a failed run holds no piece (getResult answers the input); a successful one holds one to
// three valid NURBS pieces with finite control points, each inside the input's domain. Section:
// both result lists have one entry per curve, and a failed run leaves both empty.

#include "FuzzGeometry.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/SectionOperator.h"
#include "qel/operators/SurfaceTrimOperator.h"

#include <cmath>

namespace {

// A wavy sheet over the domain of random knot vectors (x, y along u, v), or any surface.
QEL_Surface3d_ptr sheet(FuzzInput& in)
{
    // About a quarter of the inputs take any decoded surface, which may be null or invalid. The
    // helpers below therefore test the surface before asking for its domain.
    if (in.byte() % 4 == 0)
        return decodeSurface(in);
    const size_t du = 1 + in.index(3), dv = 1 + in.index(3);
    // A direction needs at least degree + 1 control points. Degree 2 gives 3 to 5 of them, and the
    // count is never below 2, which keeps the divisors nu - 1 and nv - 1 above zero.
    const size_t nu = du + 1 + in.index(3), nv = dv + 1 + in.index(3);
    const bool rational = in.byte() % 4 == 0;
    auto* s = new QEL_NurbsSurface3d(decodeKnots(in, du, nu), decodeKnots(in, dv, nv), rational);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            // Points are spread evenly over the unit square and only the height varies: with nu =
            // 4 the x values are 0, 1/3, 2/3 and 1.
            s->setControlPoint(i, j, QEL_3dPoint(double(i) / (nu - 1), double(j) / (nv - 1), value(in) * 0.25));
            if (rational)
                s->setControlWeight(i, j, 0.5 + in.byte() / 128.0);
        }
    QEL_Surface3d_ptr p;
    p.Create(s);
    return p;
}

// A parameter point near the domain boundary or inside it.
QEL_2dPoint domainPoint(FuzzInput& in, QEL_Surface3d_ptr const& s, int side)
{
    // Null comes first, then validity, then the random choice; a surface without a usable domain
    // always gets an arbitrary point.
    if (s.IsNull() || !s->isValid() || in.byte() % 8 == 0)
        return decodePoint<QEL_2dPoint>(in);
    const QEL_Interval U = s->getDomain(QEL_PARAM_U), V = s->getDomain(QEL_PARAM_V);
    QEL_2dPoint p(U.getValueAtBarycentricCoordinate(in.byte() / 255.0),
                  V.getValueAtBarycentricCoordinate(in.byte() / 255.0));
    // Sides run round the domain: 0 is lowest v, 1 highest u, 2 highest v, 3 lowest u. Opposite
    // sides differ by 2, and -1 leaves the point where it was drawn.
    switch (side) {
    case 0: p[1] = V[0]; break;
    case 1: p[0] = U[1]; break;
    case 2: p[1] = V[1]; break;
    case 3: p[0] = U[0]; break;
    default: break;
    }
    return p;
}

// Builds a quadratic curve that usually crosses the domain: it starts on one side, passes an inner
// control point and ends on the opposite side. Side 3 pairs with (3 + 2) % 4 = 1.
QEL_Curve2d_ptr domainCurve(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    const int side = in.smallInt(0, 3);
    ListOfQEL_2dPoint pts;
    pts.Append(domainPoint(in, s, side));
    pts.Append(domainPoint(in, s, -1));
    pts.Append(domainPoint(in, s, (side + 2) % 4));
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, QEL_Interval(0.0, 1.0)), &pts, nullptr));
    return QEL_Curve2d_ptr(c);
}

// The origin lies around the middle of the unit sheet and the normal's z part is scaled to a
// fifth, so the plane tends to stand upright and cut the sheet.
QEL_Plane plane(FuzzInput& in)
{
    const QEL_3dPoint o(0.5 + value(in) * 0.1, 0.5 + value(in) * 0.1, value(in) * 0.1);
    return QEL_Plane(o, QEL_3dVector(value(in), value(in), value(in) * 0.2));
}

void trim(FuzzInput& in)
{
    QEL_Surface3d_ptr input = sheet(in);
    QEL_SurfaceTrimOperator op;
    const QEL_3dPoint pick = in.byte() % 3 == 0 ? QEL_3dPoint::Unset : decodePoint<QEL_3dPoint>(in);
    op.setInputSurface(input, pick);
    const bool all = in.byte() % 2 == 0;
    op.setCreateAll(all, static_cast<QEL_CurveSide>(in.smallInt(-1, 1)));
    switch (in.byte() % 6) {
    case 0: op.setTrimCurve(domainCurve(in, input), decodePoint<QEL_2dPoint>(in) - QEL_2dPoint::Origin); break;
    case 1: {
        QEL_Curve2d_ptr a = domainCurve(in, input), b = domainCurve(in, input);
        op.setTrimCurves(a, QEL_2dVector::Zero, b, QEL_2dVector::Zero);
        break;
    }
    case 2: {
        QEL_NurbsCurve3d_ptr c;
        // The line runs from x = -0.1 to 1.1, past both ends of the unit sheet, so its ends do not
        // stop inside it.
        c.Create(new QEL_NurbsCurve3d(QEL_3dPoint(-0.1, value(in) * 0.2 + 0.5, 0.0),
                                      QEL_3dPoint(1.1, value(in) * 0.2 + 0.5, value(in) * 0.1), QEL_Interval(0, 1)));
        op.setEnlargement(in.byte() % 2 == 0, 0.2);
        op.setTrimCurve(QEL_Curve3d_ptr(c));
        break;
    }
    case 3: {
        QEL_Surface3d_ptr tool = decodeSurface(in);
        op.setEnlargement(in.byte() % 2 == 0, in.byte() % 4 == 0 ? in.number() : 0.3);
        op.setTrimSurface(tool);
        break;
    }
    default: op.setTrimPlane(plane(in)); break;
    }
    // The tolerance and degree limit are set in about a third of the runs; otherwise the operator
    // keeps its own. The degree drawn can be 0.
    if (in.byte() % 3 == 0) {
        op.setDeviationTolerance(in.byte() % 4 == 0 ? in.number() : 1e-3);
        op.setMaxDegree(in.index(5));
    }
    // The input's domain before the run: the degree loop may raise its degree, never its domain.
    QEL_Interval domain[2];
    if (valid(input))
        domain[0] = input->getDomain(QEL_PARAM_U), domain[1] = input->getDomain(QEL_PARAM_V);
    const bool ok = op.run();
    // The comparison also holds for a null input, where the result must be null too. Nothing
    // further is checked, as there are no pieces.
    if (!ok) {
        FUZZ_CHECK(op.getResult(0) == input);
        return;
    }
    FUZZ_CHECK(valid(input));
    // The operator is asked for pieces until it answers the input, which marks the end. With two
    // pieces, indices 0 and 1 differ and index 2 matches, so count is 2. Stopping at 4 bounds the
    // loop and still exposes a fourth piece.
    int count = 0;
    while (count < 4 && op.getResult(count) != input)
        ++count;
    FUZZ_CHECK(count >= 1 && count <= 3);
    // Refits sample the input: finite control points give finite pieces.
    MatrixOfQEL_3dPoint inputNet;
    QEL_NurbsSurface3d_ptr(input)->getControlPoints(inputNet);
    // One infinite or NaN coordinate in the input lifts the demand for finite pieces, but not the
    // checks on validity and domain.
    bool finite = true;
    for (size_t i = 0; i < inputNet.rowCount(); ++i)
        for (size_t j = 0; j < inputNet.columnCount(); ++j)
            for (int c = 0; c < 3; ++c)
                finite = finite && std::isfinite(inputNet(i, j)[c]);
    for (int k = 0; k < count; ++k) {
        const QEL_NurbsSurface3d_ptr piece(op.getResult(k));
        FUZZ_CHECK(piece.IsValid() && piece->isValid());
        MatrixOfQEL_3dPoint net;
        piece->getControlPoints(net);
        for (size_t i = 0; i < net.rowCount(); ++i)
            for (size_t j = 0; j < net.columnCount(); ++j)
                for (int c = 0; c < 3; ++c)
                    FUZZ_CHECK(!finite || std::isfinite(net(i, j)[c]));
        for (int d = 0; d < 2; ++d) {
            const QEL_Interval own = piece->getDomain(static_cast<QEL_ParamDirection>(d));
            // The slack grows with the domain: a length of 1 allows 2e-9 at each end for rounding.
            const double slack = 1e-9 * (1.0 + domain[d].getLength());
            FUZZ_CHECK(own.getMin() >= domain[d].getMin() - slack && own.getMax() <= domain[d].getMax() + slack);
        }
    }
}

void section(FuzzInput& in)
{
    QEL_SectionOperator op;
    op.setInputSurface(sheet(in));
    op.setPlane(in.byte() % 5 == 0 ? QEL_Plane(decodePoint<QEL_3dPoint>(in), decodePoint<QEL_3dVector>(in))
                                   : plane(in));
    const bool ok = op.run();
    const size_t curves = op.getResult().size(), polylines = op.getResultPolylines().size();
    // The two lists must agree whatever run() answered, so testing one for emptiness after a
    // failure covers both.
    FUZZ_CHECK(curves == polylines);
    if (!ok)
        FUZZ_CHECK(curves == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 2 == 0)
        trim(in);
    else
        section(in);
    return 0;
}
