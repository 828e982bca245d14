#pragma once

#include "qel/math/3dPoint.h"
#include "qel/utils/DistUtils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

/// The Bezier spans of NURBS curves and the Bezier patches of NURBS surfaces for the complete
/// intersection searches: their control points hold the pieces (convex hulls, boxes),
/// and de Casteljau halves them where the hulls cannot rule a crossing out.
namespace qel_detail {
namespace bezier {

/// The axis-aligned box of a piece's control points; empty (lo above hi) until a point is added,
/// whatever the magnitude of the points.
struct Box {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    void add(QEL_3dPoint const& p)
    {
        for (int c = 0; c < 3; ++c) {
            lo[c] = p[c] < lo[c] ? p[c] : lo[c];
            hi[c] = p[c] > hi[c] ? p[c] : hi[c];
        }
    }
    /// The length of the diagonal, also where its square is beyond the range of doubles.
    double diagonal() const;
    /// Overlap of the two boxes, each widened by slack.
    bool meets(Box const& other, double slack) const;
};

/// The homogeneous coordinates of a piece, inline up to Inline doubles (a cubic span, a bicubic
/// patch), so that halving pieces allocates nothing for the usual degrees.
template <size_t Inline>
class Coordinates {
public:
    Coordinates() = default;
    Coordinates(Coordinates const& other) { *this = other; }
    Coordinates& operator=(Coordinates const& other)
    {
        if (this == &other)
            return *this;
        resize(other.m_size);
        // The storage is chosen once, not for every coordinate: pieces are copied at every halving.
        std::copy(other.data(), other.data() + m_size, data());
        return *this;
    }
    void resize(size_t n)
    {
        m_size = n;
        if (n > Inline)
            m_large.resize(n);
    }
    size_t size() const { return m_size; }
    double* data() { return m_size > Inline ? m_large.data() : m_small; }
    double const* data() const { return m_size > Inline ? m_large.data() : m_small; }
    double& operator[](size_t i) { return data()[i]; }
    double operator[](size_t i) const { return data()[i]; }

private:
    size_t m_size = 0;
    double m_small[Inline];
    std::vector<double> m_large;
};

/// Homogeneous points of four doubles (w x, w y, w z, w); a 2D piece has z = 0.
struct Span {
    size_t degree = 0;
    double t0 = 0.0, t1 = 1.0;
    Coordinates<16> h;

    size_t count() const { return degree + 1; }
    QEL_3dPoint point(size_t i) const
    {
        double const* q = h.data() + 4 * i;
        return QEL_3dPoint(q[0] / q[3], q[1] / q[3], q[2] / q[3]);
    }
    double mid() const { return 0.5 * (t0 + t1); }
    void halve(Span& low, Span& high) const;
    /// What refresh() derives from the control points once, so that the searches that test a
    /// piece against many others read it: their box and its diagonal, the unit chord (zero when
    /// degenerate), flatness() and tangentCone() below, whether all weights are equal, and the
    /// signed distances of the points from the chord line in the xy plane (planar pieces: the fat
    /// line that holds the piece).
    ///@{
    Box box;
    double size = 0.0, flat = 1.0, cone = -1.0;
    QEL_3dVector chord;
    bool equal = true;
    double fatLo = 0.0, fatHi = 0.0;
    ///@}
    /// Recomputes them from the control points.
    void refresh();
};

/// Point (i, j) at 4 (i (q + 1) + j), i along u.
struct Patch {
    size_t p = 0, q = 0;
    double u0 = 0.0, u1 = 1.0, v0 = 0.0, v1 = 1.0;
    Coordinates<64> h;

    QEL_3dPoint point(size_t i, size_t j) const
    {
        double const* x = h.data() + 4 * (i * (q + 1) + j);
        return QEL_3dPoint(x[0] / x[3], x[1] / x[3], x[2] / x[3]);
    }
    void halveU(Patch& low, Patch& high) const;
    void halveV(Patch& low, Patch& high) const;
    /// Across the direction in which the corners lie farther apart.
    void halveLonger(Patch& low, Patch& high) const;
    /// The box of the control points, made when first asked for after a change.
    Box const& box() const
    {
        if (!m_boxed)
            refresh();
        return m_box;
    }
    /// Marks the box for remaking after the control points changed.
    void changed() { m_boxed = false; }

private:
    void refresh() const;
    mutable Box m_box;
    mutable bool m_boxed = false;
};

inline Box const& boxOf(Span const& s) { return s.box; }
inline Box const& boxOf(Patch const& p) { return p.box(); }

/// The largest box diagonal of the pieces: the size that gaps are measured against.
template <class Piece>
double largestSize(std::vector<Piece> const& pieces)
{
    double size = 0.0;
    for (Piece const& p : pieces) {
        const double d = boxOf(p).diagonal();
        size = d > size ? d : size;
    }
    return size;
}

/// The largest distance of a piece's control points from the chord (from the plane of its
/// corners), relative to the piece's size; and the chord direction (the corner normal), zero when
/// degenerate.
///@{
inline double flatness(Span const& s, QEL_3dVector& direction)
{
    direction = s.chord;
    return s.flat;
}
double flatness(Patch const& p, QEL_3dVector& normal);
///@}

/// The cosine of the half angle of the narrowest cone about the chord that holds every edge of the
/// control polygon (and so, for equal weights, every tangent of the span); at most 0 where an edge
/// turns back.
inline double tangentCone(Span const& s) { return s.cone; }
/// Whether every control point of the span has the same weight.
inline bool equalWeights(Span const& s) { return s.equal; }

/// Whether a line in the xy plane parts two planar pieces: the fat line of either (its chord line
/// widened to hold its points) misses the other's points by more than slack. Both hulls hold
/// their pieces (positive weights), so parted pieces do not meet.
bool partedInPlane(Span const& a, Span const& b, double slack);

/// The spans and patches of NURBS geometry with positive weights, read from the Bezier form that
/// the curve or surface keeps (so that repeated searches convert nothing); false (nothing to rely
/// on) for other kinds or weights. keep(piece) sees each piece with its box before it is listed, so
/// that pieces it rules out never reach the search.
///@{
bool spansOf(QEL_Curve3d_ptr const& curve, std::vector<Span>& spans,
             std::function<bool(Span const&)> const& keep = nullptr);
bool spansOf(QEL_Curve2d_ptr const& curve, std::vector<Span>& spans,
             std::function<bool(Span const&)> const& keep = nullptr);
bool patchesOf(QEL_Surface3d_ptr const& surface, std::vector<Patch>& patches,
               std::function<bool(Patch const&)> const& keep = nullptr);
///@}

} // namespace bezier
} // namespace qel_detail
