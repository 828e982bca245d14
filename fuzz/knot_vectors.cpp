// Knot vectors from arbitrary knot lists and degrees: span search and basis evaluation must stay
// in bounds and form a partition of unity on valid vectors, and a refused edit must leave the
// knot vector as it was.
#include "FuzzInput.h"
#include "qel/nurbs/KnotVector.h"

#include <vector>

// Builds one knot vector from the input, queries it at up to eight parameters, then applies up to
// six edits in a row. The queries run on invalid vectors too, where only the span bound is
// checked. Each edit starts from the result of the one before, and a refused one is compared with
// a copy taken just before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t degree = in.index(9);
    QEL_ListOfDouble knots;
    const size_t count = in.index(40);
    for (size_t i = 0; i < count; ++i)
        knots.Append(in.byte() % 4 == 0 ? in.number() : (in.byte() % 16) / 4.0);
    if (in.byte() % 2)
        sortAscending(knots);
    QEL_KnotVector kv(degree, knots);

    // Room for degree + 1 rows of degree + 1 values, which the derivative call needs at its
    // highest order; the plain basis uses the first row.
    std::vector<double> table((degree + 1) * (degree + 1));
    const bool valid = kv.isValid(false);
    const QEL_Interval domain = kv.getDomain();
    for (int k = 0; k < 8 && !in.empty(); ++k) {
        double t = in.number();
        // Steps of 1/64 reach both ends of the domain exactly, where the side of the limit
        // matters.
        if (valid && in.byte() % 2 && domain.isValid())
            t = domain.getValueAtBarycentricCoordinate((in.byte() % 65) / 64.0);
        const size_t spans = kv.getSpanCount();
        const size_t span = kv.getSpanIndex(t);
        FUZZ_CHECK(span == static_cast<size_t>(-2) || spans == 0 || span < spans + kv.getKnotCount());
        size_t basisSpan = 0;
        const QEL_LimitSide side = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
        // The evaluation stands first in the condition so that it runs for every vector and
        // parameter; the later terms only limit the sum check.
        if (kv.evaluateNurbsBasis(t, basisSpan, table.data(), side) && valid && std::isfinite(t) &&
            domain.contains(t)) {
            double sum = 0;
            for (size_t j = 0; j <= degree; ++j) {
            FUZZ_CHECK(table[j] >= -1e-9);
                sum += table[j];
            }
            FUZZ_CHECK(std::fabs(sum - 1) < 1e-9);
            kv.evaluateNurbsBasisDerivatives(in.index(degree + 1), basisSpan, table.data());
        }
    }

    for (int k = 0; k < 6 && !in.empty(); ++k) {
        const QEL_KnotVector before(kv), reference(kv);
        const bool comparable = before == reference;  // false when a knot is NaN
        bool ok = false;
        switch (in.byte() % 6) {
        case 0: ok = kv.insertKnot(in.number(), in.index(degree + 3)); break;
        case 1: ok = kv.removeKnot(in.number()); break;
        // The index may lie past the last knot, which must be refused without a change.
        case 2: ok = kv.removeKnot(in.index(kv.getKnotCount() + 2)); break;
        case 3: ok = kv.clampKnotVector(static_cast<QEL_CurveSide>(in.smallInt(-2, 2))); break;
        case 4: ok = kv.trimDomain(QEL_Interval(in.number(), in.number()), in.number()); break;
        default: ok = kv.removeKnots(in.index(4), static_cast<QEL_CurveSide>(in.smallInt(-2, 2))); break;
        }
        if (!ok && comparable)
            FUZZ_CHECK(kv == reference);
    }
    return 0;
}
