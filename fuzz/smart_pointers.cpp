// Random sequences of smart-pointer operations over a few slots of different classes. After each
// step every live object's count must equal the number of slots holding it, and objects no slot
// holds must be gone.
#include "FuzzInput.h"
#include "qel/foundation/SmartPointer.h"

#include <set>

namespace {

std::set<const QEL_BaseUnknown*> g_live;

class FuzzShape : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(FuzzShape, QEL_BaseUnknown)
    FuzzShape() { g_live.insert(this); }
    ~FuzzShape() override { g_live.erase(this); }
    QEL_BaseUnknown_ptr next;
};
QEL_IMPLEMENT_CLASS(FuzzShape)
QEL_DECLARE_SMART_POINTER(FuzzShape)

class FuzzCurve : public FuzzShape {
    QEL_DECLARE_CLASS(FuzzCurve, FuzzShape)
};
QEL_IMPLEMENT_CLASS(FuzzCurve)
QEL_DECLARE_SMART_POINTER(FuzzCurve)

class FuzzSurface : public FuzzShape {
    QEL_DECLARE_CLASS(FuzzSurface, FuzzShape)
};
QEL_IMPLEMENT_CLASS(FuzzSurface)

FuzzShape* make(int kind)
{
    switch (kind) {
    case 0: return new FuzzShape;
    case 1: return new FuzzCurve;
    default: return new FuzzSurface;
    }
}

constexpr int kSlots = 6;

struct Slots {
    QEL_BaseUnknown_ptr base[2];
    FuzzShape_ptr shape[2];
    FuzzCurve_ptr curve[2];

    QEL_SmartPointerBase& at(int i)
    {
        if (i < 2) return base[i];
        if (i < 4) return shape[i - 2];
        return curve[i - 4];
    }
    const QEL_BaseUnknown* held(int i)
    {
        if (i < 2) return base[i].DataPtr();
        if (i < 4) return shape[i - 2].DataPtr();
        return curve[i - 4].DataPtr();
    }
    void assign(int i, const QEL_SmartPointerBase& from)
    {
        if (i < 2) base[i] = from;
        else if (i < 4) shape[i - 2] = from;
        else curve[i - 4] = from;
    }
    void assignRaw(int i, const QEL_BaseUnknown* p)
    {
        if (i < 2) base[i] = p;
        else if (i < 4) shape[i - 2] = p;
        else curve[i - 4] = p;
    }
    void create(int i, const QEL_BaseUnknown* p)
    {
        if (i < 2) base[i].Create(p);
        else if (i < 4) shape[i - 2].Create(p);
        else curve[i - 4].Create(p);
    }
    void clear(int i)
    {
        if (i < 2) base[i].Clear();
        else if (i < 4) shape[i - 2].Clear();
        else curve[i - 4].Clear();
    }
};

// Counts the references each object should have: one per slot and one per `next` member that
// holds it.
void checkCounts(Slots& s)
{
    for (const QEL_BaseUnknown* object : g_live) {
        int expected = 0;
        for (int i = 0; i < kSlots; ++i)
            expected += s.held(i) == object;
        for (const QEL_BaseUnknown* other : g_live)
            expected += static_cast<const FuzzShape*>(other)->next.DataPtr() == object;
        FUZZ_CHECK(object->RefCount() == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    {
        Slots s;
        int steps = 0;
        while (!in.empty() && steps++ < 64) {
            const int i = in.smallInt(0, kSlots - 1);
            const int j = in.smallInt(0, kSlots - 1);
            switch (in.byte() % 7) {
            case 0: {
                FuzzShape* p = make(in.smallInt(0, 2));
                s.create(i, p);
                if (s.held(i) != p)
                    p->Release();  // a foreign kind is not adopted: the reference is still ours
                break;
            }
            case 1: s.assign(i, s.at(j)); break;
            case 2: s.assignRaw(i, s.held(j)); break;
            case 3: s.clear(i); break;
            case 4: {
                // Link j's object from i's, so that assignments can free their own source.
                auto* owner = const_cast<FuzzShape*>(static_cast<const FuzzShape*>(s.held(i)));
                if (owner && s.held(j) != owner)
                    owner->next = s.at(j);
                break;
            }
            case 5: {
                // p = p->next through every slot kind.
                auto* owner = static_cast<const FuzzShape*>(s.held(i));
                if (owner)
                    s.assign(i, owner->next);
                break;
            }
            default: {
                auto* owner = static_cast<const FuzzShape*>(s.held(i));
                if (owner)
                    s.assignRaw(i, owner->next.DataPtr());
                break;
            }
            }
            // A slot of a class holds only objects of that kind.
            FUZZ_CHECK(!s.curve[0].IsValid() || s.curve[0]->IsAKindOf("FuzzCurve"));
            FUZZ_CHECK(!s.curve[1].IsValid() || s.curve[1]->IsAKindOf("FuzzCurve"));
            checkCounts(s);
        }
        // Break cycles made through `next` before the slots go.
        for (const QEL_BaseUnknown* object : std::set<const QEL_BaseUnknown*>(g_live))
            if (g_live.count(object))
                const_cast<FuzzShape*>(static_cast<const FuzzShape*>(object))->next.Clear();
    }
    FUZZ_CHECK(g_live.empty());
    return 0;
}
