/* Asks the windows of an X display to close the way a window manager does:
 * a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent to every
 * top-level window (or the one given as the argument, in decimal or 0x-hex)
 * that lists WM_DELETE_WINDOW among its protocols. Exits 0 when at least one
 * window was asked. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int asks_for_delete(Display* d, Window w, Atom del) {
  Atom* protocols = NULL;
  int count = 0, found = 0;
  if (XGetWMProtocols(d, w, &protocols, &count)) {
    for (int i = 0; i < count; i++) found |= protocols[i] == del;
    XFree(protocols);
  }
  return found;
}

static void ask(Display* d, Window w, Atom protocolsAtom, Atom del) {
  XEvent e = {0};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = protocolsAtom;
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)del;
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
}

int main(int argc, char** argv) {
  /* A busy X server can turn a connection away for a moment: retry. */
  Display* d = NULL;
  for (int attempt = 0; attempt < 20 && !d; attempt++) {
    d = XOpenDisplay(NULL);
    if (!d) usleep(50000);
  }
  if (!d) {
    fprintf(stderr, "close-window: cannot open display\n");
    return 2;
  }
  Atom protocolsAtom = XInternAtom(d, "WM_PROTOCOLS", False);
  Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  int asked = 0;
  if (argc > 1) {
    Window w = (Window)strtoul(argv[1], NULL, 0);
    if (asks_for_delete(d, w, del)) {
      ask(d, w, protocolsAtom, del);
      asked++;
    }
  } else {
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
    for (unsigned int i = 0; i < n; i++) {
      if (asks_for_delete(d, children[i], del)) {
        ask(d, children[i], protocolsAtom, del);
        asked++;
      }
    }
    if (children) XFree(children);
  }
  XSync(d, False);
  XCloseDisplay(d);
  if (!asked) fprintf(stderr, "close-window: no window takes WM_DELETE_WINDOW\n");
  return asked ? 0 : 1;
}
