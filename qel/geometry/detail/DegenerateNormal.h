#pragma once

#include <cstddef>
#include <cstdint>

namespace qel_detail {

// Where Su x Sv vanishes, the normal is the limit of the cross product from the side each
// parameter is approached from. The candidates below are its leading term for each pattern of
// vanishing partials, with their partial derivatives. Partials are numbered as in a surface
// point record: 1 Su, 2 Sv, 3 Suu, 4 Suv, 5 Svv, 6 Suuu, 7 Suuv, 8 Suvv, 9 Svvv, 10 Suuuu,
// 11 Suuuv, 12 Suuvv, 13 Suvvv, 14 Svvvv.

/// The sign a term takes from the limit sides: +1 from above, -1 from below.
enum class LimitSign : std::uint8_t { One, U, V, UV };

/// sign * (partial a x partial b); a = 0 ends a term list.
struct CrossTerm {
    LimitSign sign;
    std::uint8_t a;
    std::uint8_t b;
};

/// A test on a partial: whether its squared length is below the record's tolerance.
struct PartialTest {
    std::uint8_t partial; ///< 0 ends the test list
    bool tiny;
};

struct DegenerateNormalRow {
    PartialTest tests[6];
    CrossTerm candidate[3];
    CrossTerm du[4];
    CrossTerm dv[4];
};

/// In the order in which they are tried; the first row whose tests all hold applies. Every
/// pattern matches exactly one row.
extern const DegenerateNormalRow DEGENERATE_NORMAL_ROWS[12];
/// The number of rows.
constexpr std::size_t DEGENERATE_NORMAL_ROW_COUNT = 12;

} // namespace qel_detail
