#pragma once

// A curve's domain and three of its points, compared bitwise: what a refused edit must leave as
// it was.
#include "FuzzInput.h"
#include "qel/math/Interval.h"

#include <utility>

template <class C>
struct Snapshot {
    using Point = decltype(std::declval<C const&>().getPointAt(0.0));
    explicit Snapshot(C const& c) : domain(c.getDomain())
    {
        for (int i = 0; i < 3; ++i)
            points[i] = c.getPointAt(domain.isValid() ? domain.getValueAtBarycentricCoordinate(i / 2.0) : 0.0);
    }
    bool operator==(Snapshot const& o) const
    {
        for (int i = 0; i < 3; ++i)
            if (!sameBits(points[i], o.points[i]))
                return false;
        return sameBits(domain, o.domain);
    }
    QEL_Interval domain;
    Point points[3];
};
