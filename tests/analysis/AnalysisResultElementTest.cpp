// Ids, states and copies of the analysis-result elements and their kinds, and the collection
// that groups them.
#include "qel/qel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Reads the process-wide counter, which has no public accessor.
struct IdCounter : QEL_AnalysisResultElement {
    // The struct derives from the element only to reach the inherited static. No IdCounter object
    // is created, so reading the counter draws no id itself.
    static int last() { return m_maxId; }
};

// Hands a new element to its first smart pointer.
QEL_AnalysisResultElement_ptr adopt(QEL_AnalysisResultElement* element)
{
    QEL_AnalysisResultElement_ptr p;
    // The element must come fresh from new and have no other owner: the RefCount checks below rely
    // on this pointer being its only holder on return.
    p.Create(element);
    return p;
}

template <class T>
QEL_AnalysisResultElement_ptr make()
{
    return adopt(new T);
}

// A copy by the kind's own copy constructor.
template <class T>
QEL_AnalysisResultElement_ptr copyOf(const QEL_AnalysisResultElement_ptr& p)
{
    // The cast is unchecked, so T must be the kind p really holds. Naming T also picks that kind's
    // copy constructor; copying through the base type would slice the object to a plain element.
    return adopt(new T(static_cast<const T&>(*p)));
}

TEST(AnalysisResultElement, NewElementsOfAllKindsDrawConsecutiveIds)
{
    // Other tests draw ids from the same counter, so only the difference is tested, never an
    // absolute value: from 40, five new elements lead to 45.
    const int before = IdCounter::last();
    // The order matters: the index of each element is also its expected kind code, 0 for the plain
    // element up to 4 for the graph on a net.
    QEL_AnalysisResultElement_ptr all[] = {
        make<QEL_AnalysisResultElement>(), make<QEL_AnalysisResultLabel>(), make<QEL_AnalysisResultDistanceLabel>(),
        make<QEL_AnalysisResultGraphOnCurve>(), make<QEL_AnalysisResultGraphOnNet>()};
    EXPECT_EQ(IdCounter::last(), before + 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(all[i]->getType(), i);
        EXPECT_EQ(all[i]->getState(), 0);
        EXPECT_TRUE(all[i]->isVisible());
        EXPECT_EQ(all[i]->getGraphNodeId(), 0);
        EXPECT_EQ(all[i]->getDisplayId(), 0u);
        // All 25 ordered pairs are compared, the element with itself included. Only the five pairs
        // with i == j may be equal, and both operators must agree on that.
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(*all[i] == *all[j], i == j) << i << " " << j;
            EXPECT_EQ(*all[i] != *all[j], i != j) << i << " " << j;
        }
    }
}

TEST(AnalysisResultElement, KindTestsByName)
{
    // In the same order as the elements below, so that names[i] is the class name of all[i].
    const char* names[] = {"QEL_AnalysisResultElement", "QEL_AnalysisResultLabel", "QEL_AnalysisResultDistanceLabel",
                           "QEL_AnalysisResultGraphOnCurve", "QEL_AnalysisResultGraphOnNet"};
    QEL_AnalysisResultElement_ptr all[] = {
        make<QEL_AnalysisResultElement>(), make<QEL_AnalysisResultLabel>(), make<QEL_AnalysisResultDistanceLabel>(),
        make<QEL_AnalysisResultGraphOnCurve>(), make<QEL_AnalysisResultGraphOnNet>()};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(all[i]->IsA(), names[i]);
        EXPECT_TRUE(all[i]->IsAKindOf("QEL_BaseUnknown"));
        EXPECT_TRUE(all[i]->IsAKindOf("QEL_AnalysisResultElement"));
        // Starts at 1 because names[0] is the common base, which every element matches. The four
        // derived kinds are siblings: a distance label is not a kind of label, and the plain
        // element matches none of them.
        for (int j = 1; j < 5; ++j)
            EXPECT_EQ(all[i]->IsAKindOf(names[j]), i == j) << i << " " << j;
    }
    // A kind's own smart pointer holds only that kind.
    QEL_AnalysisResultLabel_ptr label(all[1]);
    // all[2] is a distance label, so building a label pointer from it gives a null pointer instead
    // of a wrongly typed one.
    QEL_AnalysisResultLabel_ptr notLabel(all[2]);
    EXPECT_TRUE(label.IsValid());
    EXPECT_TRUE(notLabel.IsNull());
}

TEST(AnalysisResultElement, CopiesKeepTheIdExceptTheCopiedGraphOnCurve)
{
    QEL_AnalysisResultElement element;
    element.setState(7);
    element.setVisible(false);
    element.setGraphNodeId(11);
    element.setDisplayId(12);
    // Every field set above now differs from its default, so a copy that reset one of them would
    // be noticed.
    QEL_AnalysisResultElement copy(element);
    EXPECT_TRUE(copy == element);
    EXPECT_EQ(copy.getState(), 2);  // setVisible(false) marked it modified
    EXPECT_FALSE(copy.isVisible());
    EXPECT_EQ(copy.getGraphNodeId(), 11);
    EXPECT_EQ(copy.getDisplayId(), 12u);
    // Still equal after one of them changes.
    copy.setGraphNodeId(99);
    // Equality looks at the id alone: the graph node ids are now 99 and 11, yet the two still
    // compare equal.
    EXPECT_TRUE(copy == element);

    QEL_AnalysisResultLabel label(QEL_3dPoint(1, 2, 3), QEL_wString(L"x"));
    EXPECT_TRUE(QEL_AnalysisResultLabel(label) == label);
    QEL_AnalysisResultDistanceLabel distance;
    EXPECT_TRUE(QEL_AnalysisResultDistanceLabel(distance) == distance);
    QEL_AnalysisResultGraphOnNet net;
    EXPECT_TRUE(QEL_AnalysisResultGraphOnNet(net) == net);
    EXPECT_EQ(QEL_AnalysisResultGraphOnNet(net).getType(), 4);
    // The exception among the kinds: its copy constructor draws a new id, so the copy is a
    // different element from the start.
    QEL_AnalysisResultGraphOnCurve graph;
    EXPECT_FALSE(QEL_AnalysisResultGraphOnCurve(graph) == graph);
}

TEST(AnalysisResultElement, AssignmentTakesIdAndFieldsButNotTheCount)
{
    QEL_AnalysisResultElement_ptr a = make<QEL_AnalysisResultElement>();
    QEL_AnalysisResultElement_ptr b = make<QEL_AnalysisResultElement>();
    // A second holder brings the count of a to 2 while b stays at 1. With equal counts, an
    // assignment that wrongly copied the count would go unnoticed.
    QEL_AnalysisResultElement_ptr extra(a);
    a->setState(1);
    a->setGraphNodeId(5);
    // Without different ids to begin with, the equality after the assignment would prove nothing.
    ASSERT_FALSE(*a == *b);
    *b = *a;
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(b->getState(), 1);
    EXPECT_EQ(b->getGraphNodeId(), 5);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(b->RefCount(), 1);
}

TEST(AnalysisResultElement, KindCodeStaysWithTheObject)
{
    // A kind copied or assigned as a plain element: the id travels, the kind code does not.
    QEL_AnalysisResultLabel label;
    QEL_AnalysisResultGraphOnCurve graph;
    const QEL_AnalysisResultElement& asElement = label;
    QEL_AnalysisResultElement sliced(asElement);
    EXPECT_EQ(sliced.getType(), 0);
    EXPECT_TRUE(sliced == label);
    // The cast selects the assignment of the base class, so only the base part of graph is
    // written. Its dynamic type, and with it the kind code 3, cannot change.
    static_cast<QEL_AnalysisResultElement&>(graph) = label;
    EXPECT_EQ(graph.getType(), 3);
    EXPECT_STREQ(graph.IsA(), "QEL_AnalysisResultGraphOnCurve");
    // Equality ignores the kind too: a graph and a label with the same id are equal.
    EXPECT_TRUE(graph == label);
}

TEST(AnalysisResultElement, StateTable)
{
    // Marking as modified turns each of these states into 2 except 1, which stays. Even the
    // deleted state 3 goes back to 2, and values such as -5 and 42 show that setState accepts
    // numbers outside 0 to 3.
    struct Case {
        int before;
        int afterModified;
    } cases[] = {{0, 2}, {1, 1}, {2, 2}, {3, 2}, {-5, 2}, {42, 2}};
    for (const Case& c : cases) {
        QEL_AnalysisResultElement e;
        e.setState(c.before);
        EXPECT_EQ(e.getState(), c.before);
        EXPECT_EQ(e.isDeleted(), c.before == 3);
        e.setModified();
        EXPECT_EQ(e.getState(), c.afterModified) << c.before;
        // Unlike setModified, this also overrides state 1, so each case ends at 3.
        e.setDeleted();
        EXPECT_EQ(e.getState(), 3);
        EXPECT_TRUE(e.isDeleted());
    }
}

TEST(AnalysisResultElement, VisibilityMarksModifiedOnlyOnChange)
{
    QEL_AnalysisResultElement e;
    e.setState(3);
    // The element is visible already, so this is no change and the deleted state stays.
    e.setVisible(true);
    EXPECT_EQ(e.getState(), 3);
    // A real change marks the element modified, which replaces the deleted state 3 by 2.
    e.setVisible(false);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(e.getState(), 2);
    e.setState(1);
    // Also a real change, but state 1 survives being marked as modified.
    e.setVisible(true);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.getState(), 1);
    // Host numbers touch neither state nor visibility.
    e.setState(0);
    e.setGraphNodeId(-3);
    e.setDisplayId(~0ul);
    EXPECT_EQ(e.getState(), 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.getDisplayId(), ~0ul);
}

TEST(AnalysisResultLabel, SettersMarkModifiedOnlyOnARealChange)
{
    QEL_AnalysisResultLabel label;
    EXPECT_EQ(label.getPosition(), QEL_3dPoint(0, 0, 0));
    EXPECT_TRUE(label.getText().empty());
    // Both setters receive the values the label already holds, so the state must stay 0.
    label.setPosition(QEL_3dPoint(0, 0, 0));
    label.setText(QEL_wString());
    EXPECT_EQ(label.getState(), 0);
    label.setPosition(QEL_3dPoint(1, 0, 0));
    EXPECT_EQ(label.getState(), 2);
    EXPECT_EQ(label.getPosition(), QEL_3dPoint(1, 0, 0));

    // Resetting the state before each setter ensures that a 2 afterwards comes from that call and
    // not from an earlier one.
    label.setState(0);
    label.setText(QEL_wString(L"5 mm"));
    EXPECT_EQ(label.getState(), 2);
    EXPECT_TRUE(label.getText() == L"5 mm");
    label.setState(0);
    // A new string object with the same characters: the comparison is by content.
    label.setText(QEL_wString(L"5 mm"));
    EXPECT_EQ(label.getState(), 0);

    // A coordinate that is not a number never equals the stored one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    label.setPosition(QEL_3dPoint(nan, 0, 0));
    EXPECT_EQ(label.getState(), 2);
    label.setState(0);
    // The same call as before still counts as a change, because NaN differs from itself. A caller
    // that repeats it marks the label modified each time.
    label.setPosition(QEL_3dPoint(nan, 0, 0));
    EXPECT_EQ(label.getState(), 2);
    // Tested with isnan because an equality check would fail for a correctly stored NaN.
    EXPECT_TRUE(std::isnan(label.getPosition().x));
}

TEST(AnalysisResultDistanceLabel, SettersAlwaysMarkModified)
{
    const QEL_3dPoint p(1, 2, 3), q(4, 5, 6);
    QEL_AnalysisResultDistanceLabel label(p, q);
    EXPECT_EQ(label.getType(), 2);
    EXPECT_EQ(label.getState(), 0);
    QEL_3dPoint a, b;
    label.getPositions(a, b);
    EXPECT_EQ(a, p);
    EXPECT_EQ(b, q);

    label.setState(0);
    // The same pair as already stored marks the label modified here, where the plain label would
    // compare first.
    label.setPositions(p, q);
    EXPECT_EQ(label.getState(), 2);
    label.setState(1);
    // State 1 is kept, but the points are still swapped: the state does not block the change.
    label.setPositions(q, p);
    EXPECT_EQ(label.getState(), 1);
    label.getPositions(a, b);
    EXPECT_EQ(a, q);
    EXPECT_EQ(b, p);

    label.setState(0);
    label.setText(QEL_wString());
    EXPECT_EQ(label.getState(), 2);
    label.setState(0);
    label.setText(QEL_wString(L"d"));
    EXPECT_EQ(label.getState(), 2);
    EXPECT_TRUE(label.getText() == L"d");
}

TEST(AnalysisResultDistanceLabel, ProjectionPairFollowsItsFlag)
{
    QEL_AnalysisResultDistanceLabel label;
    // Recognizable values, so that a refused query that wrote to its outputs would show.
    QEL_3dPoint a(7, 7, 7), b(8, 8, 8);
    EXPECT_FALSE(label.getProjection(a, b));
    EXPECT_EQ(a, QEL_3dPoint(7, 7, 7));
    EXPECT_EQ(b, QEL_3dPoint(8, 8, 8));
    // Switching the flag alone does not mark the label modified. The pair it uncovers is still the
    // default one, both points at the origin.
    label.setProjection(true);
    EXPECT_EQ(label.getState(), 0);
    EXPECT_TRUE(label.getProjection(a, b));
    EXPECT_EQ(a, QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(b, QEL_3dPoint(0, 0, 0));

    const QEL_3dPoint p(1, 0, 0), q(0, 1, 0);
    label.setProjection(false);
    label.setProjection(p, q);
    EXPECT_EQ(label.getState(), 2);
    // Clearing the flag hides the pair without erasing it: switching it on again returns p and q.
    label.setProjection(false);
    EXPECT_FALSE(label.getProjection(a, b));
    label.setProjection(true);
    ASSERT_TRUE(label.getProjection(a, b));
    EXPECT_EQ(a, p);
    EXPECT_EQ(b, q);
    // The two-point form sets the flag also for the stored pair.
    label.setProjection(false);
    label.setState(0);
    label.setProjection(p, q);
    EXPECT_EQ(label.getState(), 2);
    EXPECT_TRUE(label.getProjection(a, b));
}

// The points (i, offset, 0) for i below n: points(3, 1) gives (0, 1, 0), (1, 1, 0) and (2, 1, 0),
// and n = 0 an empty list. Different offsets tell the two lists of a graph apart.
ListOfQEL_3dPoint points(size_t n, double offset)
{
    ListOfQEL_3dPoint list;
    for (size_t i = 0; i < n; ++i)
        list.Append(QEL_3dPoint(static_cast<double>(i), offset, 0));
    return list;
}

TEST(AnalysisResultGraphOnCurve, RefusedSetGraphChangesNothing)
{
    QEL_AnalysisResultGraphOnCurve graph;
    EXPECT_FALSE(graph.getShowAsPoints());
    EXPECT_TRUE(graph.getShowBaseline());
    ListOfQEL_3dPoint base = points(2, 9), other = points(2, 9);
    // Three refused inputs: both lists empty, lengths 3 and 2, and one list empty. A graph needs
    // two lists of the same length with at least one point.
    graph.setGraph(points(0, 0), points(0, 0));
    graph.setGraph(points(3, 0), points(2, 1));
    graph.setGraph(points(0, 0), points(2, 1));
    EXPECT_EQ(graph.getState(), 0);
    EXPECT_FALSE(graph.getGraph(base, other));
    EXPECT_EQ(base.size(), 2u);  // left as it was

    graph.setGraph(points(8, 0), points(8, 1));
    graph.setState(0);
    // A refused call must also leave an existing graph alone: the 8 points and the state 0 remain.
    graph.setGraph(points(3, 0), points(2, 1));
    EXPECT_EQ(graph.getState(), 0);
    ASSERT_TRUE(graph.getGraph(base, other));
    EXPECT_EQ(base.size(), 8u);
}

TEST(AnalysisResultGraphOnCurve, SetGraphReplacesThePoints)
{
    QEL_AnalysisResultGraphOnCurve graph;
    graph.setGraph(points(8, 0), points(8, 1));
    graph.setState(3);
    // Shorter than the 8 points before, so any left over from the old graph would make the
    // comparison fail. The call also takes the state from 3 to 2.
    graph.setGraph(points(5, 2), points(5, 3));
    EXPECT_EQ(graph.getState(), 2);
    ListOfQEL_3dPoint base, other;
    ASSERT_TRUE(graph.getGraph(base, other));
    EXPECT_TRUE(base == points(5, 2));
    EXPECT_TRUE(other == points(5, 3));
    graph.setShowAsPoints(true);
    graph.setShowBaseline(false);
    EXPECT_EQ(graph.getState(), 2);
    EXPECT_TRUE(graph.getShowAsPoints());
    EXPECT_FALSE(graph.getShowBaseline());
}

TEST(AnalysisResultGraphOnCurve, CopyConstructionKeepsOnlyPointsAndShowAsPoints)
{
    QEL_AnalysisResultGraphOnCurve source;
    source.setGraph(points(4, 0), points(4, 1));
    source.setShowAsPoints(true);
    source.setShowBaseline(false);
    source.setVisible(false);
    source.setGraphNodeId(3);
    source.setDisplayId(4);
    // Set last, because setGraph and setVisible(false) above mark the element modified and would
    // replace an earlier value.
    source.setState(1);
    QEL_AnalysisResultGraphOnCurve copy(source);
    EXPECT_FALSE(copy == source);
    EXPECT_EQ(copy.getType(), 3);
    EXPECT_EQ(copy.getState(), 0);
    EXPECT_TRUE(copy.isVisible());
    EXPECT_EQ(copy.getGraphNodeId(), 0);
    EXPECT_EQ(copy.getDisplayId(), 0u);
    EXPECT_TRUE(copy.getShowAsPoints());
    EXPECT_TRUE(copy.getShowBaseline());
    ListOfQEL_3dPoint base, other;
    ASSERT_TRUE(copy.getGraph(base, other));
    EXPECT_TRUE(base == points(4, 0));
    EXPECT_TRUE(other == points(4, 1));

    // Without points the hints stay at their defaults.
    QEL_AnalysisResultGraphOnCurve empty;
    empty.setShowAsPoints(true);
    QEL_AnalysisResultGraphOnCurve emptyCopy(empty);
    EXPECT_FALSE(emptyCopy.getShowAsPoints());
    EXPECT_FALSE(emptyCopy.getGraph(base, other));

    // Assignment takes everything, the id too.
    QEL_AnalysisResultGraphOnCurve target;
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.getState(), 1);
    EXPECT_FALSE(target.isVisible());
    EXPECT_EQ(target.getGraphNodeId(), 3);
    EXPECT_EQ(target.getDisplayId(), 4u);
    EXPECT_FALSE(target.getShowBaseline());
}

TEST(AnalysisResult, Defaults)
{
    QEL_AnalysisResult result;
    EXPECT_EQ(result.getNbOfElements(), 0u);
    EXPECT_EQ(result.getState(), 0);
    EXPECT_TRUE(result.isVisible());
    EXPECT_EQ(result.getScalingFactor(), 1.0);
    EXPECT_TRUE(result.getdisplayGroup().empty());
    EXPECT_EQ(result.getGraphNodeId(), 0);
    EXPECT_TRUE(result.getElement(0).IsNull());
    // Removing from an empty collection must do nothing.
    result.removeElementI(0);
    EXPECT_STREQ(result.IsA(), "QEL_AnalysisResult");
    EXPECT_TRUE(result.IsAKindOf("QEL_BaseUnknown"));
    EXPECT_FALSE(result.IsAKindOf("QEL_AnalysisResultElement"));
}

TEST(AnalysisResult, AddElementRefusesEqualEntries)
{
    QEL_AnalysisResult result;
    const QEL_AnalysisResultElement_ptr label = make<QEL_AnalysisResultLabel>();
    const QEL_AnalysisResultElement_ptr distance = make<QEL_AnalysisResultDistanceLabel>();
    const QEL_AnalysisResultElement_ptr net = make<QEL_AnalysisResultGraphOnNet>();
    const QEL_AnalysisResultElement_ptr graph = make<QEL_AnalysisResultGraphOnCurve>();
    const QEL_AnalysisResultElement_ptr element = make<QEL_AnalysisResultElement>();
    for (const QEL_AnalysisResultElement_ptr& e : {label, distance, net, graph, element})
        result.addElement(e);
    ASSERT_EQ(result.getNbOfElements(), 5u);

    // The same objects again, and copies that keep their ids: refused.
    for (const QEL_AnalysisResultElement_ptr& e :
         {label, copyOf<QEL_AnalysisResultLabel>(label), copyOf<QEL_AnalysisResultDistanceLabel>(distance),
          copyOf<QEL_AnalysisResultGraphOnNet>(net), copyOf<QEL_AnalysisResultElement>(element)})
        result.addElement(e);
    EXPECT_EQ(result.getNbOfElements(), 5u);
    // One count is this variable and one the entry in the collection. The refused additions kept
    // no reference, and the temporary lists of the loops are gone by now.
    EXPECT_EQ(label->RefCount(), 2);

    // A copied graph on a curve is a new element.
    result.addElement(copyOf<QEL_AnalysisResultGraphOnCurve>(graph));
    EXPECT_EQ(result.getNbOfElements(), 6u);

    // One empty pointer is taken, a second one is not.
    result.addElement(QEL_AnalysisResultElement_ptr());
    // Two empty pointers count as equal, so the rule against equal entries covers them as well.
    result.addElement(QEL_AnalysisResultElement_ptr());
    EXPECT_EQ(result.getNbOfElements(), 7u);
    EXPECT_TRUE(result.getElement(6).IsNull());
    // A null answer can mean an empty entry, as at index 6, or an index past the end, as here.
    // Only the number of elements tells them apart.
    EXPECT_TRUE(result.getElement(7).IsNull());
    EXPECT_TRUE(result.getElement(size_t(-1)).IsNull());
}

TEST(AnalysisResult, RemoveClearAndCopiesShareElements)
{
    QEL_AnalysisResult_ptr result;
    result.Create(new QEL_AnalysisResult);
    QEL_AnalysisResultElement_ptr e[3] = {make<QEL_AnalysisResultLabel>(), make<QEL_AnalysisResultElement>(),
                                          make<QEL_AnalysisResultGraphOnNet>()};
    for (const auto& p : e)
        result->addElement(p);
    result->setState(4);
    result->setScalingFactor(2.5);
    result->setdisplayGroup(QEL_String("group"));
    result->setGraphNodeId(8);

    QEL_AnalysisResult copy(*result);
    EXPECT_EQ(copy.getNbOfElements(), 3u);
    EXPECT_EQ(copy.getState(), 4);
    EXPECT_EQ(copy.getScalingFactor(), 2.5);
    EXPECT_TRUE(copy.getdisplayGroup() == "group");
    EXPECT_EQ(copy.getGraphNodeId(), 8);
    // Held by the array e, by result and by copy: copying a collection copies the pointers, not
    // the elements.
    EXPECT_EQ(e[1]->RefCount(), 3);
    copy.getElement(1)->setGraphNodeId(77);
    EXPECT_EQ(result->getElement(1)->getGraphNodeId(), 77);
    EXPECT_EQ(copy.getElement(1).DataPtr(), e[1].DataPtr());

    // Index 3 equals the size and is just past the end, so nothing is removed.
    result->removeElementI(3);
    EXPECT_EQ(result->getNbOfElements(), 3u);
    // The later entries move down by one, so indices taken before a removal no longer fit: e[1] is
    // now at 0 and e[2] at 1.
    result->removeElementI(0);
    ASSERT_EQ(result->getNbOfElements(), 2u);
    EXPECT_EQ(result->getElement(0).DataPtr(), e[1].DataPtr());
    EXPECT_EQ(result->getElement(1).DataPtr(), e[2].DataPtr());
    // The array e and copy still hold it; only the reference of result was released.
    EXPECT_EQ(e[0]->RefCount(), 2);

    // The collection's settings never reach its elements.
    result->setVisible(false);
    EXPECT_TRUE(e[1]->isVisible());
    EXPECT_EQ(e[1]->getState(), 0);

    result->clear();
    EXPECT_EQ(result->getNbOfElements(), 0u);
    EXPECT_EQ(copy.getNbOfElements(), 3u);
    EXPECT_EQ(e[1]->RefCount(), 2);

    // Assigning the emptied collection releases the entries copy held, which leaves e[1] with the
    // array as its only holder.
    copy = *result;
    EXPECT_EQ(copy.getNbOfElements(), 0u);
    EXPECT_EQ(e[1]->RefCount(), 1);
    EXPECT_FALSE(copy.isVisible());
    EXPECT_EQ(result->RefCount(), 1);
}

TEST(AnalysisResult, ElementListsCompareById)
{
    QEL_AnalysisResultElement_ptr a = make<QEL_AnalysisResultLabel>();
    QEL_AnalysisResultElement_ptr b = make<QEL_AnalysisResultGraphOnNet>();
    QEL_AnalysisResultElement_ptr aCopy = copyOf<QEL_AnalysisResultLabel>(a);
    ListOfQEL_AnalysisResultElement_ptr first, second;
    first.Append(a);
    first.Append(QEL_AnalysisResultElement_ptr());
    second.Append(aCopy);
    second.Append(QEL_AnalysisResultElement_ptr());
    // Different objects, but a and its copy share an id and the two empty pointers match, so the
    // lists are equal.
    EXPECT_TRUE(first == second);
    second[1] = b;
    EXPECT_FALSE(first == second);
    // A start value the search cannot return for a list of two, so the 0 below must have been
    // written by it.
    size_t index = 99;
    EXPECT_TRUE(second.findFirst(aCopy, index));
    EXPECT_EQ(index, 0u);
    EXPECT_FALSE(first.contains(b, true));
}

} // namespace
