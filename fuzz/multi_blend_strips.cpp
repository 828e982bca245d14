// The multi-blend strip preparation and base geometry on strip soups from the fuzzer's bytes
// (Bezier cylinder strips and plain curve strips between a few shared points, so that chains and
// closed chains form, sometimes null entries), with any tolerances, cursors, split definitions and
// positions. prepareStrips: four non-null sides with the gap points untouched, or none with the
// gap points untouched or two. The adaptations: the cursors advance exactly as documented, the
// list keeps its length and its null entries, and a replaced strip is a curve on the old one over
// its domain whose mapping keeps both ends. The base: no surface and no trims for an empty list or
// a null entry, otherwise a surface comes with one trim slot per strip; the face is left alone
// whenever no surface results and is otherwise a new face on a surface.
#include "FuzzStrips.h"
#include "qel/geometry/Curve1d.h"
#include "qel/operators/detail/MultiBlendBaseGeometry.h"
#include "qel/operators/detail/MultiBlendStripPreparation.h"
#include "qel/surfacecurves/CurveOnStrip.h"
#include "qel/surfacecurves/CurveSetStrip.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

bool finite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

QEL_Strip_ptr plainStrip(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_NurbsCurve3d_ptr line;
    line.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval::Unit));
    QEL_Strip_ptr strip;
    strip.Create(new QEL_CurveSetStrip(QEL_Curve3d_ptr(line)));
    return strip;
}

// Up to six strips between four points of the bytes, usually joining end to start.
ListOfQEL_Strip_ptr soup(FuzzInput& in)
{
    QEL_3dPoint pool[4];
    for (auto& p : pool)
        p = in.byte() % 4 ? QEL_3dPoint(in.smallInt(-2, 2), in.smallInt(-2, 2), in.smallInt(-1, 1)) : fuzzPoint3(in);
    const std::size_t n = in.index(7);
    ListOfQEL_Strip_ptr strips;
    for (std::size_t k = 0; k < n; ++k) {
        const uint8_t kind = in.byte();
        const QEL_3dPoint a = pool[kind % 2 ? k % 4 : in.index(4)];
        const QEL_3dPoint b = pool[kind % 2 ? (k + 1) % 4 : in.index(4)];
        if (kind % 32 == 0)
            strips.Append(QEL_Strip_ptr());
        else if (kind % 4 < 2)
            strips.Append(plainStrip(a, b));
        else
            strips.Append(fuzzBezierStrip(in, a, b));
        if (strips.End().IsValid())
            strips.End()->setCrossDerivativeDepth(in.smallInt(-1, 4));
    }
    return strips;
}

QEL_3dPoint anyPoint(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0: return QEL_3dPoint::Unset;
    case 1: return fuzzPoint3(in);
    default: return QEL_3dPoint(in.smallInt(-2, 2), in.smallInt(-2, 2), in.smallInt(-1, 1));
    }
}

double endTolerance(QEL_Interval const& d)
{
    return 1e-9 * (std::fabs(d[0]) + std::fabs(d[1]) + 1.0);
}

// A replaced strip runs along the old one over the old one's domain, ends kept.
void checkReplaced(QEL_Strip_ptr const& before, QEL_Strip_ptr const& after)
{
    if (before.IsNull()) {
        FUZZ_CHECK(after.IsNull());
        return;
    }
    FUZZ_CHECK(after.IsValid());
    if (after == before)
        return;
    FUZZ_CHECK(after.IsAKindOf("QEL_CurveOnStrip"));
    QEL_CurveOnStrip const& on = static_cast<QEL_CurveOnStrip const&>(*after);
    FUZZ_CHECK(on.getStrip() == before);
    const QEL_Interval d = before->getDomain(), e = after->getDomain();
    const double tol = endTolerance(d);
    FUZZ_CHECK(std::fabs(d[0] - e[0]) <= tol && std::fabs(d[1] - e[1]) <= tol);
    QEL_Curve1d_ptr const& g = on.getParameterCurve();
    FUZZ_CHECK(std::fabs(g->getPointAt(e[0]) - d[0]) <= tol && std::fabs(g->getPointAt(e[1]) - d[1]) <= tol);
}

void adaptations(FuzzInput& in, ListOfQEL_Strip_ptr const& strips)
{
    ListOfQEL_3dPoint positions;
    for (std::size_t k = in.index(13); k > 0; --k)
        positions.Append(anyPoint(in));
    QEL_ListOfInt definition;
    for (std::size_t k = in.index(7); k > 0; --k)
        definition.Append(in.smallInt(-1, 4));
    std::size_t pos = in.byte() % 4 == 0 ? in.index(64) : in.index(3);
    std::size_t def = in.byte() % 4 == 0 ? in.index(64) : in.index(2);
    const std::size_t pos0 = pos, def0 = def;
    const std::size_t step = in.index(4);
    const uint8_t which = in.byte() % 4;
    if (which < 2) {
        QEL_Strip_ptr strip = strips.size() > 0 ? strips[0] : QEL_Strip_ptr();
        const QEL_Strip_ptr before = strip;
        if (which == 0)
            qel_detail::adaptStripFor1Ring(strip, positions, pos, definition, def);
        else
            qel_detail::adaptStripFor1Side(strip, positions, pos, definition, def);
        FUZZ_CHECK(pos == pos0 + (which == 0 ? 4 : 3) && def == def0 + 1);
        checkReplaced(before, strip);
        return;
    }
    ListOfQEL_Strip_ptr list = strips;
    if (which == 2)
        qel_detail::adaptStripsFor2Sides(list, positions, pos, definition, def, step);
    else
        qel_detail::adaptStripsForNSides(list, positions, pos, definition, def, step);
    FUZZ_CHECK(pos == pos0 + step * strips.size() && def == def0 + strips.size());
    FUZZ_CHECK(list.size() == strips.size());
    for (std::size_t k = 0; k < strips.size(); ++k)
        checkReplaced(strips[k], list[k]);
}

void preparation(FuzzInput& in, ListOfQEL_Strip_ptr const& strips)
{
    const double maxDist = in.byte() % 4 ? 0.01 * (1 + in.index(100)) : in.number();
    const double maxAngle = in.byte() % 4 ? 0.0175 * (1 + in.index(30)) : in.number();
    ListOfQEL_Strip_ptr result;
    if (in.byte() % 2)
        result.Append(plainStrip(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)));
    ListOfQEL_3dPoint gap;
    for (std::size_t k = in.index(3); k > 0; --k)
        gap.Append(QEL_3dPoint(7, 7, 7));
    const std::size_t gapBefore = gap.size();
    qel_detail::prepareStrips(strips, maxDist, maxAngle, result, gap);
    FUZZ_CHECK(result.size() == 0 || result.size() == 4);
    if (result.size() == 4) {
        for (std::size_t k = 0; k < 4; ++k)
            FUZZ_CHECK(result[k].IsValid());
        FUZZ_CHECK(gap.size() == gapBefore);
    } else {
        FUZZ_CHECK(gap.size() == gapBefore || gap.size() == 2);
    }
    for (std::size_t k = 0; k < gap.size() && gap.size() != gapBefore; ++k)
        FUZZ_CHECK(finite(gap[k]) || gap[k] == QEL_3dPoint());
}

bool anyNull(ListOfQEL_Strip_ptr const& strips)
{
    for (std::size_t k = 0; k < strips.size(); ++k)
        if (strips[k].IsNull())
            return true;
    return false;
}

void base(FuzzInput& in, ListOfQEL_Strip_ptr const& strips)
{
    const bool unusable = strips.size() == 0 || anyNull(strips);
    if (in.byte() % 2) {
        QEL_Surface3d_ptr surface;
        ListOfQEL_Curve2d_ptr trims;
        trims.resize(in.index(3));
        qel_detail::getBaseGeometry(strips, surface, trims, in.byte() % 2);
        FUZZ_CHECK(surface.IsNull() == (trims.size() == 0));
        FUZZ_CHECK(surface.IsNull() || trims.size() == strips.size());
        FUZZ_CHECK(!unusable || surface.IsNull());
        return;
    }
    QEL_Face_ptr kept;
    if (in.byte() % 2)
        kept.Create(new QEL_Face(QEL_Surface3d_ptr()));
    QEL_Face_ptr face = kept;
    qel_detail::getBaseFace(strips, in.byte() % 2 ? 0.01 : in.number(), face);
    FUZZ_CHECK(face == kept || (face.IsValid() && face->getSurface().IsValid()));
    FUZZ_CHECK(!unusable || face == kept);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte() % 3;
    const ListOfQEL_Strip_ptr strips = soup(in);
    if (mode == 0)
        preparation(in, strips);
    else if (mode == 1)
        adaptations(in, strips);
    else
        base(in, strips);
    return 0;
}
