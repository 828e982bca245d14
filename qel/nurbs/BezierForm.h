#pragma once

#include <cstddef>
#include <vector>

/// The Bezier form of a NURBS curve or surface, made for searches that run over one object many
/// times (closest points): every span (patch) of non-zero length as Bezier points in the object's
/// homogeneous stride, with the box of their Cartesian points (which holds the piece when the
/// weights are positive). The curve or surface builds it on demand and forgets it with every
/// edit; the scratch blocks belong to the searches, so that a warm search allocates nothing.
struct QEL_BezierPieces {
    std::size_t count = 0;
    std::size_t degree = 0;
    std::size_t dimension = 0;
    std::size_t stride = 0;
    bool rational = false;
    bool ready = false;
    /// Piece k: parameters [ranges[2k], ranges[2k + 1]], degree + 1 points from
    /// points[k * (degree + 1) * stride], box lows boxes[2k * dimension ..] then highs.
    ///@{
    std::vector<double> ranges, points, boxes;
    mutable std::vector<double> scratch, bounds;
    ///@}
};

/// The same for a surface: countU x countV patches, patch (i, j) at index i * countV + j with
/// (degreeU + 1) rows along u of (degreeV + 1) points along v; u ranges of the rows i and v ranges
/// of the columns j.
struct QEL_BezierPatches {
    std::size_t countU = 0, countV = 0;
    std::size_t degreeU = 0, degreeV = 0;
    std::size_t dimension = 0;
    std::size_t stride = 0;
    bool rational = false;
    bool ready = false;
    std::vector<double> uRanges, vRanges, points, boxes;
    mutable std::vector<double> scratch;
};
