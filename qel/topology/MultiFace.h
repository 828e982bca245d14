#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/topology/Face.h"

class QEL_MultiFace_ptr;

/// Trimmed faces over one shared surface, numbered from 0; each has an outer loop (index 0), its
/// inner loops and its own state with the face bits (1 surface, 2 loop, 4 loops intersect, 8 an
/// inner loop outside). A face is added by setting the outer loop one past the last face.
class QEL_MultiFace : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_MultiFace, QEL_Geometry3d)

    /// The default gap and outside tolerances, as for a face: both 1e-6.
    ///@{
    static const double DEFAULT_GAP_TOLERANCE;
    static const double DEFAULT_OUT_TOLERANCE;
    ///@}

    /// Tolerances as in a face; a non-empty surface gives one face with the trivial outer loop.
    explicit QEL_MultiFace(QEL_Surface3d_ptr const& surface, double gapTolerance = DEFAULT_GAP_TOLERANCE,
                           double outTolerance = DEFAULT_OUT_TOLERANCE);
    /// One face: its state, cloned loops and tolerances; a deep copy clones the surface.
    QEL_MultiFace(QEL_Face const& face, bool deep);
    /// Every face with its state, cloned loops and the tolerances; a deep copy (and assignment)
    /// clones the surface and re-binds the loops to it.
    ///@{
    QEL_MultiFace(QEL_MultiFace const& other, bool deep = true);
    QEL_MultiFace& operator=(QEL_MultiFace const& other);
    ///@}
    /// Releases the surface and the loops.
    ~QEL_MultiFace() override;

    /// At least one face and every face valid.
    bool isValid() const override;
    /// A deep copy: the surface is cloned too.
    QEL_Geometry_ptr clone() const override;
    /// The box of the whole surface; false unless valid.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Transforms the surface; on success the tolerances scale with it. Re-checks each face's
    /// surface bit, or everything after a failure or on a face never evaluated.
    bool transform(QEL_Transformation3d const& trafo) override;

    /// As QEL_Face::checkState for one face; nothing for a face out of range.
    virtual void checkState(std::size_t face, int faceMask, int loopMask, int trimMask);
    /// The state of one face, as QEL_Face::getState; 1 for a face out of range.
    virtual int getState(std::size_t face) const;
    /// QEL_Face::closeLoopGaps on every face; true when a loop changed.
    virtual bool closeLoopGaps(bool zeroTolerance);

    /// A copy sharing the surface (the loops cloned).
    QEL_MultiFace_ptr cloneSmart() const;

    /// The number of faces, the shared surface and the tolerances.
    ///@{
    std::size_t getFaceCount() const { return m_states.size(); }
    QEL_Surface3d_ptr const& getSurface() const { return m_surface; }
    double getGapTolerance() const { return m_gapTolerance; }
    double getOutsideTolerance() const { return m_outTolerance; }
    ///@}
    /// The loops of one face, the outer one at index 0; 0 loops and empty pointers out of range.
    ///@{
    std::size_t getLoopCount(std::size_t face) const;
    QEL_FaceLoop_ptr getLoop(std::size_t face, std::size_t loop) const;
    QEL_FaceLoop_ptr getOuterLoop(std::size_t face) const { return getLoop(face, 0); }
    ///@}
    /// A face viewing the face: the same surface and loop objects, its own loop list.
    QEL_Face_ptr getFace(std::size_t face) const;
    /// The union of the outer loops' boxes; false without faces or when an outer loop has no box.
    bool getBoundingBox(QEL_BoundingBox2d& box) const;
    /// Whether the face's outer loop runs along the surface's domain boundary within the tolerance;
    /// false for a face out of range or a surface that is missing or not valid.
    bool hasTrivialOuterLoop(std::size_t face, double tolerance) const;
    /// Whether the set is one face that is its whole surface.
    bool isTrivial(double tolerance) const;
    /// Whether the face is its whole surface: the trivial outer loop and no inner loop; false for a
    /// face out of range.
    bool isTrivial(std::size_t face, double tolerance) const;
    /// Equal face, loop and trim counts; no geometry compared. False unless both are valid.
    bool isCompatible(QEL_MultiFace const& other) const;

    /// Loop edits of one face, as those of QEL_Face; false also for a face out of range.
    ///@{
    bool addLoop(std::size_t face, ListOfQEL_Curve2d_ptr const& curves);
    bool addLoops(std::size_t face, ListOfListOfQEL_Curve2d_ptr const& curves);
    bool setLoop(std::size_t face, std::size_t loop, ListOfQEL_Curve2d_ptr const& curves, bool skipCheck);
    ///@}
    /// setLoop of loop 0; at the face count a face is appended first (only for curves that can
    /// make a loop). False for an empty curve list or a face beyond the count.
    bool setOuterLoop(std::size_t face, ListOfQEL_Curve2d_ptr const& curves, bool skipCheck);
    /// The face's outer loop becomes the boundary of the surface's domain; false for a face out of
    /// range or a surface without one.
    bool setTrivialOuterLoop(std::size_t face);
    /// Removes an inner loop; loop 0 resets the outer loop to the trivial one. No re-check: the
    /// state stays as it was. False for a face or loop out of range.
    bool deleteLoop(std::size_t face, std::size_t loop);
    /// Leaves the face only the trivial outer loop and re-checks its face bits; false, nothing
    /// removed, for a face out of range, without loops, or a surface without a domain boundary.
    bool deleteAllLoops(std::size_t face);
    /// The only face is reset instead; later faces move down by one. False for a face out of range.
    bool deleteFace(std::size_t face);

    /// Shrinks the surface's domain to the union of the outer loops' boxes enlarged by the curves'
    /// boxes; the loops are not touched and nothing is re-checked. False without faces or box, or
    /// when the box covers the domain.
    bool crop(ListOfQEL_Curve2d_ptr const& curves);
    /// crop with no curves: the domain shrinks to the outer loops' box.
    bool crop();
    /// As for a face: on a failure the surface and the trims are put back and every face is
    /// re-checked in full. False, nothing changed, unless every face is valid.
    ///@{
    bool setDomain(QEL_BoundingBox2d const& domain);
    bool transform(QEL_Transformation2d const& trafo);
    ///@}

private:
    QEL_MultiFace();
    void recheckAll(int faceMask, int loopMask, int trimMask);

    QEL_ListOfInt m_states;
    QEL_Surface3d_ptr m_surface;
    ListOfListOfQEL_FaceLoop_ptr m_loops;
    double m_gapTolerance;
    double m_outTolerance;
};
QEL_DECLARE_SMART_POINTER(QEL_MultiFace)
QEL_DECLARE_LIST(QEL_MultiFace_ptr)
