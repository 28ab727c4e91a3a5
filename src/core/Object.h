// Object: the ownership tree every game object hangs in.
//
// An object registers with its parent when it is built and, when it is
// destroyed, unregisters itself and then destroys its children, oldest first.
// Deleting any node therefore deletes its whole subtree and leaves no pointer
// to it behind in its parent. An object built with a null parent is a root.
//
// Subclass destructors run before the tree is taken down, so a subclass still
// sees its children alive.
#pragma once

#include "Set.h"

class Object {
public:
  Object* parent;
  Set<Object*> children;  // not owning: the destructor does the deleting

  explicit Object(Object* _parent);
  virtual ~Object();

  // A node belongs to exactly one place in the tree.
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual void addChild(Object* c);
  virtual void removeChild(Object* c);
};
