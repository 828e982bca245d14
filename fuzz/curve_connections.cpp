// Soups of segments (lines, polylines, curved NURBS segments, empty and invalid entries) around a
// few shared points, connected with settings from the fuzzer's bytes. Every non-empty input lands
// in exactly one chain; chain neighbours meet within the maximum distance; the connected curves,
// catenas and link lists stay consistent with the chains; orienting the soup as sections keeps
// the list's length and order and gives one pair of flags per entry, false for empty entries.
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dConnectOperator.h"

#include <cmath>
#include <vector>

namespace {

double coordinate(FuzzInput& in)
{
    return in.byte() % 32 == 0 ? in.number() : (static_cast<int>(in.byte() % 16) - 8) * 0.25;
}

QEL_3dPoint pointOf(FuzzInput& in) { return QEL_3dPoint(coordinate(in), coordinate(in), coordinate(in)); }

// A point of the pool, now and then moved by a small gap.
QEL_3dPoint endPoint(FuzzInput& in, std::vector<QEL_3dPoint> const& pool)
{
    QEL_3dPoint p = pool[in.index(pool.size())];
    if (in.byte() % 4 == 0)
        p += QEL_3dVector((in.byte() % 9) * 0.002, 0.0, (in.byte() % 5) * 0.003);
    return p;
}

QEL_Curve3d_ptr segment(FuzzInput& in, std::vector<QEL_3dPoint> const& pool)
{
    const QEL_3dPoint a = endPoint(in, pool);
    const QEL_3dPoint b = endPoint(in, pool);
    const QEL_Interval domain(coordinate(in), coordinate(in) + 0.5 + in.byte() % 4);
    switch (in.byte() % 8) {
    case 0:
        return QEL_Curve3d_ptr();
    case 1: {
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d());
        return QEL_Curve3d_ptr(c);
    }
    case 2: {
        ListOfQEL_3dPoint points;
        points.Append(a);
        for (size_t i = in.index(3); i > 0; --i)
            points.Append(pointOf(in));
        points.Append(b);
        QEL_PolylineCurve3d_ptr c;
        c.Create(new QEL_PolylineCurve3d(points));
        return QEL_Curve3d_ptr(c);
    }
    case 3: {
        ListOfQEL_3dPoint points;
        points.Append(a);
        for (size_t i = 1 + in.index(3); i > 0; --i)
            points.Append(pointOf(in));
        points.Append(b);
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d());
        c->createClampedUniformCurve(1 + in.index(3), points, domain);
        return QEL_Curve3d_ptr(c);
    }
    default: {
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(a, b, domain));
        return QEL_Curve3d_ptr(c);
    }
    }
}

double setting(FuzzInput& in, double usual)
{
    switch (in.byte() % 8) {
    case 0: return in.number();
    case 1: return 0.0;
    case 2: return usual * 10.0;
    default: return usual;
    }
}

// The largest gap the operator accepts between chain neighbours, with room for rounding.
bool meets(QEL_3dPoint const& a, QEL_3dPoint const& b, double maxDist)
{
    const double d = a.Dist(b);
    return !(d > maxDist * (1.0 + 1e-9) + 1e-9);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    std::vector<QEL_3dPoint> pool;
    for (size_t k = 1 + in.index(6); k > 0; --k)
        pool.push_back(pointOf(in));
    ListOfQEL_Curve3d_ptr soup;
    for (size_t k = in.index(13); k > 0; --k)
        soup.Append(segment(in, pool));
    const ListOfQEL_Curve3d_ptr inputs = soup;

    QEL_Curve3dConnectOperator op;
    const double maxDist = setting(in, 0.01);
    op.setMaxDist(maxDist);
    op.setMaxAngle(setting(in, 0.5));
    op.setUniAngle(setting(in, 0.017));
    op.setLinearPT(in.byte() % 2 == 0);
    op.setMerging(in.byte() % 4 != 0);
    op.setUnifyDomains(in.byte() % 4 == 0);
    op.setConnectResult(in.byte() % 8 != 0);
    op.setConcatenateChains(in.byte() % 4 == 0);
    op.setInputList(soup);
    const bool found = op.run();

    // Every non-empty input is a member of exactly one chain.
    size_t nonEmpty = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
        nonEmpty += inputs[i].IsValid() ? 1 : 0;
    FUZZ_CHECK(found == (nonEmpty > 0));
    size_t members = 0;
    ListOfQEL_Curve3d_ptr chain;
    for (size_t c = 0; c < op.getResultCount(); ++c) {
        FUZZ_CHECK(op.getResultList(chain, c) == chain.size());
        FUZZ_CHECK(chain.size() > 0);
        members += chain.size();
        for (size_t k = 0; k < chain.size(); ++k) {
            size_t seen = 0;
            for (size_t i = 0; i < inputs.size(); ++i)
                seen += inputs[i].DataPtr() == chain[k].DataPtr() ? 1 : 0;
            FUZZ_CHECK(seen == 1);
            if (k > 0)
                FUZZ_CHECK(meets(chain[k - 1]->getPointAtEnd(), chain[k]->getPointAtStart(), maxDist));
        }
        ListOfQEL_3dPoint links;
        const size_t n = op.getResultLinks(links, c);
        FUZZ_CHECK(n == links.size() && (n == chain.size() || n + 1 == chain.size()));
        QEL_ListOfDouble angles;
        FUZZ_CHECK(op.getResultLinkAngles(angles, c) == n);
    }
    FUZZ_CHECK(members == nonEmpty);
    FUZZ_CHECK(op.getResultList(chain, op.getResultCount()) == static_cast<size_t>(-2) && chain.size() == 0);
    for (size_t c = 0; c < op.getResultCatenaCount(); ++c) {
        ListOfQEL_Curve3d_ptr catena;
        FUZZ_CHECK(op.getResultCatenaList(catena, c) == catena.size());
        for (size_t k = 0; k < catena.size(); ++k)
            FUZZ_CHECK(catena[k].IsValid());
    }

    // The soup as sections: same length and order, flags for every entry.
    QEL_ListOfBool reversed;
    QEL_ListOfBool seams;
    const QEL_3dPoint reference = in.byte() % 2 == 0 ? QEL_3dPoint::Unset : pointOf(in);
    QEL_Curve3dConnectOperator::orientCurves(soup, reversed, seams, in.byte() % 2 == 0, setting(in, 0.1),
                                             in.byte() % 2 == 0, setting(in, 0.017), reference);
    FUZZ_CHECK(soup.size() == inputs.size() && reversed.size() == soup.size() && seams.size() == soup.size());
    for (size_t i = 0; i < soup.size(); ++i) {
        FUZZ_CHECK(soup[i].DataPtr() == inputs[i].DataPtr());
        if (soup[i].IsNull())
            FUZZ_CHECK(!reversed[i] && !seams[i]);
    }
    return 0;
}
