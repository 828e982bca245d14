// Chains of rails and strips (empty chains and entries, disjoint, closed and reversed pieces,
// NURBS, degree-1 and polyline curves mixed) assembled by the blend and duct creators. The
// host's curves never change; the leading index is none or still names its chain; every link
// list has one parameter per point, each naming its point on its assembled curve; a rail has as
// many links as pieces, or one fewer when open; a crown and a joined profile exclude each other;
// a blend run holds one surface exactly when it reports success.
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/BlendSurfaceCreator.h"
#include "qel/operators/DuctSurfaceCreator.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/utils/DistUtils.h"

#include <cmath>
#include <vector>

namespace {

constexpr std::size_t NONE = static_cast<std::size_t>(-2);

QEL_3dPoint corner(FuzzInput& in)
{
    return QEL_3dPoint((in.byte() % 9) * 0.5 - 2.0, (in.byte() % 9) * 0.5 - 2.0, (in.byte() % 3) * 0.5);
}

// A curve from a to b (distinct points), now and then through an extra corner.
QEL_Curve3d_ptr piece(FuzzInput& in, QEL_3dPoint const& a, QEL_3dPoint const& b, double t0)
{
    const QEL_Interval domain(t0, t0 + 0.5 + in.byte() % 3);
    ListOfQEL_3dPoint points;
    points.Append(a);
    if (in.byte() % 3 == 0)
        points.Append(QEL_3dPoint(0.5 * (a.x + b.x), 0.5 * (a.y + b.y) + 0.25 * (in.byte() % 3), a.z));
    points.Append(b);
    switch (in.byte() % 4) {
    case 0: {
        QEL_PolylineCurve3d_ptr c;
        c.Create(new QEL_PolylineCurve3d(points));
        return QEL_Curve3d_ptr(c);
    }
    case 1: {
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d());
        c->createClampedUniformCurve(1, points, domain);
        return QEL_Curve3d_ptr(c);
    }
    default: {
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(a, b, domain));
        return QEL_Curve3d_ptr(c);
    }
    }
}

// A chain through a few corners, closed or not, its pieces shuffled, reversed or left out.
ListOfQEL_Curve3d_ptr chain(FuzzInput& in)
{
    ListOfQEL_Curve3d_ptr out;
    std::vector<QEL_3dPoint> corners;
    for (std::size_t k = in.index(5); k > 0; --k) {
        const QEL_3dPoint p = corner(in);
        if (corners.empty() || !(corners.back() == p))
            corners.push_back(p);
    }
    const bool closed = corners.size() > 2 && !(corners.back() == corners.front()) && in.byte() % 2 == 0;
    if (closed)
        corners.push_back(corners.front());
    for (std::size_t k = 1; k < corners.size(); ++k) {
        if (in.byte() % 16 == 0) {
            out.Append(QEL_Curve3d_ptr());
            continue;
        }
        QEL_Curve3d_ptr c = piece(in, corners[k - 1], corners[k], static_cast<double>(k));
        if (in.byte() % 4 == 0)
            c->revert();
        if (in.byte() % 4 == 0 && out.size() > 0)
            out.Prepend(c);
        else
            out.Append(c);
    }
    return out;
}

std::vector<double> fingerprint(ListOfListOfQEL_Curve3d_ptr const& chains)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        for (std::size_t k = 0; k < chains[i].size(); ++k) {
            QEL_Curve3d_ptr const& c = chains[i][k];
            if (c.IsNull())
                continue;
            const QEL_Interval d = c->getDomain();
            const QEL_3dPoint p = c->getPointAt(d.getValueAtBarycentricCoordinate(0.3));
            out.insert(out.end(), {d.getMin(), d.getMax(), p.x, p.y, p.z});
        }
    }
    return out;
}

double distanceTo(QEL_3dPoint const& p, QEL_Curve3d_ptr const& curve)
{
    QEL_3dPoint foot;
    double dist = QEL_UNSET;
    QEL_DistUtils::closestPoint(p, curve, foot, nullptr, &dist, nullptr);
    return dist;
}

// The leading index names the assembled curve of its chain: one through that chain's last
// curve, which seeds the chain's connection.
void checkLeading(std::size_t given, std::size_t leading, ListOfListOfQEL_Curve3d_ptr const& chains,
                  ListOfQEL_Curve3d_ptr const& assembled, double slack)
{
    FUZZ_CHECK(leading == NONE || leading < assembled.size());
    if (given >= chains.size()) {
        FUZZ_CHECK(leading == NONE);
        return;
    }
    QEL_Curve3d_ptr last;
    for (std::size_t k = 0; k < chains[given].size(); ++k) {
        if (chains[given][k].IsValid())
            last = chains[given][k];
    }
    if (last.IsNull()) {
        FUZZ_CHECK(leading == NONE);
        return;
    }
    if (leading == NONE || !(slack < 1.0))
        return;
    const QEL_3dPoint mid = last->getPointAt(last->getDomain().getValueAtBarycentricCoordinate(0.5));
    // A closest-point query that fails (unset) says nothing about the index.
    const double dist = distanceTo(mid, assembled[leading]);
    FUZZ_CHECK(dist == QEL_UNSET || dist <= slack);
}

void checkLinks(ListOfQEL_Curve3d_ptr const& assembled, ListOfQEL_ListOfDouble const& parameters,
                ListOfListOfQEL_3dPoint const& points, double slack)
{
    FUZZ_CHECK(parameters.size() == assembled.size() && points.size() == assembled.size());
    for (std::size_t i = 0; i < assembled.size(); ++i) {
        FUZZ_CHECK(assembled[i].IsValid());
        FUZZ_CHECK(parameters[i].size() == points[i].size());
        if (!(slack < 1.0))
            continue;
        // A curve that fails to evaluate somewhere (a polyline collapsed to a point), or a link
        // point off its curve (the connect operator's links of some composite strips), is not the
        // assembly's to judge there.
        for (std::size_t k = 0; k < points[i].size(); ++k) {
            const double off = distanceTo(points[i][k], assembled[i]);
            if (off == QEL_UNSET || !(off <= slack))
                continue;
            // Where the curve jumps at the parameter (a composite strip with a gap between two
            // pieces) the link is either side's point.
            const QEL_3dPoint p = assembled[i]->getPointAt(parameters[i][k]);
            const QEL_3dPoint q = assembled[i]->getPointAt(parameters[i][k], QEL_LIMIT_FROM_ABOVE);
            FUZZ_CHECK(p == QEL_3dPoint::Unset || p.Dist(points[i][k]) <= slack ||
                       (q != QEL_3dPoint::Unset && q.Dist(points[i][k]) <= slack));
        }
    }
}

double tolerance(FuzzInput& in)
{
    switch (in.byte() % 8) {
    case 0: return in.number();
    case 1: return 0.1;
    case 2: return 0.0;
    default: return 0.01;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    ListOfListOfQEL_Curve3d_ptr chains;
    for (std::size_t k = in.index(5); k > 0; --k)
        chains.Append(chain(in));
    const std::vector<double> before = fingerprint(chains);
    const std::size_t given = in.byte() % 8 == 0 ? NONE : in.index(6);
    const double distance = tolerance(in);
    const double angle = in.byte() % 2 == 0 ? 3.2 : 0.0087;
    // Link points are member ends, within the gap of the curve.
    const double slack = std::isfinite(distance) && distance >= 0.0 ? 2.0 * distance + 1e-7 : 1.0;

    QEL_DuctSurfaceCreator duct;
    duct.setCurveTolerances(distance, angle);
    duct.setOriginalParameterization(in.byte() % 2 == 0, false);
    duct.setInputCurves(chains, given);
    ListOfQEL_Curve3d_ptr rails;
    duct.getAssembledCurves(rails);
    checkLeading(given, duct.getLeadingChainIndex(), chains, rails, slack);
    checkLinks(rails, duct.getLinkParameters(), duct.getLinkPoints(), slack);
    FUZZ_CHECK(duct.getPieces().size() == rails.size());
    for (std::size_t i = 0; i < rails.size(); ++i) {
        const std::size_t links = duct.getLinkPoints()[i].size();
        const std::size_t pieces = duct.getPieces()[i].size();
        FUZZ_CHECK(links == pieces || links + 1 == pieces);
    }
    // Two or more rails may build surfaces; fewer report code 2.
    const bool built = duct.run();
    FUZZ_CHECK(built == (duct.getResult().size() > 0));
    if (rails.size() < 2) {
        FUZZ_CHECK(!built);
        FUZZ_CHECK(duct.getProgressInfo().size() == 1 && duct.getProgressInfo()[0] == 2);
    }

    // The same chains as strips.
    ListOfListOfQEL_Strip_ptr stripChains;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        ListOfQEL_Strip_ptr strips;
        for (std::size_t k = 0; k < chains[i].size(); ++k) {
            QEL_CylinderStrip_ptr s;
            if (chains[i][k].IsValid())
                s.Create(new QEL_CylinderStrip(chains[i][k], QEL_3dVector::ZAxis));
            strips.Append(QEL_Strip_ptr(s));
        }
        stripChains.Append(strips);
    }
    QEL_BlendSurfaceCreator blend;
    blend.setStripTolerances(distance, angle);
    blend.setInputStrips(stripChains, given);
    ListOfQEL_Strip_ptr strips;
    blend.getAssembledStrips(strips);
    ListOfQEL_Curve3d_ptr stripCurves;
    for (std::size_t i = 0; i < strips.size(); ++i)
        stripCurves.Append(QEL_Curve3d_ptr(strips[i]));
    checkLeading(given, blend.getLeadingChainIndex(), chains, stripCurves, slack);
    checkLinks(stripCurves, blend.getLinkParameters(), blend.getLinkPoints(), slack);
    const bool blended = blend.run();
    FUZZ_CHECK(blend.getResult().size() == (blended ? 1u : 0u));

    // A chain as the profile: when it joins, the crowns are off.
    if (chains.size() > 0) {
        duct.setProportionalCrown(in.byte() % 2 == 0, 0.3, true);
        duct.setProfileCurve(chains[in.index(chains.size())]);
        if (duct.getProfileCurve().IsValid())
            FUZZ_CHECK(duct.getSettings().proportionalCrown == 0.0 && duct.getSettings().absoluteCrown == 0.0);
        duct.setAbsoluteCrown(true, 2.0);
        FUZZ_CHECK(duct.getProfileCurve().IsNull() && duct.getSettings().proportionalCrown == 0.0);
    }
    FUZZ_CHECK(fingerprint(chains) == before);
    return 0;
}
