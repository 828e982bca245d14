#pragma once

#include "qel/foundation/String.h"
#include "qel/math/Interval.h"

#include <cstddef>

/// The pieces the NURBS curve and surface reports are built from.
namespace qel_detail {

/// Counts and degrees print as 32-bit ints.
inline void appendCount(QEL_String& text, size_t value) { text += QEL_String(static_cast<int>(value)); }

inline void appendFlag(QEL_String& text, bool flag) { text += flag ? "true" : "false"; }

/// "( v0, v1, ... )"; reals print through the string's number format, so NaN and the unset value
/// show as what they are.
inline void appendTuple(QEL_String& text, double const* values, size_t count)
{
    text += "( ";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ", ";
        text += QEL_String(values[i]);
    }
    text += " )";
}

inline void appendInterval(QEL_String& text, QEL_Interval const& range)
{
    text += "[ ";
    text += QEL_String(range[0]);
    text += ", ";
    text += QEL_String(range[1]);
    text += " ]";
}

} // namespace qel_detail
