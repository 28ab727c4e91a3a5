#include "Object.h"

Object::Object(Object* _parent) : parent(_parent), children(0, false) {
  // Virtual on purpose: a parent class may want to see its new children.
  if (parent) parent->addChild(this);
}

Object::~Object() {
  if (parent) parent->removeChild(this);

  // Take the children down oldest first, always from the live list: a child
  // whose destructor deletes one of its siblings then leaves nothing stale
  // behind to be deleted a second time. Each child is unlisted before it is
  // deleted (every copy of it, should it have been added twice), so its own
  // removeChild call on us finds nothing left to do.
  while (children.count > 0) {
    Object* c = children.item[0];
    int before;
    do {
      before = children.count;
      children.remove(c);
    } while (children.count < before);
    delete c;
  }
  children.clear();
}

void Object::addChild(Object* c) { children.add(c); }

void Object::removeChild(Object* c) { children.remove(c); }
