#pragma once

#include "support/FarLoopFaces.h"

// Two sets of a fuzz input of the fillet seed search, as the host gives them: a patch (cubic in
// u, linear in v) with one control point 1.6e50 out along -x, and a triangle on a bicubic patch
// with one control point as far out. The two reach out side by side, some 6 apart across x, so
// every trial radius down to 3 may find a ball; none does, and each trial walks its centre out
// along x from the references, where the rounding of x is about 1e33.
namespace qel_test {

// A clamped uniform knot vector of the degree over [0, 1] for count control points.
inline QEL_KnotVector clampedKnots(std::size_t degree, std::size_t count)
{
    std::vector<double> values(degree - 1, 0.0);
    for (std::size_t k = 0; k + degree <= count; ++k)
        values.push_back(double(k) / double(count - degree));
    values.insert(values.end(), degree - 1, 1.0);
    return knotsOf(degree, values);
}

inline QEL_Surface3d_ptr ribbonPatch(CountingNurbsSurface*& counter)
{
    auto* patch = new CountingNurbsSurface(clampedKnots(3, 4), clampedKnots(1, 2));
    const QEL_3dPoint net[4][2] = {
        {QEL_3dPoint(-0x1p+2, -0x1.7p+0, 0x1.4cp+1),
         QEL_3dPoint(-0x1.03e248fa33624p+3, -0x1.6e21ababf530dp+1, 0x1.cf3f8bbb085cp-4)},
        {QEL_3dPoint(-0x1.84p+3, 0, 0), QEL_3dPoint(-0x1.c2500f0ff1fp+168, 0, 0)},
        {QEL_3dPoint(-0x1.d0cad5bb385ap+0, -0x1.e92bec58d442ep+1, 0x1.4837e5cb92f9p+1),
         QEL_3dPoint(-0x1.3930cf7beda2fp+2, -0x1.98886e1898ca4p+2, 0x1.255810507e8b4p+1)},
        {QEL_3dPoint(-0x1.7a98eb76704b5p+1, -0x1.4999f2b535f3ep+1, -0x1.16f9b4ae55bdp+1),
         QEL_3dPoint(-0x1.99f21582e46c7p+1, -0x1.0752c0d930c5dp+3, 0x1.c5a47a4a1c193p+1)}};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 2; ++j)
            patch->setControlPoint(i, j, net[i][j]);
    counter = patch;
    QEL_Surface3d_ptr surface;
    surface.Create(patch);
    return surface;
}

inline LoopFace ribbonTriangleFace()
{
    auto* patch = new CountingNurbsSurface(clampedKnots(3, 4), clampedKnots(3, 4));
    const QEL_3dPoint net[4][4] = {
        {QEL_3dPoint(0x1.fcp+1, 0x1.fcp+1, -0x1.7cp+1), QEL_3dPoint(-0x1.cp+168, 0, 0),
         QEL_3dPoint(0x1.f35b2d82fd718p+0, 0x1.1ce3bfb6de78p+1, -0x1.7cp+1),
         QEL_3dPoint(0x1.e2118888f8548p-1, 0x1.5aab3f249b67ep+0, -0x1.7cp+1)},
        {QEL_3dPoint(0x1.ed2c91d038164p+1, 0x1.0695370de8e56p+2, -0x1.a5b1cf4e52d38p+0),
         QEL_3dPoint(0x1.6c035d30f772ap+1, 0x1.9d9c4df74106cp+1, -0x1.a5b1cf4e52d38p+0),
         QEL_3dPoint(0x1.d5b451236d9ep+0, 0x1.2e0e2dd2b042cp+1, -0x1.a5b1cf4e52d38p+0),
         QEL_3dPoint(0x1.a6c3cfc9d8ad8p-1, 0x1.7d001b5c3efd8p+0, -0x1.a5b1cf4e52d38p+0)},
        {QEL_3dPoint(0x1.de5923a0702c9p+1, 0x1.0f2a6e1bd1cadp+2, -0x1.4d8e7a72969cp-2),
         QEL_3dPoint(0x1.5d2fef012f88ep+1, 0x1.aec6bc1312d19p+1, -0x1.4d8e7a72969cp-2),
         QEL_3dPoint(0x1.b80d74c3ddcaap+0, 0x1.3f389bee820d9p+1, -0x1.4d8e7a72969cp-2),
         QEL_3dPoint(0x1.6b76170ab906cp-1, 0x1.9f54f793e293p+0, -0x1.4d8e7a72969cp-2)},
        {QEL_3dPoint(0x1.cf85b570a842dp+1, 0x1.17bfa529bab03p+2, 0x1.fdd5242a0f0bp-1),
         QEL_3dPoint(0x1.4e5c80d1679f3p+1, 0x1.bff12a2ee49c6p+1, 0x1.fdd5242a0f0bp-1),
         QEL_3dPoint(0x1.9a6698644df72p+0, 0x1.50630a0a53d86p+1, 0x1.fdd5242a0f0bp-1),
         QEL_3dPoint(0x1.30285e4b995fcp-1, 0x1.c1a9d3cb8628ap+0, 0x1.fdd5242a0f0bp-1)}};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            patch->setControlPoint(i, j, net[i][j]);
    return loopFaceOf(patch, {QEL_2dPoint(0x1.3333333333333p-1, 0x1p-1),
                              QEL_2dPoint(0x1.ccccccccccccdp-2, 0x1.2c572b0d5a144p-1),
                              QEL_2dPoint(0x1.cccccccccccccp-2, 0x1.a751a9e54bd78p-2),
                              QEL_2dPoint(0x1.3333333333333p-1, 0x1p-1)});
}

} // namespace qel_test
