#pragma once

#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <cstddef>
#include <vector>

namespace qel_detail {

/// One element of a fillet input set: its surface and, for a face with a real outer loop, that
/// loop in the parameter plane, sampled, and on the surface.
struct FilletElement {
    QEL_Surface3d_ptr surface;
    QEL_Curve2d_ptr curve;
    QEL_PolylineCurve2d_ptr polyline;
    QEL_CurveOnSurface3d_ptr onSurface;

    bool hasLoop() const { return !curve.IsNull() && !onSurface.IsNull(); }
};

/// Where a ball centre touches one element.
struct FilletContact {
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    QEL_3dPoint point = QEL_3dPoint::Unset;
    double distance = 0.0;
    QEL_CurveSide sides[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
    bool onBorder = false;
};

/// The recent contacts of one set with what they were found from. A seed search asks again for
/// contacts it found before: its trials differ in the radius alone, and a radius below the
/// rounding of far-off coordinates leaves the centres of a trial where those of the trial before
/// it were, or most of them. Good while the set's geometry is not edited.
class FilletContactMemo {
public:
    /// Whether the contact of the element at centre from start is held; it is written to contact
    /// and its success to found then.
    bool recall(FilletElement const& element, QEL_3dPoint const& centre, QEL_2dPoint const& start,
                FilletContact& contact, bool& found) const;
    /// Holds a contact, in place of one held in its slot before.
    void keep(FilletElement const& element, QEL_3dPoint const& centre, QEL_2dPoint const& start,
              FilletContact const& contact, bool found);

private:
    struct Entry {
        FilletElement element;
        QEL_3dPoint centre;
        QEL_2dPoint start;
        FilletContact contact;
        bool found = false;
        bool used = false;
    };
    /// A contact goes to the slot its centre and start hash to. The slots double, from a few up to
    /// enough for several trials of some 50 steps in each of the four orientations, whenever as
    /// many contacts were kept as there are slots.
    ///@{
    static constexpr std::size_t FIRST_SIZE = 64;
    static constexpr std::size_t LAST_SIZE = 8192;
    std::size_t slotOf(FilletElement const& element, QEL_3dPoint const& centre, QEL_2dPoint const& start) const;
    void put(Entry const& entry);
    std::vector<Entry> entries; ///< none before the first contact is kept
    std::size_t kept = 0; ///< since the slots last doubled
    ///@}
};

/// The nearest point of the element to centre: local from start within the domain, or global
/// when start is Unset. A foot on a domain border or outside the face is a border contact; the
/// latter is moved onto the face's loop. False when no foot was found. With a memo, a contact it
/// holds is taken from it and a new one kept in it.
bool filletContact(FilletElement const& element, QEL_3dPoint const& centre, QEL_2dPoint const& start,
                   FilletContact& contact, FilletContactMemo* memo = nullptr);

/// Moves a contact onto the element's loop: the nearest sampled loop point to uv starts a local
/// search of centre on the loop on the surface. False (contact unchanged) without a loop or foot.
bool filletLoopContact(FilletElement const& element, QEL_3dPoint const& centre, FilletContact& contact);

/// The nearest point of centre on a domain side of the surface, starting at the contact's uv.
bool filletSideContact(QEL_Surface3d_ptr const& surface, QEL_SurfaceSide side, QEL_3dPoint const& centre,
                       FilletContact& contact);

/// Whether uv lies strictly inside the sampled loop (a winding number that is not 0).
bool filletInsideLoop(QEL_PolylineCurve2d_ptr const& polyline, QEL_2dPoint const& uv);

/// Whether the boxes are farther apart than d (false when either is empty): a cheap bound that
/// spares distance searches which cannot win.
///@{
bool filletBoxesApart(QEL_BoundingBox3d const& a, QEL_BoundingBox3d const& b, double d);
bool filletBoxesApart(QEL_BoundingBox3d const& box, QEL_3dPoint const& point, double d);
///@}

/// Whether every box of a lies farther than d from every box of b by more than the rounding of
/// coordinates as large as theirs: then no point of one set comes within d of the other. False
/// when either list is empty, holds an empty box, or d or a coordinate is not finite.
bool filletSetsApart(std::vector<QEL_BoundingBox3d> const& a, std::vector<QEL_BoundingBox3d> const& b, double d);

} // namespace qel_detail
