#pragma once

#include <cstddef>

#include "qel/geometry/Curve2d.h"
#include "qel/topology/Face.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/MultiFace.h"

namespace qel_detail {

/// The loop access of a face and of a face set, one face at a time.
struct FaceAccess {
    QEL_Face_ptr face;
    QEL_MultiFace_ptr faces;
    size_t count() const { return face.IsValid() ? 1 : faces->getFaceCount(); }
    size_t loopCount(size_t f) const { return face.IsValid() ? face->getLoopCount() : faces->getLoopCount(f); }
    QEL_FaceLoop_ptr loop(size_t f, size_t l) const { return face.IsValid() ? face->getLoop(l) : faces->getLoop(f, l); }
    bool trivialOuter(size_t f) const
    {
        return face.IsValid() ? face->hasTrivialOuterLoop(0.0) : faces->hasTrivialOuterLoop(f, 0.0);
    }
    bool setOuter(size_t f, ListOfQEL_Curve2d_ptr const& curves) const
    {
        return face.IsValid() ? face->setOuterLoop(curves, false) : faces->setOuterLoop(f, curves, false);
    }
    bool addLoops(size_t f, ListOfListOfQEL_Curve2d_ptr const& loops) const
    {
        return face.IsValid() ? face->addLoops(loops) : faces->addLoops(f, loops);
    }
    bool deleteLoop(size_t f, size_t l) const { return face.IsValid() ? face->deleteLoop(l) : faces->deleteLoop(f, l); }
    void closeLoopGaps() const
    {
        if (face.IsValid())
            face->closeLoopGaps(false);
        else
            faces->closeLoopGaps(false);
    }
    QEL_Geometry3d_ptr geometry() const
    {
        return face.IsValid() ? QEL_Geometry3d_ptr(face) : QEL_Geometry3d_ptr(faces);
    }
};


/// Face g of out takes the trivial outer loop of face f of in, synchronised with it. A later face
/// of a set does not exist yet: it is made with the trivial loop first.
inline bool takeTrivialOuterLoop(FaceAccess const& in, size_t f, FaceAccess const& out, size_t g,
                                 QEL_Surface3d_ptr const& surface)
{
    if (g >= out.count()) {
        ListOfQEL_Curve2d_ptr trivial;
        if (!QEL_FaceLoop::getTrivialOuterLoopTrimCurves(surface, trivial) || !out.setOuter(g, trivial))
            return false;
    }
    QEL_FaceLoop_ptr outer = out.loop(g, 0);
    return outer.IsValid() && outer->synchronize(in.loop(f, 0));
}

} // namespace qel_detail
