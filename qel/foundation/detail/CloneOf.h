#pragma once

namespace qel_detail {

/// A clone of the object behind a smart pointer, empty for an empty one.
template <class P>
P cloneOf(P const& p)
{
    return p.IsNull() ? P() : P(p->clone());
}

} // namespace qel_detail
