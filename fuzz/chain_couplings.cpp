// Random rails (NURBS of degree 1 to 3 on random domains, joined from a few pieces) coupled by
// given points and automatically, then fitted on one common knot vector. Every coupling has
// lists of one length, strictly ascending and inside their chains' domains; every fitted curve
// lies on the common knot vector; the closed flag needs every chain closed.
#include "FuzzInput.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/DuctSurfaceCreator.h"
#include "qel/operators/detail/ChainApproximation.h"
#include "qel/operators/detail/ChainCoupling.h"
#include "qel/surfacecurves/CylinderStrip.h"

#include <cmath>
#include <vector>

namespace {

// Passed when no chain leads; it exceeds the index of any of the two or three chains.
constexpr std::size_t NONE = static_cast<std::size_t>(-2);

// One piece of degree 1 to 3 through a few points near a row at height y.
QEL_Curve3d_ptr piece(FuzzInput& in, QEL_3dPoint const& a, double y, double t0, QEL_3dPoint& end)
{
    const std::size_t degree = 1 + in.index(3);
    ListOfQEL_3dPoint points;
    // The first control point is the end of the piece before. Both curves are clamped, so they
    // meet there exactly.
    points.Append(a);
    QEL_3dPoint p = a;
    // Adds degree points to the first one, which makes degree + 1, the fewest a curve of that
    // degree can have.
    for (std::size_t k = 0; k < degree; ++k) {
        // x rises by 0.25 to 1 at each step, so a chain does not turn back. y stays within 0.5
        // above its row, and rows are 1 apart, so the chains of a run cannot touch.
        p = QEL_3dPoint(p.x + 0.25 + 0.25 * (in.byte() % 4), y + 0.25 * (in.byte() % 3), 0.25 * (in.byte() % 3));
        points.Append(p);
    }
    end = p;
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    if (!c->createClampedUniformCurve(degree, points, QEL_Interval(t0, t0 + 0.5 + in.byte() % 3)))
        return QEL_Curve3d_ptr();
    return QEL_Curve3d_ptr(c);
}

// Strings one to three pieces together in space and in parameter. A piece that cannot be built
// ends the chain, which keeps the pieces it has and may be empty.
ListOfQEL_Curve3d_ptr chain(FuzzInput& in, double y)
{
    ListOfQEL_Curve3d_ptr out;
    QEL_3dPoint start(0.0, y, 0.0);
    double t = 0.0;
    for (std::size_t k = 1 + in.index(3); k > 0; --k) {
        QEL_3dPoint end;
        QEL_Curve3d_ptr c = piece(in, start, y, t, end);
        if (c.IsNull())
            break;
        // The next piece starts its domain where this one stops: lengths 1.5 and 2.5 give the
        // domains 0 to 1.5 and 1.5 to 4.
        t = c->getDomain().getMax();
        out.Append(c);
        start = end;
    }
    return out;
}

// Both ends count as inside and there is no tolerance. NaN fails, since its comparisons are false.
bool inside(QEL_Interval const& d, double t) { return d.getMin() <= t && t <= d.getMax(); }

void checkCoupling(ListOfQEL_ListOfDouble const& c, ListOfQEL_Curve3d_ptr const& chains)
{
    FUZZ_CHECK(c.size() == chains.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Comparing with the first list is enough to prove that the lists share one length.
        FUZZ_CHECK(c[i].size() == c[0].size());
        const QEL_Interval d = chains[i]->getDomain();
        for (std::size_t k = 0; k < c[i].size(); ++k) {
            FUZZ_CHECK(inside(d, c[i][k]));
            // Strictly greater, so a repeated parameter fails as well as one out of order.
            FUZZ_CHECK(k == 0 || c[i][k] > c[i][k - 1]);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    ListOfListOfQEL_Curve3d_ptr chains;
    for (std::size_t i = 2 + in.index(2); i > 0; --i)
        chains.Append(chain(in, static_cast<double>(chains.size())));
    QEL_DuctSurfaceCreator duct;
    duct.setInputCurves(chains, in.byte() % 4 == 0 ? in.index(chains.size()) : NONE);
    ListOfQEL_Curve3d_ptr rails;
    duct.getAssembledCurves(rails);
    // Without a rail there is nothing to couple, and the draw of a leading index below needs at
    // least one.
    if (rails.size() < 1)
        return 0;

    ListOfListOfQEL_3dPoint points;
    ListOfQEL_ListOfDouble automatic;
    duct.getAutoCouplingPoints(points, automatic);
    checkCoupling(automatic, rails);
    for (std::size_t i = 0; i < points.size(); ++i)
        FUZZ_CHECK(points[i].size() == automatic[i].size());

    qel_detail::ChainApproxOptions options(in.byte() % 2 == 0);
    ListOfListOfQEL_3dPoint given;
    for (std::size_t i = 0; i < rails.size(); ++i) {
        ListOfQEL_3dPoint list;
        // Each rail draws its own number of points, 0 to 3, so the lists may differ in length, be
        // empty, run out of order or hold repeats.
        for (std::size_t k = in.index(4); k > 0; --k) {
            const QEL_Interval d = rails[i]->getDomain();
            // Byte 0 gives the start of the domain and byte 255 its end, so points at the very
            // ends do occur.
            const double t = d.getMin() + (d.getMax() - d.getMin()) * (in.byte() / 255.0);
            QEL_3dPoint p = rails[i]->getPointAt(t);
            // Moves the point 0 to 0.012 off the rail, so that a given point need not lie exactly
            // on its curve.
            p.y += 0.004 * (in.byte() % 4);
            list.Append(in.byte() % 16 == 0 ? QEL_3dPoint(in.number(), p.y, p.z) : p);
        }
        given.Append(list);
    }
    ListOfQEL_KnotVector knots;
    for (std::size_t i = 0; i < rails.size(); ++i)
        knots.Append(rails[i]->getFitKnotVector());
    ListOfQEL_ListOfDouble coupled;
    qel_detail::couplingParameters(rails, given, knots, coupled);
    checkCoupling(coupled, rails);

    options.couplingPoints = in.byte() % 2 == 0 ? given : ListOfListOfQEL_3dPoint();
    options.autoCoupling = in.byte() % 2 == 0;
    const double tolerances[4] = {0.0, -1.0, 0.01, 0.002};
    options.deviationTolerance = tolerances[in.byte() % 4];
    options.addEquallySpacedKnots = in.byte() % 2 == 0;
    options.avoidMultipleKnots = in.byte() % 3 == 0;
    options.forceC1Approximation = in.byte() % 3 == 0;
    options.ignoreInputKnots = in.byte() % 4 == 0;
    options.skipPettySegments = in.byte() % 4 == 0;
    options.limitNSegments = 1 + in.index(12);
    options.shortEdgeTolerance = in.byte() % 4 == 0 ? 0.05 : -1.0;
    const QEL_ApproxUtils::DiscretisationMethod methods[3] = {QEL_ApproxUtils::KeepParameters,
                                                              QEL_ApproxUtils::RelativeArcLength,
                                                              QEL_ApproxUtils::RelativeFlexure};
    options.correlationType = methods[in.byte() % 3];

    qel_detail::ChainFitInput fit;
    // fit holds the address of options, and of strips further down, so both must outlive the
    // fitting call.
    fit.options = &options;
    fit.chains = rails;
    // A blend joins two strips, so this path is open only when exactly two rails came out.
    const bool blend = rails.size() == 2 && in.byte() % 2 == 0;
    ListOfQEL_Strip_ptr strips;
    if (blend) {
        for (std::size_t i = 0; i < rails.size(); ++i) {
            QEL_CylinderStrip_ptr s;
            s.Create(new QEL_CylinderStrip(rails[i], QEL_3dVector::ZAxis));
            strips.Append(QEL_Strip_ptr(s));
        }
        fit.chains = qel_detail::asCurves(strips);
        fit.strips = &strips;
    }
    fit.leading = in.byte() % 4 == 0 ? in.index(rails.size()) : NONE;
    fit.degree = in.index(4);
    fit.segments = in.byte() % 3 == 0 ? in.index(6) : 0;
    // Captures by reference: the chains and coupling points are read when the fit calls back, not
    // when the function is stored.
    fit.couplingParameters = [&](ListOfQEL_KnotVector const& k, ListOfQEL_ListOfDouble& c) {
        qel_detail::couplingParameters(fit.chains, options.couplingPoints, k, c);
    };
    fit.autoCoupling = [&](ListOfQEL_ListOfDouble& c) {
        ListOfListOfQEL_3dPoint p;
        // strips[i] was built on rails[i], so the link parameters of the duct's rails are in the
        // right order for the strips too. The points in p are dropped, as the fit wants parameters
        // alone.
        if (blend)
            qel_detail::autoCoupling(strips, duct.getLinkParameters(), qel_detail::AutoCouplingOptions(), p, c);
        else
            duct.getAutoCouplingPoints(p, c);
    };
    QEL_ListOfDouble splitU;
    qel_detail::ChainFitOutput out;
    out.splitParametersU = &splitU;
    QEL_KnotVector common;
    bool closed = false;
    ListOfQEL_Curve3d_ptr curves;
    qel_detail::approxChainsSimultaneously(fit, out, common, closed, curves);
    FUZZ_CHECK(curves.size() == rails.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (curves[i].IsNull())
            continue;
        FUZZ_CHECK(common.isValid(false));
        QEL_NurbsCurve3d_ptr c = curves[i]->getNurbsCurve(false);
        FUZZ_CHECK(c.IsValid());
        // A fitted curve may keep a domain of its own, so a copy of the common knots is moved onto
        // that domain before comparing. The tolerance grows with its length: 4e-6 for a domain of
        // length 3.
        QEL_KnotVector moved = common;
        FUZZ_CHECK(moved.setDomain(c->getDomain()));
        FUZZ_CHECK(c->getKnotVector().isEqual(moved, 1e-6 * (1.0 + c->getDomain().getLength())));
    }
    // Checked one way: closed rails do not force the flag. The chains built here end at least 0.25
    // further along x than they start, so a set flag would fail.
    if (closed) {
        for (std::size_t i = 0; i < rails.size(); ++i)
            FUZZ_CHECK(rails[i]->isClosed(1e-6));
    }
    return 0;
}
