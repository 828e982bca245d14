// The fillet creator's station engine on sets made from the fuzzer's bytes: planar and wavy
// bicubic patches at any placement, faces with a polygon outer loop, curves and empty slots,
// picked seed points or none, radii that are zero, negative, NaN, unset, huge or ordinary, and
// sides flipped before or after the seed search. After every run the station lists have one
// length, every centre is finite, and a run with fewer than two stations is refused.
#include "FuzzInput.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FilletSurfaceCreator.h"
#include "qel/topology/Face.h"

#include <cmath>
#include <limits>

namespace {

double small(FuzzInput& in) { return (static_cast<int>(in.byte()) - 128) / 32.0; }

// A bicubic patch over about [0, 4]^2 in a frame turned and moved by the bytes.
QEL_Surface3d_ptr patchOf(FuzzInput& in)
{
    const std::size_t nu = 2 + in.index(3), nv = 2 + in.index(3);
    const std::size_t du = nu - 1 < 3 ? nu - 1 : 3, dv = nv - 1 < 3 ? nv - 1 : 3;
    auto* nurbs = new QEL_NurbsSurface3d(QEL_KnotVector(du, nu, QEL_Interval(0, 1), true),
                                         QEL_KnotVector(dv, nv, QEL_Interval(0, 1), true), false);
    const double tilt = small(in), turn = small(in), wave = in.byte() % 3 == 0 ? small(in) : 0.0;
    const QEL_3dVector shift(small(in), small(in), small(in));
    for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
            const double x = 4.0 * double(i) / double(nu - 1), y = 4.0 * double(j) / double(nv - 1);
            const double z = wave * std::sin(x + y);
            // Rotation about y by tilt, then about z by turn.
            const double x1 = x * std::cos(tilt) + z * std::sin(tilt), z1 = -x * std::sin(tilt) + z * std::cos(tilt);
            const QEL_3dPoint p(x1 * std::cos(turn) - y * std::sin(turn), x1 * std::sin(turn) + y * std::cos(turn), z1);
            nurbs->setControlPoint(i, j, in.byte() == 255 ? QEL_3dPoint(in.number(), 0, 0) : p + shift);
        }
    QEL_Surface3d_ptr s;
    s.Create(nurbs);
    return s;
}

QEL_Geometry3d_ptr elementOf(FuzzInput& in)
{
    switch (in.byte() % 6) {
    case 0: return QEL_Geometry3d_ptr();
    case 1: {
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 1), QEL_Interval::Unit));
        return c;
    }
    case 2: {
        QEL_Face_ptr face;
        face.Create(new QEL_Face(patchOf(in)));
        // A polygon outer loop inside the unit parameter square.
        ListOfQEL_2dPoint corners;
        const std::size_t n = 3 + in.index(3);
        for (std::size_t k = 0; k < n; ++k) {
            const double a = 6.283185307179586 * double(k) / double(n);
            const double rad = 0.1 + in.byte() / 640.0;
            corners.Append(QEL_2dPoint(0.5 + rad * std::cos(a), 0.5 + rad * std::sin(a)));
        }
        corners.Append(corners[0]);
        QEL_Curve2d_ptr loop;
        loop.Create(new QEL_PolylineCurve2d(corners));
        ListOfQEL_Curve2d_ptr curves;
        curves.Append(loop);
        face->setOuterLoop(curves, false);
        return face;
    }
    default: return patchOf(in);
    }
}

double radiusOf(FuzzInput& in)
{
    switch (in.byte() % 8) {
    case 0: return 0.0;
    case 1: return -1.0;
    case 2: return std::numeric_limits<double>::quiet_NaN();
    case 3: return QEL_UNSET;
    case 4: return 1e300;
    case 5: return std::numeric_limits<double>::infinity();
    // Small radii are legitimate but march for size / radius stations: keep them above 0.05.
    default: return 0.05 + in.byte() / 64.0;
    }
}

void checkStations(QEL_FilletSurfaceCreator& creator, bool ran)
{
    const ListOfQEL_3dPoint centres = creator.getPolygon();
    const std::size_t n = centres.size();
    FUZZ_CHECK(creator.getStationParameters().size() == n);
    for (int s = 0; s < 2; ++s) {
        FUZZ_CHECK(creator.getPolygon(s).size() == n);
        FUZZ_CHECK(creator.getStationOnBorder(s).size() == n);
        FUZZ_CHECK(creator.getStationSurfaceIndices(s).size() == n);
        const QEL_ListOfSizeType indices = creator.getStationSurfaceIndices(s);
        for (std::size_t i = 0; i < n; ++i)
            FUZZ_CHECK(indices[i] < creator.getSetSurfaces(s).size());
    }
    for (std::size_t i = 0; i < n; ++i)
        FUZZ_CHECK(std::isfinite(centres[i].x) && std::isfinite(centres[i].y) && std::isfinite(centres[i].z));
    const QEL_ListOfDouble p = creator.getStationParameters();
    for (std::size_t i = 1; i < n; ++i)
        FUZZ_CHECK(p[i] >= p[i - 1]);
    if (n < 2)
        FUZZ_CHECK(!ran);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_FilletSurfaceCreator creator;
    for (int s = 0; s < 2; ++s) {
        ListOfQEL_Geometry3d_ptr set;
        const std::size_t count = in.index(4);
        for (std::size_t k = 0; k < count; ++k)
            set.Append(elementOf(in));
        creator.setInputSet(s, set);
    }
    creator.setBallRadius(radiusOf(in));
    creator.setInvert(0, in.byte() % 4 == 0);
    const uint8_t mode = in.byte();
    if (mode % 3 == 0) {
        QEL_3dPoint points[2];
        QEL_3dVector arrows[2];
        for (int s = 0; s < 2; ++s)
            points[s] = in.byte() % 2 ? QEL_3dPoint::Unset : QEL_3dPoint(small(in), small(in), small(in));
        creator.getInputSetInfo(points, arrows);
    } else if (mode % 3 == 1) {
        QEL_3dPoint point = in.byte() % 2 ? QEL_3dPoint::Unset : QEL_3dPoint(in.number(), small(in), small(in));
        QEL_3dVector arrow;
        creator.getInputSetInfo(in.byte() % 3, point, arrow);
    }
    creator.setInvert(1, in.byte() % 4 == 0);
    checkStations(creator, creator.run());
    // A second run reuses or rebuilds the stations after a change of radius.
    if (in.byte() % 2)
        creator.setBallRadius(radiusOf(in));
    checkStations(creator, creator.run());
    return 0;
}
