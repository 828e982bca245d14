#pragma once

#include <vector>

#include "qel/geometry/Curve3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"

namespace profile_test {

inline ListOfQEL_Curve3d_ptr one(QEL_Curve3d_ptr const& c)
{
    ListOfQEL_Curve3d_ptr out;
    out.Append(c);
    return out;
}

inline std::vector<int> codes(QEL_ProfileSurfaceCreator const& c)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < c.getProgressInfo().size(); ++i)
        out.push_back(c.getProgressInfo()[i]);
    return out;
}

} // namespace profile_test
