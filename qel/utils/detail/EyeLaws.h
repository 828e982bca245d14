#pragma once

// The cross-derivative laws of the two-strip (eye) fills: corner values from the other strip's
// germ, corner derivatives from the compatibility of the mixed derivatives at both corners, and
// the inner values at the strip middle (two halves) or at the third points (three thirds).

#include "qel/math/2dPoint.h"
#include "qel/utils/detail/CornerPatches.h"

#include <cstddef>

namespace qel_detail {

/// One strip's law data; s-values belong to its start corner, e-values to its end corner.
struct EyeLaw {
    QEL_2dVector X = QEL_2dVector::Zero, Y = QEL_2dVector::Zero, X2 = QEL_2dVector::Zero, Y2 = QEL_2dVector::Zero;
    QEL_2dVector A1s = QEL_2dVector::Zero, A2s = QEL_2dVector::Zero, A3s = QEL_2dVector::Zero;
    QEL_2dVector A1e = QEL_2dVector::Zero, A2e = QEL_2dVector::Zero, A3e = QEL_2dVector::Zero;
    QEL_2dVector B1s = QEL_2dVector::Zero, B2s = QEL_2dVector::Zero, B3s = QEL_2dVector::Zero;
    QEL_2dVector B1e = QEL_2dVector::Zero, B2e = QEL_2dVector::Zero, B3e = QEL_2dVector::Zero;
    /// Two halves: the middle values and the first-order slopes at the middle.
    QEL_2dVector m = QEL_2dVector::Zero, m2 = QEL_2dVector::Zero, dAs = QEL_2dVector::Zero,
                 dAe = QEL_2dVector::Zero;
    /// Three thirds: the values at the 1/3 and 2/3 points.
    QEL_2dVector ms = QEL_2dVector::Zero, me = QEL_2dVector::Zero, m2s = QEL_2dVector::Zero,
                 m2e = QEL_2dVector::Zero;
    /// The pieces' derivatives along the strip towards the start and the end corner.
    QEL_2dVector hs = QEL_2dVector::Zero, he = QEL_2dVector::Zero;
};

/// The first- (A) and second-order (B) law degrees by component (across, along) at depth D;
/// smooth adds one to every degree (curvature-continuous seam between two halves).
void eyeLawDegrees(int D, bool smooth, bool crossVariation, std::size_t* A, std::size_t* B);

/// The law data of both strips (sides[0] from corner A to B, sides[1] back), whose corner germs
/// are set: halves when thirds is false (smooth as above), else thirds. False when a value is
/// not finite.
bool eyeLaws(Side const* sides, int D, bool smooth, bool crossVariation, bool thirds, EyeLaw* laws);

bool finite(EyeLaw const& law);

/// What both eye fills of degree n read: the laws of both strips, their exact curves (empty where
/// a strip has none), whether one of those is rational, and the sample parameters across.
struct EyeFill {
    EyeLaw laws[2];
    QEL_NurbsCurve3d_ptr exact[2];
    bool rational = false;
    QEL_ListOfDouble params;
};

/// Takes the corner germs into both sides, sets their laws (as eyeLaws) and exact curves (marking
/// side.exact) and the sample parameters; false where any step fails.
bool prepareEyeFill(MatrixOfQEL_Surface3dPoint const& corners, Side* sides, int D, bool smooth, bool crossVariation,
                    bool thirds, std::size_t n, EyeFill& fill);

/// The side over a piece of its strip: range runs from the piece's inner point to its end, the
/// corner germs blend at blendFrom + blendSpan * s for the piece's parameter s.
Side eyePiece(Side const& side, QEL_Interval const& range, double blendFrom, double blendSpan);

/// Rows 0 .. D of a piece for a patch of degree n across it, fitted to the samples of its laws:
/// row r of degree n - r when falling, else n. exactRow, when given, is row 0; weightRows (D + 1
/// lists) makes the fits rational.
bool eyePieceRows(Side const& piece, QEL_ListOfDouble const& params, int D, std::size_t n, QEL_NurbsCurve1d const* phi,
                  QEL_NurbsCurve1d const* psi, ListOfQEL_3dPoint const* exactRow, QEL_ListOfDouble const* weightRows,
                  bool falling, ListOfQEL_3dPoint* rows);

} // namespace qel_detail
