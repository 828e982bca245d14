#pragma once

#include <cstddef>
#include <vector>

/// The Bezier form of a NURBS curve, made for searches that run over one object many times
/// (closest points, intersections): every span of non-zero length as Bezier points in the
/// object's homogeneous stride, with the box of their Cartesian points (which holds the piece when
/// the weights are positive). The curve builds it on demand (QEL_NurbsCurveBase::getBezierPieces,
/// which gives null where it cannot) and forgets it with every edit; the scratch blocks belong to
/// the searches, so that a warm search allocates nothing. The fields are meaningful only while
/// ready is true.
struct QEL_BezierPieces {
    /// The number of pieces: the spans of non-zero length, in parameter order; 0 before a build.
    std::size_t count = 0;
    /// The degree of every piece (the curve's degree).
    std::size_t degree = 0;
    /// The number of Cartesian coordinates of a point (1, 2 or 3).
    std::size_t dimension = 0;
    /// The doubles stored per point: dimension, plus the weight when rational.
    std::size_t stride = 0;
    /// Whether the points are homogeneous: (w x, .., w) with the weight w last.
    bool rational = false;
    /// True once the form is complete and matches the curve; false before a build, after a failed
    /// build and after every edit of the curve.
    bool ready = false;
    /// Piece k runs over the parameters [ranges[2k], ranges[2k + 1]] (2 count values).
    std::vector<double> ranges;
    /// The degree + 1 Bezier points of piece k, stride doubles each, from points[k * (degree + 1) * stride].
    std::vector<double> points;
    /// The box of piece k's Cartesian points: lows from boxes[2k * dimension], then the highs.
    std::vector<double> boxes;
    /// Working memory of the searches, grown by them as they need; not part of the form.
    mutable std::vector<double> scratch;
    /// Per-piece bounds of the searches (count values once used); not part of the form.
    mutable std::vector<double> bounds;
};

/// The same for a NURBS surface (QEL_NurbsSurfaceBase::getBezierPatches): countU x countV
/// patches, patch (i, j) at index i * countV + j with (degreeU + 1) rows along u of (degreeV + 1)
/// points along v. The fields are meaningful only while ready is true.
struct QEL_BezierPatches {
    /// The number of spans of non-zero length along u; 0 before a build.
    std::size_t countU = 0;
    /// The number of spans of non-zero length along v; 0 before a build.
    std::size_t countV = 0;
    /// The degree along u of every patch.
    std::size_t degreeU = 0;
    /// The degree along v of every patch.
    std::size_t degreeV = 0;
    /// The number of Cartesian coordinates of a point (1, 2 or 3).
    std::size_t dimension = 0;
    /// The doubles stored per point: dimension, plus the weight when rational.
    std::size_t stride = 0;
    /// Whether the points are homogeneous: (w x, .., w) with the weight w last.
    bool rational = false;
    /// True once the form is complete and matches the surface; false before a build, after a
    /// failed build and after every edit of the surface.
    bool ready = false;
    /// Row i of patches runs over u in [uRanges[2i], uRanges[2i + 1]] (2 countU values).
    std::vector<double> uRanges;
    /// Column j of patches runs over v in [vRanges[2j], vRanges[2j + 1]] (2 countV values).
    std::vector<double> vRanges;
    /// The (degreeU + 1) (degreeV + 1) points of each patch in turn, stride doubles each, point
    /// (a, b) of patch k from points[(k (degreeU + 1) (degreeV + 1) + a (degreeV + 1) + b) * stride].
    std::vector<double> points;
    /// The box of patch k's Cartesian points: lows from boxes[2k * dimension], then the highs.
    std::vector<double> boxes;
    /// Working memory of the searches, grown by them as they need; not part of the form.
    mutable std::vector<double> scratch;
};
