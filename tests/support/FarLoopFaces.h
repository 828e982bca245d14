#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/Face.h"
#include "support/CountingNurbsSurface.h"

// Two faces of a fuzz input of the fillet seed search, as the creator takes them in: a pentagon
// on a patch stretched along x by up to 1e62 (bilinear in u, quadratic in v) and a triangle on a
// small bilinear patch, with ball centres about 1e59 away from both.
namespace qel_test {

struct LoopFace {
    QEL_Surface3d_ptr surface;
    CountingNurbsSurface* patch; // the surface
    std::vector<QEL_2dPoint> loop; // closed: the first corner again at the end
};

inline LoopFace loopFaceOf(CountingNurbsSurface* patch, std::vector<QEL_2dPoint> loop)
{
    LoopFace f{QEL_Surface3d_ptr(), patch, std::move(loop)};
    f.surface.Create(patch);
    return f;
}

// The face on the patch bounded by the loop as one polyline.
inline QEL_Geometry3d_ptr faceOf(LoopFace const& f)
{
    QEL_Face_ptr face;
    face.Create(new QEL_Face(f.surface));
    ListOfQEL_2dPoint corners;
    for (QEL_2dPoint const& c : f.loop)
        corners.Append(c);
    QEL_Curve2d_ptr outer;
    outer.Create(new QEL_PolylineCurve2d(corners));
    ListOfQEL_Curve2d_ptr curves;
    curves.Append(outer);
    face->setOuterLoop(curves, false);
    return face;
}

// The loop as a degree-1 NURBS curve over 0 to its number of sides, on the patch.
inline QEL_Curve3d_ptr loopOnSurfaceOf(LoopFace const& f)
{
    std::vector<double> knots;
    for (std::size_t i = 0; i < f.loop.size(); ++i)
        knots.push_back(double(i));
    QEL_NurbsCurve2d_ptr loop;
    loop.Create(new QEL_NurbsCurve2d(knotsOf(1, knots), false));
    for (std::size_t i = 0; i < f.loop.size(); ++i)
        loop->setControlPoint(i, f.loop[i]);
    QEL_Curve3d_ptr curve;
    curve.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(loop), f.surface, false, false));
    return curve;
}

inline LoopFace stretchedPentagonFace()
{
    auto* patch = new CountingNurbsSurface(knotsOf(1, {0x1.8c4f976c546dcp-4, 0x1.ff33333333333p-1}),
                                           knotsOf(2, {0x1.2af69d7921adp-2, 0x1.2af69d7921adp-2,
                                                       0x1.f2b5a9d9a759p-1, 0x1.f2b5a9d9a759p-1}));
    const QEL_3dPoint net[2][3] = {
        {QEL_3dPoint(0x1.8d545b537e7fap+204, -0x1.b0245c50090bcp-1, 0x1.2d7eb2331dbb5p-1),
         QEL_3dPoint(0x1.d221940dc18e6p+199, 0x1.71ce06f4ab68p-5, 0x1.0d8da9bab12c5p-1),
         QEL_3dPoint(0x1.116c5aabc038bp+195, 0x1.311807c404728p-2, -0x1.d40b99b271557p-4)},
        {QEL_3dPoint(0x1.0041c7b2e05a5p+208, 0x1.aa133286bea19p-1, -0x1.2b20f46064a59p+0),
         QEL_3dPoint(0x1.2ca1653ba8039p+203, 0x1.dd66553f9ef7fp+0, -0x1.1ac59a9819d4ep+1),
         QEL_3dPoint(0x1.60b00b322ee9ap+198, 0x1.95072dea1ea2dp+1, -0x1.bad0a31fa56c6p+0)}};
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            patch->setControlPoint(i, j, net[i][j]);
    return loopFaceOf(patch,
            {QEL_2dPoint(0x1.ff33333333333p-1, 0x1p-1), QEL_2dPoint(0x1.4edc7378dbd8cp-1, 0x1.f2b5a9d9a759p-1),
             QEL_2dPoint(0x1.8c4f976c546dcp-4, 0x1.9600b7438e4a5p-1),
             QEL_2dPoint(0x1.3dd5fef10c551p-2, 0x1.72ee795e8fda4p-2),
             QEL_2dPoint(0x1.229c22a093d84p-1, 0x1.2af69d7921adp-2), QEL_2dPoint(0x1.ff33333333333p-1, 0x1p-1)});
}

inline LoopFace smallTriangleFace()
{
    auto* patch = new CountingNurbsSurface(knotsOf(1, {0x1.cccccccccccccp-2, 0x1.3333333333333p-1}),
                                           knotsOf(1, {0x1.a751a9e54bd78p-2, 0x1.2c572b0d5a144p-1}));
    patch->setControlPoint(0, 0, QEL_3dPoint(-0x1.36a7c5225e232p+2, -0x1.62a05450c2805p+2, -0x1.769bc01bd2c88p+2));
    patch->setControlPoint(0, 1, QEL_3dPoint(-0x1.501b609d62016p+2, -0x1.88fe68eda3e82p+2, -0x1.6be5f8bb24977p+2));
    patch->setControlPoint(1, 0, QEL_3dPoint(-0x1.20f841515101bp+2, -0x1.7bbbfdd0d50d4p+2, -0x1.8cb1a653bc31ap+2));
    patch->setControlPoint(1, 1, QEL_3dPoint(-0x1.322fac01dfd61p+2, -0x1.aba2fadbe915ap+2, -0x1.771a374aac8eep+2));
    return loopFaceOf(patch,
            {QEL_2dPoint(0x1.3333333333333p-1, 0x1p-1), QEL_2dPoint(0x1.ccccccccccccdp-2, 0x1.2c572b0d5a144p-1),
             QEL_2dPoint(0x1.cccccccccccccp-2, 0x1.a751a9e54bd78p-2), QEL_2dPoint(0x1.3333333333333p-1, 0x1p-1)});
}

// Ball centres of that search near the pentagon's corner at 2, with the starts the search took.
const QEL_3dPoint FAR_CENTRES[2] = {
    QEL_3dPoint(0x1.4caa0f82091fp+194, -0x1.52cc1d0ff1e75p+193, -0x1.4b2dca416ac4ap+193),
    QEL_3dPoint(0x1.ce423caa0c5f8p+199, -0x1.a23574a59ecccp+197, -0x1.7e62fb9003f4ep+198)};
const double CORNER_STARTS[2] = {0x1.e78dde6e5fd2ap+0, 0x1.f646d1ba91d89p+0};

} // namespace qel_test
