#include "qel/utils/detail/BezierSegments.h"

#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <cmath>

namespace qel_detail {
namespace bezier {

namespace {

// A control point and its weight as four homogeneous doubles.
void homogeneous(double x, double y, double z, double w, double* out)
{
    out[0] = w * x;
    out[1] = w * y;
    out[2] = w * z;
    out[3] = w;
}

template <class P>
double zOf(P const& p);
template <>
double zOf<QEL_3dPoint>(QEL_3dPoint const& p)
{
    return p.z;
}
template <>
double zOf<QEL_2dPoint>(QEL_2dPoint const&)
{
    return 0.0;
}

// de Boor's recursion with the p arguments args on the p + 1 points of span j (knots K stored
// without the outer end knots, so that span j runs from K[j - 1] to K[j]); work holds p + 1 points.
void blossom(double const* K, size_t p, size_t j, double const* points, double const* args, double* work,
             double* out)
{
    for (size_t c = 0; c < 4 * (p + 1); ++c)
        work[c] = points[c];
    for (size_t l = 1; l <= p; ++l) {
        for (size_t q = p; q >= l; --q) {
            const size_t i = j - p + q;
            const double a = K[i - 1], span = K[i + p - l] - a;
            const double alpha = span != 0.0 ? (args[l - 1] - a) / span : 0.0;
            for (size_t c = 0; c < 4; ++c)
                work[4 * q + c] = (1.0 - alpha) * work[4 * (q - 1) + c] + alpha * work[4 * q + c];
        }
    }
    for (size_t c = 0; c < 4; ++c)
        out[c] = work[4 * p + c];
}

// The p + 1 Bezier points of span j from its p + 1 B-spline points (stride 4 each way).
void toBezier(double const* K, size_t p, size_t j, double const* points, double* out)
{
    // On the stack for the usual degrees.
    constexpr size_t Small = 16;
    double argsSmall[Small], workSmall[4 * (Small + 1)];
    std::vector<double> argsLarge, workLarge;
    double* args = argsSmall;
    double* work = workSmall;
    if (p >= Small) {
        argsLarge.resize(p);
        workLarge.resize(4 * (p + 1));
        args = argsLarge.data();
        work = workLarge.data();
    }
    for (size_t k = 0; k <= p; ++k) {
        for (size_t l = 0; l < p; ++l)
            args[l] = l < p - k ? K[j - 1] : K[j];
        blossom(K, p, j, points, args, work, out + 4 * k);
    }
}

template <class H>
bool positiveWeights(H const& h)
{
    for (size_t i = 3; i < h.size(); i += 4)
        if (!(h[i] > 0.0))
            return false;
    for (size_t i = 0; i < h.size(); ++i)
        if (!std::isfinite(h[i]))
            return false;
    return true;
}

template <class Point, class Nurbs>
bool curveSpans(Nurbs const& curve, std::vector<Span>& spans, std::function<bool(Span const&)> const& keep)
{
    spans.clear();
    const size_t p = curve.getDegree(), n = curve.getControlPointCount();
    double const* K = curve.getKnotVector().getKnot(0);
    if (p == 0 || n <= p || !K)
        return false;
    const bool rational = curve.isRational();
    // The homogeneous control points, read once.
    std::vector<double> all(4 * n);
    for (size_t i = 0; i < n; ++i) {
        Point x;
        if (!curve.getControlPoint(i, x))
            return false;
        const double w = rational ? curve.getControlWeight(i) : 1.0;
        if (!(w > 0.0))
            return false;
        homogeneous(x[0], x[1], zOf(x), w, &all[4 * i]);
    }
    Span window;
    window.degree = p;
    window.h.resize(4 * (p + 1));
    for (size_t j = p; j < n; ++j) {
        if (!(K[j] > K[j - 1]))
            continue;
        if (keep) {
            for (size_t c = 0; c < 4 * (p + 1); ++c)
                window.h[c] = all[4 * (j - p) + c];
            window.t0 = K[j - 1];
            window.t1 = K[j];
            window.refresh();
            if (!keep(window))
                continue;
        }
        Span s;
        s.degree = p;
        s.t0 = K[j - 1];
        s.t1 = K[j];
        s.h.resize(4 * (p + 1));
        toBezier(K, p, j, &all[4 * (j - p)], s.h.data());
        if (!positiveWeights(s.h))
            return false;
        s.refresh();
        spans.push_back(std::move(s));
    }
    return true;
}

// de Casteljau at the middle of count points of stride doubles, stepping by step doubles.
void halvePoints(double const* in, size_t count, size_t step, double* low, double* high)
{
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
    for (size_t r = 1; r < count; ++r) {
        for (size_t i = 0; i + r < count; ++i)
            for (size_t c = 0; c < 4; ++c)
                work[4 * i + c] = 0.5 * (work[4 * i + c] + work[4 * (i + 1) + c]);
        for (size_t c = 0; c < 4; ++c) {
            low[r * step + c] = work[c];
            high[(count - 1 - r) * step + c] = work[4 * (count - 1 - r) + c];
        }
    }
}

} // namespace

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
    low = high = *this;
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
    return std::sqrt(s);
}

bool Box::meets(Box const& other, double slack) const
{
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
            const double d = (r - (r * chord) * chord).Length();
            worst = d > worst ? d : worst;
            const double across = chord.x * r.y - chord.y * r.x;
            fatLo = across < fatLo ? across : fatLo;
            fatHi = across > fatHi ? across : fatHi;
        }
        const QEL_3dVector e = x - previous;
        const double l = e.Length();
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
    return hi < a.fatLo - slack || lo > a.fatHi + slack;
}

} // namespace

bool partedInPlane(Span const& a, Span const& b, double slack)
{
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
    return nurbs.IsValid() && curveSpans<QEL_3dPoint>(*nurbs, spans, keep);
}

bool spansOf(QEL_Curve2d_ptr const& curve, std::vector<Span>& spans, std::function<bool(Span const&)> const& keep)
{
    const QEL_NurbsCurve2d_ptr nurbs(curve);
    return nurbs.IsValid() && curveSpans<QEL_2dPoint>(*nurbs, spans, keep);
}

bool patchesOf(QEL_Surface3d_ptr const& surface, std::vector<Patch>& patches,
               std::function<bool(Patch const&)> const& keep)
{
    patches.clear();
    const QEL_NurbsSurface3d_ptr nurbs(surface);
    if (!nurbs.IsValid())
        return false;
    QEL_NurbsSurface3d const& s = *nurbs;
    const size_t p = s.getDegree(QEL_PARAM_U), q = s.getDegree(QEL_PARAM_V);
    const size_t nu = s.getControlPointCount(QEL_PARAM_U), nv = s.getControlPointCount(QEL_PARAM_V);
    double const* KU = s.getKnotVector(QEL_PARAM_U).getKnot(0);
    double const* KV = s.getKnotVector(QEL_PARAM_V).getKnot(0);
    if (p == 0 || q == 0 || nu <= p || nv <= q || !KU || !KV)
        return false;
    const bool rational = s.isRational();
    std::vector<double> rows(4 * (p + 1) * (q + 1)), column(4 * (p + 1)), bez(4 * (p + 1));
    Patch window;
    window.p = p;
    window.q = q;
    window.h.resize(4 * (p + 1) * (q + 1));
    // The homogeneous control points, read once.
    std::vector<double> all(4 * nu * nv);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            QEL_3dPoint x;
            if (!s.getControlPoint(i, j, x))
                return false;
            const double w = rational ? s.getControlWeight(i, j) : 1.0;
            if (!(w > 0.0))
                return false;
            homogeneous(x.x, x.y, x.z, w, &all[4 * (i * nv + j)]);
        }
    for (size_t ju = p; ju < nu; ++ju) {
        if (!(KU[ju] > KU[ju - 1]))
            continue;
        for (size_t jv = q; jv < nv; ++jv) {
            if (!(KV[jv] > KV[jv - 1]))
                continue;
            for (size_t a = 0; a <= p; ++a)
                for (size_t c = 0; c < 4 * (q + 1); ++c)
                    window.h[4 * a * (q + 1) + c] = all[4 * ((ju - p + a) * nv + jv - q) + c];
            window.changed();
            if (keep && !keep(window))
                continue;
            // Each row to Bezier form in v, then each column in u.
            for (size_t a = 0; a <= p; ++a)
                toBezier(KV, q, jv, &window.h[4 * a * (q + 1)], &rows[4 * a * (q + 1)]);
            Patch patch;
            patch.p = p;
            patch.q = q;
            patch.u0 = KU[ju - 1];
            patch.u1 = KU[ju];
            patch.v0 = KV[jv - 1];
            patch.v1 = KV[jv];
            patch.h.resize(4 * (p + 1) * (q + 1));
            for (size_t b = 0; b <= q; ++b) {
                for (size_t a = 0; a <= p; ++a)
                    for (size_t c = 0; c < 4; ++c)
                        column[4 * a + c] = rows[4 * (a * (q + 1) + b) + c];
                toBezier(KU, p, ju, column.data(), bez.data());
                for (size_t a = 0; a <= p; ++a)
                    for (size_t c = 0; c < 4; ++c)
                        patch.h[4 * (a * (q + 1) + b) + c] = bez[4 * a + c];
            }
            if (!positiveWeights(patch.h))
                return false;
            patches.push_back(std::move(patch));
        }
    }
    return true;
}

} // namespace bezier
} // namespace qel_detail
