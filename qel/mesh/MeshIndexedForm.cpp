#include "qel/mesh/MeshIndexedForm.h"

#include <algorithm>
#include <utility>

namespace {

// Grows an owned array to n fresh entries when n exceeds its capacity; the count becomes n.
template <class T, class Fill>
void resizeArray(T*& array, std::int32_t& count, std::int32_t& capacity, int n, Fill fill)
{
    const std::int32_t m = n < 0 ? 0 : n;
    if (m > capacity) {
        T* fresh = new T[static_cast<std::size_t>(m)];
        fill(fresh, m);
        delete[] array;
        array = fresh;
        capacity = m;
    }
    count = m;
}

template <class T>
T* copyArray(const T* array, std::int32_t count)
{
    if (!array || count <= 0)
        return nullptr;
    T* copy = new T[static_cast<std::size_t>(count)];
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
    : edgeCount(other.edges ? other.edgeCount : 0), edges(copyArray(other.edges, other.edgeCount)),
      m_capacity(edges ? edgeCount : 0)
{
}

QEL_FaceByEdgeIndex& QEL_FaceByEdgeIndex::operator=(const QEL_FaceByEdgeIndex& other)
{
    if (this != &other) {
        QEL_FaceByEdgeIndex copy(other);
        std::swap(edgeCount, copy.edgeCount);
        std::swap(edges, copy.edges);
        std::swap(m_capacity, copy.m_capacity);
    }
    return *this;
}

QEL_FaceByEdgeIndex::~QEL_FaceByEdgeIndex()
{
    delete[] edges;
}

void QEL_FaceByEdgeIndex::setEdgeCount(int n)
{
    resizeArray(edges, edgeCount, m_capacity, n, [](std::int32_t*, std::int32_t) {});
}

QEL_MeshIndexedForm::QEL_MeshIndexedForm(const QEL_MeshIndexedForm& other)
{
    // Members are filled one by one so that a failing allocation frees what was made.
    QEL_MeshIndexedForm copy;
    copy.vertices = copyArray(other.vertices, other.vertexCount);
    copy.vertexCount = copy.m_vertexCapacity = copy.vertices ? other.vertexCount : 0;
    copy.edges = copyArray(other.edges, other.edgeCount);
    copy.edgeCount = copy.m_edgeCapacity = copy.edges ? other.edgeCount : 0;
    copy.faces = copyArray(other.faces, other.faceCount);
    copy.faceCount = copy.m_faceCapacity = copy.faces ? other.faceCount : 0;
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

QEL_MeshIndexedForm::~QEL_MeshIndexedForm()
{
    delete[] vertices;
    delete[] edges;
    delete[] faces;
}

void QEL_MeshIndexedForm::swap(QEL_MeshIndexedForm& other) noexcept
{
    std::swap(vertexCount, other.vertexCount);
    std::swap(vertices, other.vertices);
    std::swap(edgeCount, other.edgeCount);
    std::swap(edges, other.edges);
    std::swap(faceCount, other.faceCount);
    std::swap(faces, other.faces);
    std::swap(m_vertexCapacity, other.m_vertexCapacity);
    std::swap(m_edgeCapacity, other.m_edgeCapacity);
    std::swap(m_faceCapacity, other.m_faceCapacity);
}

void QEL_MeshIndexedForm::setVertexCount(int n)
{
    resizeArray(vertices, vertexCount, m_vertexCapacity, n, [](QEL_3fPoint* p, std::int32_t m) {
        std::fill(p, p + m, QEL_3fPoint(0.0f, 0.0f, 0.0f));
    });
}

void QEL_MeshIndexedForm::setEdgeCount(int n)
{
    resizeArray(edges, edgeCount, m_edgeCapacity, n, [](QEL_EdgeByVertexIndex*, std::int32_t) {});
}

void QEL_MeshIndexedForm::setFaceCount(int n)
{
    resizeArray(faces, faceCount, m_faceCapacity, n, [](QEL_FaceByEdgeIndex*, std::int32_t) {});
}
