// Two halves, chosen by the first byte.
// Elements: random sequences of constructions, copies, assignments and setters on the analysis-result
// kinds held in a few slots, and of additions and removals on two collections. Equality must follow
// the ids the copies keep or draw, states must follow the setters' rules, and a collection must never
// take an entry equal to one it holds.
// Statistics: random arrays (NaN, infinities, ties) through the order statistics and histograms.
// Sorted values never decrease and NaN comes last; a true histogram's bins hold every entry once, in
// sorted order; a refusal before building leaves the result pointer as it was.
#include "FuzzInput.h"
#include "qel/qel.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The id of the newest element, which has no public accessor.
struct IdCounter : QEL_AnalysisResultElement {
    // The static member is reached through derivation, so no IdCounter object is needed. Read it
    // directly after a construction, because the next element that draws an id moves it on.
    static int last() { return m_maxId; }
};

// The slots are few, so the two indices drawn in each step of runElements often name the same
// slot, and self-copies and self-assignments get their turn.
constexpr int kSlots = 6;

// What the fuzzer believes about an element pointer: its object and that object's id.
struct Held {
    // Several Held may point to one object, after a slot-to-slot assignment or an addition to a
    // collection. Their ids must then change together, which Elements::renamed takes care of.
    QEL_AnalysisResultElement_ptr ptr;
    // Means nothing while ptr is null: clearing a slot leaves the old number here.
    int id = 0;
};

// The real objects and the model of them, side by side. Each step of runElements applies the same
// operation to both, and checkElements then compares them.
struct Elements {
    Held slot[kSlots];
    QEL_AnalysisResult collection[2];
    // Parallel to each collection's entries.
    std::vector<Held> entries[2];

    // An assignment gives the target object the source's id: wherever it is held.
    void renamed(const QEL_AnalysisResultElement* object, int id)
    {
        // No early exit after a match, since the same object can sit in more than one slot. If
        // slots 0 and 3 share it, both ids must be rewritten, or the next comparison would fail.
        for (Held& h : slot)
            if (h.ptr.DataPtr() == object)
                h.id = id;
        // Objects held by the collections are the same ones the slots held when they were added,
        // so an assignment through a slot shows up here too.
        for (auto& list : entries)
            for (Held& h : list)
                if (h.ptr.DataPtr() == object)
                    h.id = id;
    }
};

// The equality the library is expected to show, worked out from the model alone.
bool sameEntry(const Held& a, const Held& b)
{
    // Nulls are settled before the ids are looked at, because a cleared Held still carries its old
    // id. Two nulls are equal, and a null never equals an element.
    if (a.ptr.IsNull() || b.ptr.IsNull())
        return a.ptr.IsNull() && b.ptr.IsNull();
    // Compares ids and not addresses: a copy that kept its source's id is a different object but
    // counts as equal.
    return a.id == b.id;
}

QEL_3dPoint point(FuzzInput& in) { return QEL_3dPoint(in.number(), in.number(), in.number()); }

// Zero to four points, so that setGraph also meets empty lists and pairs of unequal length.
ListOfQEL_3dPoint points(FuzzInput& in)
{
    ListOfQEL_3dPoint list;
    const int n = in.smallInt(0, 4);
    for (int i = 0; i < n; ++i)
        list.Append(point(in));
    return list;
}

QEL_wString text(FuzzInput& in)
{
    // With so few texts the same one is often drawn twice, which reaches the branch where setText
    // changes nothing.
    static const wchar_t* const texts[] = {L"", L"a", L"b", L"12.5 mm"};
    return QEL_wString(texts[in.index(4)]);
}

// The state a modification must leave: 1 stays 1 and every other value becomes 2. This holds for a
// deleted element too, so 3 turns into 2.
int afterModified(int state) { return state == 1 ? 1 : 2; }

// The numbers are those getType() returns, on which copyOf, assign and edit choose their casts.
// The caller takes over the new object by handing it to a smart pointer's Create.
QEL_AnalysisResultElement* make(int kind)
{
    switch (kind) {
    case 0: return new QEL_AnalysisResultElement;
    case 1: return new QEL_AnalysisResultLabel;
    case 2: return new QEL_AnalysisResultDistanceLabel;
    case 3: return new QEL_AnalysisResultGraphOnCurve;
    default: return new QEL_AnalysisResultGraphOnNet;
    }
}

// A copy by the kind's own copy constructor; whether it keeps the id.
QEL_AnalysisResultElement* copyOf(const QEL_AnalysisResultElement& e, bool& keepsId)
{
    // Holds for every kind but 3, whose case sets it to false.
    keepsId = true;
    switch (e.getType()) {
    case 1: return new QEL_AnalysisResultLabel(static_cast<const QEL_AnalysisResultLabel&>(e));
    case 2: return new QEL_AnalysisResultDistanceLabel(static_cast<const QEL_AnalysisResultDistanceLabel&>(e));
    // A copied graph on a curve draws a fresh id, so the caller has to ask IdCounter for it and
    // not reuse the source's.
    case 3: keepsId = false; return new QEL_AnalysisResultGraphOnCurve(static_cast<const QEL_AnalysisResultGraphOnCurve&>(e));
    case 4: return new QEL_AnalysisResultGraphOnNet(static_cast<const QEL_AnalysisResultGraphOnNet&>(e));
    default: return new QEL_AnalysisResultElement(e);
    }
}

// Assignment by the kind's own operator when both are of one kind, else as elements.
void assign(QEL_AnalysisResultElement& target, const QEL_AnalysisResultElement& source)
{
    // The qualified call picks the base operator, so only the part common to all kinds is assigned
    // and the target keeps its own type. Kind 0 goes this way as well, since the base operator is
    // its own.
    if (target.getType() != source.getType() || target.getType() == 0) {
        target.QEL_AnalysisResultElement::operator=(source);
        return;
    }
    // Both types are equal from here on, which is what makes the casts of target and source fit.
    switch (target.getType()) {
    case 1: static_cast<QEL_AnalysisResultLabel&>(target) = static_cast<const QEL_AnalysisResultLabel&>(source); break;
    case 2: static_cast<QEL_AnalysisResultDistanceLabel&>(target) = static_cast<const QEL_AnalysisResultDistanceLabel&>(source); break;
    case 3: static_cast<QEL_AnalysisResultGraphOnCurve&>(target) = static_cast<const QEL_AnalysisResultGraphOnCurve&>(source); break;
    default: static_cast<QEL_AnalysisResultGraphOnNet&>(target) = static_cast<const QEL_AnalysisResultGraphOnNet&>(source); break;
    }
}

// The setters of each kind, with the state each must leave.
void edit(QEL_AnalysisResultElement& e, FuzzInput& in)
{
    // State and visibility are read before the setter runs, because every rule below is stated
    // relative to them.
    const int before = e.getState();
    const bool visible = e.isVisible();
    // Values 0 to 4 are setters common to all kinds and return from the switch. Value 5 falls
    // through to the kind's own setters, of which kinds 0 and 4 have none here.
    switch (in.byte() % 6) {
    case 0: {
        const int s = in.smallInt(-1, 4);
        e.setState(s);
        // The state is stored as given, even -1 or 4, and 3 alone counts as deleted.
        FUZZ_CHECK(e.getState() == s && e.isDeleted() == (s == 3));
        return;
    }
    case 1: e.setModified(); FUZZ_CHECK(e.getState() == afterModified(before)); return;
    case 2: e.setDeleted(); FUZZ_CHECK(e.getState() == 3 && e.isDeleted()); return;
    case 3: {
        const bool v = in.byte() & 1;
        e.setVisible(v);
        FUZZ_CHECK(e.isVisible() == v);
        // Setting the visibility it already has must leave the state alone, while a real change
        // counts as a modification. Hiding a visible element takes state 0 to 2, but state 1 stays
        // 1.
        FUZZ_CHECK(e.getState() == (v == visible ? before : afterModified(before)));
        return;
    }
    case 4: {
        const int id = in.smallInt(-3, 3);
        e.setGraphNodeId(id);
        e.setDisplayId(static_cast<unsigned long>(in.index(1000)));
        // Neither the graph node id nor the display id counts as a modification, so state and
        // visibility must be untouched.
        FUZZ_CHECK(e.getGraphNodeId() == id && e.getState() == before && e.isVisible() == visible);
        return;
    }
    default: break;
    }
    // The kind's own setters.
    if (e.getType() == 1) {
        auto& label = static_cast<QEL_AnalysisResultLabel&>(e);
        if (in.byte() & 1) {
            const QEL_3dPoint p = point(in);
            // Compared before the setter runs, as afterwards the label would already hold the new
            // position. Setting an equal position must not mark the label as modified.
            const bool changes = p != label.getPosition();
            label.setPosition(p);
            FUZZ_CHECK(e.getState() == (changes ? afterModified(before) : before));
        } else {
            const QEL_wString t = text(in);
            const bool changes = t != label.getText();
            label.setText(t);
            FUZZ_CHECK(label.getText() == t);
            FUZZ_CHECK(e.getState() == (changes ? afterModified(before) : before));
        }
    } else if (e.getType() == 2) {
        auto& label = static_cast<QEL_AnalysisResultDistanceLabel&>(e);
        QEL_3dPoint a, b;
        // Unlike the plain label, the setters in cases 0, 1 and 3 mark the element as modified
        // even if the new value equals the old one. They share the check after the switch.
        switch (in.byte() % 4) {
        case 0: label.setPositions(point(in), point(in)); break;
        case 1: {
            const QEL_3dPoint p = point(in), q = point(in);
            label.setProjection(p, q);
            FUZZ_CHECK(label.getProjection(a, b));
            // The first projection point must come back equal to the one set, unless it has a NaN
            // coordinate, since NaN compares unequal to itself.
            FUZZ_CHECK(!(a != p && !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z)));
            break;
        }
        case 2: {
            const bool on = in.byte() & 1;
            // This overload only switches the projection on or off. It leaves the state alone, so
            // the case returns before the shared check that expects a modification.
            label.setProjection(on);
            FUZZ_CHECK(e.getState() == before);
            FUZZ_CHECK(label.getProjection(a, b) == on);
            return;
        }
        default: label.setText(text(in)); break;
        }
        FUZZ_CHECK(e.getState() == afterModified(before));
    } else if (e.getType() == 3) {
        auto& graph = static_cast<QEL_AnalysisResultGraphOnCurve&>(e);
        ListOfQEL_3dPoint oldBase, oldGraph;
        // Whether a graph was there already, and its points, are kept to prove that a refused
        // setGraph changes nothing.
        const bool had = graph.getGraph(oldBase, oldGraph);
        const ListOfQEL_3dPoint base = points(in), other = points(in);
        graph.setGraph(base, other);
        ListOfQEL_3dPoint newBase, newGraph;
        const bool has = graph.getGraph(newBase, newGraph);
        FUZZ_CHECK(!has || newBase.size() == newGraph.size());
        // A graph is accepted only when both lists are non-empty and of one length. Three base
        // points with three others pass; three with two, or none with none, are refused and the
        // old graph must remain.
        if (base.size() > 0 && other.size() == base.size()) {
            // Compared bit by bit, so that points with NaN coordinates still match themselves.
            FUZZ_CHECK(has && sameElementBits(newBase, base) && sameElementBits(newGraph, other));
            FUZZ_CHECK(e.getState() == afterModified(before));
        } else {
            FUZZ_CHECK(has == had && e.getState() == before);
            FUZZ_CHECK(!had || (sameElementBits(newBase, oldBase) && sameElementBits(newGraph, oldGraph)));
        }
        // The display switches come after the state checks, so they cannot disturb them.
        graph.setShowAsPoints(in.byte() & 1);
        graph.setShowBaseline(in.byte() & 1);
    }
}

// Indexed by getType(), so the order must follow the kind numbers used in make.
const char* const kKindNames[] = {"QEL_AnalysisResultElement", "QEL_AnalysisResultLabel",
                                  "QEL_AnalysisResultDistanceLabel", "QEL_AnalysisResultGraphOnCurve",
                                  "QEL_AnalysisResultGraphOnNet"};

// Runs after every step and compares the library's view with the model's, so a mismatch is caught
// at the operation that caused it.
void checkElements(Elements& s)
{
    for (const Held& h : s.slot)
        if (h.ptr.IsValid()) {
            const int type = h.ptr->getType();
            FUZZ_CHECK(type >= 0 && type <= 4 && std::strcmp(h.ptr->IsA(), kKindNames[type]) == 0);
        }
    for (int i = 0; i < kSlots; ++i) {
        // All ordered pairs are tried, each slot with itself and null slots included, so equality
        // must also be reflexive and symmetric.
        for (int j = 0; j < kSlots; ++j) {
            const bool equal = s.slot[i].ptr == s.slot[j].ptr;
            FUZZ_CHECK(equal == sameEntry(s.slot[i], s.slot[j]));
            // The elements' own operator is tried only when both pointers are set, because it
            // dereferences them.
            if (s.slot[i].ptr.IsValid() && s.slot[j].ptr.IsValid())
                FUZZ_CHECK((*s.slot[i].ptr != *s.slot[j].ptr) == !equal);
        }
    }
    for (int c = 0; c < 2; ++c) {
        const std::vector<Held>& list = s.entries[c];
        FUZZ_CHECK(s.collection[c].getNbOfElements() == list.size());
        // Entries are unequal when added; an assignment to a held element may make two equal
        // later, which addElement's refusals then follow (the model's list says which).
        for (size_t k = 0; k < list.size(); ++k)
            FUZZ_CHECK(s.collection[c].getElement(k).DataPtr() == list[k].ptr.DataPtr());
        // An index one past the last entry must give a null pointer.
        FUZZ_CHECK(s.collection[c].getElement(list.size()).IsNull());
    }
}

void runElements(FuzzInput& in)
{
    Elements s;
    int steps = 0;
    while (!in.empty() && steps++ < 48) {
        const int i = in.smallInt(0, kSlots - 1);
        const int j = in.smallInt(0, kSlots - 1);
        const int c = in.byte() & 1;
        Held& target = s.slot[i];
        const Held& source = s.slot[j];
        // Editing takes two of the ten values and so comes up twice as often as any other single
        // operation.
        switch (in.byte() % 10) {
        case 0:
            target.ptr.Create(make(in.smallInt(0, 4)));
            // Must follow make at once, while the new element is still the newest one.
            target.id = IdCounter::last();
            break;
        case 1:
            if (source.ptr.IsValid()) {
                bool keepsId = true;
                QEL_AnalysisResultElement* copy = copyOf(*source.ptr, keepsId);
                const int id = keepsId ? source.id : IdCounter::last();
                FUZZ_CHECK(copy->getType() == source.ptr->getType());
                // The type check above has to come first. When both indices name one slot, Create
                // replaces the very pointer that source refers to.
                target.ptr.Create(copy);
                target.id = id;
            }
            break;
        case 2:
            if (target.ptr.IsValid() && source.ptr.IsValid()) {
                const int type = target.ptr->getType();
                assign(*target.ptr, *source.ptr);
                FUZZ_CHECK(target.ptr->getType() == type);
                // The assignment copied the source's id into the object itself, so every Held that
                // points to the object has to learn of it, not just this slot.
                s.renamed(target.ptr.DataPtr(), source.id);
            }
            break;
        // Shares the object and does not copy it: a later edit through one slot is seen through
        // the other.
        case 3: target = source; break;
        case 4: target.ptr.Clear(); break;
        case 5:
        case 6:
            if (target.ptr.IsValid())
                edit(*target.ptr, in);
            break;
        case 7: {
            // One draw in four offers a null entry, and the target slot may be null as well. By
            // sameEntry's rule a collection can hold at most one null.
            const Held entry = (in.byte() & 3) ? target : Held();
            // Decided from the model before the real addition. Whether the library agreed shows in
            // the entry count and pointers that checkElements compares.
            bool present = false;
            for (const Held& h : s.entries[c])
                present = present || sameEntry(h, entry);
            s.collection[c].addElement(entry.ptr);
            if (!present)
                s.entries[c].push_back(entry);
            break;
        }
        case 8: {
            // Reaches up to two places past the end. With three entries k runs from 0 to 4, and
            // removing at 3 or 4 must change nothing.
            const size_t k = in.index(s.entries[c].size() + 2);
            s.collection[c].removeElementI(k);
            if (k < s.entries[c].size())
                s.entries[c].erase(s.entries[c].begin() + static_cast<std::ptrdiff_t>(k));
            break;
        }
        default:
            if (in.byte() & 1) {
                s.collection[c].clear();
                s.entries[c].clear();
            } else {
                // The copied collection must hold the same element objects as the other one, since
                // checkElements compares addresses. Visibility and scaling are set afterwards and
                // must leave the entries alone.
                s.collection[c] = s.collection[1 - c];
                s.entries[c] = s.entries[1 - c];
                s.collection[c].setVisible(in.byte() & 1);
                s.collection[c].setScalingFactor(in.number());
            }
            break;
        }
        checkElements(s);
    }
}

// The lower end is included and the upper one is not: 0.249999 passes and 0.25 fails. NaN fails
// both comparisons and is refused.
bool validFraction(double f) { return f >= 0.0 && f < 0.25; }

double fraction(FuzzInput& in)
{
    static const double choices[] = {0.0, 0.1, 0.2, 0.249999, 0.25, -0.1, 0.05, 1.0 / 3.0};
    const uint8_t b = in.byte();
    // About three bytes in four pick from the table, which mixes accepted values with refused ones
    // on and beyond the limits. The rest take an arbitrary number.
    return b < 200 ? choices[b % 8] : in.number();
}

// Checks the sorted order against the unsorted input v, which must be the very array s was
// prepared from.
void checkSorted(const QEL_ValueStatistics& s, const std::vector<double>& v)
{
    const size_t n = v.size();
    std::vector<bool> seen(n, false);
    for (size_t k = 0; k < n; ++k) {
        const size_t i = s.getNthSortedIndex(k, false);
        // Each of the n positions must give an index below n not met before, which together makes
        // the sorted indices a permutation of the input.
        FUZZ_CHECK(i < n && !seen[i]);
        seen[i] = true;
        // Compared by bits, as a NaN would not equal itself.
        FUZZ_CHECK(sameBits(s.getNthSortedValue(k, false), v[i]));
        // Descending order must be the exact mirror of ascending order, ties included. With three
        // values, ascending position 0 is descending position 2.
        FUZZ_CHECK(s.getNthSortedIndex(n - 1 - k, true) == i);
        if (k > 0) {
            const double a = s.getNthSortedValue(k - 1, false), b = v[i];
            // NaN only after NaN; numbers never decrease.
            FUZZ_CHECK(!std::isnan(a) || std::isnan(b));
            FUZZ_CHECK(std::isnan(a) || std::isnan(b) || a <= b);
        }
    }
    // Past the end, the index lookup gives this marker and the value lookup gives QEL_UNSET.
    FUZZ_CHECK(s.getNthSortedIndex(n, false) == static_cast<size_t>(-2));
    FUZZ_CHECK(s.getValue(n) == QEL_UNSET);
}

// complete is what createHistogram returned. When it is false, the bins may leave out entries, but
// those they hold must still be consecutive.
void checkHistogram(const QEL_ValueStatistics& s, const QEL_Histogram& h, size_t n, bool complete)
{
    FUZZ_CHECK(h.getOwner() == &s);
    // The sorted position at which the next non-empty bin must begin. With counts 2, 0 and 3 the
    // bins begin at 0, nowhere and 2, and next ends at 5.
    size_t next = 0;
    for (size_t b = 0; b < h.getBinCount(); ++b) {
        const QEL_HistogramBin_ptr bin = h.getBin(b);
        FUZZ_CHECK(bin.IsValid());
        const size_t count = bin->getElementCount();
        const QEL_Interval range = h.getValueRangeOfBin(b);
        if (count == 0) {
            FUZZ_CHECK(bin->getIndexOfFirstElement() == static_cast<size_t>(-2) && !range.isValid());
            continue;
        }
        // Since next never exceeds n, the subtraction cannot wrap around.
        FUZZ_CHECK(bin->getIndexOfFirstElement() == next && count <= n - next);
        FUZZ_CHECK(range[0] <= range[1]);
        next += count;
    }
    FUZZ_CHECK(h.getBin(h.getBinCount()).IsNull());
    FUZZ_CHECK(!complete || next == n);
}

void runStatistics(FuzzInput& in)
{
    // Up to 79 values, and none at all is possible, which prepare must refuse.
    std::vector<double> v(in.index(80));
    for (double& x : v)
        x = in.number();
    QEL_ValueStatistics s;
    const bool prepared = s.prepare(v.size(), v.data());
    // Only an empty array is refused; NaN and infinities are accepted here and matter later for
    // the histogram.
    FUZZ_CHECK(prepared == !v.empty() && s.isValid() == prepared);
    if (!prepared) {
        FUZZ_CHECK(s.getMedianValue() == QEL_UNSET && s.getMeanValue() == QEL_UNSET);
    } else {
        checkSorted(s, v);
        // Added up in input order, because floating-point sums depend on the order and the mean is
        // compared bit by bit.
        double sum = 0.0;
        for (double x : v)
            sum += x;
        const double mean = sum / static_cast<double>(v.size());
        // NaN results may differ in their bits, so any NaN is taken as equal to any other.
        FUZZ_CHECK(sameBits(s.getMeanValue(), mean) || (std::isnan(mean) && std::isnan(s.getMeanValue())));
        // A copy outlives its source.
        auto* source = new QEL_ValueStatistics(s);
        QEL_ValueStatistics copy(*source);
        source->Release();
        checkSorted(copy, v);
    }

    QEL_Histogram_ptr result;
    // Starting with a real object lets a refusal be told from a replacement by the address alone.
    result.Create(new QEL_Histogram);
    int rounds = 0;
    while (!in.empty() && rounds++ < 6) {
        const int mode = in.smallInt(-1, 3);
        const double fractions[2] = {fraction(in), fraction(in)};
        const size_t bins = in.index(24);
        const QEL_Histogram* before = result.DataPtr();
        const bool ok = s.createHistogram(mode, fractions, bins, result);
        // Starts false for an empty array, which also keeps the sorted-value lookup below from
        // being reached with v.size() - 1 wrapped around.
        bool finite = prepared;
        for (double x : v)
            finite = finite && std::isfinite(x);
        // Finite values can still have an infinite spread: 1e308 minus -1e308 overflows, and such
        // data must be refused.
        finite = finite && std::isfinite(s.getNthSortedValue(v.size() - 1, false) - s.getNthSortedValue(0, false));
        const bool refused = bins == 0 || !validFraction(fractions[0]) || !validFraction(fractions[1]) || !finite;
        if (refused) {
            FUZZ_CHECK(!ok && result.DataPtr() == before);
        } else {
            // Once the arguments are acceptable a new histogram must be delivered even if ok is
            // false; ok then only tells whether every entry found a bin.
            FUZZ_CHECK(result.IsValid() && result.DataPtr() != before);
            checkHistogram(s, *result, v.size(), ok);
        }
        // Any kept histogram stays readable while the statistics are prepared anew.
        if (in.byte() % 4 == 0 && !v.empty()) {
            const size_t keep = in.index(v.size()) + 1;
            // Prepares from the first keep values, and v is cut to the same length afterwards so
            // that it matches the statistics again in this check and the next rounds.
            FUZZ_CHECK(s.prepare(keep, v.data()));
            v.resize(keep);
            for (size_t b = 0; b < result->getBinCount(); ++b)
                (void)result->getValueRangeOfBin(b);
            checkSorted(s, v);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // An odd first byte runs the statistics, an even one the elements.
    if (in.byte() & 1)
        runStatistics(in);
    else
        runElements(in);
    return 0;
}
