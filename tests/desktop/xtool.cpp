// desktop_xtool: what the desktop tests need of X that xdotool cannot do.
//   desktop_xtool drop WINDOW X Y FILE...  drops files on the window as a file manager would, through
//                                          XDND (version 5, text/uri-list, action copy); X Y relative
//                                          to the window; 0 when the target took and finished the drop
//   desktop_xtool close WINDOW             asks the window to close (WM_DELETE_WINDOW), as a window
//                                          manager's close button does; Xvfb has no window manager
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The interned XDND atom ids, filled once in drop before any message goes out and shared with
// waitFor.
struct Atoms {
  Atom aware, enter, position, status, drop, finished, selection, actionCopy, uriList;
};

// Every byte other than an ASCII letter, a digit or one of / - _ . ~ becomes '%' and two
// upper-case hex digits; a space (0x20), for example, becomes "%20". A multibyte name is encoded
// byte by byte.
std::string fileUri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// The message carries format 32 with five longs and goes straight to the target with no event
// mask. XFlush sends it at once instead of leaving it in Xlib's output buffer.
void sendMessage(Display* dpy, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.display = dpy;
  ev.xclient.window = target;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = l0;
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  ev.xclient.data.l[4] = l4;
  XSendEvent(dpy, target, False, NoEventMask, &ev);
  XFlush(dpy);
}

// Waits up to seconds for a client message of that type, serving selection requests meanwhile.
bool waitFor(Display* dpy, const Atoms& a, Atom type, const std::string& uriList, double seconds, XEvent& out) {
  // time() counts whole seconds, so the real wait can be up to about one second shorter than
  // asked.
  const std::time_t start = std::time(nullptr);
  while (std::difftime(std::time(nullptr), start) < seconds) {
    // Every queued event is handled before the pause. A SelectionRequest is answered on the spot,
    // because the target asks for the dropped data while this tool is still waiting for its reply.
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == SelectionRequest) {
        const XSelectionRequestEvent& req = ev.xselectionrequest;
        XEvent reply;
        std::memset(&reply, 0, sizeof reply);
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = dpy;
        reply.xselection.requestor = req.requestor;
        reply.xselection.selection = req.selection;
        reply.xselection.target = req.target;
        reply.xselection.time = req.time;
        // A reply with property None tells the requestor the conversion was refused. Only a
        // text/uri-list request that names a property gets the data.
        reply.xselection.property = None;
        if (req.target == a.uriList && req.property != None) {
          // The URI list is written as 8-bit data of type text/uri-list into the requestor's
          // property, replacing whatever was there.
          XChangeProperty(dpy, req.requestor, req.property, a.uriList, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(uriList.data()), static_cast<int>(uriList.size()));
          reply.xselection.property = req.property;
        }
        XSendEvent(dpy, req.requestor, False, NoEventMask, &reply);
        XFlush(dpy);
      } else if (ev.type == ClientMessage && ev.xclient.message_type == type) {
        out = ev;
        return true;
      }
    }
    // The loop pauses 10 ms between polls.
    struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace

// WM_DELETE_WINDOW goes as the first long of a WM_PROTOCOLS message, with CurrentTime as its
// timestamp. The function returns 0 at once, without learning whether the window closed.
int closeWindow(Display* dpy, Window target) {
  const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  sendMessage(dpy, target, protocols, static_cast<long>(deleteWindow), CurrentTime, 0, 0, 0);
  XCloseDisplay(dpy);
  return 0;
}

int drop(Display* dpy, int argc, char** argv) {
  // strtoul with base 0 accepts the window id in decimal, in hex with 0x, or in octal with a
  // leading 0.
  const Window target = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  const int x = std::atoi(argv[3]);
  const int y = std::atoi(argv[4]);
  std::string uriList;
  // Each file becomes one URI ending in CRLF, the line ending text/uri-list uses.
  for (int i = 5; i < argc; ++i) uriList += fileUri(argv[i]) + "\r\n";

  Atoms a{};
  a.aware = XInternAtom(dpy, "XdndAware", False);
  a.enter = XInternAtom(dpy, "XdndEnter", False);
  a.position = XInternAtom(dpy, "XdndPosition", False);
  a.status = XInternAtom(dpy, "XdndStatus", False);
  a.drop = XInternAtom(dpy, "XdndDrop", False);
  a.finished = XInternAtom(dpy, "XdndFinished", False);
  a.selection = XInternAtom(dpy, "XdndSelection", False);
  a.actionCopy = XInternAtom(dpy, "XdndActionCopy", False);
  a.uriList = XInternAtom(dpy, "text/uri-list", False);

  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // XdndAware holds the XDND version the target supports. A missing property or a count of 0 means
  // the window takes no drops.
  if (XGetWindowProperty(dpy, target, a.aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
          Success ||
      count == 0) {
    std::fprintf(stderr, "desktop_xtool: window 0x%lx does not take drops (no XdndAware)\n", target);
    return 1;
  }
  // The version used is the smaller of 5 and the target's; a target announcing 4, for example, is
  // spoken to in version 4.
  const long version = std::min(5L, static_cast<long>(*reinterpret_cast<Atom*>(data)));
  XFree(data);

  // This 1x1 window is never mapped; it only names the drag source and owns XdndSelection, so the
  // target's requests for the data come to this client and waitFor answers them.
  const Window source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, a.selection, source, CurrentTime);

  int rootX = 0, rootY = 0;
  Window child = 0;
  // XdndPosition carries root-window coordinates, so the window-relative X and Y are translated
  // first.
  XTranslateCoordinates(dpy, target, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);

  const long src = static_cast<long>(source);
  // XdndEnter puts the version in the top byte of its second long and offers text/uri-list as its
  // first type. XdndPosition packs x into the high 16 bits and y into the low 16, so (100, 50)
  // becomes 0x00640032, and it asks for the copy action.
  sendMessage(dpy, target, a.enter, src, version << 24, static_cast<long>(a.uriList), 0, 0);
  sendMessage(dpy, target, a.position, src, 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
              static_cast<long>(a.actionCopy));
  XEvent reply;
  if (!waitFor(dpy, a, a.status, uriList, 5.0, reply)) {
    std::fprintf(stderr, "desktop_xtool: no XdndStatus from the target\n");
    return 1;
  }
  // Bit 0 of the second long of XdndStatus tells whether the target accepts the drop.
  if (!(reply.xclient.data.l[1] & 1)) {
    std::fprintf(stderr, "desktop_xtool: the target refuses the drop\n");
    return 1;
  }
  sendMessage(dpy, target, a.drop, src, 0, CurrentTime, 0, 0);
  // The wait for XdndFinished is longer, 10 s, because the target first fetches the data through
  // the selection.
  if (!waitFor(dpy, a, a.finished, uriList, 10.0, reply)) {
    std::fprintf(stderr, "desktop_xtool: the target did not finish the drop\n");
    return 1;
  }
  XDestroyWindow(dpy, source);
  XCloseDisplay(dpy);
  return 0;
}

// Exit status 2 means bad usage or no display, 1 means the drop failed, and 0 means success.
int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (!((command == "drop" && argc >= 6) || (command == "close" && argc == 3))) {
    std::fprintf(stderr, "usage: desktop_xtool drop WINDOW X Y FILE... | desktop_xtool close WINDOW\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "desktop_xtool: cannot open the display\n");
    return 2;
  }
  if (command == "close") return closeWindow(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  return drop(dpy, argc, argv);
}
