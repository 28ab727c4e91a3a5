/*
 * Checks Set's capacity, ordering, ownership and iteration, and the OwningSet variant that stays
 * an owner. Counted records live instances and the tags of deleted ones in statics, which SetUp
 * resets, so a test can tell a borrowed item from a deleted one. Items on the stack go only into
 * sets that do not own them, and items from new go into owning sets. The tags helper turns a set
 * into plain integers for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Set.h"

namespace {

// Counts live instances so that tests can see exactly who was deleted.
struct Counted {
  static int live;
  // Holds tags rather than pointers, since the objects are gone when the list is read. Its order
  // is the order of deletion.
  static std::vector<int> deleted;
  int tag;
  explicit Counted(int t = 0) : tag(t) { live++; }
  virtual ~Counted() {
    live--;
    deleted.push_back(tag);
  }
};
int Counted::live = 0;
std::vector<int> Counted::deleted;

// Deleted through a Counted*: only a virtual destructor reaches this one.
struct Derived : Counted {
  static int destroyed;
  explicit Derived(int t) : Counted(t) {}
  ~Derived() override { destroyed++; }
};
int Derived::destroyed = 0;

class SetTest : public testing::Test {
protected:
  void SetUp() override {
    Counted::live = 0;
    Counted::deleted.clear();
    Derived::destroyed = 0;
  }
};

std::vector<int> tags(const Set<Counted*>& s) {
  std::vector<int> out;
  // A null entry shows as -1, so one that was left behind by mistake is visible in a comparison.
  for (int i = 0; i < s.getCount(); i++) out.push_back(s.getItem(i) ? s.getItem(i)->tag : -1);
  return out;
}

}  // namespace

TEST_F(SetTest, InitialCapacity) {
  struct Case { int requested; int size; };
  // The capacity never starts below one slot: requests of 0 and -5 both give 1.
  const Case cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {32, 32}};
  for (const Case& c : cases) {
    Set<Counted*> s(c.requested, false);
    EXPECT_EQ(s.size, c.size) << "requested " << c.requested;
    EXPECT_EQ(s.count, 0);
    ASSERT_NE(s.item, nullptr);
    for (int i = 0; i < s.size; i++) EXPECT_EQ(s.item[i], nullptr);
  }
}

TEST_F(SetTest, GrowsWhenOnlyOneSpareSlotIsLeft) {
  // size after n adds to a set made with initial size 0.
  const int sizeAfter[] = {1, 2, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32};
  Set<Counted*> s(0, false);
  Counted c[16];
  EXPECT_EQ(s.size, sizeAfter[0]);
  // The array doubles when an add fills it. From one slot, the first add fills it and gives 2, the
  // second gives 4, the third leaves one slot spare and changes nothing, and the fourth gives 8.
  for (int n = 1; n <= 16; n++) {
    EXPECT_EQ(s.add(&c[n - 1]), n - 1) << "add returns the old count";
    EXPECT_EQ(s.count, n);
    EXPECT_EQ(s.size, sizeAfter[n]) << "after " << n << " adds";
    EXPECT_LT(s.count, s.size) << "a spare slot always follows an add";
  }
  for (int i = 0; i < 16; i++) EXPECT_EQ(s.getItem(i), &c[i]) << "growth keeps the items";
}

TEST_F(SetTest, GrowOnlyRaisesTheCapacity) {
  Counted a, b;
  Set<Counted*> s(4, false);
  s.add(&a);
  s.add(&b);
  struct Case { int items; int size; };
  // The rows run in order on one set, so each starts from the size the row before left. grow(9)
  // gives exactly 9 slots, with no doubling, and the later grow(5) and grow(-1) leave those 9
  // alone.
  const Case cases[] = {{0, 4}, {3, 4}, {4, 4}, {9, 9}, {5, 9}, {-1, 9}, {20, 20}};
  for (const Case& c : cases) {
    s.grow(c.items);
    EXPECT_EQ(s.size, c.size) << "grow(" << c.items << ")";
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.getItem(0), &a);
    EXPECT_EQ(s.getItem(1), &b);
    for (int i = 2; i < s.size; i++) EXPECT_EQ(s.item[i], nullptr) << "new slots are null";
  }
}

TEST_F(SetTest, RemoveTakesTheFirstMatchAndKeepsOrder) {
  Counted c0(0), c1(1), c2(2), c3(3);
  struct Case {
    const char* what;
    std::vector<Counted*> before;
    Counted* removed;
    std::vector<int> after;
  };
  // The last column lists the tags that remain. In the row with two &c0 entries, only the one at
  // index 1 goes and the later one keeps its place. Removing null takes out a stored null entry
  // like any other item.
  const Case cases[] = {
      {"first", {&c0, &c1, &c2}, &c0, {1, 2}},
      {"middle", {&c0, &c1, &c2, &c3}, &c1, {0, 2, 3}},
      {"last", {&c0, &c1, &c2}, &c2, {0, 1}},
      {"only the first of two", {&c1, &c0, &c2, &c0, &c3}, &c0, {1, 2, 0, 3}},
      {"absent", {&c0, &c1}, &c3, {0, 1}},
      {"empty set", {}, &c0, {}},
      {"null item", {&c0, nullptr, &c1}, nullptr, {0, 1}},
  };
  for (const Case& c : cases) {
    Set<Counted*> s(0, false);
    for (Counted* x : c.before) s.add(x);
    int size = s.size;
    s.remove(c.removed);
    EXPECT_EQ(tags(s), c.after) << c.what;
    EXPECT_EQ(s.size, size) << c.what << ": no shrinking";
  }
}

TEST_F(SetTest, ClearDeletesOnlyWhenOwning) {
  Counted a(1), b(2);
  Set<Counted*> borrowed(0, false);
  borrowed.add(&a);
  borrowed.add(&b);
  int size = borrowed.size;
  borrowed.clear();
  EXPECT_EQ(borrowed.getCount(), 0);
  EXPECT_EQ(borrowed.size, size);
  EXPECT_EQ(Counted::live, 2);
  EXPECT_TRUE(Counted::deleted.empty());

  Set<Counted*> owned(0, true);
  owned.add(new Counted(10));
  owned.add(nullptr);
  // Stored as a Counted*, so Derived::destroyed rises only if the delete goes through the virtual
  // destructor.
  owned.add(new Derived(11));
  owned.add(new Counted(12));
  size = owned.size;
  owned.clear();
  EXPECT_EQ(owned.getCount(), 0);
  EXPECT_EQ(owned.size, size) << "the slot array stays allocated";
  EXPECT_EQ(Counted::deleted, (std::vector<int>{10, 11, 12})) << "null entries are skipped";
  EXPECT_EQ(Derived::destroyed, 1) << "items die through their virtual destructor";
  // Only the two stack objects, a and b, are left.
  EXPECT_EQ(Counted::live, 2);

  owned.add(new Counted(13));
  EXPECT_EQ(owned.getCount(), 1) << "a cleared set is usable again";
}

TEST_F(SetTest, DestructorDeletesOnlyWhenOwning) {
  Counted kept(1);
  {
    Set<Counted*> borrowed(0, false);
    borrowed.add(&kept);
  }
  EXPECT_EQ(Counted::live, 1);
  {
    Set<Counted*> owned(0, true);
    owned.add(new Counted(2));
    owned.add(nullptr);
    owned.add(new Derived(3));
  }
  EXPECT_EQ(Counted::deleted, (std::vector<int>{2, 3}));
  EXPECT_EQ(Derived::destroyed, 1);
  EXPECT_EQ(Counted::live, 1);
}

TEST_F(SetTest, SetAutoDeleteChangesOwnership) {
  {
    Set<Counted*> s(0, false);
    // The flag counts at the moment of destruction, not of construction: a set built as a borrower
    // still deletes the item here, and the one below, built as an owner, leaves its item alone.
    s.setAutoDelete(true);
    s.add(new Counted(1));
  }
  EXPECT_EQ(Counted::live, 0);
  Counted stays(2);
  {
    Set<Counted*> s(0, true);
    s.setAutoDelete(false);
    s.add(&stays);
  }
  EXPECT_EQ(Counted::live, 1);
}

TEST_F(SetTest, CopyOfAnOwningSetOwnsNothing) {
  Set<Counted*> owner(0, true);
  for (int i = 0; i < 5; i++) owner.add(new Counted(i));
  {
    // Copying the slots but not the ownership keeps one owner per item; with two, each item would
    // be deleted twice.
    Set<Counted*> copy(owner);
    EXPECT_FALSE(copy.autoDelete);
    EXPECT_EQ(copy.getCount(), 5);
    // The source has doubled to 8 slots for its five items, but the copy takes only as many as it
    // needs.
    EXPECT_EQ(copy.size, 5) << "grown to the source's count";
    EXPECT_EQ(tags(copy), tags(owner));
    copy.remove(owner.getItem(0));
    copy.add(nullptr);
    EXPECT_EQ(owner.getCount(), 5) << "the copy has its own slots";
    copy.clear();
  }
  EXPECT_EQ(Counted::live, 5) << "destroying the copy deleted nothing";
  EXPECT_EQ(tags(owner), (std::vector<int>{0, 1, 2, 3, 4}));

  Set<Counted*> empty(0, true);
  Set<Counted*> emptyCopy(empty);
  // Even a copy of an empty set keeps one slot, so the add below has room.
  EXPECT_EQ(emptyCopy.size, 1);
  EXPECT_EQ(emptyCopy.getCount(), 0);
  Counted x;
  emptyCopy.add(&x);
  EXPECT_EQ(emptyCopy.getItem(0), &x);
}

// Whether the flag can be changed through a set of type S.
template <class S, class = void>
struct CanDropOwnership : std::false_type {};
// Chosen only when a call to setAutoDelete(false) compiles for S. Otherwise substitution fails
// quietly and the primary template answers false, which turns a call that must not compile into a
// testable value.
template <class S>
struct CanDropOwnership<S, std::void_t<decltype(std::declval<S&>().setAutoDelete(false))>> : std::true_type {};

// These are checked at compile time, so a break in the ownership rules stops the build instead of
// failing a test.
static_assert(CanDropOwnership<Set<Counted*>>::value);
static_assert(!CanDropOwnership<OwningSet<Counted*>>::value, "an owner stays one");
static_assert(!std::is_copy_constructible_v<OwningSet<Counted*>>, "an owner is not copied");
static_assert(std::is_convertible_v<OwningSet<Counted*>*, Set<Counted*>*>, "an owner is a Set to its readers");

TEST_F(SetTest, OwningSetFreesItsItems) {
  Counted outside(9);
  {
    OwningSet<Counted*> owner;
    EXPECT_TRUE(owner.autoDelete);
    for (int i = 0; i < 3; i++) owner.add(new Counted(i));
    {
      // Copies through the base class, so the result is a plain Set that borrows the items.
      Set<Counted*> view(owner);
      EXPECT_FALSE(view.autoDelete);
      EXPECT_EQ(tags(view), (std::vector<int>{0, 1, 2}));
    }
    // Three owned items plus the one outside the set.
    EXPECT_EQ(Counted::live, 4) << "the view deleted nothing";
    owner.clear();
    EXPECT_EQ(Counted::deleted, (std::vector<int>{0, 1, 2}));
    owner.add(new Counted(3));
    owner.add(nullptr);
    owner.add(new Counted(4));
    // Code that knows only the base class can still remove entries; removing the null must not
    // disturb items 3 and 4.
    Set<Counted*>& asSet = owner;
    asSet.remove(nullptr);
    EXPECT_EQ(tags(owner), (std::vector<int>{3, 4}));
  }
  // The log was not reset after clear(), so 0 to 2 come from there and 3 and 4 from the
  // destructor.
  EXPECT_EQ(Counted::deleted, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Counted::live, 1);
}

TEST_F(SetTest, ItemThatRemovesItselfWhileBeingDeleted) {
  // An owned item that unregisters from its set on destruction must not make
  // the owner skip or repeat items.
  struct SelfRemoving : Counted {
    Set<Counted*>* home;
    SelfRemoving(int t, Set<Counted*>* h) : Counted(t), home(h) {}
    // Calls back into the set while the set is deleting this very item. With a plain index walk,
    // removing item 0 would shift item 1 into slot 0, and the step to index 1 would then land on
    // item 2.
    ~SelfRemoving() override { home->remove(this); }
  };
  {
    Set<Counted*> s(0, true);
    for (int i = 0; i < 4; i++) s.add(new SelfRemoving(i, &s));
  }
  EXPECT_EQ(Counted::deleted, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(SetTest, IteratorWalksTheItems) {
  Counted c0(0), c1(1), c2(2);
  Set<Counted*> s(0, false);
  s.add(&c0);
  s.add(&c1);
  s.add(&c2);

  std::vector<int> seen;
  for (Set<Counted*>::Iterator i = s.begin(); i != s.end(); i++) seen.push_back((*i)->tag);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));

  seen.clear();
  for (Counted* c : s) seen.push_back(c->tag);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2})) << "range-for works against end()";

  // From here one iterator moves through the indexes 0, 1, 2, 1, 0, 2 and 3. The postfix forms
  // return the position before the step and the prefix forms the one after it.
  Set<Counted*>::Iterator i = s.begin();
  EXPECT_EQ(i.index, 0);
  EXPECT_EQ(i.set, &s);
  EXPECT_TRUE(i == 0);
  Set<Counted*>::Iterator old = i++;
  EXPECT_EQ(old.index, 0);
  EXPECT_EQ(i.index, 1);
  EXPECT_EQ(*i, &c1);
  EXPECT_EQ((++i).index, 2);
  EXPECT_EQ(*i, &c2);
  EXPECT_EQ((i--).index, 2);
  EXPECT_EQ((--i).index, 0);
  // Assigning a number moves the index and keeps the set, so the iterator can still be
  // dereferenced.
  i = 2;
  EXPECT_EQ(*i, &c2);
  EXPECT_TRUE(i != 3);
  ++i;
  // end() is the index equal to the count, here 3.
  EXPECT_TRUE(i == s.end());
  Set<Counted*>::Iterator copy(i);
  EXPECT_EQ(copy.index, 3);

  Set<Counted*> none(0, false);
  EXPECT_TRUE(none.begin() == none.end());
}
