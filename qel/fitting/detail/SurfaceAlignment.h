#pragma once

#include "qel/fitting/AlignUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <cstddef>
#include <memory>

class QEL_Curve2dPoint;
class QEL_2dVector;
class QEL_Plane;
class QEL_Strip;
class QEL_Strip_ptr;
class QEL_Surface3dPoint;

namespace qel_detail {

/// Completes a displacement net from its moved boundary rows (counts[0] rows at the start and
/// counts[1] at the end of a direction; dir -1 both directions, 0 u only, 1 v only) into a smooth
/// displacement of the whole net; false when it cannot.
bool completeNetDisplacement(MatrixOfQEL_3dVector& delta, std::size_t const* uCounts, std::size_t const* vCounts,
                             QEL_KnotVector const* knots, int dir);

/// The shared frame of the surface alignment of order k: which rows of each side move, their
/// working copies, the corner rules and the write-back. Sides are QEL_SurfaceSide values; row k of
/// a side is the k-th row of control points counted inward from it, listed in increasing index.
class SurfaceAlignment {
public:
    static constexpr double eps = 2.220446049250313e-16;
    static constexpr double tiny = 1.490116119385e-8;
    static constexpr std::size_t MAX_ROWS = 5;
    /// 0.1 degree: a projection direction this close to the tangent plane projects nothing.
    static constexpr double projectionAngle = 0.001745329252;

    static int crossDirection(int side) { return side % 2 == 0 ? 1 : 0; }
    static int alongDirection(int side) { return side % 2; }
    /// QEL_CurveSide of the side in its cross direction.
    static int sideEnd(int side) { return side == 1 || side == 2 ? 1 : 0; }

    /// The arguments of every order; the ones an order does not take are null.
    struct Arguments {
        Arguments(MatrixOfQEL_3dPoint& n, QEL_MatrixOfDouble const& w, QEL_KnotVector const* kv, int const* seam,
                  QEL_Strip_ptr const* st, QEL_Plane const** pl, QEL_ListOfDouble const* fit,
                  QEL_ListOfDouble const* sp, double blend, int const* exact)
            : net(&n), weights(&w), knotVectors(kv), seamContinuity(seam), strips(st), planes(pl),
              fitParameters(fit), stripParameters(sp), blendFactor(blend), exactDepth(exact)
        {
        }
        /// The settings that the orders from 1 on take.
        Arguments& orderSettings(int const (*ends)[2], int const* formula, QEL_3dVector const& projection,
                                 double const (*scales)[2], double const* smooth)
        {
            endContinuity = ends;
            formulaDepth = formula;
            projectionDirection = projection;
            scaleFactors = scales;
            smoothFactor = smooth;
            return *this;
        }

        MatrixOfQEL_3dPoint* net = nullptr;
        QEL_MatrixOfDouble const* weights = nullptr;
        QEL_KnotVector const* knotVectors = nullptr;
        int const* seamContinuity = nullptr;
        QEL_Strip_ptr const* strips = nullptr;
        QEL_Plane const** planes = nullptr;
        QEL_ListOfDouble const* fitParameters = nullptr;
        QEL_ListOfDouble const* stripParameters = nullptr;
        double blendFactor = 0.0;
        int const* exactDepth = nullptr;
        int const (*endContinuity)[2] = nullptr;
        int const* formulaDepth = nullptr;
        QEL_3dVector projectionDirection;
        double const (*scaleFactors)[2] = nullptr;
        double const* smoothFactor = nullptr;
        bool const* invert = nullptr;
    };

    /// Points, weights and coefficients of the first order + 1 rows at one place of a side.
    struct Place {
        QEL_3dPoint P[MAX_ROWS];
        double w[MAX_ROWS];
        /// c[k - 1][i - 1]: coefficient of P_i - P_0 in the k-th cross derivative.
        double c[4][4];
        /// Finite coefficients, a nonzero leading one, finite points and positive finite weights.
        bool valid = false;
        /// The k-th cross derivative: the sum of c[k - 1][i - 1] (P_i - P_0) for i = 1 .. k.
        QEL_3dVector derivative(std::size_t k) const;
        /// The row-k point that gives the k-th cross derivative X with the lower rows kept.
        QEL_3dPoint rowPointFor(std::size_t k, QEL_3dVector const& X) const;
    };

    SurfaceAlignment(int order, Arguments const& args);

    /// c[r][i - 1] for r < k: the coefficients of the cross derivatives 1 to k at an end of a
    /// direction of the degree, with end span factors f and the weights w of its first rows.
    static void crossCoefficients(std::size_t degree, double const* f, double const* w, std::size_t k,
                                  double (*c)[4]);

    /// Checks the arguments, counts the rows of each side and takes the working copies. False for
    /// arguments that do not fit together; nothing is changed then.
    bool prepare();

    /// The whole order: prepare, the side step of every side that gets a new row (planeStep for a
    /// side with a plane, stripStep for one with a strip; either may be null), the corners and the
    /// write-back.
    ///@{
    using SideStep = void (*)(SurfaceAlignment&, int);
    bool run(SideStep planeStep, SideStep stripStep);
    ///@}

    /// Corner rules of the order, after every side has computed its row.
    void corners();
    /// Writes the moved rows into the net; the result of the alignment.
    bool writeBack();

    int order() const { return m_order; }
    Arguments const& args() const { return m_args; }
    std::size_t rowsMoved(int side) const { return m_rowsMoved[side]; }
    /// A side that gets a new row of the order.
    bool isFull(int side) const { return m_rowsMoved[side] == static_cast<std::size_t>(m_order) + 1; }
    /// The arguments of a side: its plane and strip (null for none), the knot vector along it
    /// and the degree across, whether and with what continuity the direction along it is closed,
    /// its fit and strip parameters, and the per-side options, which default to 0, 0.0, -1, -1,
    /// 0.0 and false when they are not given.
    ///@{
    QEL_Plane const* plane(int side) const;
    QEL_Strip* strip(int side) const;
    QEL_KnotVector const& alongKnots(int side) const { return m_args.knotVectors[alongDirection(side)]; }
    std::size_t crossDegree(int side) const { return m_args.knotVectors[crossDirection(side)].getDegree(); }
    bool closedAlong(int side) const;
    int seamAlong(int side) const;
    QEL_ListOfDouble const& fitParameters(int side) const { return m_args.fitParameters[alongDirection(side)]; }
    QEL_ListOfDouble const& stripParameters(int side) const { return m_args.stripParameters[side]; }
    int endContinuity(int side, int end) const { return m_args.endContinuity ? m_args.endContinuity[side][end] : 0; }
    double scaleFactor(int side, int end) const { return m_args.scaleFactors ? m_args.scaleFactors[side][end] : 0.0; }
    int exactDepth(int side) const { return m_args.exactDepth ? m_args.exactDepth[side] : -1; }
    int formulaDepth(int side) const { return m_args.formulaDepth ? m_args.formulaDepth[side] : -1; }
    double smoothFactor(int side) const { return m_args.smoothFactor ? m_args.smoothFactor[side] : 0.0; }
    bool inverted(int side) const { return m_args.invert && m_args.invert[side]; }
    ///@}

    ListOfQEL_3dPoint& row(std::size_t k, int side) { return m_rows[k][side]; }
    QEL_ListOfDouble const& weightRow(std::size_t k, int side) const { return m_weightRows[k][side]; }
    std::size_t rowLength(int side) const;

    /// The end span factors of the side in its cross direction.
    void spanFactors(int side, std::size_t count, double* out) const;
    /// Place j of the rows as they stand now (control place).
    Place controlPlace(int side, std::size_t j) const;
    /// Place at parameter t along the side, from the row curves (sample place).
    Place samplePlace(int side, double t) const;

    /// The polygon fit of the side's row of the order to the targets; the row stays as it is when
    /// the fit fails or gives anything that is not finite.
    void fitRow(int side, ListOfQEL_3dPoint const& targets, double smoothing);

private:
    void coefficients(int side, Place& place) const;
    std::size_t countRows(int side) const;

    int m_order;
    Arguments m_args;
    std::size_t m_nu = 0;
    std::size_t m_nv = 0;
    std::size_t m_rowsMoved[4] = {0, 0, 0, 0};
    ListOfQEL_3dPoint m_rows[MAX_ROWS][4];
    QEL_ListOfDouble m_weightRows[MAX_ROWS][4];
    std::unique_ptr<QEL_NurbsCurveBase> m_rowCurves[MAX_ROWS][4];
};

bool isFiniteVector(QEL_3dVector const& v);
bool isFinitePoint(QEL_3dPoint const& p);

/// Which of a strip's surface evaluations to take.
enum class StripSurface { Germ, Surface, Base };
/// The strip's surface point at t; when it is not regular, once more at t + shift, which is then
/// taken as it is. used receives the parameter of the point taken.
bool evalStripPoint(QEL_Strip const& strip, StripSurface which, double t, double shift, std::size_t depth,
                    QEL_Surface3dPoint& point, double* used);

/// The NURBS surface whose side a surface-curve strip runs along, as the exact routes of order k
/// read it: its first k + 1 rows from that side (parameterised as the net's row), its degree
/// across, its end span factors there, whether its cross sense is the net's reversed and whether
/// the net's row is a single non-rational Bezier span. The rows run with the net's row; where the
/// strip runs against it (decreasing strip parameters), alongSign is -1: the along parts of the
/// germ's images then point against the rows.
struct NeighbourSurface {
    QEL_NurbsCurve3d_ptr rows[SurfaceAlignment::MAX_ROWS];
    std::size_t degree = 0;
    double factors[4] = {0.0, 0.0, 0.0, 0.0};
    bool reversed = false;
    double alongSign = 1.0;
    bool bezier = false;
};
/// Whether the strip of the side lies on such a surface with the net's knot vector along the side
/// (and formula and exact depths allow order k); fills the data then.
bool neighbourSurface(SurfaceAlignment const& frame, int side, std::size_t k, NeighbourSurface& out);

/// Row k (the frame's order) of the side copied control point by control point from the
/// neighbour's rows: the chain rule of order k of the neighbour along the laws that interpolate
/// the end rates linearly (rates[e][s]: the (cross, along) rates of derivative s + 1 at end e, in
/// the germ's senses). No sampling and no fit.
void copyNeighbourRow(SurfaceAlignment& frame, int side, NeighbourSurface const& N, QEL_2dVector const (*rates)[4]);

/// The strip step of the orders 2 to 4.
void alignToStripAboveG1(SurfaceAlignment& frame, int side);
/// The targets of the frame's order at every sample of a strip side: the row point for the
/// derivative that the strip's germ gives along the law interpolating the two end images
/// linearly over the fit parameters. False when a place or the germ cannot be evaluated.
bool lawTargets(SurfaceAlignment const& frame, int side, QEL_Strip const& strip, QEL_Curve2dPoint const* ends,
                ListOfQEL_3dPoint& targets);

} // namespace qel_detail
