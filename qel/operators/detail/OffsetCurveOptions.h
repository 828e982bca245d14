#pragma once

#include <cstddef>

namespace qel_detail {

/// The settings that every offset curve creator shares, with their defaults; each creator keeps
/// one record and its own setters.
struct OffsetCurveOptions {
    double offset = 0;
    bool loopCutting = false;
    bool tailCutting = true;
    bool tailConnection = true;
    bool extrapolation = false;
    int blendContinuity = 1;
    bool trivialMethod = false;
    std::size_t fixDegree = 0;
    std::size_t minDegree = 0;
    std::size_t fixNSegments = 0;
    std::size_t maxNSegments = 0;
    std::size_t limitNSegments = 100;
    double shortEdgeTolerance = 0;
    double deviationTolerance = 0.001;
    double connectTolerance = 0.001;
    double maxAngleTolerance = 0.0017453292519943296; ///< 0.1 degree
    double curvatureDeviationTolerance = 0.01;
    bool keepContinuity = false;
    int keepContinuityOrder = 1;
};

} // namespace qel_detail
