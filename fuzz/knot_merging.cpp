// Merged and lifted knot vectors of knot vectors from the fuzzer's bytes. A result that is made
// is valid on [0, 1], its relative knots ascend from 0 to 1 and every per-input list is aligned
// with them. Merging: every inner knot of every input is the own parameter of one merged knot,
// at most half the largest shift per later merge away from it. Lifting: every inner lifted knot
// is a knot of every input. A knot vector equals itself.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/operators/Curve3dApproxOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The inner distinct knots of the input, clamped at both ends; false when it cannot be clamped.
bool innerKnots(QEL_KnotVector const& kv, std::vector<double>& inner, QEL_Interval& domain)
{
    QEL_KnotVector k(kv);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    if (!k.isValid(true) || !k.clampKnotVector(QEL_CURVE_BOTH_ENDS) || !k.getCompressedKnotVector(values, mult))
        return false;
    domain = k.getDomain();
    inner.assign(values.Vector().begin() + 1, values.Vector().end() - 1);
    return values.size() >= 2;
}

bool contains(QEL_ListOfDouble const& list, double v, size_t& at)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == v) {
            at = i;
            return true;
        }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool wild = in.byte() % 4 == 0;
    ListOfQEL_KnotVector inputs;
    for (size_t k = 1 + in.index(4); k > 0; --k)
        inputs.Append(knotsWithBreaks(in, wild));
    if (in.byte() % 16 == 0)
        inputs.Append(QEL_KnotVector());
    ListOfQEL_ListOfDouble reference;
    if (in.byte() % 2) {
        for (size_t k = 0; k < inputs.size() + (in.byte() % 8 == 0 ? 1 : 0); ++k) {
            QEL_ListOfDouble r;
            double v = 0.0;
            for (size_t j = in.index(9); j > 0; --j) {
                r.Append(v);
                v = wild && in.byte() % 8 == 0 ? in.number() : v + in.index(8) / 4.0;
            }
            reference.Append(r);
        }
    }
    const double rel = draw(in, wild) / 8.0;
    const double abs = in.byte() % 2 ? draw(in, wild) / 4.0 : 0.0;
    const size_t degree = in.byte() % 3 == 0 ? in.index(7) : 0;
    const int seam = in.smallInt(-1, 3);
    const bool merge = in.byte() % 2;

    QEL_ListOfDouble relative;
    QEL_ListOfSizeType mult;
    ListOfQEL_ListOfDouble perInput;
    double shift = -1.0;
    const QEL_KnotVector result =
        merge ? QEL_Curve3dApproxOperator::getMergedKnotVector(inputs, reference, seam, relative, mult, perInput,
                                                               &shift, rel, abs, degree)
              : QEL_Curve3dApproxOperator::getLiftedKnotVector(inputs, seam, relative, mult, perInput, rel, degree);
    if (merge)
        FUZZ_CHECK(shift >= 0.0);
    if (result.getControlPointCount() == 0)
        return 0;
    FUZZ_CHECK(result.isValid(true));
    if (seam <= 0)
        FUZZ_CHECK(result.getDomain() == QEL_Interval(0.0, 1.0));
    FUZZ_CHECK(relative.size() >= 2 && relative[0] == 0.0 && relative.End() == 1.0);
    for (size_t i = 1; i < relative.size(); ++i)
        FUZZ_CHECK(relative[i - 1] < relative[i]);
    FUZZ_CHECK(mult.size() == relative.size());
    FUZZ_CHECK(perInput.size() == inputs.size());
    for (size_t k = 0; k < inputs.size(); ++k) {
        FUZZ_CHECK(perInput[k].size() == relative.size());
        std::vector<double> inner;
        QEL_Interval domain;
        FUZZ_CHECK(innerKnots(inputs[k], inner, domain));
        if (merge) {
            const double bound = 0.5 * static_cast<double>(inputs.size()) * shift + 1e-9;
            for (double v : inner) {
                size_t at = 0;
                FUZZ_CHECK(contains(perInput[k], v, at) && at > 0 && at + 1 < relative.size());
                FUZZ_CHECK(std::fabs(domain.getBarycentricCoordinateOf(v) - relative[at]) <= bound);
            }
        } else {
            for (size_t i = 1; i + 1 < relative.size(); ++i)
                FUZZ_CHECK(std::find(inner.begin(), inner.end(), perInput[k][i]) != inner.end());
        }
    }

    // A knot vector equals itself, whatever else the list holds.
    ListOfQEL_KnotVector twice;
    twice.Append(inputs[0]);
    twice.Append(inputs[0]);
    QEL_KnotVector normalised(inputs[0]);
    if (normalised.isValid(true) && normalised.setDomain(0.0, 1.0))
        FUZZ_CHECK(QEL_Curve3dApproxOperator::equalKnotVectors(twice, 0.0));
    return 0;
}
