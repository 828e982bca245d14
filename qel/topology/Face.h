#pragma once

#include <cstddef>

#include "qel/foundation/SmartPointer.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/topology/FaceLoop.h"

class QEL_BoundingBox2d;
class QEL_Face_ptr;
class QEL_Transformation2d;

QEL_DECLARE_LIST(ListOfQEL_Curve2d_ptr)

namespace qel_detail {
class FaceLoopServices;
}

/// A trimmed face: the part of a surface's (u, v) domain inside the outer loop (index 0) and
/// outside every inner loop.
///
/// State: -1 not evaluated, 0 valid, else the OR of
///   1  the surface is missing or not valid,
///   2  a loop is missing or not valid,
///   4  two loops intersect,
///   8  an inner loop starts outside the outer loop.
/// A test is skipped while a more basic bit is set. Loop edits re-check the face bits only.
class QEL_Face : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_Face, QEL_Geometry3d)
    friend class QEL_MultiFace;

    /// The default gap tolerance (largest gap between consecutive trims, parameter units) and
    /// outside tolerance (how far trims may leave the surface's domain): both 1e-6.
    ///@{
    static const double DEFAULT_GAP_TOLERANCE;
    static const double DEFAULT_OUT_TOLERANCE;
    ///@}

    /// Tolerances are normalised (negative: 1e-6, 0 stays, else within [1e-6, 0.1]); a non-empty
    /// surface gets the trivial outer loop, which evaluates the state.
    explicit QEL_Face(QEL_Surface3d_ptr const& surface, double gapTolerance = DEFAULT_GAP_TOLERANCE,
                      double outTolerance = DEFAULT_OUT_TOLERANCE);
    /// Shares the surface and the loop objects; nothing normalised or evaluated.
    QEL_Face(QEL_Surface3d_ptr const& surface, double gapTolerance, double outTolerance,
             ListOfQEL_FaceLoop_ptr const& loops, int state);
    /// The loops are always cloned; a deep copy clones the surface and re-binds the loops to it.
    ///@{
    QEL_Face(QEL_Face const& other, bool deep = true);
    QEL_Face& operator=(QEL_Face const& other);
    ///@}
    /// Releases the surface and the loops.
    ~QEL_Face() override;

    bool isValid() const override { return m_state == 0; }
    QEL_Geometry_ptr clone() const override;
    /// The box of the whole surface; false unless valid.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Transforms the surface; on success the tolerances scale with it. Re-checks the surface
    /// bit, or everything after a failure or on a face never evaluated.
    bool transform(QEL_Transformation3d const& trafo) override;

    /// Re-evaluates the state bits named in faceMask (the loops' and trims' bits by their masks, 0
    /// keeping theirs); a test is skipped while a more basic bit is set.
    virtual void checkState(int faceMask, int loopMask, int trimMask);
    /// The state: -1 not evaluated, 0 valid, else the OR of the bits above.
    virtual int getState() const { return m_state; }
    /// The loop repairs, each followed by a re-check of the bits 2 to 8; true when a loop changed.
    ///@{
    virtual bool closeLoopGaps(bool zeroTolerance);
    virtual bool removeTinyTrimCurves();
    virtual bool removeShakyTrimCurves();
    ///@}
    /// Deletes every loop that is not valid (an outer one becomes the trivial loop); true when one
    /// was deleted.
    virtual bool removeInvalidLoops();

    /// A copy sharing the surface.
    QEL_Face_ptr cloneSmart() const;

    /// The surface (shared), the tolerances and the number of loops, the outer one included.
    ///@{
    QEL_Surface3d_ptr const& getSurface() const { return m_surface; }
    double getGapTolerance() const { return m_gapTolerance; }
    double getOutsideTolerance() const { return m_outTolerance; }
    std::size_t getLoopCount() const { return m_loops.size(); }
    ///@}
    /// Loop index (shared); empty for an index not below the count (and for an empty slot).
    QEL_FaceLoop_ptr getLoop(std::size_t index) const;
    /// Loop 0 (shared); empty for a face without loops.
    QEL_FaceLoop_ptr getOuterLoop() const { return getLoop(0); }
    /// The outer loop's box; false without an outer loop.
    bool getBoundingBox(QEL_BoundingBox2d& box) const;
    /// Whether the outer loop runs along the surface's domain boundary within the tolerance; false
    /// without an outer loop.
    bool hasTrivialOuterLoop(double tolerance) const;
    /// Whether the face is its whole surface: the trivial outer loop and no inner loop.
    bool isTrivial(double tolerance) const;
    /// Equal loop counts and trim counts per loop; no geometry compared. False unless both are valid.
    bool isCompatible(QEL_Face const& other) const;

    /// checkState on loose parts: updates state for the loops on the surface.
    static void evalState(int& state, ListOfQEL_FaceLoop_ptr const& loops, QEL_Surface3d_ptr const& surface,
                          int faceMask, int loopMask, int trimMask);
    /// The same with other planar intersections (the library's are those of the static above).
    static void evalState(int& state, ListOfQEL_FaceLoop_ptr const& loops, QEL_Surface3d_ptr const& surface,
                          int faceMask, int loopMask, int trimMask, qel_detail::FaceLoopServices const& services);

    /// Loop edits. The trims are made from the curves on the face's surface with its tolerances, and
    /// the face bits are re-checked; the edit succeeds also when the new loop is not valid (see
    /// getState). addLoop appends one inner loop, addLoops one per non-empty list, setLoop replaces
    /// loop index (0 is the outer loop) and setOuterLoop loop 0; skipCheck leaves the loop's own
    /// state unevaluated. extendLoop appends the curves to a loop. False for an empty curve list or
    /// an index not below the loop count, the face then as it was.
    ///@{
    bool addLoop(ListOfQEL_Curve2d_ptr const& curves);
    bool addLoops(ListOfListOfQEL_Curve2d_ptr const& curves);
    bool setLoop(std::size_t index, ListOfQEL_Curve2d_ptr const& curves, bool skipCheck);
    bool setOuterLoop(ListOfQEL_Curve2d_ptr const& curves, bool skipCheck);
    ///@}
    /// The outer loop becomes the boundary of the surface's domain; false when the surface has none.
    bool setTrivialOuterLoop();
    /// Appends trims made from the curves to loop index and re-checks the face bits; false for an
    /// empty curve list, an index not below the loop count or an empty slot, the face then as it was.
    bool extendLoop(std::size_t index, ListOfQEL_Curve2d_ptr const& curves);
    /// Removes an inner loop; index 0 resets the outer loop to the trivial one. False for an index
    /// not below the loop count.
    bool deleteLoop(std::size_t index);
    /// Leaves only the trivial outer loop; false, nothing removed, for a face without loops or a
    /// surface without a domain boundary.
    bool deleteAllLoops();

    /// Shrinks the surface's domain to the outer loop's box enlarged by the curves' boxes; the
    /// loops are not touched and nothing is re-checked. True when the domain shrank; false without
    /// an outer loop box or when the box covers the domain.
    bool crop(ListOfQEL_Curve2d_ptr const& curves);
    /// crop with no curves: the domain shrinks to the outer loop's box.
    bool crop();
    /// Reparameterises the surface onto the box and moves the trims with it; on a failure both
    /// are put back and the face is re-checked in full.
    bool setDomain(QEL_BoundingBox2d const& domain);
    /// Moves every trim; a failing trim puts the moved ones back, re-checks in full and fails.
    bool transform(QEL_Transformation2d const& trafo);

private:
    QEL_Face();

    /// Loops are made here for faces and face sets alike.
    ///@{
    static QEL_FaceLoop_ptr makeLoop(QEL_FaceLoop::Type type, double gap, double out,
                                     QEL_Surface3d_ptr const& surface, ListOfQEL_Curve2d_ptr const& curves,
                                     bool skipCheck);
    static void extend(QEL_FaceLoop& loop, double out, QEL_Surface3d_ptr const& surface,
                       ListOfQEL_Curve2d_ptr const& curves);
    ///@}
    /// Clones every loop, re-bound to the surface when one is given.
    static void cloneLoops(ListOfQEL_FaceLoop_ptr const& from, ListOfQEL_FaceLoop_ptr& to,
                           QEL_Surface3d_ptr const* surface);
    /// The loop repairs of repair.
    enum Repair { GAPS, TINY, SHAKY };
    /// One repair on every loop of the list; true when one changed.
    static bool repair(ListOfQEL_FaceLoop_ptr const& loops, Repair what, double tolerance);
    /// Moves the trims of the loops in order; a failure sets the surface's domain back to the old
    /// one (when given) and moves the moved trims back.
    static bool transformTrims(ListOfListOfQEL_FaceLoop_ptr const& loops, QEL_Transformation2d const& trafo,
                               QEL_Surface3d_ptr const* surface, QEL_BoundingBox2d const* oldDomain);
    /// Reparameterises the surface onto the box and moves the trims with it; on a failure both
    /// are put back (the caller re-checks).
    static bool moveDomain(QEL_Surface3d_ptr const& surface, ListOfListOfQEL_FaceLoop_ptr const& loops,
                           QEL_BoundingBox2d const& domain);
    /// Transforms the surface; on success the tolerances scale with it.
    static bool transformSurface(QEL_Surface3d_ptr const& surface, QEL_Transformation3d const& trafo, double& gap,
                                 double& out);
    /// A clone of the surface when deep, else the surface itself.
    static QEL_Surface3d_ptr copySurface(QEL_Surface3d_ptr const& surface, bool deep);
    /// Trims the surface's domain to the box enlarged by the curves' boxes; true when it shrank.
    static bool cropSurface(QEL_Surface3d_ptr const& surface, QEL_BoundingBox2d box,
                            ListOfQEL_Curve2d_ptr const& curves);
    /// A tolerance within [1e-6, 0.1], negative and NaN giving 1e-6, 0 kept.
    static double normalisedTolerance(double value);
    /// (size_t)-2 for an empty slot.
    static std::size_t trimCountOf(QEL_FaceLoop_ptr const& loop);

    int m_state;
    QEL_Surface3d_ptr m_surface;
    ListOfQEL_FaceLoop_ptr m_loops;
    double m_gapTolerance;
    double m_outTolerance;
};
QEL_DECLARE_SMART_POINTER(QEL_Face)
QEL_DECLARE_LIST(QEL_Face_ptr)
