// A small host program: it defines a class of its own on the library's object model, shares it
// through smart pointers and tells kinds apart by class name.
#include "qel/qel.h"

#include <cstdio>

class HostPart : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(HostPart, QEL_BaseUnknown)
    explicit HostPart(const char* label) : label(label) {}
    const char* label;
};
QEL_DECLARE_SMART_POINTER(HostPart)
QEL_IMPLEMENT_CLASS(HostPart)

int main()
{
    HostPart_ptr part;
    part.Create(new HostPart("bracket"));
    std::printf("made a %s \"%s\", references: %d\n", part.IsA(), part->label, part->RefCount());

    QEL_BaseUnknown_ptr shared(part);
    std::printf("shared as %s, references: %d\n", QEL_BaseUnknown::ClassName(), part->RefCount());

    HostPart_ptr back(shared);
    std::printf("converted back: %s, is a QEL_BaseUnknown: %s\n", back.IsValid() ? "yes" : "no",
                back.IsAKindOf("QEL_BaseUnknown") ? "yes" : "no");
    return 0;
}
