#include "qel/nurbs/KnotVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Knot lists whose basis functions would come out as NaN are not valid knot vectors.
TEST(KnotVectorFinite, NonFiniteOrOverflowingKnotRangesAreNotValid)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    const struct {
        double first, last;
    } cases[] = {{-inf, 3}, {0, inf}, {QEL_UNSET_NEGATIVE, 3}, {0, QEL_UNSET}, {-big, big}};
    for (const auto& c : cases) {
        QEL_ListOfDouble knots;
        for (double k : {c.first, 0.0, 0.0, 0.5, 1.25, 3.0, 3.0, c.last})
            knots.Append(k);
        const QEL_KnotVector kv(3, knots);
        EXPECT_FALSE(kv.isValid(false)) << c.first << " " << c.last;
        EXPECT_FALSE(kv.isValid(true)) << c.first << " " << c.last;
    }
    // So are lists with a knot at either unset value anywhere, also where the range is finite:
    // a domain end there would read as unset.
    const std::vector<double> unsetKnots[] = {{QEL_UNSET, 1.6e308},
                                              {-1.6e308, QEL_UNSET_NEGATIVE},
                                              {1e308, QEL_UNSET, 1.5e308},
                                              {-1.5e308, QEL_UNSET_NEGATIVE, -1e308}};
    for (const auto& list : unsetKnots) {
        QEL_ListOfDouble knots;
        for (double k : list)
            knots.Append(k);
        EXPECT_FALSE(QEL_KnotVector(1, knots).isValid(true)) << list.size() << " " << list[0];
    }
    // So are steps of subnormal length, whose reciprocals overflow.
    for (double tiny : {5e-324, 1e-310}) {
        QEL_ListOfDouble steps;
        for (double k : {-1.0, 0.0, 0.0, tiny, 1.25, 3.0, 3.0, 4.0})
            steps.Append(k);
        EXPECT_FALSE(QEL_KnotVector(3, steps).isValid(true)) << tiny;
    }
    // The same list with finite ends is valid and its basis sums to one.
    QEL_ListOfDouble knots;
    for (double k : {-1.0, 0.0, 0.0, 0.5, 1.25, 3.0, 3.0, 4.0})
        knots.Append(k);
    const QEL_KnotVector kv(3, knots);
    ASSERT_TRUE(kv.isValid(false));
    double table[16];
    size_t span = 0;
    ASSERT_TRUE(kv.evaluateNurbsBasis(0.0, span, table, QEL_LIMIT_FROM_ABOVE));
    EXPECT_NEAR(table[0] + table[1] + table[2] + table[3], 1.0, 1e-14);
}

}  // namespace
