#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/3dPoint.h"
#include "qel/surfacecurves/Strip.h"

class QEL_Curve3dConnectOperator;

namespace qel_detail {

/// Chains the strips into connected, concatenated catenas (the multi-blend's one way of finding its
/// holes and sides); false when the operator fails.
bool chainStrips(QEL_Curve3dConnectOperator& connect, ListOfQEL_Strip_ptr const& strips, double maxDist,
                 double maxAngle);

/// The four sides of a four-sided fill from boundary strips: chains them, completes missing sides
/// from the given ones, or, where that is impossible, leaves the result empty and writes the
/// closest pair of points between the pieces left apart into the gap points.
void prepareStrips(ListOfQEL_Strip_ptr const& strips, double maxDist, double maxAngle, ListOfQEL_Strip_ptr& result,
                   ListOfQEL_3dPoint& gapPoints);

// The adaptations reparameterise boundary strips so that their split positions fall at fixed
// fractions of the domain. The split definition at the definition cursor picks the placement (1
// relative arc length, 2 relative flexure, 3 the given positions at the position cursor); any
// other entry, or positions missing, leaves the parameterisation. A changed strip is replaced by a
// reparameterised copy in the caller's slot; the cursors advance whether or not it changed.

/// A closed strip: seam to the first position, then splits at 1/4, 1/2, 3/4, end speeds balanced.
/// Position cursor + 4, definition cursor + 1.
void adaptStripFor1Ring(QEL_Strip_ptr& strip, ListOfQEL_3dPoint const& splitPositions, std::size_t& posCursor,
                        QEL_ListOfInt const& splitDefinition, std::size_t& defCursor);

/// One strip split at 1/4, 1/2, 3/4. Position cursor + 3, definition cursor + 1.
void adaptStripFor1Side(QEL_Strip_ptr& strip, ListOfQEL_3dPoint const& splitPositions, std::size_t& posCursor,
                        QEL_ListOfInt const& splitDefinition, std::size_t& defCursor);

/// Each strip split at 1/3 and 2/3; per strip, position cursor + step, definition cursor + 1.
void adaptStripsFor2Sides(ListOfQEL_Strip_ptr& strips, ListOfQEL_3dPoint const& splitPositions,
                          std::size_t& posCursor, QEL_ListOfInt const& splitDefinition, std::size_t& defCursor,
                          std::size_t step);

/// Each strip split at 1/2; per strip, position cursor + step, definition cursor + 1.
void adaptStripsForNSides(ListOfQEL_Strip_ptr& strips, ListOfQEL_3dPoint const& splitPositions,
                          std::size_t& posCursor, QEL_ListOfInt const& splitDefinition, std::size_t& defCursor,
                          std::size_t step);

} // namespace qel_detail
