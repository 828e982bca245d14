/*
 * Computes how a surface leaves the edges of two strips that meet at two corners, and fits rows to
 * those laws. eyeLaws takes the corner values from the other strip's germ, settles the low-degree
 * component, solves the corner conditions for the other component and then finds its inner values.
 * End holds references into both laws, so a derivative solved by one condition is seen by the
 * next. prepareEyeFill gathers the germs, laws, exact curves and sample parameters, while eyePiece
 * and eyePieceRows turn one piece of a strip into fitted rows.
 */
#include "qel/utils/detail/EyeLaws.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/KnotVector.h"

namespace qel_detail {

namespace {

// The data of one strip at one corner, as the corner conditions read it.
struct End {
    // J refers to a germ of a side and the vectors to fields of an EyeLaw, so both must outlive
    // the End.
    QEL_Surface3dPoint const& J;
    QEL_2dVector &value, &value2, &A1, &A2, &B1, &B2;
    QEL_2dVector const& h;
};

// value stands for X at a strip's start and Y at its end, which lets one set of conditions serve
// both ends.
End startEnd(QEL_Surface3dPoint const& J, EyeLaw& l) { return {J, l.X, l.X2, l.A1s, l.A2s, l.B1s, l.B2s, l.hs}; }
End endEnd(QEL_Surface3dPoint const& J, EyeLaw& l) { return {J, l.Y, l.Y2, l.A1e, l.A2e, l.B1e, l.B2e, l.he}; }

QEL_3dVector d2(QEL_Surface3dPoint const& J, QEL_2dVector const& a, QEL_2dVector const& b)
{
    return germDifferential(J, {a, b});
}

// The sides of the corner conditions; the halves carry the terms of their longer pieces (f = 1).
QEL_3dVector first(End const& e, double f)
{
    // Once across and once along: the tangent of A1 plus the second-order term of value and h.
    // With f = 0 the last term drops out.
    return e.J.getTangent(e.A1) + d2(e.J, e.value, e.h) - f * e.J.getTangent(e.h);
}
QEL_3dVector secondAcross(End const& e, double f)
{
    // h does not change along a piece, so its own derivative along the strip enters the chain rule
    // as zero.
    const QEL_2dVector z = QEL_2dVector::Zero;
    return e.J.getTangent(e.B1) + e.J.getNonLinearPart(2, 1, e.value, e.h, e.value2, e.A1, z) +
           f * (-2.0 * e.J.getTangent(e.A1) + 2.0 * e.J.getTangent(e.h) - 2.0 * d2(e.J, e.value, e.h));
}
// Holds A2 where secondAcross holds B1. eyeLaws equates one strip's along with the other's across,
// because the two directions swap at a corner.
QEL_3dVector secondAlong(End const& e, double f)
{
    const QEL_2dVector z = QEL_2dVector::Zero;
    return e.J.getTangent(e.A2) + e.J.getNonLinearPart(1, 2, e.value, e.h, e.value2, e.A1, z) -
           f * 2.0 * d2(e.J, e.h, e.h);
}
QEL_3dVector fourth(End const& e, double f)
{
    const QEL_2dVector z = QEL_2dVector::Zero;
    // B1 and A2 enter the nonlinear part, so they must be known before B2 is solved.
    return e.J.getTangent(e.B2) + e.J.getNonLinearPart(2, 2, e.value, e.h, e.value2, e.A1, z, z, e.B1, e.A2, z) +
           f * (-3.0 * e.J.getTangent(e.A2) - 6.0 * d2(e.J, e.h, e.A1) + 4.0 * d2(e.J, e.h, e.h) -
                3.0 * germDifferential(e.J, {e.value, e.h, e.h}));
}

// Component j of the laws (the low-degree one).
void lowComponent(EyeLaw& l, std::size_t j, int D, bool smooth, bool thirds)
{
    const double x = l.X.at(j), y = l.Y.at(j), x2 = l.X2.at(j), y2 = l.Y2.at(j);
    const double hs = l.hs.at(j), he = l.he.at(j);
    if (thirds) {
        // Each inner value is a third of the sum of its neighbours: x = 8, y = 0 gives ms = 3 = (8
        // + 1) / 3 and me = 1 = (3 + 0) / 3. The end pieces are linear, so A1 is the plain
        // difference, 5 and -1.
        const double ms = (3.0 * x + y) * 0.125, me = (3.0 * y + x) * 0.125;
        l.ms.at(j) = ms, l.me.at(j) = me;
        l.A1s.at(j) = x - ms, l.A1e.at(j) = y - me;
        if (D == 2) {
            // Second order takes a quarter of the neighbours' sum: x2 = 15, y2 = 0 gives 4 and 1.
            const double m2s = (4.0 * x2 + y2) / 15.0, m2e = (4.0 * y2 + x2) / 15.0;
            l.m2s.at(j) = m2s, l.m2e.at(j) = m2e;
            l.B1s.at(j) = x2 - m2s, l.B1e.at(j) = y2 - m2e;
        }
        return;
    }
    // This m makes the two middle slopes add up to 2m: x = 4, y = 0 gives m = 1 and slopes 3 and
    // -1.
    const double m = (x + y) * 0.25;
    l.m.at(j) = m;
    if (!smooth) {
        l.A1s.at(j) = l.dAs.at(j) = x - m;
        l.A1e.at(j) = l.dAe.at(j) = y - m;
    } else {
        // cs and ce are the middle Bezier points of quadratics running from m to each corner. hs
        // and he are opposite, so they cancel in cs + ce = 3m and the slopes still add up to 2m: x
        // = 4, y = 0 without h gives cs = 2, ce = 1 and slopes 2 and 0.
        const double q = 6.0 * m - (x + y) * 0.5;
        const double cs = (q + x) * 0.25 + hs * 0.25, ce = (q + y) * 0.25 + he * 0.25;
        l.A1s.at(j) = 2.0 * (x - cs), l.A1e.at(j) = 2.0 * (y - ce);
        l.A2s.at(j) = 2.0 * (x - 2.0 * cs + m), l.A2e.at(j) = 2.0 * (y - 2.0 * ce + m);
        l.dAs.at(j) = 2.0 * (cs - m), l.dAe.at(j) = 2.0 * (ce - m);
    }
    if (D < 2)
        return;
    if (!smooth) {
        // Second-order slopes add up to 4m + 4m2 instead: x2 = 10, y2 = 0, m = 1 gives m2 = 1 and
        // slopes 9 and -1.
        const double m2 = (x2 + y2 - 4.0 * m) / 6.0;
        l.m2.at(j) = m2;
        l.B1s.at(j) = x2 - m2, l.B1e.at(j) = y2 - m2;
    } else {
        const double m2 = (x2 + y2) / 6.0 - (2.0 / 3.0) * m;
        l.m2.at(j) = m2;
        const double q2 = 5.0 * m + 12.0 * m2 - (x2 + y2) * 0.5;
        // Reads dAs and dAe, so the first-order part must be done by now.
        const double cs2 = (q2 + x2 + l.dAs.at(j) + hs) / 6.0, ce2 = (q2 + y2 + l.dAe.at(j) + he) / 6.0;
        l.B1s.at(j) = 2.0 * (x2 - cs2), l.B1e.at(j) = 2.0 * (y2 - ce2);
        l.B2s.at(j) = 2.0 * (x2 - 2.0 * cs2 + m2), l.B2e.at(j) = 2.0 * (y2 - 2.0 * ce2 + m2);
    }
}

// Component k of the laws, after the corner conditions fixed its corner derivatives.
void highComponent(EyeLaw& l, std::size_t k, int D, bool smooth, bool thirds)
{
    const double x = l.X.at(k), y = l.Y.at(k), x2 = l.X2.at(k), y2 = l.Y2.at(k);
    const double hs = l.hs.at(k), he = l.he.at(k);
    const double A1s = l.A1s.at(k), A1e = l.A1e.at(k), A2s = l.A2s.at(k), A2e = l.A2e.at(k);
    const double B1s = l.B1s.at(k), B1e = l.B1e.at(k), B2s = l.B2s.at(k), B2e = l.B2e.at(k);
    if (thirds) {
        if (D == 1) {
            const double xs = x - A1s / 2.0, xe = y - A1e / 2.0;
            l.ms.at(k) = (4.0 * xs + xe) * (2.0 / 15.0), l.me.at(k) = (4.0 * xe + xs) * (2.0 / 15.0);
            return;
        }
        // The cubic's control point next to the inner end, recovered from the corner data: x = 6,
        // A1s = 3, A2s = 6 gives 5. With xs = 8 and xe = 0, ms is 5 and me is 1.
        const double xs = x - (2.0 / 3.0) * A1s + A2s / 6.0, xe = y - (2.0 / 3.0) * A1e + A2e / 6.0;
        l.ms.at(k) = (5.0 * xs + xe) * 0.125, l.me.at(k) = (5.0 * xe + xs) * 0.125;
        const double ys = x2 - (2.0 / 3.0) * B1s + B2s / 6.0, ye = y2 - (2.0 / 3.0) * B1e + B2e / 6.0;
        l.m2s.at(k) = (6.0 * ys + ye) * (3.0 / 35.0), l.m2e.at(k) = (6.0 * ye + ys) * (3.0 / 35.0);
        return;
    }
    double m = 0.0;
    if (!smooth && D == 1) {
        const double xs = x - A1s / 2.0, xe = y - A1e / 2.0;
        m = (xs + xe) / 3.0;
        l.dAs.at(k) = 2.0 * (xs - m), l.dAe.at(k) = 2.0 * (xe - m);
    } else if (!smooth) {
        const double xs = x - (2.0 / 3.0) * A1s + A2s / 6.0, xe = y - (2.0 / 3.0) * A1e + A2e / 6.0;
        // The factor keeps the slope sum at 2m for cubics: xs = 8, xe = 0 gives m = 3 and slopes
        // 15 and -9.
        m = (xs + xe) * 0.375;
        l.dAs.at(k) = 3.0 * (xs - m), l.dAe.at(k) = 3.0 * (xe - m);
    } else if (D == 1) {
        // The extra degree leaves m free, so the mean is taken and cs and ce carry the slope sum:
        // x = 4, y = 2 with A1 and h zero gives m = 3 and slopes 4 and 2.
        m = (x + y) / 2.0;
        const double xs = x - A1s / 3.0, xe = y - A1e / 3.0, q = 4.0 * m - (xs + xe) / 2.0;
        const double cs = (q + xs) / 3.0 + hs / 9.0, ce = (q + xe) / 3.0 + he / 9.0;
        l.dAs.at(k) = 3.0 * (cs - m), l.dAe.at(k) = 3.0 * (ce - m);
        l.A2s.at(k) = 6.0 * (x - 2.0 * xs + cs), l.A2e.at(k) = 6.0 * (y - 2.0 * xe + ce);
    } else {
        m = (x + y) / 2.0;
        const double xs = x - A1s / 2.0 + A2s / 12.0, xe = y - A1e / 2.0 + A2e / 12.0;
        // For quartics cs + ce comes to 2.5m, so the slopes 4(cs - m) and 4(ce - m) again add up
        // to 2m.
        const double q = 3.3333333333333335 * m - (xs + xe) / 2.0;
        const double cs = (q + xs) * 0.375 + hs * 0.0625, ce = (q + xe) * 0.375 + he * 0.0625;
        l.dAs.at(k) = 4.0 * (cs - m), l.dAe.at(k) = 4.0 * (ce - m);
        l.A3s.at(k) = 24.0 * (x - 0.75 * A1s + 0.25 * A2s - cs);
        l.A3e.at(k) = 24.0 * (y - 0.75 * A1e + 0.25 * A2e - ce);
    }
    l.m.at(k) = m;
    if (D < 2)
        return;
    if (!smooth) {
        const double ys = x2 - (2.0 / 3.0) * B1s + B2s / 6.0, ye = y2 - (2.0 / 3.0) * B1e + B2e / 6.0;
        // ys + ye = 10 and m = 5 give m2 = 1; the slopes then add up to 3(10 - 2) = 24 = 4m + 4m2.
        l.m2.at(k) = 0.3 * (ys + ye) - 0.4 * m;
    } else {
        const double m2 = (x2 + y2) / 2.0;
        l.m2.at(k) = m2;
        const double ys = x2 - B1s / 2.0 + B2s / 12.0, ye = y2 - B1e / 2.0 + B2e / 12.0;
        const double q2 = 5.0 * m2 + 1.5 * m - (ys + ye) / 2.0;
        // Relies on dAs + dAe = 2m, which makes cs2 + ce2 = 3m2 + m and keeps the slope sum at 4m
        // + 4m2.
        const double cs2 = 0.3 * (q2 + ys) + 0.05 * l.dAs.at(k) + 0.05 * hs;
        const double ce2 = 0.3 * (q2 + ye) + 0.05 * l.dAe.at(k) + 0.05 * he;
        l.B3s.at(k) = 24.0 * (x2 - 0.75 * B1s + 0.25 * B2s - cs2);
        l.B3e.at(k) = 24.0 * (y2 - 0.75 * B1e + 0.25 * B2e - ce2);
    }
}

} // namespace

// Must agree with the polynomials used in lowComponent and highComponent. D = 2 without
// crossVariation gives A = B = {1, 3}, or {2, 4} when smooth; D = 0 leaves zeros.
void eyeLawDegrees(int D, bool smooth, bool crossVariation, std::size_t* A, std::size_t* B)
{
    const std::size_t j = crossVariation ? 1 : 0, k = 1 - j, s = smooth ? 1 : 0;
    A[0] = A[1] = B[0] = B[1] = 0;
    if (D >= 1)
        A[j] = 1 + s, A[k] = static_cast<std::size_t>(D) + 1 + s;
    if (D == 2)
        B[j] = 1 + s, B[k] = 3 + s;
}

bool finite(EyeLaw const& l)
{
    // The call inside the loop is the overload for a single vector, not this function.
    for (QEL_2dVector const* v : {&l.X, &l.Y, &l.X2, &l.Y2, &l.A1s, &l.A2s, &l.A3s, &l.A1e, &l.A2e, &l.A3e, &l.B1s,
                                  &l.B2s, &l.B3s, &l.B1e, &l.B2e, &l.B3e, &l.m, &l.m2, &l.dAs, &l.dAe, &l.ms, &l.me,
                                  &l.m2s, &l.m2e})
        if (!finite(*v))
            return false;
    return true;
}

bool eyeLaws(Side const* sides, int D, bool smooth, bool crossVariation, bool thirds, EyeLaw* laws)
{
    const double piece = thirds ? 3.0 : 2.0;
    for (int i = 0; i < 2; ++i) {
        laws[i] = EyeLaw();
        const double length = sides[i].range.getLength();
        // A range of length 6 gives -3 and 3 for halves, -2 and 2 for thirds: each points from the
        // piece's inner end to its corner.
        laws[i].hs = QEL_2dVector(0.0, -length / piece);
        laws[i].he = QEL_2dVector(0.0, length / piece);
    }
    if (D < 1)
        return true;
    const bool halves = !thirds;
    const double f = halves ? 1.0 : 0.0;
    // Thirds have no middle seam to smooth.
    smooth = smooth && halves;
    // Corner A: strip 0 starts (a) where strip 1 ends (b); corner B the other way round.
    End corners[2][2] = {{startEnd(sides[0].start, laws[0]), endEnd(sides[1].end, laws[1])},
                         {startEnd(sides[1].start, laws[1]), endEnd(sides[0].end, laws[0])}};
    for (auto& corner : corners) {
        End &a = corner[0], &b = corner[1];
        // Going across one strip at a corner means going along the other, so value is the other
        // strip's edge tangent in this surface's parameters.
        a.value = a.J.getImage(b.J.getTangent(b.h));
        b.value = b.J.getImage(a.J.getTangent(a.h));
        if (D == 2) {
            // Takes off the second-order part that value already causes, so value must be set
            // first.
            a.value2 = a.J.getImage(d2(b.J, b.h, b.h) - d2(a.J, a.value, a.value));
            b.value2 = b.J.getImage(d2(a.J, a.h, a.h) - d2(b.J, b.value, b.value));
        }
    }
    const std::size_t j = crossVariation ? 1 : 0, k = 1 - j;
    // Needs the values at both ends of a strip, which come from different corners. Component k is
    // left for the conditions below.
    lowComponent(laws[0], j, D, smooth, thirds);
    lowComponent(laws[1], j, D, smooth, thirds);
    for (auto& corner : corners) {
        End &a = corner[0], &b = corner[1];
        solveCorner([&] { return first(b, f) - first(a, f); }, b.A1, a.A1, k);
    }
    if (D == 2) {
        for (auto& corner : corners) {
            End &a = corner[0], &b = corner[1];
            solveCorner([&] { return secondAcross(b, f) - secondAlong(a, f); }, b.B1, a.A2, k);
            solveCorner([&] { return secondAlong(b, f) - secondAcross(a, f); }, b.A2, a.B1, k);
        }
        // fourth reads B1 and A2 of both strips, so it has to wait for the two solves above.
        for (auto& corner : corners) {
            End &a = corner[0], &b = corner[1];
            solveCorner([&] { return fourth(b, f) - fourth(a, f); }, b.B2, a.B2, k);
        }
    }
    highComponent(laws[0], k, D, smooth, thirds);
    highComponent(laws[1], k, D, smooth, thirds);
    return finite(laws[0]) && finite(laws[1]);
}

bool prepareEyeFill(MatrixOfQEL_Surface3dPoint const& corners, Side* sides, int D, bool smooth, bool crossVariation,
                    bool thirds, std::size_t n, EyeFill& fill)
{
    // The germs come first because eyeLaws reads them from the sides.
    if (!takeCornerGerms(corners, sides, 2, D) || !eyeLaws(sides, D, smooth, crossVariation, thirds, fill.laws))
        return false;
    fill.rational = false;
    for (int i = 0; i < 2; ++i) {
        fill.exact[i] = exactCurve(sides[i], n);
        sides[i].exact = !fill.exact[i].IsNull();
        fill.rational = fill.rational || (sides[i].exact && fill.exact[i]->isRational());
    }
    QEL_ApproxUtils::getDiscretePar(QEL_KnotVector(n, QEL_Interval::Unit), fill.params, -1, 2);
    return fill.params.size() >= 2;
}

Side eyePiece(Side const& side, QEL_Interval const& range, double blendFrom, double blendSpan)
{
    // Working on a copy leaves the side intact for its other pieces. blendFrom 0.5 with blendSpan
    // -0.5 blends at 0.5 for s = 0 and at 0 for s = 1.
    Side piece = side;
    piece.range = range;
    piece.blendFrom = blendFrom;
    piece.blendSpan = blendSpan;
    return piece;
}

bool eyePieceRows(Side const& piece, QEL_ListOfDouble const& params, int D, std::size_t n, QEL_NurbsCurve1d const* phi,
                  QEL_NurbsCurve1d const* psi, ListOfQEL_3dPoint const* exactRow, QEL_ListOfDouble const* weightRows,
                  bool falling, ListOfQEL_3dPoint* rows)
{
    // Room for three rows, so D must not exceed 2.
    ListOfQEL_3dPoint samples[3];
    if (!sampleRows(piece, params, D, n, phi, psi, samples))
        return false;
    const double smoothing = smoothingWeight(n, exactRow != nullptr);
    for (std::size_t r = 0; r <= static_cast<std::size_t>(D); ++r) {
        if (r == 0 && exactRow != nullptr) {
            rows[0] = *exactRow;
            continue;
        }
        // n = 5 and D = 2 give degrees 5, 4 and 3 when falling. The subtraction is unsigned, so n
        // must be at least D.
        const std::size_t degree = falling ? n - r : n;
        if (!fitRow(samples[r], params, degree, weightRows ? &weightRows[r] : nullptr, smoothing, rows[r]))
            return false;
    }
    return true;
}

} // namespace qel_detail
