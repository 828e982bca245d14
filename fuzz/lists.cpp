// Random sequences of list operations, values often taken from the list itself, checked after
// every step against a plain model: the elements, the capacity by the 1.5 growth rule, the
// searches, and for smart pointers the reference count of every object.
#include "FuzzInput.h"
#include "qel/foundation/List.h"

#include <algorithm>
#include <vector>

namespace {

// Drives two lists, one of doubles and one of smart pointers, through operations decoded from the
// input bytes, and mirrors each one in a Subject that holds the expected elements and capacity.
// Each turn of the entry loop picks one list by a byte, runs step on it and then check. The traits
// supply what differs between the lists: how a number is drawn, turned into an element and
// compared. List, model and predicted capacity live on from step to step, so a branch of step has
// to change them together.
class FuzzObject : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(FuzzObject, QEL_BaseUnknown)
};
QEL_IMPLEMENT_CLASS(FuzzObject)

constexpr size_t kMaxSize = 80;
constexpr int kObjects = 4;

// Capacity 4 with 5 needed gives 6, but with 20 needed it gives 20. From 0 or 1 the rule adds
// nothing, so there the needed size decides.
size_t grown(size_t capacity, size_t needed)
{
    const size_t rule = capacity + capacity / 2;
    return needed > rule ? needed : rule;
}

// One list under test with its model. Model elements are kept as doubles; for the smart-pointer
// list they are object numbers (-1 for empty).
template <class T, class Traits>
struct Subject {
    QEL_List<T> list{0};
    std::vector<double> model;
    // Predicted, not read from the list. It rises through grow and returns to 0 only when
    // RemoveAll drops the storage; removals and shrinking leave it alone.
    size_t capacity = 0;

    // Takes the final element count, not the number of added elements.
    void grow(size_t needed)
    {
        if (needed > capacity)
            capacity = grown(capacity, needed);
    }

    void step(FuzzInput& in, Traits& traits)
    {
        const size_t n = model.size();
        // A value: fresh, or an element of the list itself.
        const bool alias = n > 0 && in.byte() % 2 == 0;
        // For an empty list k is not used, because alias is then false.
        const size_t k = in.index(n);
        const double fresh = traits.fresh(in);
        // Copied as a number before the operation, so the model keeps the right value even when
        // the list moves or overwrites the element that value refers to.
        const double v = alias ? model[k] : fresh;
        const T freshValue = traits.make(fresh);
        // No copy is made here: with alias set, the operation gets a reference into the very
        // storage it may shift, reallocate or erase.
        const T& value = alias ? list[k] : freshValue;

        switch (in.byte() % 12) {
        case 0:
        case 1:
            if (n < kMaxSize) {
                grow(n + 1);
                list.Append(value);
                model.push_back(v);
            }
            break;
        case 2:
            if (n < kMaxSize) {
                grow(n + 1);
                list.Prepend(value);
                model.insert(model.begin(), v);
            }
            break;
        case 3:
            if (n < kMaxSize) {
                // Drawing from n + 1 positions includes at == n, insertion behind the last
                // element.
                const size_t at = in.index(n + 1);
                grow(n + 1);
                list.InsertAt(at, value);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), v);
            }
            break;
        case 4:
            if (n > 0) {
                const size_t at = in.index(n);
                list.RemovePosition(at);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 5:
            if (n > 0) {
                if (in.byte() % 2) {
                    list.RemoveStart();
                    model.erase(model.begin());
                } else {
                    list.RemoveEnd();
                    model.pop_back();
                }
            }
            break;
        case 6: {
            // At most one element goes, the first match: removing 2 from {2, 5, 2} leaves {5, 2}.
            // A NaN equals nothing, so removing it must leave a list of doubles unchanged.
            const auto found = std::find_if(model.begin(), model.end(), [&](double e) { return traits.equal(e, v); });
            list.RemoveValue(value);
            if (found != model.end())
                model.erase(found);
            break;
        }
        case 7: {
            const bool keep = in.byte() % 2;
            list.RemoveAll(keep);
            model.clear();
            if (!keep)
                capacity = 0;
            break;
        }
        case 8:
            list.SetAll(value);
            std::fill(model.begin(), model.end(), v);
            break;
        case 9: {
            // May be smaller or larger than n; when it is smaller, grow does nothing and the
            // capacity must stay.
            const size_t to = in.index(kMaxSize + 1);
            grow(to);
            if (in.byte() % 2) {
                list.resize(to, value);
                model.resize(to, v);
            } else {
                list.resize(to);
                // Slots added without a value must hold the default, 0.0 or an empty pointer.
                model.resize(to, traits.defaultValue());
            }
            break;
        }
        case 10:
            if (in.byte() % 2) {
                list.reverse();
                std::reverse(model.begin(), model.end());
            } else if (n > 0) {
                const size_t i = in.index(n), j = in.index(n);
                list.swap(i, j);
                std::swap(model[i], model[j]);
            }
            break;
        default: {
            // Through a copy (exactly the size) and back by assignment.
            const QEL_List<T> copy(list);
            FUZZ_CHECK(copy.Vector().capacity() == n);
            FUZZ_CHECK(copy.size() == n);
            // A list holding a NaN must compare unequal even to its own copy.
            FUZZ_CHECK(traits.selfEqual(model) == (copy == list));
            // The argument runs from 0 to n + 1, so the target may start too small or large
            // enough. With capacity 6 and 7 elements to take it must end at 9, with capacity 3 at
            // 7.
            QEL_List<T> target(in.index(n + 2));
            size_t targetCapacity = target.Vector().capacity();
            if (n > targetCapacity)
                targetCapacity = grown(targetCapacity, n);
            target = copy;
            FUZZ_CHECK(target.Vector().capacity() == targetCapacity);
            // Brings back the same n elements, which already fit, so the predicted capacity stays.
            list = target;
            break;
        }
        }
    }

    void check(FuzzInput& in, Traits& traits)
    {
        FUZZ_CHECK(list.size() == model.size());
        FUZZ_CHECK(list.Vector().capacity() == capacity);
        for (size_t i = 0; i < model.size(); ++i)
            FUZZ_CHECK(traits.same(list[i], model[i]));
        // An empty list has no element to search for and leaves before the searches and the
        // reference counts.
        if (model.empty())
            return;
        const double v = model[in.index(model.size())];
        // kMaxSize serves as "not found": the list holds at most 80 elements, so no index reaches
        // 80.
        size_t first = kMaxSize, last = kMaxSize;
        bool hit;
        {
            // Lives in its own block because a smart-pointer probe holds a reference, which would
            // make a count one too high in checkCounts below.
            const T probe = traits.make(v);
            hit = list.findFirst(probe, first);
            FUZZ_CHECK(list.findLast(probe, last) == hit);
            FUZZ_CHECK(list.contains(probe, false) == hit && list.contains(probe, true) == hit);
        }
        size_t expectedFirst = kMaxSize, expectedLast = kMaxSize;
        for (size_t i = 0; i < model.size(); ++i) {
            // The first match is kept and the last one overwritten: searching 3 in {3, 7, 3}
            // expects 0 and 2.
            if (traits.equal(model[i], v)) {
                if (expectedFirst == kMaxSize)
                    expectedFirst = i;
                expectedLast = i;
            }
        }
        FUZZ_CHECK(hit == (expectedFirst != kMaxSize));
        if (hit)
            FUZZ_CHECK(first == expectedFirst && last == expectedLast);
        traits.checkCounts(model);
    }
};

struct DoubleTraits {
    double fresh(FuzzInput& in) { return in.number(); }
    double make(double v) { return v; }
    double defaultValue() { return 0.0; }
    bool equal(double a, double b) { return a == b; }
    // Stored elements are compared by sameBits, while searches use ==, under which 0.0 matches
    // -0.0 and NaN matches nothing.
    bool same(double e, double m) { return sameBits(e, m); }
    bool selfEqual(const std::vector<double>& m)
    {
        return std::none_of(m.begin(), m.end(), [](double v) { return v != v; });
    }
    void checkCounts(const std::vector<double>&) {}
};

struct PointerTraits {
    // Holds one reference to each object for the whole run, the 1 in the expected count.
    QEL_BaseUnknown_ptr objects[kObjects];
    PointerTraits()
    {
        for (auto& o : objects)
            o.Create(new FuzzObject);
    }
    double fresh(FuzzInput& in) { return static_cast<double>(in.smallInt(-1, kObjects - 1)); }
    QEL_BaseUnknown_ptr make(double v)
    {
        return v < 0 ? QEL_BaseUnknown_ptr() : objects[static_cast<int>(v)];
    }
    double defaultValue() { return -1.0; }
    bool equal(double a, double b) { return a == b; }
    bool same(const QEL_BaseUnknown_ptr& e, double m) { return e.DataPtr() == make(m).DataPtr(); }
    bool selfEqual(const std::vector<double>&) { return true; }
    void checkCounts(const std::vector<double>& m)
    {
        // For the model {2, -1, 2} object 2 must count 3 references and the others 1; the -1 of an
        // empty pointer matches no object.
        for (int o = 0; o < kObjects; ++o)
            FUZZ_CHECK(objects[o]->RefCount() == 1 + std::count(m.begin(), m.end(), static_cast<double>(o)));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    DoubleTraits doubleTraits;
    PointerTraits pointerTraits;
    Subject<double, DoubleTraits> doubles;
    Subject<QEL_BaseUnknown_ptr, PointerTraits> pointers;
    while (!in.empty()) {
        // Checked after the step, when its own temporaries hold no references any more.
        if (in.byte() % 2) {
            doubles.step(in, doubleTraits);
            doubles.check(in, doubleTraits);
        } else {
            pointers.step(in, pointerTraits);
            pointers.check(in, pointerTraits);
        }
    }
    return 0;
}
