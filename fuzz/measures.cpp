// Curve measures, measure polygons and surface areas on geometry and arguments from the fuzzer's
// bytes. Cumulative lists have one value per parameter, start at 0, are finite or the unset value,
// and (but for parameter distances) stay unset once they become so; null curves (but for the parameter distance) and unknown
// quantities leave the output bitwise untouched; the named measures agree with the dispatching
// one; totals, areas and the minimum step are finite or unset as they should be; polygons have
// the vertices over the domain and at most two more points over a range.
#include "FuzzInput.h"
#include "MeasureCurves.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/MeasureUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using MU = QEL_MeasureUtils;
using namespace measure_fuzz;

void checkCumulative(QEL_ListOfDouble const& params, QEL_ListOfDouble const& out, bool integral)
{
    FUZZ_CHECK(out.size() == params.size());
    if (out.size() == 0)
        return;
    FUZZ_CHECK(out[0] == 0.0);
    bool lost = false;
    for (size_t i = 0; i < out.size(); ++i) {
        FUZZ_CHECK(finiteOrUnset(out[i]));
        if (lost)
            FUZZ_CHECK(out[i] == QEL_UNSET);
        lost = integral && out[i] == QEL_UNSET;
    }
}

template <class CurvePtr, class Points>
void checkCurve(FuzzInput& in, CurvePtr const& curve)
{
    const QEL_Interval domain = curve.IsValid() ? curve->getDomain() : QEL_Interval(0.0, 1.0);
    const QEL_ListOfDouble params = decodeParams(in, domain);
    const int q = in.smallInt(-1, 4);
    const double weight = in.byte() % 3 == 0 ? value(in) : in.byte() / 255.0;

    QEL_ListOfDouble prefilled;
    prefilled.Append(in.number());
    prefilled.Append(-7.0);
    QEL_ListOfDouble out = prefilled;
    MU::evalQuantity(static_cast<MU::Quantity>(q), weight, curve, params, out);
    if (q < 0 || q > 3 || (q > 0 && curve.IsNull())) {
        FUZZ_CHECK(sameElementBits(out, prefilled));
    } else {
        checkCumulative(params, out, q > 0);
        QEL_ListOfDouble named = prefilled;
        switch (q) {
        case 0: MU::evalParamDist(params, named); break;
        case 1: MU::evalArcLength(curve, params, named); break;
        case 2: MU::evalFlexure(curve, params, named); break;
        default: MU::evalMixture(weight, curve, params, named); break;
        }
        FUZZ_CHECK(sameElementBits(named, out));
        const double least = MU::getMinQuantityDelta(out);
        FUZZ_CHECK(least <= 0.0 || std::isnan(least));
    }

    // Totals over a range of the domain's neighbourhood, or of anything.
    QEL_Interval range(value(in), value(in));
    if (in.byte() % 2 == 0)
        range = QEL_Interval(domain.getValueAtBarycentricCoordinate(in.byte() / 128.0 - 0.5),
                             domain.getValueAtBarycentricCoordinate(in.byte() / 128.0 - 0.5));
    QEL_Interval const* r = in.byte() % 3 == 0 ? nullptr : &range;
    const double totals[] = {MU::getArcLength(curve, r), MU::getFlexure(curve, r), MU::getMixture(weight, curve, r)};
    for (double total : totals) {
        FUZZ_CHECK(finiteOrUnset(total));
        if (curve.IsNull())
            FUZZ_CHECK(total == QEL_UNSET);
    }

    // Polygons: the stored points over the domain, at most two more over a range that counts.
    Points polygon;
    polygon.resize(in.index(3));
    const Points before = polygon;
    MU::getPolygon(curve, polygon, r);
    const bool polygonal = MU::isPolygon(curve);
    if (curve.IsNull()) {
        FUZZ_CHECK(sameElementBits(polygon, before) && !polygonal);
        return;
    }
    if (r && !(r->isValid() && std::isfinite((*r)[0]) && std::isfinite((*r)[1]))) {
        FUZZ_CHECK(sameElementBits(polygon, before));
        return;
    }
    const bool counting = r && *r != domain;
    Points all;
    MU::getPolygon(curve, all, nullptr);
    if (polygonal)
        FUZZ_CHECK(counting ? polygon.size() <= all.size() + 2 : polygon.size() == all.size());
    else if (counting)
        FUZZ_CHECK(polygon.size() <= before.size() + 2);
}

void checkArea(FuzzInput& in)
{
    QEL_Surface3d_ptr surface;
    if (in.byte() % 4 != 0) {
        auto* net = new QEL_NurbsSurface3d(knots(in, 1 + in.index(3)), knots(in, 1 + in.index(3)), false);
        for (size_t i = 0; i < net->getControlPointCount(QEL_PARAM_U); ++i)
            for (size_t j = 0; j < net->getControlPointCount(QEL_PARAM_V); ++j)
                net->setControlPoint(i, j, QEL_3dPoint(value(in), value(in), value(in)));
        surface.Create(net);
    }
    QEL_Interval u(value(in), value(in)), v(value(in), value(in));
    const double area = MU::getAreaSize(surface, in.byte() % 2 ? &u : nullptr, in.byte() % 2 ? &v : nullptr);
    FUZZ_CHECK(finiteOrUnset(area));
    if (surface.IsNull())
        FUZZ_CHECK(area == QEL_UNSET);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 3) {
    case 0:
        checkCurve<QEL_Curve2d_ptr, ListOfQEL_2dPoint>(
            in, decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_PolylineCurve2d, ListOfQEL_2dPoint>(in));
        break;
    case 1:
        checkCurve<QEL_Curve3d_ptr, ListOfQEL_3dPoint>(
            in, decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_PolylineCurve3d, ListOfQEL_3dPoint>(in));
        break;
    default: checkArea(in); break;
    }
    return 0;
}
