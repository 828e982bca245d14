// The impact operator exchanging its references for moved copies, objects of other kinds and
// sizes, nulls and lists of other lengths, under random scales, shifts, reflections, orientations
// and keep-ratio settings: nothing may crash, the binding record stays bit for bit, marks are never
// taken back and are set only for objects bound to a listed reference, a position changes only to
// the new object of a pair whose old object stood there, the two-list form leaves the parameter
// maps alone, and the one-list form writes finite maps (the identity under default settings).
#include "FuzzImpactObjects.h"
#include "operators/ImpactOperatorAccess.h"
#include "qel/math/Transformation3d.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace impact_fuzz;
using Access = qel_detail::ImpactOperatorAccess;

// Fills the geometry list at the start and the reference list at the start and on later resets.
// The list may be empty and may hold nulls or repeated kinds, so no caller may count on an element
// being there.
ListOfQEL_Geometry3d_ptr someObjects(FuzzInput& in)
{
    ListOfQEL_Geometry3d_ptr list;
    const size_t n = in.index(5);
    for (size_t k = 0; k < n; ++k)
        list.Append(in.byte() % 3 == 0 ? own(new QEL_Vertex3d(nearPoint(in))) : object(in));
    return list;
}

// A moved copy of a reference (the edited reference a host hands in), or any other object.
QEL_Geometry3d_ptr replacementFor(FuzzInput& in, const QEL_Geometry3d_ptr& current)
{
    // The null test comes first because clone() below goes through the pointer; a null current
    // object therefore takes no byte from the input.
    if (current.IsNull() || in.byte() % 3 == 0)
        return object(in);
    // The result of transform is dropped on purpose: a copy that could not be moved is still a
    // distinct object to hand in, and a null clone is returned as a null replacement.
    QEL_Geometry3d_ptr copy(current->clone());
    if (!copy.IsNull())
        (void)copy->transform(QEL_Transformation3d(nearPoint(in) - QEL_3dPoint::Origin));
    return copy;
}

// The operator's state around one exchange. One is taken just before the call and one just after,
// and the checks compare the two.
struct Snapshot {
    ListOfQEL_Geometry3d_ptr references;
    QEL_ListOfBool marks;
    double map1d[2][2];
    double map2d[3][3];

    explicit Snapshot(const QEL_ImpactOperator& op)
        : references(Access::referenceObjects(op)), marks(Access::affectedObjects(op))
    {
        Access::parameterMap1d(op).fetchMatrixForm(map1d);
        Access::parameterMap2d(op).fetchMatrixForm(map2d);
    }
};

// M is deduced from the array, so one template serves both the 2x2 and the 3x3 map.
template <size_t M>
bool finite(const double (&m)[M][M])
{
    for (const auto& row : m)
        for (double x : row)
            if (!std::isfinite(x))
                return false;
    return true;
}

template <size_t M>
bool sameMatrix(const double (&a)[M][M], const double (&b)[M][M])
{
    // The parameters are references to arrays, so sizeof covers the whole matrix, not a pointer.
    // Comparing bytes lets a NaN entry equal itself, while 0.0 and -0.0 differ.
    return std::memcmp(a, b, sizeof a) == 0;
}

// Whether some kind entry of reference r holds the object.
bool entryHolds(const QEL_ImpactOperator& op, size_t r, const QEL_Geometry3d_ptr& object)
{
    // Compares addresses, not shapes. A null object matches as soon as one of the kind entries at
    // r is null.
    const QEL_Geometry3d* p = object.DataPtr();
    return Access::referenceVertices(op)[r].DataPtr() == p || Access::referencePolylines(op)[r].DataPtr() == p ||
           Access::referenceMeshes(op)[r].DataPtr() == p || Access::referenceCurves(op)[r].DataPtr() == p ||
           Access::referenceSurfaces(op)[r].DataPtr() == p || Access::referenceFaces(op)[r].DataPtr() == p ||
           Access::referenceMultiFaces(op)[r].DataPtr() == p;
}

// Membership by address: an equal but separate clone does not count, and a null object is found
// when the list holds a null.
bool listed(const ListOfQEL_Geometry3d_ptr& list, const QEL_Geometry3d_ptr& object)
{
    for (size_t k = 0; k < list.size(); ++k)
        if (list[k].DataPtr() == object.DataPtr())
            return true;
    return false;
}

// The binding record, which an exchange never touches.
struct Record {
    // The four vectors run in parallel, one element per entry of the operator's point reference
    // list.
    std::vector<QEL_ListOfSizeType> governing;
    std::vector<QEL_ListOfDouble> u, v;
    std::vector<ListOfQEL_3dPoint> local;

    explicit Record(const QEL_ImpactOperator& op)
    {
        for (size_t i = 0; i < Access::pointReference(op).size(); ++i) {
            governing.push_back(Access::pointReference(op, i));
            u.push_back(Access::paramU(op, i));
            v.push_back(Access::paramV(op, i));
            local.push_back(Access::localCoordinates(op, i));
        }
    }

    void checkKept(const QEL_ImpactOperator& op) const
    {
        // The count is checked before the loop, which indexes the operator's lists by the recorded
        // size.
        FUZZ_CHECK(Access::pointReference(op).size() == governing.size());
        for (size_t i = 0; i < governing.size(); ++i) {
            FUZZ_CHECK(sameElementBits(Access::pointReference(op, i), governing[i]));
            FUZZ_CHECK(sameElementBits(Access::paramU(op, i), u[i]));
            FUZZ_CHECK(sameElementBits(Access::paramV(op, i), v[i]));
            FUZZ_CHECK(sameElementBits(Access::localCoordinates(op, i), local[i]));
        }
    }
};

// Runs after failed exchanges too: whatever a refused call did change must still obey the pairing
// and marking rules. Only the block under ok asks for more.
void checkExchange(const QEL_ImpactOperator& op, const Snapshot& before, const ListOfQEL_Geometry3d_ptr& oldList,
                   const ListOfQEL_Geometry3d_ptr& newList, bool ok)
{
    const ListOfQEL_Geometry3d_ptr& now = Access::referenceObjects(op);
    FUZZ_CHECK(now.size() == before.references.size());
    for (size_t r = 0; r < now.size(); ++r) {
        if (now[r].DataPtr() == before.references[r].DataPtr())
            continue;
        // The lists may differ in length, so only complete pairs are searched. An old object may
        // be listed twice: with pairs A to B and A to C, a position that held A may now hold
        // either B or C.
        bool paired = false;
        for (size_t i = 0; i < oldList.size() && i < newList.size(); ++i)
            paired = paired || (oldList[i].DataPtr() == before.references[r].DataPtr() &&
                                newList[i].DataPtr() == now[r].DataPtr());
        FUZZ_CHECK(paired);
        FUZZ_CHECK(entryHolds(op, r, now[r]));
    }
    // Success promises more than legal changes: the lengths match and each new object, null
    // included, stands somewhere among the references.
    if (ok) {
        FUZZ_CHECK(oldList.size() == newList.size());
        for (size_t i = 0; i < newList.size(); ++i)
            FUZZ_CHECK(listed(now, newList[i]));
    }
    const QEL_ListOfBool& marks = Access::affectedObjects(op);
    FUZZ_CHECK(marks.size() == before.marks.size());
    for (size_t g = 0; g < marks.size(); ++g) {
        if (before.marks[g])
            FUZZ_CHECK(marks[g]);
        if (!marks[g] || before.marks[g])
            continue;
        // A new mark needs a reason from the state before the call, as the current list may
        // already hold the new objects. With references A, B, C and used indices 0 and 2, listing
        // C as old justifies the mark, while listing only B does not.
        const QEL_ListOfSizeType& used = Access::usedReferences(op, g);
        bool bound = false;
        for (size_t k = 0; k < used.size(); ++k)
            bound = bound || (used[k] < before.references.size() && listed(oldList, before.references[used[k]]));
        FUZZ_CHECK(bound);
    }
}

// Mirrors what setRandomly has passed to the operator, so that the expected maps can be judged
// without asking it.
struct Settings {
    double scale[2] = {1, 1}, shift[2] = {0, 0};
    bool reflection = false, flip = false, keepRatio = true;
    int turns = 0;

    bool plain() const
    {
        // Exact comparison works because the setters mostly draw quarters, which doubles hold
        // exactly: 4 / 4.0 is 1. As keepRatio starts true, this holds only after a step has
        // switched it off. Turns of -4, 0 or 4 all count as none.
        return scale[0] == 1 && scale[1] == 1 && shift[0] == 0 && shift[1] == 0 && !reflection && !flip &&
               !keepRatio && turns % 4 == 0;
    }
};

void setRandomly(FuzzInput& in, QEL_ImpactOperator& op, Settings& s)
{
    switch (in.byte() % 5) {
    case 0:
        // Most draws are small quarters, zero among them; the remaining byte values take an
        // arbitrary number instead.
        for (int d = 0; d < 2; ++d)
            s.scale[d] = in.byte() < 200 ? in.smallInt(0, 12) / 4.0 : in.number();
        op.setParameterScale(s.scale);
        break;
    case 1:
        for (int d = 0; d < 2; ++d)
            s.shift[d] = in.byte() < 200 ? in.smallInt(-4, 4) / 4.0 : in.number();
        op.setParameterShift(s.shift);
        break;
    case 2:
        // The cast to long long keeps the subtraction signed. A drawn 0 gives -2147483647, and the
        // largest index below the bound gives 2147483646, so the result fits an int.
        s.turns = in.byte() < 200 ? in.smallInt(-5, 5) : static_cast<int>(static_cast<long long>(in.index(0xFFFFFFFEu)) - 0x7FFFFFFF);
        s.flip = in.byte() % 2;
        op.setOrientation(s.turns, s.flip);
        break;
    case 3:
        s.reflection = in.byte() % 2;
        op.setParameterReflection(s.reflection);
        break;
    default:
        s.keepRatio = in.byte() % 2;
        op.setKeepRatio(s.keepRatio);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_ImpactOperator op;
    Settings settings;
    op.setExtensionUsage(in.byte() % 2);
    op.setGeometryObjects(someObjects(in));
    op.setReferenceObjects(someObjects(in));
    for (int step = 0; step < 10 && !in.empty(); ++step) {
        // Action 0 changes a setting, 1 sets new references, 2 exchanges the whole list, and 3 to
        // 5 exchange chosen pairs.
        const int action = in.byte() % 6;
        if (action == 0) {
            setRandomly(in, op, settings);
            continue;
        }
        if (action == 1) {
            // The settings record is not reset here, so the identity check further down relies on
            // the operator keeping its settings when it gets new references.
            op.setReferenceObjects(someObjects(in));
            continue;
        }
        // Held by value because it serves as the old list in the checks after the operator's own
        // list has changed.
        const ListOfQEL_Geometry3d_ptr current = Access::referenceObjects(op);
        ListOfQEL_Geometry3d_ptr oldList, newList;
        if (action == 2) {
            // The whole list, edited copies and strangers.
            for (size_t r = 0; r < current.size(); ++r)
                newList.Append(replacementFor(in, current[r]));
            // An extra object makes the lengths differ, for instance four new objects for three
            // references, and the call must then return false.
            if (in.byte() % 8 == 0)
                newList.Append(object(in));
        } else {
            // The count may exceed the number of references, so repeated old objects occur, and a
            // pair can be offered even when there are no references.
            const size_t n = in.index(current.size() + 2);
            for (size_t k = 0; k < n; ++k) {
                // The size test guards the index draw against an empty list; otherwise an
                // unrelated object stands in as the old one.
                const QEL_Geometry3d_ptr old =
                    current.size() > 0 && in.byte() % 6 != 0 ? current[in.index(current.size())] : object(in);
                oldList.Append(old);
                newList.Append(replacementFor(in, old));
            }
            if (in.byte() % 8 == 0)
                newList.Append(object(in));
        }
        // Both records are taken after the lists are built, directly before the call, so any
        // difference comes from the exchange.
        const Snapshot before(op);
        const Record record(op);
        const bool whole = action == 2;
        const bool ok = whole ? op.replaceReferenceObjects(newList) : op.replaceReferenceObjects(oldList, newList);
        record.checkKept(op);
        checkExchange(op, before, whole ? current : oldList, newList, ok);
        const Snapshot after(op);
        if (whole) {
            // Checked whatever the call returned: even a refused whole-list exchange must leave
            // finite maps.
            FUZZ_CHECK(finite(after.map1d) && finite(after.map2d));
            if (settings.plain()) {
                FUZZ_CHECK(Access::parameterMap1d(op).isIdentity());
                FUZZ_CHECK(Access::parameterMap2d(op).isIdentity());
            }
            // One-way rule: the side may be flipped only if a flip was requested, but a requested
            // flip need not show.
            FUZZ_CHECK(!Access::flipSide(op) || settings.flip);
        } else {
            FUZZ_CHECK(sameMatrix(after.map1d, before.map1d) && sameMatrix(after.map2d, before.map2d));
        }
    }
    return 0;
}
