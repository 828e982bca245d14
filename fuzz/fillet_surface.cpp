// The fillet creator's surface run on two sets made from the fuzzer's bytes: planes meeting at
// any angle and gently curved biquadratic patches, with every cross-section type (and values
// outside them), continuities from -1 to 3, radii from zero to huge, matching, enlarging and
// trimming flags, tolerances and segment bounds. A refused run leaves no fillet; an accepted one
// gives exactly one surface whose control points and weights are finite, and result sets whose
// entries exist.
#include "FuzzInput.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FilletSurfaceCreator.h"

#include <cmath>
#include <limits>

namespace {

double unit(FuzzInput& in) { return in.byte() / 255.0; }

// A biquadratic patch over [0, 6] x [0, 6] in the plane through the origin spanned by (1, 0, 0)
// and (0, cos a, sin a), bent along its normal by the bytes.
QEL_Surface3d_ptr patchOf(FuzzInput& in, double angle)
{
    auto* nurbs = new QEL_NurbsSurface3d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true),
                                         QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), false);
    const QEL_3dVector a(1, 0, 0), b(0, std::cos(angle), std::sin(angle)), n(0, -std::sin(angle), std::cos(angle));
    const double bend = in.byte() % 2 ? (unit(in) - 0.5) : 0.0;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
            const double x = 3.0 * double(i), y = 3.0 * double(j);
            const double h = bend * (i == 1 ? 1.0 : 0.0) * (j == 1 ? 1.0 : 0.5);
            nurbs->setControlPoint(i, j, QEL_3dPoint::Origin + a * x + b * y + n * h);
        }
    QEL_Surface3d_ptr s;
    s.Create(nurbs);
    return s;
}

double radiusOf(FuzzInput& in)
{
    switch (in.byte() % 8) {
    case 0: return 0.0;
    case 1: return std::numeric_limits<double>::quiet_NaN();
    case 2: return QEL_UNSET;
    case 3: return 1e300;
    default: return 0.2 + 2.0 * unit(in);
    }
}

bool finite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void check(QEL_FilletSurfaceCreator& creator, bool ran)
{
    const ListOfQEL_Surface3d_ptr result = creator.getResult();
    if (!ran) {
        FUZZ_CHECK(result.size() == 0);
        return;
    }
    FUZZ_CHECK(result.size() == 1);
    FUZZ_CHECK(!result[0].IsNull() && result[0]->IsAKindOf(QEL_NurbsSurface3d::ClassName()));
    const QEL_NurbsSurface3d_ptr s(result[0]);
    for (size_t i = 0; i < s->getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < s->getControlPointCount(QEL_PARAM_V); ++j) {
            QEL_3dPoint p;
            FUZZ_CHECK(s->getControlPoint(i, j, p) && finite(p));
            FUZZ_CHECK(std::isfinite(s->getControlWeight(i, j)));
        }
    for (int set = 0; set < 2; ++set) {
        ListOfQEL_Geometry3d_ptr out;
        creator.getResultSet(set, out);
        for (size_t k = 0; k < out.size(); ++k)
            FUZZ_CHECK(!out[k].IsNull());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_FilletSurfaceCreator creator;
    // The floor at angle 0 and a second set tilted by 30 to 150 degrees about the x axis.
    const double opening = (30.0 + 120.0 * unit(in)) * M_PI / 180.0;
    for (int s = 0; s < 2; ++s) {
        ListOfQEL_Geometry3d_ptr set;
        set.Append(patchOf(in, s == 0 ? 0.0 : opening));
        creator.setInputSet(s, set);
    }
    creator.setBallRadius(radiusOf(in));
    for (int s = 0; s < 2; ++s) {
        const uint8_t flags = in.byte();
        creator.setMatching(s, flags & 1);
        creator.setTrim(s, flags & 2);
        const bool ends[2] = {(flags & 4) != 0, (flags & 8) != 0};
        creator.setEnlarging(s, ends);
    }
    creator.setContinuity(in.smallInt(-1, 3));
    creator.setDeviationTolerance(in.byte() % 4 == 0 ? 0.0 : 1e-5 + unit(in) * 1e-2);
    creator.setMaxNSegments(in.index(12));
    creator.setShape(unit(in));
    creator.setRho(unit(in));
    creator.setSmoothingFactor(in.byte() % 3 == 0 ? 0.0 : unit(in));
    creator.setFilletType(static_cast<QEL_FilletSurfaceCreator::FilletType>(in.smallInt(-1, 9)));
    check(creator, creator.run());
    // A second run on the cached stations with another section.
    creator.setFilletType(static_cast<QEL_FilletSurfaceCreator::FilletType>(in.smallInt(-1, 9)));
    check(creator, creator.run());
    return 0;
}
