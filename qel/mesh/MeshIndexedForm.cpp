/*
 * Manages the memory of the indexed form: each array is owned through a raw pointer with its count
 * beside it. Copies are deep and assignment swaps with a finished copy, so a failed allocation
 * leaves the target as it was. The setters size the arrays and must run before entries are
 * written.
 */
#include "qel/mesh/MeshIndexedForm.h"

#include <algorithm>
#include <utility>

namespace {

// A count above the current one replaces the array by n fresh entries, so that no entry
// written before a shrink comes back; a smaller one keeps the array. The count becomes n.
template <class T, class Fill>
void resizeArray(T*& array, std::int32_t& count, int n, Fill fill)
{
    // Growing does not carry old entries over: going from 5 to 3 keeps the array, and from 3 to 4
    // makes 4 fresh entries. Negative counts become 0.
    const std::int32_t m = n < 0 ? 0 : n;
    if (m > count) {
        T* fresh = new T[static_cast<std::size_t>(m)]();
        fill(fresh, m);
        delete[] array;
        array = fresh;
    }
    count = m;
}

template <class T>
T* copyArray(const T* array, std::int32_t count)
{
    if (!array || count <= 0)
        return nullptr;
    T* copy = new T[static_cast<std::size_t>(count)];
    // Copying a face record allocates its own edge array and can throw, so the new array is freed
    // here.
    try {
        std::copy(array, array + count, copy);
    } catch (...) {
        delete[] copy;
        throw;
    }
    return copy;
}

} // namespace

QEL_FaceByEdgeIndex::QEL_FaceByEdgeIndex(const QEL_FaceByEdgeIndex& other)
    : edgeCount(other.edges ? other.edgeCount : 0), edges(copyArray(other.edges, other.edgeCount))
{
}

QEL_FaceByEdgeIndex& QEL_FaceByEdgeIndex::operator=(const QEL_FaceByEdgeIndex& other)
{
    if (this != &other) {
        QEL_FaceByEdgeIndex copy(other);
        std::swap(edgeCount, copy.edgeCount);
        std::swap(edges, copy.edges);
    }
    return *this;
}

QEL_FaceByEdgeIndex::~QEL_FaceByEdgeIndex()
{
    delete[] edges;
}

void QEL_FaceByEdgeIndex::setEdgeCount(int n)
{
    resizeArray(edges, edgeCount, n, [](std::int32_t*, std::int32_t) {});
}

// The final swap hands this object's initial members to the local copy, whose destructor deletes
// them, so the pointers must start as null.
QEL_MeshIndexedForm::QEL_MeshIndexedForm(const QEL_MeshIndexedForm& other)
{
    // Members are filled one by one so that a failing allocation frees what was made.
    QEL_MeshIndexedForm copy;
    copy.vertices = copyArray(other.vertices, other.vertexCount);
    copy.vertexCount = copy.vertices ? other.vertexCount : 0;
    copy.edges = copyArray(other.edges, other.edgeCount);
    copy.edgeCount = copy.edges ? other.edgeCount : 0;
    copy.faces = copyArray(other.faces, other.faceCount);
    copy.faceCount = copy.faces ? other.faceCount : 0;
    swap(copy);
}

QEL_MeshIndexedForm& QEL_MeshIndexedForm::operator=(const QEL_MeshIndexedForm& other)
{
    if (this != &other) {
        QEL_MeshIndexedForm copy(other);
        swap(copy);
    }
    return *this;
}

// Deleting the faces runs each record's destructor, which frees its edge numbers.
QEL_MeshIndexedForm::~QEL_MeshIndexedForm()
{
    delete[] vertices;
    delete[] edges;
    delete[] faces;
}

// Copying and assignment both end here, so a new member must be swapped too or it is lost.
void QEL_MeshIndexedForm::swap(QEL_MeshIndexedForm& other) noexcept
{
    std::swap(vertexCount, other.vertexCount);
    std::swap(vertices, other.vertices);
    std::swap(edgeCount, other.edgeCount);
    std::swap(edges, other.edges);
    std::swap(faceCount, other.faceCount);
    std::swap(faces, other.faces);
}

void QEL_MeshIndexedForm::setVertexCount(int n)
{
    resizeArray(vertices, vertexCount, n, [](QEL_3fPoint* p, std::int32_t m) {
        std::fill(p, p + m, QEL_3fPoint(0.0f, 0.0f, 0.0f));
    });
}

void QEL_MeshIndexedForm::setEdgeCount(int n)
{
    resizeArray(edges, edgeCount, n, [](QEL_EdgeByVertexIndex*, std::int32_t) {});
}

void QEL_MeshIndexedForm::setFaceCount(int n)
{
    resizeArray(faces, faceCount, n, [](QEL_FaceByEdgeIndex*, std::int32_t) {});
}
