/*
 * Builds the NURBS patches of an ellipsoid by stretching those of a unit sphere about its centre.
 * createNurbsSurfaces makes the sphere and hands it to mapSpherePatches, which fetches one
 * combined map from getSphereMapping and applies it to a clone of each patch. Results gather in
 * locals, so a failure leaves the caller's output as it was.
 */
#include "qel/surfaces/Ellipsoid.h"

#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CreationUtils.h"

bool QEL_Ellipsoid::createNurbsSurfaces(ListOfQEL_NurbsSurface3d_ptr& out) const
{
    if (!isValid())
        return false;
    ListOfQEL_Surface3d_ptr sphere;
    if (!QEL_CreationUtils::createSphere(m_center, 1.0, sphere))
        return false;
    return mapSpherePatches(sphere, out);
}

bool QEL_Ellipsoid::getSphereMapping(QEL_Transformation3d& trafo) const
{
    if (!isValid())
        return false;
    // Scalings along axes that are only nearly orthogonal would shear the sphere: the axes are
    // made exactly principal unless they are exactly orthogonal already.
    QEL_Ellipsoid principal(*this);
    if (m_xAxis * m_yAxis != 0.0 || m_yAxis * m_zAxis != 0.0 || m_zAxis * m_xAxis != 0.0)
        principal.alignPrincipalAxes();
    QEL_Transformation3d map;
    for (QEL_3dVector const* axis : {&principal.m_xAxis, &principal.m_yAxis, &principal.m_zAxis}) {
        // An axis of length exactly 1 adds no factor; with three such axes the map stays the
        // identity and mapSpherePatches skips the transform.
        if (axis->LengthSqr() == 1.0)
            continue;
        map.appendTrafo(QEL_Transformation3d(QEL_Plane(m_center, *axis), axis->Length()));
    }
    trafo = map;
    return true;
}

bool QEL_Ellipsoid::mapSpherePatches(ListOfQEL_Surface3d_ptr const& spherePatches,
                                     ListOfQEL_NurbsSurface3d_ptr& out) const
{
    QEL_Transformation3d map;
    if (!getSphereMapping(map))
        return false;
    const bool identity = map.isIdentity();
    ListOfQEL_NurbsSurface3d_ptr mapped;
    for (size_t p = 0; p < spherePatches.size(); ++p) {
        // The pointer comes out empty for a patch that is not a NURBS surface, and one such patch
        // fails the whole call.
        const QEL_NurbsSurface3d_ptr patch(spherePatches[p]);
        if (patch.IsNull())
            return false;
        QEL_NurbsSurface3d_ptr copy(patch->clone());
        if (copy.IsNull() || !copy->isValid() || (!identity && !copy->transform(map)))
            return false;
        mapped.Append(copy);
    }
    out = mapped;
    return true;
}
