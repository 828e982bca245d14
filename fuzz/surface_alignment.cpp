// Surface alignment of arbitrary nets, weights, knot vectors, planes and strips, one order after
// the other: no call may read or write outside the net, a refused call leaves the net as it was,
// and with a blend factor of 0 no point outside the rows of the order moves.
#include "FuzzInput.h"
#include "qel/fitting/AlignUtils.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

#include <cmath>

namespace {

// A strip along the line o + t a whose germ has the cross derivative b and the values below as
// its higher partials.
class LineStrip : public QEL_Strip {
public:
    // The line is o + t a, with b as its cross derivative. The fields are public because the entry
    // point fills them after construction.
    QEL_3dPoint o;
    QEL_3dVector a, b, higher;
    LineStrip() { setCrossDerivativeDepth(1); }

    // True whatever the fields hold, so lines with a zero or NaN direction get past a validity
    // test and into the alignment itself.
    bool isValid() const override { return true; }
    int getDimension() const override { return 3; }
    QEL_Geometry_ptr clone() const override { return QEL_Geometry_ptr(); }
    bool getBoundingBox(QEL_BoundingBox3d&) const override { return false; }
    bool transform(QEL_Transformation3d const&) override { return false; }
    int getContinuityAt(double) const override { return 1000; }
    // Finite ends, yet wide enough that the usual parameters 0, 1, 2 and so on lie inside.
    QEL_Interval getDomain() const override { return QEL_Interval(-1e300, 1e300); }
    bool setDomain(QEL_Interval const&) override { return false; }
    double getParameterSnapTolerance() const override { return 1e-6; }
    void setParameterSnapTolerance(double) override {}
    // The caller's buffer must hold 3 * (nDeriv + 1) doubles, with derivative k starting at out[3
    // * k]. For nDeriv = 2 that is nine values: the point, then a, then three zeros, since a line
    // has no second derivative.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide) const override
    {
        for (std::size_t k = 0; k <= nDeriv; ++k) {
            const QEL_3dVector v = k == 0 ? QEL_3dVector(o + t * a) : (k == 1 ? a : QEL_3dVector());
            for (int c = 0; c < 3; ++c)
                out[3 * k + static_cast<std::size_t>(c)] = v[c];
        }
        return true;
    }
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr&) const override { return false; }
    bool revert() override { return false; }
    bool smoothParameterization(bool, QEL_ListOfDouble*, QEL_ListOfDouble*) override { return false; }
    bool trim(QEL_Interval const&) override { return false; }
    bool extend(QEL_Interval const&) override { return false; }
    QEL_KnotVector getFitKnotVector() const override { return QEL_KnotVector(); }

    // The ruled germ, also its base surface point: its strip surface point is the germ itself.
    bool germ(double t, QEL_Surface3dPoint& p, std::size_t d) const
    {
        p = QEL_Surface3dPoint(d);
        p.Position() = o + t * a;
        // The point is built for order d, so first partials are written only if d reaches 1. The
        // first index of Derivative counts the direction across the strip, the second the
        // direction along the line.
        if (d >= 1) {
            p.Derivative(1, 0) = b;
            p.Derivative(0, 1) = a;
        }
        // Each partial of orders 2 to 4 gets the same vector. For d = 3 these are (0, 2), (1, 1),
        // (2, 0) and the four of order 3. The limit d keeps the writes inside the orders p was
        // built for.
        for (std::size_t total = 2; total <= d && total <= 4; ++total)
            for (std::size_t i = 0; i <= total; ++i)
                p.Derivative(i, total - i) = higher;
        return true;
    }
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& p, std::size_t d, QEL_LimitSide) const override
    {
        return germ(t, p, d);
    }
    bool evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& p, std::size_t d, QEL_LimitSide) const override
    {
        return germ(t, p, d);
    }
};

// Three draws in four use a coarse grid of quarters from -2 to 1.75: remainder 0 gives -2, 8 gives
// 0 and 15 gives 1.75. So few values make exact zeros, parallel vectors and repeated vectors turn
// up often.
QEL_3dVector vector(FuzzInput& in)
{
    if (in.byte() % 4 == 0)
        return QEL_3dVector(in.number(), in.number(), in.number());
    return QEL_3dVector((in.byte() % 16) / 4.0 - 2.0, (in.byte() % 16) / 4.0 - 2.0, (in.byte() % 16) / 4.0 - 2.0);
}

// Ordinary values are i plus at most 3/8, so they increase strictly: the largest near 0 is 0.375,
// below the smallest near 1. Only the raw numbers, one draw in eight, can break the order or
// repeat a knot.
QEL_KnotVector knots(FuzzInput& in)
{
    const size_t degree = 1 + in.index(5);
    QEL_ListOfDouble values;
    const size_t count = 2 + in.index(4);
    for (size_t i = 0; i < count; ++i)
        values.Append(in.byte() % 8 == 0 ? in.number() : static_cast<double>(i) + (in.byte() % 4) / 8.0);
    return QEL_KnotVector(degree, values, in.byte() % 8 == 0);
}

// The sizes are compared first, which keeps the indexing valid for both nets. Values must be
// equal, except that NaN matches NaN; otherwise an untouched net with a NaN in it would count as
// changed.
bool same(MatrixOfQEL_3dPoint const& a, MatrixOfQEL_3dPoint const& b)
{
    if (a.rowCount() != b.rowCount() || a.columnCount() != b.columnCount())
        return false;
    for (size_t i = 0; i < a.rowCount(); ++i)
        for (size_t j = 0; j < a.columnCount(); ++j)
            for (int c = 0; c < 3; ++c) {
                const double x = a(i, j)[c];
                const double y = b(i, j)[c];
                if (!(x == y) && !(std::isnan(x) && std::isnan(y)))
                    return false;
            }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // Inside braces the two calls run from left to right, so the first knot vector always takes
    // the first bytes.
    QEL_KnotVector kv[2] = {knots(in), knots(in)};
    size_t rows = kv[0].getControlPointCount();
    size_t columns = kv[1].getControlPointCount();
    // Now and then the net gets a size unrelated to the knot vectors, possibly with no rows or
    // columns at all, so that the alignment has to compare sizes itself.
    if (in.byte() % 16 == 0) {
        rows = in.index(8);
        columns = in.index(8);
    }
    MatrixOfQEL_3dPoint net(rows, columns);
    QEL_MatrixOfDouble weights(rows, columns, 1.0);
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j) {
            net(i, j) = in.byte() % 16 == 0 ? QEL_3dPoint(in.number(), in.number(), in.number())
                                             : QEL_3dPoint(i + (in.byte() % 8) / 8.0, j + (in.byte() % 8) / 8.0,
                                                           (in.byte() % 16) / 4.0);
            // Weights start at 1 and about a quarter are replaced, mostly by values from 0.5 to
            // 2.25. The raw numbers among them may be zero, negative or not finite.
            if (in.byte() % 4 == 0)
                weights(i, j) = in.byte() % 8 == 0 ? in.number() : 0.5 + (in.byte() % 8) / 4.0;
        }
    int seam[2] = {in.smallInt(-1, 1), in.smallInt(-1, 1)};
    // The planes array only points into planeStore, so the store has to live as long as the
    // alignment calls below. A null entry means that the side has no plane.
    QEL_Plane planeStore[4];
    QEL_Plane const* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    QEL_Strip_ptr strips[4];
    QEL_ListOfDouble fit[2];
    QEL_ListOfDouble stripPar[4];
    // Fit parameters are spread evenly by i / n, which leaves out the end of the domain: n = 4
    // gives the fractions 0, 0.25, 0.5 and 0.75. With n = 0 the list stays empty and nothing is
    // divided.
    for (int d = 0; d < 2; ++d) {
        const size_t n = in.index(12);
        const QEL_Interval domain = kv[d].getDomain();
        for (size_t i = 0; i < n; ++i)
            fit[d].Append(in.byte() % 16 == 0 ? in.number()
                                              : domain.getValueAtBarycentricCoordinate(static_cast<double>(i) /
                                                                                       static_cast<double>(n)));
    }
    for (int s = 0; s < 4; ++s) {
        switch (in.byte() % 4) {
        case 2: {
            // A side of a NURBS surface on the net's knot vectors (a moved copy of the net) as a
            // surface-curve strip: the exact routes that copy the neighbour's rows.
            MatrixOfQEL_3dPoint other(net);
            for (size_t i = 0; i < rows; ++i)
                for (size_t j = 0; j < columns; ++j)
                    other(i, j) = other(i, j) + QEL_3dVector(0, 0, (in.byte() % 8) / 4.0);
            QEL_Surface3d_ptr neighbour;
            neighbour.Create(new QEL_NurbsSurface3d(kv[0], kv[1], &other, in.byte() % 2 ? &weights : nullptr));
            QEL_CurveOnSurface3d_ptr border;
            border.Create(new QEL_CurveOnSurface3d(static_cast<QEL_SurfaceSide>(in.smallInt(0, 3)), neighbour));
            if (in.byte() % 4 == 0)
                border->revert();
            auto* strip = new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(border));
            strip->setCrossDerivativeDepth(in.smallInt(-1, 4));
            strips[s].Create(strip);
            const QEL_Interval domain = strip->getDomain();
            // Strip parameters pair up with fit parameters by index, so both lists need the same
            // length. Sides 0 and 2 take theirs from fit[0], sides 1 and 3 from fit[1].
            const size_t n = fit[s % 2].size();
            // Drawn separately from the revert above, so the parameters may run with or against
            // the border in either orientation.
            const bool backwards = in.byte() % 2;
            for (size_t i = 0; i < n; ++i) {
                // Here the spread includes both ends: n = 3 gives 0, 0.5 and 1, or 1, 0.5 and 0
                // when backwards. A single parameter would divide by zero, so it is put at 0.
                const double b = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
                stripPar[s].Append(domain.isValid() ? domain.getValueAtBarycentricCoordinate(backwards ? 1.0 - b : b)
                                                    : in.number());
            }
            break;
        }
        case 0:
            planeStore[s] = QEL_Plane(QEL_3dPoint::Origin + vector(in), vector(in));
            planes[s] = &planeStore[s];
            break;
        case 1: {
            // The raw pointer is kept because the line's fields are not reachable through the
            // strip handle. The handle is given the object once they are filled.
            auto* strip = new LineStrip;
            strip->o = QEL_3dPoint::Origin + vector(in);
            strip->a = vector(in);
            strip->b = vector(in);
            strip->higher = vector(in);
            strip->setCrossDerivativeDepth(in.smallInt(-1, 4));
            strips[s].Create(strip);
            // One draw in eight appends one parameter too many, so that the lengths of the strip
            // and fit lists disagree.
            const size_t n = fit[s % 2].size() + (in.byte() % 8 == 0 ? 1 : 0);
            // Parameter i stands for the point o + i a, so successive parameters are one step a
            // apart on the line.
            for (size_t i = 0; i < n; ++i)
                stripPar[s].Append(in.byte() % 16 == 0 ? in.number() : static_cast<double>(i));
            break;
        }
        default:
            break;
        }
    }
    int exact[4], ends[4][2], formula[4];
    double scales[4][2], smooth[4];
    bool invert[4];
    // Each side gets its settings whether or not it has a plane or strip, so no array element is
    // read uninitialised by the calls below.
    for (int s = 0; s < 4; ++s) {
        exact[s] = in.smallInt(-1, 4);
        formula[s] = in.smallInt(-1, 4);
        ends[s][0] = in.smallInt(0, 4);
        ends[s][1] = in.smallInt(0, 4);
        scales[s][0] = in.byte() % 2 ? 0.0 : in.number();
        scales[s][1] = in.byte() % 2 ? 0.0 : in.number();
        smooth[s] = in.byte() % 2 ? 0.0 : in.number();
        invert[s] = in.byte() % 2;
    }
    const QEL_3dVector projection = in.byte() % 2 ? QEL_3dVector::Zero : vector(in);
    const double blend = in.byte() % 4 == 0 ? in.number() : 0.0;

    // The five orders work on the same net: what G0 leaves is the input of G1, and so on. The copy
    // is therefore taken anew for each order, and the checks compare one call only.
    for (int order = 0; order <= 4; ++order) {
        const MatrixOfQEL_3dPoint before = net;
        bool ok = false;
        switch (order) {
        case 0:
            ok = QEL_AlignUtils::alignSurfaceG0(net, weights, kv, seam, strips, planes, fit, stripPar, blend, exact);
            break;
        case 1:
            ok = QEL_AlignUtils::alignSurfaceG1(net, weights, kv, seam, strips, planes, fit, stripPar, blend, exact,
                                                ends, formula, projection, scales, smooth, invert);
            break;
        case 2:
            ok = QEL_AlignUtils::alignSurfaceG2(net, weights, kv, seam, strips, planes, fit, stripPar, blend, exact,
                                                ends, formula, projection, scales, smooth);
            break;
        case 3:
            ok = QEL_AlignUtils::alignSurfaceG3(net, weights, kv, seam, strips, planes, fit, stripPar, blend, exact,
                                                ends, formula, projection, scales, smooth);
            break;
        default:
            ok = QEL_AlignUtils::alignSurfaceG4(net, weights, kv, seam, strips, planes, fit, stripPar, blend, exact,
                                                ends, formula, projection, scales, smooth);
            break;
        }
        // After a refusal the net has to match the copy; the loop then goes on with the next order
        // on that same net.
        if (!ok) {
            FUZZ_CHECK(same(net, before));
            continue;
        }
        // With any other blend factor inner points may move, so the check is skipped. A NaN factor
        // is skipped too, because NaN != 0.0 is true.
        if (blend != 0.0)
            continue;
        // Rows beyond the order's at every side stay.
        const size_t k = static_cast<size_t>(order);
        for (size_t i = 0; i < net.rowCount(); ++i)
            for (size_t j = 0; j < net.columnCount(); ++j) {
                // Order k owns the first and the last k + 1 rows and columns. For k = 1 and 6 rows
                // these are 0, 1, 4 and 5, which leaves 2 and 3 to be checked. The sum i + k + 1
                // is used because rowCount() - k - 1 would wrap round in size_t on a small net.
                const bool inRows = i <= k || i + k + 1 >= net.rowCount() || j <= k || j + k + 1 >= net.columnCount();
                if (!inRows)
                    for (int c = 0; c < 3; ++c)
                        FUZZ_CHECK(net(i, j)[c] == before(i, j)[c] || std::isnan(before(i, j)[c]));
            }
    }
    return 0;
}
