// Parameters at measures on curves and arguments from the fuzzer's bytes. Single lookups give a
// parameter of the range or the unset value (absolute values of the parameter distance and
// relative values outside [0, 1] may leave the range); lists have the input's size and agree with
// the single lookups value by value; null curves and unknown quantities give the unset value or
// leave the list bitwise untouched; chord and angle lists keep their size and their ends.
#include "FuzzInput.h"
#include "MeasureCurves.h"
#include "qel/utils/MeasureUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using MU = QEL_MeasureUtils;
using namespace measure_fuzz;

bool insideOrUnset(double t, QEL_Interval const& r)
{
    if (t == QEL_UNSET)
        return true;
    const double slack = 1e-9 * (1.0 + std::fabs(r.getMin()) + std::fabs(r.getMax()));
    return std::isfinite(t) && r.getMin() - slack <= t && t <= r.getMax() + slack;
}

template <class CurvePtr>
void checkCurve(FuzzInput& in, CurvePtr const& curve)
{
    const QEL_Interval domain = curve.IsValid() ? curve->getDomain() : QEL_Interval(0.0, 1.0);
    const int q = in.smallInt(-1, 4);
    const auto quantity = static_cast<MU::Quantity>(q);
    const double weight = in.byte() % 3 == 0 ? value(in) : in.byte() / 255.0;
    const double tol = in.byte() % 5 == 0 ? value(in) : (in.byte() % 2 ? 1e-3 : QEL_UNSET);
    QEL_Interval range(domain.getValueAtBarycentricCoordinate(in.byte() / 255.0),
                       domain.getValueAtBarycentricCoordinate(in.byte() / 255.0));
    if (in.byte() % 7 == 0)
        range = QEL_Interval(value(in), value(in));
    QEL_Interval const* r = in.byte() % 3 == 0 ? nullptr : &range;
    const QEL_Interval bounds = r ? *r : domain;
    const bool usable = !r || (r->isValid() && std::isfinite((*r)[0]) && std::isfinite((*r)[1]));

    const double v = value(in);
    const double absolute = MU::getParamOfQuantity(quantity, weight, curve, v, r, tol);
    const double relative = MU::getParamOfRelQuantity(quantity, weight, curve, v, r, tol);
    if (curve.IsNull() || q < 0 || q > 3) {
        FUZZ_CHECK(absolute == QEL_UNSET && relative == QEL_UNSET);
    } else if (usable) {
        if (q > 0)
            FUZZ_CHECK(insideOrUnset(absolute, bounds));
        if (v >= 0.0 && v <= 1.0)
            FUZZ_CHECK(insideOrUnset(relative, bounds));
    }

    QEL_ListOfDouble rel;
    const size_t n = in.index(10);
    for (size_t i = 0; i < n; ++i)
        rel.Append(in.byte() % 5 == 0 ? value(in) : in.byte() / 255.0);
    QEL_ListOfDouble prefilled;
    prefilled.Append(in.number());
    prefilled.Append(-7.0);
    QEL_ListOfDouble out = prefilled;
    MU::getParamsOfRelQuantity(quantity, weight, curve, rel, out, r, tol);
    if (curve.IsNull() || q < 0 || q > 3 || !usable) {
        FUZZ_CHECK(sameElementBits(out, prefilled));
    } else if (!sameElementBits(out, prefilled)) {
        FUZZ_CHECK(out.size() == n);
        for (size_t j = 0; j < out.size(); ++j) {
            const double single = MU::getParamOfRelQuantity(quantity, weight, curve, rel[j], r, tol);
            FUZZ_CHECK(out[j] == single || (std::isnan(out[j]) && std::isnan(single)));
            if (rel[j] >= 0.0 && rel[j] <= 1.0)
                FUZZ_CHECK(insideOrUnset(out[j], bounds));
        }
    }

    // Chord and angle lists over parameters of the domain.
    QEL_ListOfDouble params = decodeParams(in, domain);
    for (int mode = 0; mode < 2; ++mode) {
        QEL_ListOfDouble moved = prefilled;
        if (mode == 0)
            MU::getParamsOfChordLength(curve, params, moved);
        else
            MU::getParamsOfAngleChange(curve, params, moved);
        FUZZ_CHECK(moved.size() == params.size());
        if (params.size() > 0)
            FUZZ_CHECK(sameElementBits(QEL_ListOfDouble(1, moved[0]), QEL_ListOfDouble(1, params[0])) &&
                       sameElementBits(QEL_ListOfDouble(1, moved[params.size() - 1]),
                                       QEL_ListOfDouble(1, params[params.size() - 1])));
    }

    QEL_ListOfDouble relativeValues;
    MU::getRelQuantity(params, relativeValues, in.byte() % 2 == 0);
    FUZZ_CHECK(relativeValues.size() == params.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 2 == 0)
        checkCurve(in, decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_PolylineCurve2d, ListOfQEL_2dPoint>(in));
    else
        checkCurve(in, decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_PolylineCurve3d, ListOfQEL_3dPoint>(in));
    return 0;
}
