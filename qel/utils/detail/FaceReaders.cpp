/*
 * Takes a face or a face set as lists of loops and answers the face searches' questions from them.
 * The two factories at the end read validity, triviality, surface and box once, add the faces in
 * order and return the filled reader. Loop curves are asked of the loop on each call, while the
 * point-in-face test samples each loop into a polygon when it first needs it and keeps the result.
 * That cache is filled inside const methods without a lock, so one reader must not be queried from
 * several threads at once.
 */
#include "qel/utils/detail/FaceReaders.h"

#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/topology/MultiFace.h"
#include "qel/topology/detail/ExcludingLoop.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/PolylineUtils.h"

namespace qel_detail {

namespace {

// Every face as its loop list, the outer loop first.
class LoopListReader : public FaceReader {
public:
    LoopListReader(bool valid, bool trivial, QEL_Surface3d_ptr const& surface)
        : m_valid(valid), m_trivial(trivial), m_surface(surface)
    {
    }

    void addFace(std::vector<QEL_FaceLoop_ptr> const& loops)
    {
        m_loops.push_back(loops);
        // One empty slot per loop, null loops included, keeps m_polygons in the same shape as
        // m_loops, so an index pair checked against one also fits the other.
        m_polygons.emplace_back(loops.size());
    }
    void setBox(bool ok, QEL_BoundingBox2d const& box)
    {
        m_boxOk = ok;
        m_box = box;
    }

    bool isValid() const override { return m_valid; }
    bool isTrivial() const override { return m_trivial; }
    QEL_Surface3d_ptr getSurface() const override { return m_surface; }
    bool getBoundingBox(QEL_BoundingBox2d& box) const override
    {
        // On failure the caller's box stays as it was.
        if (m_boxOk)
            box = m_box;
        return m_boxOk;
    }
    size_t getFaceCount() const override { return m_loops.size(); }
    // An index past the last face counts as zero loops, which the loop test below turns into
    // NO_INDEX.
    size_t getLoopCount(size_t face) const override { return face < m_loops.size() ? m_loops[face].size() : 0; }
    QEL_SurfaceCurve_ptr getLoopCurve(size_t face, size_t loop) const override
    {
        QEL_FaceLoop_ptr const* l = loopAt(face, loop);
        return l == nullptr ? QEL_SurfaceCurve_ptr() : (*l)->getSurfaceCurve();
    }
    size_t getExcludingLoopIndex(size_t face, QEL_2dPoint const& uv, bool& onLoop, double tolerance) const override
    {
        onLoop = false;
        const size_t n = getLoopCount(face);
        if (n == 0)
            return FaceFoot::NO_INDEX;
        // The decision is the face utilities' own, on polygons kept across queries.
        for (size_t k = 0; k < n; ++k) {
            // The first loop that decides ends the scan, the outer one being asked before the
            // holes. With two holes k runs over 0, 1, 2, and INSIDE is returned only when none of
            // the three decides.
            size_t index = FaceFoot::NO_INDEX;
            if (decideByLoop(polygonOf(face, k), k, uv, tolerance, index, onLoop))
                return index;
        }
        return FaceFoot::INSIDE;
    }

private:
    QEL_FaceLoop_ptr const* loopAt(size_t face, size_t loop) const
    {
        // The face index is tested first because the later conditions index with it.
        if (face >= m_loops.size() || loop >= m_loops[face].size() || m_loops[face][loop].IsNull())
            return nullptr;
        return &m_loops[face][loop];
    }

    struct Polygon {
        bool done = false;
        bool ok = false;
        ListOfQEL_2dPoint points;
    };

    ListOfQEL_2dPoint const* polygonOf(size_t face, size_t loop) const
    {
        QEL_FaceLoop_ptr const* l = loopAt(face, loop);
        if (l == nullptr)
            return nullptr;
        Polygon& p = m_polygons[face][loop];
        if (!p.done) {
            // Set before the sampling, so that a loop whose curve fails is not tried again: later
            // queries get null at once.
            p.done = true;
            QEL_Curve2d_ptr curve;
            QEL_ListOfDouble parameters;
            if ((*l)->createCurve(curve) && !curve.IsNull()) {
                QEL_ConstructionUtils::getDiscretization(curve, parameters, p.points, nullptr, 30, 8, 0);
                // Fewer than three points enclose no area, so such a loop counts as having no
                // polygon.
                p.ok = p.points.size() >= 3;
            }
        }
        return p.ok ? &p.points : nullptr;
    }

    bool m_valid;
    bool m_trivial;
    QEL_Surface3d_ptr m_surface;
    bool m_boxOk = false;
    QEL_BoundingBox2d m_box;
    std::vector<std::vector<QEL_FaceLoop_ptr>> m_loops;
    mutable std::vector<std::vector<Polygon>> m_polygons;
};

std::vector<QEL_FaceLoop_ptr> loopsOf(QEL_Face const& face)
{
    std::vector<QEL_FaceLoop_ptr> loops;
    for (size_t k = 0; k < face.getLoopCount(); ++k)
        loops.push_back(face.getLoop(k));
    return loops;
}

} // namespace

std::unique_ptr<FaceReader> readFace(QEL_Face_ptr const& face)
{
    if (face.IsNull())
        return nullptr;
    auto reader = std::make_unique<LoopListReader>(face->isValid(), face->isTrivial(QEL_Face::DEFAULT_GAP_TOLERANCE),
                                                   face->getSurface());
    reader->addFace(loopsOf(*face));
    QEL_BoundingBox2d box;
    const bool ok = face->getBoundingBox(box);
    reader->setBox(ok, box);
    return reader;
}

std::unique_ptr<FaceReader> readFaceSet(QEL_MultiFace_ptr const& faces)
{
    if (faces.IsNull())
        return nullptr;
    auto reader = std::make_unique<LoopListReader>(
        faces->isValid(), faces->isTrivial(QEL_MultiFace::DEFAULT_GAP_TOLERANCE), faces->getSurface());
    for (size_t f = 0; f < faces->getFaceCount(); ++f) {
        std::vector<QEL_FaceLoop_ptr> loops;
        // Null loops are kept too, so that k stays the loop's number in the set.
        for (size_t k = 0; k < faces->getLoopCount(f); ++k)
            loops.push_back(faces->getLoop(f, k));
        reader->addFace(loops);
    }
    QEL_BoundingBox2d box;
    const bool ok = faces->getBoundingBox(box);
    reader->setBox(ok, box);
    return reader;
}

} // namespace qel_detail
