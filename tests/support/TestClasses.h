#pragma once

#include "qel/foundation/SmartPointer.h"

// A small class tree for exercising the object model without real geometry:
// QEL_BaseUnknown <- QEL_TestShape <- QEL_TestCurve <- QEL_TestLine
//                                  <- QEL_TestSurface
// and a six-level chain QEL_TestLevel1 ... QEL_TestLevel6 for type-test costs.
// Each instance counts live objects so tests can see deletions.

struct QEL_TestLiveCount {
    static int live;
};

class QEL_TestShape : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_TestShape, QEL_BaseUnknown)
    QEL_TestShape() { ++QEL_TestLiveCount::live; }
    QEL_TestShape(const QEL_TestShape& o) : QEL_BaseUnknown(o), value(o.value), next(o.next) { ++QEL_TestLiveCount::live; }
    QEL_TestShape& operator=(const QEL_TestShape&) = default;
    ~QEL_TestShape() override { --QEL_TestLiveCount::live; }
    int value = 0;
    // Lets a test reach a further object through the one it holds ("p = p->next").
    QEL_BaseUnknown_ptr next;
};
QEL_DECLARE_SMART_POINTER(QEL_TestShape)

class QEL_TestCurve : public QEL_TestShape {
    QEL_DECLARE_CLASS(QEL_TestCurve, QEL_TestShape)
};
QEL_DECLARE_SMART_POINTER(QEL_TestCurve)

class QEL_TestLine : public QEL_TestCurve {
    QEL_DECLARE_CLASS(QEL_TestLine, QEL_TestCurve)
};
QEL_DECLARE_SMART_POINTER(QEL_TestLine)

class QEL_TestSurface : public QEL_TestShape {
    QEL_DECLARE_CLASS(QEL_TestSurface, QEL_TestShape)
};
QEL_DECLARE_SMART_POINTER(QEL_TestSurface)

// An element whose equality is by id, not identity, like the analysis-result elements.
class QEL_TestElement : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_TestElement, QEL_BaseUnknown)
    explicit QEL_TestElement(int elementId = 0) : id(elementId) {}
    using QEL_BaseUnknown::operator==;
    virtual bool operator==(const QEL_TestElement& other) const { return id == other.id; }
    int id;
};
QEL_DECLARE_SMART_POINTER(QEL_TestElement)

class QEL_TestLevel1 : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_TestLevel1, QEL_BaseUnknown)
};
class QEL_TestLevel2 : public QEL_TestLevel1 {
    QEL_DECLARE_CLASS(QEL_TestLevel2, QEL_TestLevel1)
};
class QEL_TestLevel3 : public QEL_TestLevel2 {
    QEL_DECLARE_CLASS(QEL_TestLevel3, QEL_TestLevel2)
};
class QEL_TestLevel4 : public QEL_TestLevel3 {
    QEL_DECLARE_CLASS(QEL_TestLevel4, QEL_TestLevel3)
};
class QEL_TestLevel5 : public QEL_TestLevel4 {
    QEL_DECLARE_CLASS(QEL_TestLevel5, QEL_TestLevel4)
};
class QEL_TestLevel6 : public QEL_TestLevel5 {
    QEL_DECLARE_CLASS(QEL_TestLevel6, QEL_TestLevel5)
};
QEL_DECLARE_SMART_POINTER(QEL_TestLevel6)
