/*
 * Reads the kept Bezier form of NURBS curves and surfaces into homogeneous pieces, halves those
 * pieces, and derives the measures by which a search can rule them out. The reading functions copy
 * each piece into four doubles per point, refuse weights that are not positive, and then let the
 * keep callback drop it. Projected points are divided by their weight, so the measures depend on
 * that check having passed. Halving a span recomputes its measures at once, whereas halving a
 * patch only marks the box stale until it is next asked for.
 */
#include "qel/utils/detail/BezierSegments.h"

#include "qel/nurbs/BezierForm.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <cfloat>
#include <cmath>

namespace qel_detail {
namespace bezier {

namespace {

// Point i of a stored Bezier piece as four homogeneous doubles (w x, w y, w z, w); z = 0 in 2D.
void homogeneous(double const* points, size_t i, size_t stride, size_t dimension, bool rational, double* out)
{
    // The weight directly follows the coordinates, so a rational 2D point (w x, w y, w) becomes (w
    // x, w y, 0, w).
    double const* q = points + i * stride;
    for (size_t c = 0; c < 3; ++c)
        out[c] = c < dimension ? q[c] : 0.0;
    out[3] = rational ? q[dimension] : 1.0;
}

template <class H>
bool positiveWeights(H const& h)
{
    // The negated comparison also refuses a NaN weight, which h[i] <= 0.0 would let through.
    for (size_t i = 3; i < h.size(); i += 4)
        if (!(h[i] > 0.0))
            return false;
    for (size_t i = 0; i < h.size(); ++i)
        if (!std::isfinite(h[i]))
            return false;
    return true;
}

// The spans of a curve's kept Bezier form.
bool curveSpans(QEL_NurbsCurveBase const& curve, std::vector<Span>& spans,
                std::function<bool(Span const&)> const& keep)
{
    spans.clear();
    QEL_BezierPieces const* pieces = curve.getBezierPieces();
    if (!pieces || pieces->dimension < 2 || pieces->dimension > 3)
        return false;
    const size_t p = pieces->degree, stride = pieces->stride;
    // One span serves as the buffer for all pieces; push_back copies it, so the next round may
    // overwrite it.
    Span s;
    s.degree = p;
    s.h.resize(4 * (p + 1));
    for (size_t k = 0; k < pieces->count; ++k) {
        double const* points = pieces->points.data() + k * (p + 1) * stride;
        for (size_t i = 0; i <= p; ++i)
            homogeneous(points, i, stride, pieces->dimension, pieces->rational, s.h.data() + 4 * i);
        // Pieces listed before the refused one stay in spans, so a caller must go by the result
        // and not by the list being empty.
        if (!positiveWeights(s.h))
            return false;
        s.t0 = pieces->ranges[2 * k];
        s.t1 = pieces->ranges[2 * k + 1];
        // Has to come before keep, which would otherwise judge the piece by the box and chord of
        // the previous one.
        s.refresh();
        if (!keep || keep(s))
            spans.push_back(s);
    }
    return true;
}

// de Casteljau at the middle of count points of stride doubles, stepping by step doubles.
void halvePoints(double const* in, size_t count, size_t step, double* low, double* high)
{
    // Up to 17 points, that is degree 16, are worked on the stack; higher degrees allocate.
    double small[4 * 17];
    std::vector<double> large(count > 17 ? 4 * count : 0);
    double* work = count > 17 ? large.data() : small;
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 4; ++c)
            work[4 * i + c] = in[i * step + c];
    for (size_t c = 0; c < 4; ++c) {
        low[c] = work[c];
        high[(count - 1) * step + c] = work[4 * (count - 1) + c];
    }
    // After round r the first work point is point r of the low half, and the last one still
    // averaged is point count - 1 - r of the high half. For one coordinate with the values 0, 2, 0
    // the rounds give 1, 1 and then 1, so low is 0, 1, 1 and high is 1, 1, 0.
    for (size_t r = 1; r < count; ++r) {
        for (size_t i = 0; i + r < count; ++i)
            for (size_t c = 0; c < 4; ++c)
                work[4 * i + c] = 0.5 * work[4 * i + c] + 0.5 * work[4 * (i + 1) + c];
        for (size_t c = 0; c < 4; ++c) {
            low[r * step + c] = work[c];
            high[(count - 1 - r) * step + c] = work[4 * (count - 1 - r) + c];
        }
    }
}

} // namespace

// low must not be this span: its t1 is overwritten with the middle before high.t1 copies the old
// end.
void Span::halve(Span& low, Span& high) const
{
    low.degree = high.degree = degree;
    low.h.resize(h.size());
    high.h.resize(h.size());
    halvePoints(h.data(), count(), 4, low.h.data(), high.h.data());
    low.t0 = t0;
    low.t1 = high.t0 = mid();
    high.t1 = t1;
    low.refresh();
    high.refresh();
}

void Patch::halveU(Patch& low, Patch& high) const
{
    // The copies bring along the degrees, the v range and storage of the right size. They also
    // bring the box of the whole patch, which is why changed() must follow.
    low = high = *this;
    // Each j is one curve along u whose points lie a full row apart, 16 doubles for q = 3.
    for (size_t j = 0; j <= q; ++j)
        halvePoints(h.data() + 4 * j, p + 1, 4 * (q + 1), low.h.data() + 4 * j, high.h.data() + 4 * j);
    low.u1 = high.u0 = 0.5 * (u0 + u1);
    low.changed();
    high.changed();
}

void Patch::halveV(Patch& low, Patch& high) const
{
    low = high = *this;
    for (size_t i = 0; i <= p; ++i)
        halvePoints(h.data() + 4 * i * (q + 1), q + 1, 4, low.h.data() + 4 * i * (q + 1), high.h.data() + 4 * i * (q + 1));
    low.v1 = high.v0 = 0.5 * (v0 + v1);
    low.changed();
    high.changed();
}

void Patch::halveLonger(Patch& low, Patch& high) const
{
    // Each sum adds the distances between corners at opposite ends of one direction; inner points
    // do not count, and a tie goes to u.
    const double du = point(0, 0).Dist(point(p, 0)) + point(0, q).Dist(point(p, q));
    const double dv = point(0, 0).Dist(point(0, q)) + point(p, 0).Dist(point(p, q));
    if (du >= dv)
        halveU(low, high);
    else
        halveV(low, high);
}

double Box::diagonal() const
{
    double s = 0.0;
    for (int c = 0; c < 3; ++c)
        s += (hi[c] - lo[c]) * (hi[c] - lo[c]);
    // Below DBL_MIN the sum of squares has lost digits or vanished, so such small boxes take the
    // scaled path as well.
    if (s <= DBL_MAX && s >= DBL_MIN)
        return std::sqrt(s);
    // Sides whose squares overflow or underflow, scaled by the longest; an empty box, or one
    // whose sides overflow themselves, stays infinite.
    double m = 0.0;
    for (int c = 0; c < 3; ++c)
        m = std::fmax(m, hi[c] - lo[c]);
    if (!(m > 0.0 && m <= DBL_MAX))
        return std::sqrt(s);
    // Sides 3e200, 4e200 and 0 overflow when squared; divided by m = 4e200 they give s = 0.5625 +
    // 1, whose root 1.25 times m is 5e200.
    s = 0.0;
    for (int c = 0; c < 3; ++c)
        s += ((hi[c] - lo[c]) / m) * ((hi[c] - lo[c]) / m);
    return m * std::sqrt(s);
}

bool Box::meets(Box const& other, double slack) const
{
    // One axis with a gap above slack is enough to part the boxes. With hi = 1 and other.lo = 1.3,
    // a slack of 0.2 parts them and 0.5 does not.
    for (int c = 0; c < 3; ++c)
        if (lo[c] - slack > other.hi[c] || other.lo[c] - slack > hi[c])
            return false;
    return true;
}

void Span::refresh()
{
    box = Box();
    equal = true;
    for (size_t i = 0; i < count(); ++i) {
        box.add(point(i));
        equal = equal && h[4 * i + 3] == h[3];
    }
    size = box.diagonal();
    const QEL_3dPoint a = point(0), b = point(degree);
    chord = b - a;
    const double L = chord.Length();
    // These values promise nothing about the shape. A span whose ends coincide keeps them,
    // together with a zero chord, because it has no direction to measure against.
    flat = 1.0;
    cone = -1.0;
    fatLo = fatHi = 0.0;
    if (!(L > 0.0) || !(size > 0.0)) {
        chord = QEL_3dVector(0, 0, 0);
        return;
    }
    chord = (1.0 / L) * chord;
    double worst = 0.0;
    cone = 1.0;
    QEL_3dPoint previous = a;
    for (size_t i = 1; i <= degree; ++i) {
        const QEL_3dPoint x = point(i);
        const QEL_3dVector r = x - a;
        if (i < degree) {
            // Taking away the part of r along the unit chord leaves the distance from the chord
            // line; the last point lies on that line and is skipped.
            const double d = (r - (r * chord) * chord).Length();
            worst = d > worst ? d : worst;
            // Positive to the left of the chord in the xy plane. Both bounds start at 0, so the
            // band always holds the chord line itself.
            const double across = chord.x * r.y - chord.y * r.x;
            fatLo = across < fatLo ? across : fatLo;
            fatHi = across > fatHi ? across : fatHi;
        }
        const QEL_3dVector e = x - previous;
        const double l = e.Length();
        // Coinciding neighbours give an edge without direction, and dividing by its length would
        // yield NaN.
        if (l > 0.0) {
            const double c = (e * chord) / l;
            cone = c < cone ? c : cone;
        }
        previous = x;
    }
    flat = worst / size;
}

namespace {

// Whether b's points lie off a's fat line by more than slack (a with a chord).
bool outsideFatLine(Span const& a, Span const& b, double slack)
{
    // Without a chord in the xy plane there is no line to part by, and false leaves the pair
    // undecided.
    if (!(a.chord.x != 0.0 || a.chord.y != 0.0))
        return false;
    const QEL_3dPoint o = a.point(0);
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (size_t i = 0; i < b.count(); ++i) {
        const QEL_3dVector r = b.point(i) - o;
        const double across = a.chord.x * r.y - a.chord.y * r.x;
        lo = across < lo ? across : lo;
        hi = across > hi ? across : hi;
    }
    // With a band of 0 to 2 and slack 0.1, points of b between 2.5 and 4 are parted, since 2.5 >
    // 2.1.
    return hi < a.fatLo - slack || lo > a.fatHi + slack;
}

} // namespace

bool partedInPlane(Span const& a, Span const& b, double slack)
{
    // One band may be too wide to part the pieces where the other is narrow enough, so either test
    // suffices.
    return outsideFatLine(a, b, slack) || outsideFatLine(b, a, slack);
}

void Patch::refresh() const
{
    m_box = Box();
    for (size_t i = 0; i <= p; ++i)
        for (size_t j = 0; j <= q; ++j)
            m_box.add(point(i, j));
    m_boxed = true;
}

double flatness(Patch const& p, QEL_3dVector& normal)
{
    const QEL_3dPoint a = p.point(0, 0), b = p.point(p.p, p.q), c = p.point(p.p, 0), d = p.point(0, p.q);
    // The normal is perpendicular to both corner diagonals, so the plane through the corners' mean
    // leaves all four equally far away. Corners at heights 0, 0 and 1, 1 over the unit square give
    // distance 0.5 and, if no other point lies farther out, 0.5 / sqrt(3) = 0.29.
    normal = CrossProduct(b - a, d - c);
    const double L = normal.Length();
    const double size = boxOf(p).diagonal();
    if (!(L > 0.0) || !(size > 0.0)) {
        normal = QEL_3dVector(0, 0, 0);
        return 1.0;
    }
    normal = (1.0 / L) * normal;
    QEL_3dPoint centre(0, 0, 0);
    centre = QEL_3dPoint(0.25 * a + 0.25 * b + 0.25 * c + 0.25 * d);
    double worst = 0.0;
    for (size_t i = 0; i <= p.p; ++i)
        for (size_t j = 0; j <= p.q; ++j) {
            const double e = std::fabs((p.point(i, j) - centre) * normal);
            worst = e > worst ? e : worst;
        }
    return worst / size;
}

bool spansOf(QEL_Curve3d_ptr const& curve, std::vector<Span>& spans, std::function<bool(Span const&)> const& keep)
{
    const QEL_NurbsCurve3d_ptr nurbs(curve);
    // A curve that is not NURBS returns here with spans as it was; the list is cleared only in
    // curveSpans.
    return nurbs.IsValid() && curveSpans(nurbs->base(), spans, keep);
}

bool spansOf(QEL_Curve2d_ptr const& curve, std::vector<Span>& spans, std::function<bool(Span const&)> const& keep)
{
    const QEL_NurbsCurve2d_ptr nurbs(curve);
    return nurbs.IsValid() && curveSpans(nurbs->base(), spans, keep);
}

bool patchesOf(QEL_Surface3d_ptr const& surface, std::vector<Patch>& patches,
               std::function<bool(Patch const&)> const& keep)
{
    patches.clear();
    const QEL_NurbsSurface3d_ptr nurbs(surface);
    QEL_BezierPatches const* form = nurbs.IsValid() ? nurbs->base().getBezierPatches() : nullptr;
    if (!form || form->dimension != 3)
        return false;
    const size_t p = form->degreeU, q = form->degreeV, stride = form->stride, count = (p + 1) * (q + 1);
    Patch patch;
    patch.p = p;
    patch.q = q;
    patch.h.resize(4 * count);
    for (size_t i = 0; i < form->countU; ++i)
        for (size_t j = 0; j < form->countV; ++j) {
            // Patches are stored with v running fastest: for countV = 3, patch (1, 2) is number 5
            // and starts 5 * count points in.
            double const* points = form->points.data() + (i * form->countV + j) * count * stride;
            for (size_t k = 0; k < count; ++k)
                homogeneous(points, k, stride, 3, form->rational, patch.h.data() + 4 * k);
            if (!positiveWeights(patch.h))
                return false;
            patch.u0 = form->uRanges[2 * i];
            patch.u1 = form->uRanges[2 * i + 1];
            patch.v0 = form->vRanges[2 * j];
            patch.v1 = form->vRanges[2 * j + 1];
            // The patch is reused, so without this keep would be shown the box of the patch
            // before.
            patch.changed();
            if (!keep || keep(patch))
                patches.push_back(patch);
        }
    return true;
}

} // namespace bezier
} // namespace qel_detail
