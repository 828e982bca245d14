#include "qel/operators/detail/MultiBlendBaseGeometry.h"

namespace qel_detail {

void getBaseGeometry(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface, ListOfQEL_Curve2d_ptr& trims,
                     bool completeTrims)
{
    (void)strips;
    (void)completeTrims;
    surface.Clear();
    trims.RemoveAll(true);
}

void getBaseSurface(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface)
{
    ListOfQEL_Curve2d_ptr trims;
    getBaseGeometry(strips, surface, trims, false);
}

void getBaseFace(ListOfQEL_Strip_ptr const& strips, double gapTolerance, QEL_Face_ptr& face)
{
    (void)strips;
    (void)gapTolerance;
    (void)face;
}

} // namespace qel_detail
