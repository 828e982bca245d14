/*
 * Grows a region of similarly oriented faces from the face nearest the pick, combines it with the
 * kept face list and has the mesh adapter build a sub-mesh from that list. The face list survives
 * from run to run, while the result is rebuilt each time. The inverse mesh is made from the face
 * list and the outer boundary from the result, so after the list is set from outside the inverse
 * follows at once, but the boundary still describes the last run.
 */
#include "qel/operators/MeshSubsetOperator.h"

#include <cmath>
#include <vector>

#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/math/Unset.h"

namespace {

constexpr double kRightAngle = 1.5707963267948966;

// A NaN angle fails both comparisons and is refused as well.
bool acceptedAngle(double angle) { return angle >= 0.0 && angle < kRightAngle; }

// Membership marks over the face indices of one mesh; indices beyond it are never members.
class FaceMarks {
public:
    explicit FaceMarks(size_t count) : m_marks(count, 0) {}
    bool has(size_t face) const { return face < m_marks.size() && m_marks[face]; }
    void mark(size_t face)
    {
        if (face < m_marks.size())
            m_marks[face] = 1;
    }
    void markAll(QEL_ListOfSizeType const& faces)
    {
        for (size_t i = 0; i < faces.size(); ++i)
            mark(faces[i]);
    }

private:
    std::vector<char> m_marks;
};

} // namespace

QEL_MeshSubsetOperator::QEL_MeshSubsetOperator() = default;
QEL_MeshSubsetOperator::~QEL_MeshSubsetOperator() = default;

void QEL_MeshSubsetOperator::setRefNormalSelection(const QEL_3dPoint& pick, double selectionAngle,
                                                   double subtractionAngle)
{
    m_pick = pick;
    if (acceptedAngle(selectionAngle))
        m_selectionAngle = selectionAngle;
    if (acceptedAngle(subtractionAngle))
        m_subtractionAngle = subtractionAngle;
}

// Turning subtraction off does not bring merging back; the next run then replaces the list unless
// merging is switched on again.
void QEL_MeshSubsetOperator::setSubtractMode(bool subtract)
{
    m_subtract = subtract;
    if (subtract)
        m_merge = false;
}

bool QEL_MeshSubsetOperator::run()
{
    const bool usable = m_reference.IsValid() && m_reference->isValid() && m_pick != QEL_3dPoint::Unset &&
                        std::isfinite(m_pick[0]) && std::isfinite(m_pick[1]) && std::isfinite(m_pick[2]);
    m_result.Clear();
    if (!usable)
        return false;
    // A smaller angle means a larger cosine, so normals pass when their product is at least this
    // limit; 5 degrees gives about 0.9962.
    const double cosLimit = std::cos(m_subtract ? m_subtractionAngle : m_selectionAngle);
    QEL_MeshAdapterParameter location;
    if (!m_reference->getClosestPoint(m_pick, location) || location.getFaceIndex() >= m_reference->getFaceCount())
        return false;
    QEL_ListOfSizeType region;
    if (!findNeighbouredFaces(location.getFaceIndex(), region, cosLimit))
        return false;

    if (m_faces.size() == 0 || (!m_merge && !m_subtract)) {
        m_faces = region;
    } else {
        // Marks make each membership test a single lookup instead of a search through the region.
        FaceMarks inRegion(m_reference->getFaceCount());
        inRegion.markAll(region);
        // Merging starts from the region and subtracting from nothing; both then add the kept
        // faces outside the region. Region 4, 5 with kept faces 5, 6 gives 4, 5, 6 when merging
        // and 6 when subtracting, and face 5 is not listed twice.
        QEL_ListOfSizeType combined(m_merge ? region : QEL_ListOfSizeType());
        for (size_t i = 0; i < m_faces.size(); ++i)
            if (!inRegion.has(m_faces[i]))
                combined.Append(m_faces[i]);
        m_faces = combined;
    }
    m_result = m_reference->createSubMesh(m_faces, false);
    return m_result.IsValid();
}

bool QEL_MeshSubsetOperator::findNeighbouredFaces(size_t startFace, QEL_ListOfSizeType& region, double cosLimit)
{
    region.RemoveAll(true);
    if (!m_reference.IsValid())
        return false;
    FaceMarks inRegion(m_reference->getFaceCount());
    region.Append(startFace);
    inRegion.mark(startFace);
    // The front holds the faces added in the previous round, so a face's neighbours are asked for
    // only once.
    QEL_ListOfSizeType front(region);
    QEL_ListOfSizeType next;
    QEL_ListOfSizeType neighbours;
    while (front.size() > 0) {
        for (size_t f = 0; f < front.size(); ++f) {
            neighbours.RemoveAll(true);
            if (!m_reference->getFaceNeighbours(front[f], neighbours, true, false))
                return false;
            // Walking from the last neighbour to the first determines the order of faces in the
            // region, and so in the kept list.
            for (size_t k = neighbours.size(); k-- > 0;) {
                // Each face is compared with the start face, not with the one it was reached from,
                // so small bends cannot add up. With 3 degrees between neighbouring faces and a
                // limit of 5, growth stops after one face on either side.
                const size_t face = neighbours[k];
                // Indices beyond the mesh are no faces of it.
                if (face >= m_reference->getFaceCount() || inRegion.has(face) ||
                    !haveSimiliarFaceNormals(startFace, face, cosLimit))
                    continue;
                // Marking on discovery keeps a face reached from two front faces from entering
                // twice, and ensures that the growth ends.
                inRegion.mark(face);
                region.Append(face);
                next.Append(face);
            }
        }
        front = next;
        next.RemoveAll(true);
    }
    return true;
}

bool QEL_MeshSubsetOperator::haveSimiliarFaceNormals(size_t face1, size_t face2, double cosLimit) const
{
    if (!m_reference.IsValid())
        return false;
    const QEL_3dVector a = m_reference->getFaceNormal(face1);
    const QEL_3dVector b = m_reference->getFaceNormal(face2);
    // A face without a normal (unset) is like no other; its product would be huge.
    if (a == QEL_3dVector::Unset || b == QEL_3dVector::Unset)
        return false;
    // The product is the cosine of the angle only if both stored normals have unit length; nothing
    // is normalised here.
    return a * b >= cosLimit;
}

QEL_MeshAdapter_ptr QEL_MeshSubsetOperator::getInverseMesh() const
{
    if (!m_reference.IsValid())
        return QEL_MeshAdapter_ptr();
    // The flag asks for the faces not in the list, where run passes false for the listed ones.
    return m_reference->createSubMesh(m_faces, true);
}

QEL_Polyline3d_ptr QEL_MeshSubsetOperator::getOuterBoundary() const
{
    if (!m_result.IsValid())
        return QEL_Polyline3d_ptr();
    ListOfQEL_Polyline3d_ptr boundaries(10);
    if (!m_result->getBoundaries(boundaries, false) || boundaries.size() == 0)
        return QEL_Polyline3d_ptr();
    return boundaries[0];
}
