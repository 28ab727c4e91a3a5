/*
 * Checks how Object trees register, unlist and delete their nodes. Node writes its name to a
 * shared static log when it dies and counts live instances, Watcher also counts the add and remove
 * calls it receives as a parent, and childrenOf copies a child list for comparison. The fixture
 * resets the statics before a test and expects the live count back at zero after it, so a heap
 * node must die through its tree or by an explicit delete inside the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Object.h"

namespace {

// Logs its own destruction, and whether its parent still listed it then.
struct Node : Object {
  static std::vector<std::string> log;
  static int live;
  std::string name;
  // Object(p) runs before name is set, and registration with the parent happens there, so a
  // parent's addChild sees a child that is not yet a Node.
  Node(Object* p, const char* n) : Object(p), name(n) { live++; }
  ~Node() override {
    live--;
    // This body runs before ~Object, which deletes the children, so a parent's name is logged
    // ahead of its children's.
    log.push_back(name);
  }
};
std::vector<std::string> Node::log;
int Node::live = 0;

// A parent that sees every child arrive and leave.
struct Watcher : Node {
  int added = 0;
  int removed = 0;
  explicit Watcher(Object* p) : Node(p, "watcher") {}
  // Forwards to the base after counting; without that the child list would stay empty.
  void addChild(Object* c) override {
    added++;
    Object::addChild(c);
  }
  void removeChild(Object* c) override {
    removed++;
    Object::removeChild(c);
  }
};

std::vector<Object*> childrenOf(const Object& o) {
  std::vector<Object*> out;
  for (Object* c : o.children) out.push_back(c);
  return out;
}

class ObjectTest : public testing::Test {
protected:
  void SetUp() override {
    Node::log.clear();
    Node::live = 0;
  }
  // Runs after the test body's locals are gone, so trees rooted on the stack count too. A positive
  // value means a leak, a negative one a repeated delete.
  void TearDown() override { EXPECT_EQ(Node::live, 0) << "every node was destroyed"; }
};

}  // namespace

TEST_F(ObjectTest, NullParentMakesARoot) {
  Object root(nullptr);
  EXPECT_EQ(root.parent, nullptr);
  EXPECT_EQ(root.children.getCount(), 0);
  EXPECT_EQ(root.children.size, 1);
  EXPECT_FALSE(root.children.autoDelete);
}

TEST_F(ObjectTest, ChildrenRegisterInOrder) {
  Object root(nullptr);
  Object* a = new Node(&root, "a");
  Object* b = new Node(&root, "b");
  Object* c = new Node(&root, "c");
  EXPECT_EQ(childrenOf(root), (std::vector<Object*>{a, b, c}));
  EXPECT_EQ(a->parent, &root);
  EXPECT_FALSE(root.children.autoDelete) << "ownership is the destructor's";
}

TEST_F(ObjectTest, RegistrationGoesThroughTheVirtualAddChild) {
  Watcher* w = new Watcher(nullptr);
  new Node(w, "x");
  new Node(w, "y");
  EXPECT_EQ(w->added, 2);
  delete w;
  EXPECT_EQ(Node::log, (std::vector<std::string>{"watcher", "x", "y"}));
}

TEST_F(ObjectTest, DeletingAParentDeletesTheSubtreeDepthFirstInOrder) {
  Node* root = new Node(nullptr, "root");
  Node* a = new Node(root, "a");
  new Node(a, "a1");
  Node* a2 = new Node(a, "a2");
  new Node(a2, "a2x");
  new Node(root, "b");
  new Node(root, "c");
  delete root;
  EXPECT_EQ(Node::log, (std::vector<std::string>{"root", "a", "a1", "a2", "a2x", "b", "c"}));
}

TEST_F(ObjectTest, DeletingAChildDetachesItFromItsParent) {
  struct Case { int victim; std::vector<int> left; };
  const Case cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}};
  for (const Case& c : cases) {
    // The previous round's parent and its surviving children logged their names on leaving the
    // scope.
    Node::log.clear();
    Watcher parent(nullptr);
    Object* kids[3] = {new Node(&parent, "0"), new Node(&parent, "1"), new Node(&parent, "2")};
    new Node(kids[c.victim], "grandchild");
    delete kids[c.victim];
    std::vector<Object*> expected;
    // Uses only the survivors' pointers, because kids[c.victim] now dangles.
    for (int i : c.left) expected.push_back(kids[i]);
    EXPECT_EQ(childrenOf(parent), expected) << "victim " << c.victim;
    // One call, not two: the grandchild was listed in the victim, not here.
    EXPECT_EQ(parent.removed, 1);
    EXPECT_EQ(Node::log, (std::vector<std::string>{std::to_string(c.victim), "grandchild"}));
    EXPECT_EQ(parent.parent, nullptr) << "the parent itself is untouched";
  }
}

TEST_F(ObjectTest, ChildrenAreUnlistedBeforeTheyDie) {
  // Each dying child finds itself gone from its parent's list and its
  // younger siblings still there; at the end the list is empty.
  struct Probe : Node {
    std::vector<std::vector<Object*>>* seen;
    Probe(Object* p, const char* n, std::vector<std::vector<Object*>>* s) : Node(p, n), seen(s) {}
    // Runs before the child's own ~Object, so a list that already lacks this child shows that the
    // parent unlisted it before deleting it.
    ~Probe() override { seen->push_back(childrenOf(*parent)); }
  };
  std::vector<std::vector<Object*>> seen;
  Object* root = new Object(nullptr);
  Object* a = new Probe(root, "a", &seen);
  Object* b = new Probe(root, "b", &seen);
  Object* c = new Probe(root, "c", &seen);
  (void)a;
  delete root;
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<Object*>{b, c}));
  EXPECT_EQ(seen[1], (std::vector<Object*>{c}));
  EXPECT_TRUE(seen[2].empty());
}

TEST_F(ObjectTest, ChildThatDeletesASiblingDoesNotCauseADoubleDelete) {
  // A child that owns a sibling by pointer as well (a car freeing its mesh,
  // say) must not leave the parent deleting that sibling a second time.
  struct Holder : Node {
    Object* other;
    Holder(Object* p, Object* o) : Node(p, "holder"), other(o) {}
    ~Holder() override { delete other; }
  };
  Node* root = new Node(nullptr, "root");
  Node* later = nullptr;
  // Has to be created before "later" so that it dies first; its pointer is filled in once the
  // sibling exists.
  Holder* holder = new Holder(root, nullptr);
  later = new Node(root, "later");
  holder->other = later;
  new Node(root, "last");
  // The holder's body deletes "later", which leaves root's list in the middle of root's own
  // teardown. Root must therefore go on from the list as it now stands, where "last" comes next.
  delete root;
  // Holder's own destructor body runs before its Node part logs it.
  EXPECT_EQ(Node::log, (std::vector<std::string>{"root", "later", "holder", "last"}));
}

TEST_F(ObjectTest, NullAndRepeatedChildEntries) {
  Node* root = new Node(nullptr, "root");
  Node* a = new Node(root, "a");
  root->addChild(nullptr);
  root->addChild(a);  // listed twice: still deleted once
  new Node(root, "b");
  // Four entries: a, null, a again, and b.
  EXPECT_EQ(root->children.getCount(), 4);
  delete root;
  EXPECT_EQ(Node::log, (std::vector<std::string>{"root", "a", "b"}));
}

TEST_F(ObjectTest, RemoveChildOfAStrangerDoesNothing) {
  Object root(nullptr);
  Object other(nullptr);
  Object* a = new Node(&root, "a");
  root.removeChild(&other);
  root.removeChild(nullptr);
  EXPECT_EQ(childrenOf(root), (std::vector<Object*>{a}));
}

TEST_F(ObjectTest, StackRootWithHeapChildren) {
  {
    Object root(nullptr);
    new Node(&root, "a");
    new Node(new Node(&root, "b"), "b1");
  }
  EXPECT_EQ(Node::log, (std::vector<std::string>{"a", "b", "b1"}));
}
