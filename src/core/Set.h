// Set<T>: the growable array of pointers behind every collection in the game.
//
// T is always a pointer type. Items stay packed at indices 0 .. count-1; the
// slot array doubles when it fills and never shrinks. A set owns its items
// only when autoDelete is set: then clear() and the destructor delete them.
// Copies never own: a copy of an owning set is a second view of the same
// objects, so destroying the copy deletes nothing.
//
// Who owns what shows in the type: a set that frees its items is declared
// an OwningSet<T> (below), whose flag is set for good; a plain Set<T> is a
// list of things owned elsewhere.
//
// Walk a set by index, or with its iterator against end(), which is a count:
//   for (Set<Car*>::Iterator i = cars.begin(); i != cars.end(); i++) use(*i);
//   for (Car* car : cars) use(car);
#pragma once

#include <type_traits>

template <class T>
class Set {
  static_assert(std::is_pointer_v<T>, "Set holds pointers");

public:
  class Iterator {
  public:
    int index;
    const Set<T>* set;

    explicit Iterator(const Set<T>* s) : index(0), set(s) {}
    Iterator(const Iterator&) = default;
    Iterator& operator=(const Iterator&) = default;

    T operator*() const { return set->item[index]; }
    Iterator& operator++() { index++; return *this; }
    Iterator operator++(int) { Iterator old(*this); index++; return old; }
    Iterator& operator--() { index--; return *this; }
    Iterator operator--(int) { Iterator old(*this); index--; return old; }
    bool operator==(int n) const { return index == n; }
    bool operator!=(int n) const { return index != n; }
    Iterator& operator=(int n) { index = n; return *this; }
  };

  bool autoDelete;
  int count;
  int size;
  T* item;

  Set(int _size, bool _autoDelete)
      : autoDelete(_autoDelete), count(0), size(_size), item(nullptr) {
    grow(_size);
  }

  // A non-owning view of the same items, whatever the source's flag.
  Set(const Set<T>& s) : autoDelete(false), count(0), size(0), item(nullptr) {
    grow(s.count);
    for (int i = 0; i < s.count; i++) item[i] = s.item[i];
    count = s.count;
  }

  // Assigning would have to decide what becomes of the items this set owns;
  // nothing in the game needs it, so it is not offered.
  Set<T>& operator=(const Set<T>&) = delete;

  virtual ~Set() {
    if (autoDelete) deleteItems();
    delete[] item;
  }

  // Raises the capacity to `items` slots (at least one); never lowers it.
  void grow(int items) {
    if (items < 1) items = 1;
    if (items < size) return;
    T* larger = new T[items];
    int kept = item ? size : 0;
    for (int i = 0; i < kept; i++) larger[i] = item[i];
    for (int i = kept; i < items; i++) larger[i] = nullptr;
    delete[] item;
    item = larger;
    size = items;
  }

  // Stores x after the last item and returns its index. Growing before the
  // last slot is taken keeps one spare slot after every add.
  int add(T x) {
    if (count >= size - 1) grow(size * 2);
    item[count] = x;
    return count++;
  }

  // Removes the first occurrence of x, keeping the others in order.
  void remove(T x) {
    for (int i = 0; i < count; i++) {
      if (item[i] == x) {
        count--;
        for (int j = i; j < count; j++) item[j] = item[j + 1];
        return;
      }
    }
  }

  // Deletes every non-null item and empties the set. The set is emptied
  // first, so an item whose destructor removes itself from this set (or
  // looks at it) finds it already empty instead of shifting the walk.
  void deleteItems() {
    // Deleting through a pointer to a type only declared here would skip its
    // destructor without a word; make that a compile error instead.
    static_assert(sizeof(std::remove_pointer_t<T>) > 0, "Set deletes only complete types");
    int n = count;
    count = 0;
    for (int i = 0; i < n; i++) {
      T x = item[i];
      item[i] = nullptr;
      if (x) delete x;
    }
  }

  void clear() {
    if (autoDelete) deleteItems();
    count = 0;
  }

  T getItem(int i) const { return item[i]; }
  int getCount() const { return count; }
  void setAutoDelete(bool a) { autoDelete = a; }

  Iterator begin() const { return Iterator(this); }
  int end() const { return count; }
};

// A set that owns its items for its whole life: clear() and the destructor
// delete them. The flag cannot be cleared through this type, and an owner is
// not copied (a Set<T> made from one is a non-owning view, as for any set).
template <class T>
class OwningSet : public Set<T> {
public:
  explicit OwningSet(int size = 0) : Set<T>(size, true) {}
  OwningSet(const OwningSet&) = delete;
  OwningSet& operator=(const OwningSet&) = delete;
  void setAutoDelete(bool) = delete;
};
