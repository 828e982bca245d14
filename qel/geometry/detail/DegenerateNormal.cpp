#include "qel/geometry/detail/DegenerateNormal.h"

namespace qel_detail {

namespace {
constexpr LimitSign ONE = LimitSign::One;
constexpr LimitSign SU = LimitSign::U;
constexpr LimitSign SV = LimitSign::V;
constexpr LimitSign SUV = LimitSign::UV;
} // namespace

const DegenerateNormalRow DEGENERATE_NORMAL_ROWS[12] = {
    // Su, Sv parallel.
    {{{1, false}, {2, false}},
     {{SU, 1, 4}, {SV, 4, 2}},
     {{SU, 1, 7}, {SU, 3, 4}, {SV, 7, 2}},
     {{SU, 1, 8}, {SV, 8, 2}, {SV, 4, 5}}},
    // Sv vanishes: the first of Svv, Suv, Svvv, Suvv that does not.
    {{{1, false}, {2, true}, {5, false}}, {{SV, 1, 5}}, {{SV, 1, 8}, {SV, 3, 5}}, {{SV, 1, 9}, {SV, 4, 5}}},
    {{{1, false}, {2, true}, {5, true}, {4, false}}, {{SU, 1, 4}}, {{SU, 1, 7}, {SU, 3, 4}}, {{SU, 1, 8}}},
    {{{1, false}, {2, true}, {5, true}, {4, true}, {9, false}},
     {{ONE, 1, 9}},
     {{ONE, 1, 13}, {ONE, 3, 9}},
     {{ONE, 1, 14}}},
    {{{1, false}, {2, true}, {5, true}, {4, true}, {9, true}, {8, false}},
     {{SUV, 1, 8}},
     {{SUV, 1, 12}, {SUV, 3, 8}},
     {{SUV, 1, 13}}},
    {{{1, false}, {2, true}, {5, true}, {4, true}, {9, true}, {8, true}}, {}, {}, {}},
    // Both vanish.
    {{{1, true}, {2, true}}, {{SUV, 3, 5}}, {{SUV, 6, 5}, {SUV, 3, 8}}, {{SUV, 7, 5}, {SUV, 3, 9}}},
    // Su vanishes: the first of Suu, Suv, Suuu, Suuv that does not.
    {{{1, true}, {2, false}, {3, false}}, {{SU, 3, 2}}, {{SU, 6, 2}, {SU, 3, 4}}, {{SU, 7, 2}, {SU, 3, 5}}},
    {{{1, true}, {2, false}, {3, true}, {4, false}}, {{SV, 4, 2}}, {{SV, 7, 2}}, {{SV, 8, 2}, {SV, 4, 5}}},
    {{{1, true}, {2, false}, {3, true}, {4, true}, {6, false}},
     {{ONE, 6, 2}},
     {{ONE, 10, 2}},
     {{ONE, 11, 2}, {ONE, 6, 5}}},
    {{{1, true}, {2, false}, {3, true}, {4, true}, {6, true}, {7, false}},
     {{SUV, 7, 2}},
     {{SUV, 11, 2}},
     {{SUV, 12, 2}, {SUV, 7, 5}}},
    {{{1, true}, {2, false}, {3, true}, {4, true}, {6, true}, {7, true}}, {}, {}, {}},
};

} // namespace qel_detail
