#pragma once

// What the corner-patch builders of QEL_CreationUtils share beyond their private members: the
// differentials of a strip germ and the numbering of the rows of a triangular net.

#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

class QEL_NurbsSurface3d;
class QEL_Strip;
class ListOfQEL_Strip_ptr;
class MatrixOfQEL_Surface3dPoint;

namespace qel_detail {

/// The differential of the germ of order m = vectors.size() (1 to 4) applied to the parameter-plane
/// vectors: the sum over all orderings of the partials weighted by the vectors' coordinates. Zero
/// when the germ is shallower than m.
QEL_3dVector germDifferential(QEL_Surface3dPoint const& germ, std::initializer_list<QEL_2dVector> vectors);

/// The node (i, j, k) of point t of row r of side 0, 1 or 2 of a net of degree n: row r lies at
/// distance r from the side, its points run with the side from its start corner.
struct TriangleNode {
    std::size_t i, j, k;
};
TriangleNode triangleRowNode(std::size_t side, std::size_t r, std::size_t t, std::size_t n);

/// Finite and not the unset value of either sign (what failed evaluations leave).
///@{
bool usable(double x);
bool finite(QEL_3dVector const& v);
bool finite(QEL_3dPoint const& p);
bool finite(QEL_2dVector const& v);
bool finiteGerm(QEL_Surface3dPoint const& g);
///@}
/// A net of (n + 1) x (n + 1) finite control points.
bool finiteNet(QEL_NurbsSurface3d const& surface, std::size_t n);
/// The point with the vector's coordinates.
inline QEL_2dPoint asPoint(QEL_2dVector const& v) { return QEL_2dPoint(v.x, v.y); }

/// End data of one law pair at both ends of a side: value, first and second derivative.
struct LawEnds {
    QEL_2dVector value[2];
    QEL_2dVector d1[2];
    QEL_2dVector d2[2];
};

/// Per side: the strip and its corner germs, the first- (phi) and second-order (psi) law ends.
/// D is the unit step along the side in the strip's (across, along) parameter plane.
struct Side {
    QEL_Strip const* strip = nullptr;
    QEL_Interval range;
    QEL_2dVector D;
    int depth = 0;
    QEL_Surface3dPoint start, end;
    LawEnds phi, psi;
    bool exact = false;
    QEL_NurbsCurve3d_ptr exactCurve;
    ListOfQEL_3dPoint exactRow;
    QEL_ListOfDouble exactWeights;
    /// A side over a piece of its strip blends the corner germs at blendFrom + blendSpan * s
    /// (0 at the strip's start, 1 at its end) for the piece's parameter s.
    double blendFrom = 0.0, blendSpan = 1.0;
};

/// The opening steps shared by the builders of a chain of `count` strips: that many strips, each
/// valid with an increasing domain of finite positive length. c is the working depth (negative
/// depths count as 0 per strip, the chain's largest raw depth decides), fitDegree the largest fit
/// degree of the strips, lawDegree the first-order law degrees. False when c would be below 0.
struct Chain {
    std::vector<Side> sides;
    ListOfQEL_Interval ranges;
    QEL_ListOfInt depths;
    std::size_t fitDegree = 0;
    int c = -1;
    std::size_t lawDegree[2] = {0, 0};
};
bool openChain(ListOfQEL_Strip_ptr const& strips, std::size_t count, bool crossVariation, Chain& chain);
/// The corner germs of every side from the corner data; false when one is not finite or too shallow.
bool takeCornerGerms(MatrixOfQEL_Surface3dPoint const& corners, Side* sides, std::size_t count, int c);
/// The degrees (across, along) of the first-order laws: the component chosen by crossVariation
/// of the full degree for depth c, the other linear; all 0 at depth 0.
void lawDegrees(int c, bool crossVariation, std::size_t* degrees);

/// What an automatic degree along a side adds to the fit degree for the laws of degrees
/// (across, along) at depth c (0, 1 or 2).
std::size_t lawIncrement(int c, std::size_t const* lawDegree);

QEL_3dVector tangent(QEL_Surface3dPoint const& g, QEL_2dVector const& w);

/// The derivative along a side of the first (A), second (B, of T2; C, of T1 twice) and fourth
/// order (E, of T2 twice) cross-boundary derivatives at end e of it.
///@{
QEL_3dVector alongA(QEL_Surface3dPoint const& g, Side const& s, int e);
QEL_3dVector alongB(QEL_Surface3dPoint const& g, Side const& s, int e);
QEL_3dVector alongC(QEL_Surface3dPoint const& g, Side const& s, int e);
QEL_3dVector alongE(QEL_Surface3dPoint const& g, Side const& s, int e);
///@}

/// The law values at every corner (p, k) of a cycle of n sides, p ending where k starts: the
/// cross direction of k is the arriving tangent of p and the other way round; second order
/// from the second derivatives along the other side.
void cornerLawValues(Side* sides, std::size_t n, int c);
/// Both ends' derivatives of a law quantity start as those of the straight law from `from`.
inline void straightEnds(QEL_2dVector const* from, QEL_2dVector* to) { to[0] = to[1] = from[1] - from[0]; }
/// Whether every law value and end derivative of the n sides is finite.
bool finiteLaws(Side const* sides, std::size_t n);

/// Solves a corner relation R = 0 for component j of two end quantities x (of side p) and y
/// (of side k). R is linear in both, so its value with both at 0 and its two slopes give the
/// least-squares solution in the plane of the slopes.
template <class Relation>
void solveCorner(Relation const& relation, QEL_2dVector& x, QEL_2dVector& y, std::size_t j)
{
    x.at(j) = 0.0;
    y.at(j) = 0.0;
    const QEL_3dVector r0 = relation();
    x.at(j) = 1.0;
    const QEL_3dVector a = relation() - r0;
    x.at(j) = 0.0;
    y.at(j) = 1.0;
    const QEL_3dVector b = relation() - r0;
    y.at(j) = 0.0;
    const QEL_Surface3dPoint Z(QEL_3dPoint::Origin, a, b);
    const QEL_2dVector solution = Z.getImage(-r0);
    x.at(j) = solution.x;
    y.at(j) = solution.y;
}

QEL_NurbsCurve1d makeLaw(std::size_t degree);
/// Hermite laws from values and first and second derivatives at both ends, each by its degree
/// (1, 3 or 5; other degrees keep their points).
void setHermiteLaws(QEL_NurbsCurve1d* const laws, QEL_2dPoint const* const values, QEL_2dVector const* const d1,
                    QEL_2dVector const* const d2);
/// The first- (phi) and second-order (psi) law pairs of a side of the given degrees, from its
/// law ends as far as depth c uses them.
void sideLaws(Side const& side, int c, std::size_t const* degrees, std::size_t const* degrees2, QEL_NurbsCurve1d* phi,
              QEL_NurbsCurve1d* psi);

/// The strip curve when the side can be taken over exactly by a row of the given degree: a
/// single-span NURBS-like strip, non-rational or with end weights 1 (within 1e-12); else null.
QEL_NurbsCurve3d_ptr exactCurve(Side const& side, std::size_t degree);

/// Fitted rows below degree 6 and exact rows need no smoothing.
inline double smoothingWeight(std::size_t degree, bool exact) { return degree > 5 && !exact ? 0.01 : 0.0; }

/// One strip as a single side over range, for rows of degree n: its exact curve (null when the
/// rows are sampled), whether that makes the patches rational, the smoothing of its fits and the
/// sample parameters. False when there are too few samples.
struct StripRows {
    Side side;
    QEL_NurbsCurve3d_ptr exact;
    bool rational = false;
    double smoothing = 0.0;
    QEL_ListOfDouble params;
};
bool openStripRows(QEL_Strip const* strip, QEL_Interval const& range, int depth, std::size_t n, StripRows& rows);

/// The samples of rows 0 .. c of a side at the parameters (unit, mapped onto the side's range)
/// for a patch of degree n across the side, with the laws of both orders. A strip shallower
/// than c gets its missing cross derivatives blended from its corner germs by cos^2/sin^2 of the
/// blend position, which runs from blend0 to blend1 over the samples (0 at the start germ).
bool sampleRows(Side const& side, QEL_ListOfDouble const& params, int c, std::size_t n, QEL_NurbsCurve1d const* phi,
                QEL_NurbsCurve1d const* psi, ListOfQEL_3dPoint* samples, double blend0 = 0.0, double blend1 = 1.0);

/// One Bezier row of the given degree through the samples (seam -1), with the first
/// derivatives at 0 and 1 when endTangents is given.
bool fitRow(ListOfQEL_3dPoint const& samples, QEL_ListOfDouble const& params, std::size_t degree,
            QEL_ListOfDouble const* weights, double smoothing, ListOfQEL_3dPoint& row,
            QEL_3dVector const* endTangents = nullptr);

/// Turns the tangents T[0..count-1] at a star point so that the plane of T[0] and T[1] becomes
/// normal to N; nothing for an unset or too short N, or one already normal to that plane within 0.1 deg.
void turnStarTangents(QEL_3dVector const& N, QEL_3dVector* T, std::size_t count = 3);

} // namespace qel_detail
