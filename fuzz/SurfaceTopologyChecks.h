#pragma once

#include <cstdio>

#include "FuzzInput.h"
#include "topology/SurfaceTopologyAccess.h"

// The structural rules of a surface topology's records, reported by name when broken.
inline void checkRecords(QEL_SurfaceTopology& t)
{
    char const* broken = qel_test::brokenRecordRule(t);
    if (broken)
        std::fprintf(stderr, "%s\n", broken);
    FUZZ_CHECK(!broken);
}
