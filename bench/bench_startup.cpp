// Start-up of the program against a bare QGraphicsView program, seen from the
// X server: a private Xvfb, a damage watch on every new top-level window and
// the window's pixels read back after each damage. Nothing here links Qt, so
// the watcher's own start costs neither side anything.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// CLOCK_MONOTONIC is one clock for all processes on the machine, so a reading taken in a forked
// child can be subtracted from one taken here. The unit is milliseconds: 12 s and 500,000,000 ns
// give 12500.0.
double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Times are in milliseconds, like now(). The program and the floor are required; the settings part
// runs only when both editFloor and accountTool are given.
struct Options {
    std::string program;
    std::string floor;
    std::string xvfb = "Xvfb";
    std::string editFloor;   // the floor of opening the settings
    std::string accountTool; // makes the accounts whose settings are opened
    // main raises any smaller value to 1, which covers text that atoi reads as 0.
    int runs = 15;
    // This limit and the next both count from the same exec moment, so they overlap and do not add
    // up.
    double windowLimit = 20000; // exec to first pixels
    double settleLimit = 30000; // exec to settled
    // The quiet time is only waited for, never reported: a page that last changed at 400 ms ends
    // its run near 1900 ms, but its figures keep the stamps of the frames themselves.
    double quiet = 1500;        // no change but a cursor's for this long: settled
    bool verbose = false;
};

// A blinking text cursor changes a thin upright strip; any change that fits
// in such a strip does not count as the page changing.
constexpr int CursorWidth = 4;
constexpr int CursorHeight = 80;

// What this process started, for a stop from outside (the session's time limit).
volatile pid_t runningChild = -1;
volatile pid_t runningXvfb = -1;
// Uses only kill and _exit, which may be called from a signal handler. The exit status follows the
// shell's habit: SIGTERM, 15, gives 143.
void onStop(int sig)
{
    // The test for a positive pid matters: kill with -1 would signal every process this user may
    // signal.
    if (runningChild > 0)
        kill(runningChild, SIGKILL);
    if (runningXvfb > 0)
        kill(runningXvfb, SIGTERM);
    _exit(128 + sig);
}

int xErrors = 0;
// Xlib's default handler ends the program on a protocol error. A watched window can vanish between
// its event and our request, so errors are only counted, and the grabber compares the count before
// and after a read.
int onXError(Display *, XErrorEvent *)
{
    ++xErrors;
    return 0;
}

// True also when the other end has hung up, since poll reports that as an event too; spawn needs
// this to see the end of file that marks a successful exec.
bool waitReadable(int fd, double limitMs)
{
    pollfd p{fd, POLLIN, 0};
    const double end = now() + limitMs;
    for (;;) {
        const double left = end - now();
        if (left <= 0)
            return false;
        // Rounded up, because 0.3 ms cut down to 0 would make poll return at once and the loop
        // spin until the deadline. After an interrupted call the time left is worked out anew, so
        // signals do not lengthen the wait.
        const int r = poll(&p, 1, int(std::ceil(left)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

// Waits for the child to end, for at most `limitMs`; true once it is reaped.
bool reap(pid_t pid, double limitMs)
{
    const double end = now() + limitMs;
    // The check comes before the clock test, so even a limit of 0 looks at the child once.
    do {
        int status;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, which serves the caller as well as
        // reaping it here.
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        usleep(2000);
    } while (now() < end);
    return false;
}

// Blocks until the child is reaped, for about 10 s at worst: 5 s after the polite signal and 5 s
// after SIGKILL. The pid must be that of a real child, never the -1 that marks a failed start.
void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    if (!reap(pid, 5000)) {
        kill(pid, SIGKILL);
        reap(pid, 5000);
    }
}

// Either pid is positive and execAt is set, or pid is -1 and error says why. In the second case no
// child is left for the caller to stop.
struct Spawned {
    pid_t pid = -1;
    double execAt = 0; // the child's clock right before execve
    std::string error;
};

// Forks and execs argv with DISPLAY set; the child sends its clock reading over
// a close-on-exec pipe just before execve, and the errno if execve fails.
Spawned spawn(const std::vector<std::string> &argv, const std::string &display, const std::string &log,
              int keepFd = -1)
{
    Spawned s;
    int p[2];
    // Close-on-exec is what makes success visible: a successful execve closes the child's write
    // end, and the parent then reads an end of file in place of an errno.
    if (pipe2(p, O_CLOEXEC) != 0) {
        s.error = "pipe failed";
        return s;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        s.error = "fork failed";
        close(p[0]);
        close(p[1]);
        return s;
    }
    if (pid == 0) {
        // An empty display leaves the environment as it is; the X server and the account tool are
        // started that way.
        if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        }
        const int in = open("/dev/null", O_RDONLY);
        // Truncated at each start, so a log holds the output of the latest run only and printTail
        // never shows lines of an earlier one.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in >= 0)
            dup2(in, 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // Clears close-on-exec in the child's own descriptor table; the parent's copy keeps the
        // flag.
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        // The pointers refer to the strings in argv, which live on in the child's copy of memory
        // until execvp replaces it. The list must end in a null pointer.
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // Read after all the set-up above, so that opening the log and building the arguments do
        // not count as start-up time.
        const double t = now();
        (void)!write(p[1], &t, sizeof t);
        execvp(args[0], args.data());
        // Saved before the write, which may change errno itself.
        const int e = errno;
        (void)!write(p[1], &e, sizeof e);
        // _exit rather than exit: the child holds copies of the parent's stdio buffers, and a
        // normal exit would print them a second time.
        _exit(127);
    }
    // While the parent held this end open, the pipe would never report end of file, and every
    // successful start would run into the second 5 s wait.
    close(p[1]);
    s.pid = pid;
    double t = 0;
    int e = 0;
    // Two messages can arrive: first the clock reading, then either an errno or nothing. The first
    // read takes exactly the size of a double, so an errno that is already in the pipe stays there
    // for the later read.
    if (!waitReadable(p[0], 5000) || read(p[0], &t, sizeof t) != sizeof t) {
        s.error = "the child did not start";
    } else if (!waitReadable(p[0], 5000)) {
        s.error = "the child did not reach exec";
    } else if (read(p[0], &e, sizeof e) == sizeof e) {
        s.error = std::string("exec failed: ") + std::strerror(e);
    } else {
        s.execAt = t;
    }
    close(p[0]);
    // The child is ended and reaped here whichever step failed, which lets callers treat pid -1 as
    // nothing to clean up.
    if (!s.error.empty()) {
        stop(pid);
        s.pid = -1;
    }
    return s;
}

// The logs go with the session: their ends are shown when something failed.
void printTail(const std::string &log)
{
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // With 25 lines the start index is 5, so the last 20 are shown; the test keeps the unsigned
    // subtraction from wrapping for shorter logs.
    for (size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
        std::fprintf(stderr, "    %s\n", lines[i].c_str());
}

// On success display has the form ":N", ready for XOpenDisplay and DISPLAY. On failure pid is -1
// and error is set.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    std::string error;
};

// A server of our own on the first free display it finds itself (-displayfd),
// so two benchmarks at once cannot pick the same number.
Xvfb startXvfb(const std::string &binary, const std::string &log)
{
    Xvfb x;
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
        x.error = "pipe failed";
        return x;
    }
    // The server gets the pipe's descriptor by number, which holds because a forked child keeps
    // the same numbers. With -noreset it does not reset itself when its last client disconnects.
    const std::vector<std::string> argv = {binary, "-displayfd", std::to_string(p[1]), "-screen", "0",
                                           "1024x768x24", "-nolisten", "tcp", "-br", "-noreset"};
    const Spawned s = spawn(argv, std::string(), log, p[1]);
    // Must be closed before the reading below: if the server dies early, its copy is then the last
    // one, and the read ends at once rather than after the time limit.
    close(p[1]);
    if (s.pid < 0) {
        x.error = "Xvfb: " + s.error;
        close(p[0]);
        return x;
    }
    x.pid = s.pid;
    std::string number;
    char c;
    // The number comes as text and ends with a newline: "99\n" becomes ":99". The 10 s limit
    // applies to each character, and an end of file or an error also ends the loop.
    while (waitReadable(p[0], 10000) && read(p[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(p[0]);
    if (number.empty()) {
        x.error = "Xvfb did not report a display within 10 s";
        printTail(log);
        stop(x.pid);
        x.pid = -1;
        return x;
    }
    x.display = ":" + number;
    return x;
}

// The peak resident size of this one process, not of any children. It has to be read while the
// process still lives; -1 means the line was not found. "VmHWM:   51200 kB" gives 51200, as strtol
// skips the blanks and stops at the unit.
long vmHwmKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Pixels lie row by row without padding, so pixel (x, y) is at y * width + x. Comparisons mask off
// the top byte, which carries no colour.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    // Tells a blank window from a painted one. An image without pixels counts as blank.
    bool uniform() const
    {
        if (pixels.empty())
            return true;
        const uint32_t first = pixels[0] & 0xffffff;
        return std::all_of(pixels.begin(), pixels.end(), [first](uint32_t p) { return (p & 0xffffff) == first; });
    }
};

// The same page, but for a change no wider than a text cursor.
bool samePage(const Image &a, const Image &b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    // The box around all differing pixels starts inside out, so right stays -1 when nothing
    // differs. Being one box, it makes two tiny changes far apart count as a change of the page.
    int left = a.width, right = -1, top = a.height, bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        const uint32_t *pa = &a.pixels[size_t(y) * a.width];
        const uint32_t *pb = &b.pixels[size_t(y) * b.width];
        for (int x = 0; x < a.width; ++x) {
            if ((pa[x] ^ pb[x]) & 0xffffff) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The differences are one less than the size of the box: columns 100 to 103 give 3 and pass,
    // 100 to 104 give 4 and do not. Rows 20 to 99 give 79 and still pass.
    return right < 0 || (right - left < CursorWidth && bottom - top < CursorHeight);
}

// Reads a window's pixels; through shared memory when the server offers it,
// a copy costs well under a millisecond then.
class Grabber
{
public:
    explicit Grabber(Display *dpy)
        : m_dpy(dpy)
    {
        m_shm = XShmQueryExtension(dpy);
    }
    // Talks to the X server, so the grabber must be destroyed before the display is closed.
    ~Grabber() { release(); }

    // Returns a copy, so the result stays valid when the next call overwrites the shared image.
    // Nothing is returned if the request fails or any X error arrives meanwhile.
    std::optional<Image> grab(Window w, Visual *visual, int depth, int width, int height)
    {
        // The segment is kept from call to call and made anew only when the geometry, depth or
        // visual changes, so the set-up cost does not fall on every frame.
        if (m_shm && (width != m_width || height != m_height || depth != m_depth || visual != m_visual)) {
            release();
            m_image = XShmCreateImage(m_dpy, visual, unsigned(depth), ZPixmap, nullptr, &m_info, unsigned(width),
                                      unsigned(height));
            if (m_image) {
                // The row length is known only once the image exists, as rows may be padded; hence
                // the image first and its memory second.
                m_info.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * height, IPC_CREAT | 0600);
                m_info.shmaddr = m_image->data = static_cast<char *>(shmat(m_info.shmid, nullptr, 0));
                m_info.readOnly = False;
                XShmAttach(m_dpy, &m_info);
                // The server has to be attached before the segment is marked for removal in the
                // next step.
                XSync(m_dpy, False);
                // A marked segment lives until its last user detaches. Both sides hold it by now,
                // so it goes by itself even if this process is killed.
                shmctl(m_info.shmid, IPC_RMID, nullptr);
                m_width = width;
                m_height = height;
                m_depth = depth;
                m_visual = visual;
            }
        }
        // Both ways of reading wait for the server's reply, so an error they cause has been
        // counted by the time the two numbers are compared.
        const int errors = xErrors;
        XImage *img = nullptr;
        if (m_shm && m_image) {
            if (XShmGetImage(m_dpy, w, m_image, 0, 0, AllPlanes))
                img = m_image;
        } else {
            img = XGetImage(m_dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        }
        if (!img || xErrors != errors)
            return std::nullopt;
        Image out;
        out.width = width;
        out.height = height;
        out.pixels.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y) {
            uint32_t *row = &out.pixels[size_t(y) * width];
            // At 32 bits per pixel a row can be copied whole, though only row by row, since the
            // source may be padded. Other layouts go through XGetPixel.
            if (img->bits_per_pixel == 32) {
                std::memcpy(row, img->data + size_t(y) * img->bytes_per_line, size_t(width) * 4);
            } else {
                for (int x = 0; x < width; ++x)
                    row[x] = uint32_t(XGetPixel(img, x, y));
            }
        }
        // An image from XGetImage belongs to the caller; the shared one is kept for the next call.
        if (img != m_image)
            XDestroyImage(img);
        return out;
    }

private:
    void release()
    {
        if (m_image) {
            // The server lets go first, and the sync makes sure of it. The data pointer is cleared
            // so that destroying the image leaves the segment alone, and shmdt then unmaps it.
            XShmDetach(m_dpy, &m_info);
            XSync(m_dpy, False);
            m_image->data = nullptr;
            XDestroyImage(m_image);
            shmdt(m_info.shmaddr);
            m_image = nullptr;
        }
        // Zero sizes match no real window, so the next grab sets up a new segment.
        m_width = m_height = m_depth = 0;
    }

    Display *m_dpy;
    bool m_shm = false;
    XShmSegmentInfo m_info{};
    XImage *m_image = nullptr;
    int m_width = 0, m_height = 0, m_depth = 0;
    Visual *m_visual = nullptr;
};

struct Result {
    std::string error;     // empty: the figures hold
    // 0 also stands for "none yet" while the run is going on.
    double firstDamage = 0; // exec to the first damage of the mapped window
    double firstPixels = 0; // ... to the first damage that leaves more than one colour
    double complete = 0;    // ... to the pixels the window settles on
    long hwmKiB = -1;
    int width = 0, height = 0;
    int frames = 0;
};

// One watcher serves all runs, one after another, over a single connection. Events name the
// windows, damage on the chosen window triggers a read of its pixels, and the series of images is
// judged once the window has been quiet long enough.
class Watcher
{
public:
    Watcher(Display *dpy, int damageEvent, const Options &o)
        : m_dpy(dpy)
        , m_damageEvent(damageEvent)
        , m_opt(o)
        , m_grabber(dpy)
    {
        m_pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
        // Makes the server report the creation, mapping, resizing and destruction of the root's
        // children. The sync puts this in force before the first program starts, so no window can
        // appear unseen.
        XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
        XSync(dpy, False);
    }

    // Starts the program, watches it until it settles or fails, then stops it. Apart from the case
    // where the program ends by itself, every path after a successful start leaves through the
    // clean-up at the bottom.
    Result run(const std::vector<std::string> &argv, const std::string &display, const std::string &log)
    {
        Result r;
        m_windows.clear();
        const Spawned child = spawn(argv, display, log);
        if (child.pid < 0) {
            r.error = child.error;
            return r;
        }
        runningChild = child.pid;
        const double t0 = child.execAt;
        Window target = 0;
        XWindowAttributes attrs{};
        bool painted = false;
        std::vector<std::pair<double, Image>> frames; // stamp, pixels once painted
        double lastChange = 0;
        const int fd = ConnectionNumber(m_dpy);

        for (;;) {
            const double t = now();
            // Until something is painted both limits apply. The message tells a window that stayed
            // blank from one that never came.
            if (!painted && t - t0 > m_opt.windowLimit) {
                r.error = target ? "no painted frame within the limit" : "no window within the limit";
                break;
            }
            if (t - t0 > m_opt.settleLimit) {
                r.error = "the window did not settle within the limit";
                break;
            }
            if (painted && t - lastChange >= m_opt.quiet)
                break;
            int status;
            // This waitpid has already reaped the child, so the run returns without stop(): its
            // pid may soon belong to another process.
            if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
                r.error = "the program ended during start-up";
                runningChild = -1;
                return r;
            }
            // Poll only when Xlib's queue is empty, as events already read into it would not wake
            // the descriptor. The 20 ms cap keeps the limits and the child's end under watch while
            // the server is silent.
            if (!XPending(m_dpy)) {
                pollfd p{fd, POLLIN, 0};
                poll(&p, 1, 20);
                continue;
            }
            // One stamp for the whole batch, taken before any of it is handled.
            const double received = now();
            bool damaged = false;
            // Only what has come so far: later events get their own stamp.
            while (XEventsQueued(m_dpy, QueuedAlready)) {
                XEvent e;
                XNextEvent(m_dpy, &e);
                if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(m_dpy)) {
                    const Window w = e.xcreatewindow.window;
                    // The watch begins at creation, before the window is mapped, so its first
                    // drawing is not missed. Raw rectangles are reported for each drawing, without
                    // the damage having to be subtracted in between.
                    m_windows[w] = XDamageCreate(m_dpy, w, XDamageReportRawRectangles);
                } else if (e.type == DestroyNotify) {
                    m_windows.erase(e.xdestroywindow.window);
                    // Sets the error that ends the loop, and clears the target so that the
                    // clean-up does not wait for a window already gone.
                    if (e.xdestroywindow.window == target) {
                        r.error = "the window went away during start-up";
                        target = 0;
                    }
                } else if (e.type == MapNotify && !target && m_windows.count(e.xmap.window)
                           && ownedBy(e.xmap.window, child.pid)) {
                    // Smaller windows, say a 1x1 helper, are passed over. The first that is large
                    // enough stays the target for the run.
                    if (XGetWindowAttributes(m_dpy, e.xmap.window, &attrs) && attrs.width >= 64
                        && attrs.height >= 64) {
                        target = e.xmap.window;
                        // What a window manager does with a new window; the
                        // focused field's cursor then blinks as on a desktop.
                        XSetInputFocus(m_dpy, target, RevertToPointerRoot, CurrentTime);
                        XFlush(m_dpy);
                    }
                } else if (e.type == ConfigureNotify && e.xconfigure.window == target) {
                    // Keeps position and size current, since grabVisible clips by them.
                    XGetWindowAttributes(m_dpy, target, &attrs);
                } else if (e.type == m_damageEvent + XDamageNotify) {
                    const auto *d = reinterpret_cast<XDamageNotifyEvent *>(&e);
                    if (target && d->drawable == target) {
                        damaged = true;
                        if (!r.firstDamage)
                            r.firstDamage = received - t0;
                        if (m_opt.verbose)
                            std::fprintf(stderr, "  %8.1f ms damage %dx%d+%d+%d\n", received - t0, d->area.width,
                                         d->area.height, d->area.x, d->area.y);
                    }
                }
            }
            if (!r.error.empty())
                break;
            if (!damaged)
                continue;
            const double grabStart = now();
            std::optional<Image> img = grabVisible(target, attrs);
            if (m_opt.verbose)
                std::fprintf(stderr, "  %8.1f ms read the window in %.2f ms\n", grabStart - t0, now() - grabStart);
            // Damage that reached us while the image was read may be in the
            // image already: then the image counts from the moment it came.
            const double stamp = XEventsQueued(m_dpy, QueuedAlready) ? now() : received;
            // A failed read is dropped without touching lastChange; the next damage brings another
            // try.
            if (!img)
                continue;
            if (!painted) {
                // Blank frames are skipped only before the first painted one; later a
                // single-coloured frame is kept like any other.
                if (img->uniform())
                    continue;
                painted = true;
                r.firstPixels = stamp - t0;
            }
            // Compared with the frame just before it, so a blinking cursor does not put off the
            // end of the run. This must come before the image is moved into the list.
            if (frames.empty() || !samePage(frames.back().second, *img))
                lastChange = stamp;
            frames.emplace_back(stamp, std::move(*img));
        }

        if (r.error.empty()) {
            // Read before the child is stopped, as its status file goes with it.
            r.hwmKiB = vmHwmKiB(child.pid);
            // A fresh image, taken after the quiet time, is the reference that the stored frames
            // are measured against.
            std::optional<Image> settled = grabVisible(target, attrs);
            if (!settled) {
                r.error = "the settled window could not be read";
            } else {
                // The first frame from which on every frame shows the settled page.
                size_t first = frames.size();
                // Walks back from the end and stops at the first mismatch. With frames at 100,
                // 180, 250 and 300 ms of which the last two match, first goes from 4 to 2 and the
                // page was complete at 250 ms. An earlier frame that matched only for a moment
                // does not count.
                while (first > 0 && samePage(frames[first - 1].second, *settled))
                    --first;
                if (first == frames.size())
                    r.error = "the last frame is not the settled page";
                else
                    r.complete = frames[first].first - t0;
                r.width = settled->width;
                r.height = settled->height;
                r.frames = int(frames.size());
            }
        }
        // The child must be gone before awaitGone, for it is the program's end that makes the
        // server destroy its window.
        stop(child.pid);
        runningChild = -1;
        awaitGone(target);
        return r;
    }

private:
    bool ownedBy(Window w, pid_t pid)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_dpy, w, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                != Success
            || !data)
            return true; // no pid given: only our child draws on this server
        // Xlib hands out properties of format 32 as an array of unsigned long, even where a long
        // has 64 bits, hence the cast.
        const bool mine = count == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long *>(data)) == pid;
        XFree(data);
        return mine;
    }

    // The part of the window on the screen (GetImage fails for the rest).
    std::optional<Image> grabVisible(Window w, const XWindowAttributes &a)
    {
        // The attributes must have been filled for a real window, as their screen is read before w
        // is tested. A window 1000 wide at x = 100 on the 1024 wide screen is read 924 wide. One
        // that starts left of or above the screen is refused.
        const int width = std::min(a.width, WidthOfScreen(a.screen) - std::max(a.x, 0));
        const int height = std::min(a.height, HeightOfScreen(a.screen) - std::max(a.y, 0));
        if (!w || width <= 0 || height <= 0 || a.x < 0 || a.y < 0)
            return std::nullopt;
        return m_grabber.grab(w, a.visual, a.depth, width, height);
    }

    // The next run must not see this one's window.
    void awaitGone(Window w)
    {
        const double end = now() + 5000;
        // Window 0 means there was no target and skips the wait; a window that does not go is
        // given up after 5 s.
        while (w && m_windows.count(w) && now() < end) {
            while (XPending(m_dpy)) {
                XEvent e;
                XNextEvent(m_dpy, &e);
                if (e.type == DestroyNotify)
                    m_windows.erase(e.xdestroywindow.window);
            }
            pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
            poll(&p, 1, 20);
        }
        // Throws away whatever is still queued, so that late events of this run cannot be taken
        // for the next one's.
        XSync(m_dpy, True);
    }

    Display *m_dpy;
    int m_damageEvent;
    Options m_opt;
    Grabber m_grabber;
    Atom m_pidAtom;
    // The top-level windows alive in the current run, each with its damage watch; being listed
    // here is also what lets a mapped window become the target.
    std::map<Window, Damage> m_windows;
};

// Takes a copy because it sorts. The list must not be empty, which both callers check. {5, 1, 3}
// gives 3, and {1, 2, 3, 10} gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The four lists grow together, one entry for each good run; a failed run adds to the count of
// failures alone.
struct Series {
    std::vector<double> firstDamage, firstPixels, complete, hwm;
    int failures = 0;

    void add(const Result &r)
    {
        if (!r.error.empty()) {
            ++failures;
            return;
        }
        firstDamage.push_back(r.firstDamage);
        firstPixels.push_back(r.firstPixels);
        complete.push_back(r.complete);
        hwm.push_back(r.hwmKiB / 1024.0);
    }
};

// Flushed after every run, so progress shows at once even when the output goes to a pipe.
void printResult(const char *who, int run, const Result &r, const std::string &log)
{
    if (!r.error.empty()) {
        std::printf("  run %2d %-5s FAILED: %s\n", run, who, r.error.c_str());
        printTail(log);
    } else {
        std::printf("  run %2d %-5s first damage %6.1f ms  first pixels %6.1f ms  complete %6.1f ms  "
                    "VmHWM %6.1f MiB  (%dx%d, %d frames)\n",
                    run, who, r.firstDamage, r.firstPixels, r.complete, r.hwmKiB / 1024.0, r.width, r.height,
                    r.frames);
    }
    std::fflush(stdout);
}

// A single failed run turns the figure into "fail", so a row never rests on only part of the runs.
// The spread tables, in contrast, use the runs that worked.
std::string figure(const std::vector<double> &v, int failures)
{
    if (failures || v.empty())
        return "fail";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", median(v));
    return buf;
}

// The member pointer picks the same list from both series, so one function prints every table
// line.
void printSpread(const char *what, const Series &ours, const Series &floor, std::vector<double> Series::*field)
{
    auto one = [](const std::vector<double> &v) {
        char buf[80];
        if (v.empty())
            return std::string("    -");
        std::snprintf(buf, sizeof buf, "%7.1f (%.1f..%.1f)", median(v), *std::min_element(v.begin(), v.end()),
                      *std::max_element(v.begin(), v.end()));
        return std::string(buf);
    };
    std::printf("  %-14s ours %-24s floor %s\n", what, one(ours.*field).c_str(), one(floor.*field).c_str());
}

// The id and Mission Control path the account tool printed, or none.
std::optional<std::pair<std::string, std::string>> makeAccount(const Options &o, const std::vector<std::string> &args,
                                                                const std::string &log)
{
    // spawn sets a Qt platform only along with a display, so env sets the offscreen one here.
    std::vector<std::string> argv{"env", "QT_QPA_PLATFORM=offscreen", o.accountTool};
    argv.insert(argv.end(), args.begin(), args.end());
    const Spawned child = spawn(argv, std::string(), log);
    if (child.pid < 0)
        return std::nullopt;
    int status = 0;
    // Waits as long as the tool runs; only an interruption by a signal repeats the call.
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in(log);
    std::string line, id, path;
    while (std::getline(in, line)) {
        // The log holds standard output and standard error together, so lines are picked by shape:
        // digits, one space, then a path. "12 /a/b" gives id 12 and path "/a/b"; the last such
        // line wins.
        const size_t space = line.find(' ');
        if (space != std::string::npos && space > 0 && line.find_first_not_of("0123456789") == space
            && line.compare(space + 1, 1, "/") == 0) {
            id = line.substr(0, space);
            path = line.substr(space + 1);
        }
    }
    if (id.empty())
        return std::nullopt;
    return std::make_pair(id, path);
}

void usage()
{
    std::fprintf(stderr,
                 "usage: bench_startup --program PATH --floor PATH [--edit-floor PATH --account-tool PATH]\n"
                 "                     [--runs N] [--xvfb PATH] [--verbose]\n"
                 "  runs PATH and the floor program alternately, N pairs (default 15) after one pair of\n"
                 "  warm-up, each on a private Xvfb, and prints the medians as ROW lines; with an edit\n"
                 "  floor and an account tool, also PATH --edit ID against the edit floor, for the demo\n"
                 "  account and one of 10,000 contacts\n");
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--program")
            o.program = value();
        else if (a == "--floor")
            o.floor = value();
        else if (a == "--xvfb")
            o.xvfb = value();
        else if (a == "--edit-floor")
            o.editFloor = value();
        else if (a == "--account-tool")
            o.accountTool = value();
        else if (a == "--runs")
            o.runs = std::max(1, std::atoi(value().c_str()));
        else if (a == "--verbose")
            o.verbose = true;
        else {
            usage();
            return 2;
        }
    }
    if (o.program.empty() || o.floor.empty()) {
        usage();
        return 2;
    }
    // A write to a closed pipe then returns an error and does not end the process. Unlike the
    // handlers below, an ignored signal stays ignored across exec, so the started programs inherit
    // this.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    std::signal(SIGHUP, onStop);

    const char *tmp = std::getenv("TMPDIR");
    const std::string logs = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_startup";
    // The result is not looked at, since the directory may be there from an earlier run.
    mkdir(logs.c_str(), 0700);

    Xvfb x = startXvfb(o.xvfb, logs + "/xvfb.log");
    if (x.pid < 0) {
        std::fprintf(stderr, "bench_startup: %s\n", x.error.c_str());
        return 1;
    }
    runningXvfb = x.pid;
    Display *dpy = nullptr;
    // Tries every 20 ms for up to 10 s, until the server accepts a connection.
    for (const double end = now() + 10000; !dpy && now() < end; usleep(20000))
        dpy = XOpenDisplay(x.display.c_str());
    int damageEvent = 0, damageError = 0;
    if (!dpy || !XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "bench_startup: no display %s with the damage extension\n", x.display.c_str());
        stop(x.pid);
        return 1;
    }
    XSetErrorHandler(onXError);

    std::printf("start-up on Xvfb %s (1024x768x24), %d pairs after a warm-up pair, ours and the floor "
                "alternating\n",
                x.display.c_str(), o.runs);
    // Held by pointer so that it can be destroyed before the display is closed, while main goes on
    // to print.
    auto watcher = std::make_unique<Watcher>(dpy, damageEvent, o);
    Series ours, floor, gl;
    // Used for the floor only if the warm-up run fails. The lambdas below capture it by reference,
    // so the measured size reaches them.
    std::string size = "854x480";
    const std::string oursLog = logs + "/ours.log", floorLog = logs + "/floor.log";
    auto runOurs = [&](int run) {
        const Result r = watcher->run({o.program}, x.display, oursLog);
        printResult("ours", run, r, oursLog);
        return r;
    };
    // The floor of the rows makes raster windows, as the plugin process
    // does; the same program with its GL stack is shown beside it only.
    auto runFloor = [&](int run) {
        const Result r = watcher->run({o.floor, "--size", size, "--raster"}, x.display, floorLog);
        printResult("floor", run, r, floorLog);
        return r;
    };
    auto runGl = [&](int run) {
        const Result r = watcher->run({o.floor, "--size", size}, x.display, floorLog);
        printResult("gl", run, r, floorLog);
        return r;
    };
    // The warm-up fills the file cache, starts the session's services and
    // tells the floor the size of our window.
    const Result warm = runOurs(0);
    if (warm.error.empty())
        size = std::to_string(warm.width) + "x" + std::to_string(warm.height);
    runFloor(0);
    runGl(0);
    for (int run = 1; run <= o.runs; ++run) {
        // Either order in turn, so neither side always follows the other.
        if (run % 2) {
            ours.add(runOurs(run));
            floor.add(runFloor(run));
        } else {
            floor.add(runFloor(run));
            ours.add(runOurs(run));
        }
        // Runs after each pair, whichever order the pair had. Its failures show in the output but
        // do not affect the exit status.
        gl.add(runGl(run));
    }

    // Opening the settings of an account, against the bare reads shown plainly.
    struct Edit {
        const char *label;
        std::vector<std::string> toolArgs;
        Series ours, floor;
        // False leaves the account out of the spread tables; its row is still printed, as "fail".
        bool made = false;
    };
    std::vector<Edit> edits;
    if (!o.editFloor.empty() && !o.accountTool.empty()) {
        edits.push_back({"demo account", {}, {}, {}});
        edits.push_back({"10,000 contacts", {"--contacts", "10000", "--blocked", "500", "--fields", "1000"}, {}, {}});
    }
    for (Edit &e : edits) {
        const auto account = makeAccount(o, e.toolArgs, logs + "/account.log");
        if (!account) {
            std::printf("the account for \"%s\" could not be made; see %s/account.log\n", e.label, logs.c_str());
            // Counted as a failure so that the row and the exit status show it, while the next
            // account still gets its turn.
            ++e.ours.failures;
            continue;
        }
        e.made = true;
        std::printf("--edit %s, %s (%s)\n", account->first.c_str(), e.label, account->second.c_str());
        // Starts from the size of the start-up window and is replaced by that of the settings
        // window once the warm-up has measured it, for this account alone.
        std::string editSize = size;
        auto editOurs = [&](int run) {
            const Result r = watcher->run({o.program, "--edit", account->first}, x.display, oursLog);
            printResult("ours", run, r, oursLog);
            return r;
        };
        auto editFloor = [&](int run) {
            const Result r = watcher->run({o.editFloor, "--account", account->second, "--size", editSize}, x.display,
                                          floorLog);
            printResult("floor", run, r, floorLog);
            return r;
        };
        const Result warmEdit = editOurs(0);
        if (warmEdit.error.empty())
            editSize = std::to_string(warmEdit.width) + "x" + std::to_string(warmEdit.height);
        editFloor(0);
        for (int run = 1; run <= o.runs; ++run) {
            if (run % 2) {
                e.ours.add(editOurs(run));
                e.floor.add(editFloor(run));
            } else {
                e.floor.add(editFloor(run));
                e.ours.add(editOurs(run));
            }
        }
    }

    watcher.reset(); // its shared memory goes with the display
    XCloseDisplay(dpy);
    // Last to go, after the watcher and the connection that depend on it.
    stop(x.pid);
    runningXvfb = -1;

    // If 2 of 15 runs failed this shows 13/15, and the medians below come from those 13.
    std::printf("medians (min..max) of %zu/%d runs ours, %zu/%d floor\n", ours.complete.size(), o.runs,
                floor.complete.size(), o.runs);
    printSpread("first damage", ours, floor, &Series::firstDamage);
    printSpread("first pixels", ours, floor, &Series::firstPixels);
    printSpread("complete", ours, floor, &Series::complete);
    printSpread("VmHWM MiB", ours, floor, &Series::hwm);
    std::printf("the bare program with its GL stack loaded (not a row: ours loads none):\n");
    printSpread("first pixels", ours, gl, &Series::firstPixels);
    printSpread("complete", ours, gl, &Series::complete);
    printSpread("VmHWM MiB", ours, gl, &Series::hwm);
    for (const Edit &e : edits) {
        if (!e.made)
            continue;
        std::printf("--edit, %s: medians (min..max)\n", e.label);
        printSpread("first pixels", e.ours, e.floor, &Series::firstPixels);
        printSpread("complete", e.ours, e.floor, &Series::complete);
        printSpread("VmHWM MiB", e.ours, e.floor, &Series::hwm);
    }
    // A row is separated by tabs: name, ours, floor, unit and the condition to meet. The condition
    // is only printed; nothing here tests it.
    std::printf("ROW\tstart-up to the first non-blank frame\t%s\t%s\tms\tratio<=1.2\n",
                figure(ours.firstPixels, ours.failures).c_str(), figure(floor.firstPixels, floor.failures).c_str());
    std::printf("ROW\tsign-in page complete\t%s\t%s\tms\tratio<=1.25\n",
                figure(ours.complete, ours.failures).c_str(), figure(floor.complete, floor.failures).c_str());
    std::printf("ROW\tpeak memory, sign-in page\t%s\t%s\tMiB\tnow<=floor+8\n",
                figure(ours.hwm, ours.failures).c_str(), figure(floor.hwm, floor.failures).c_str());
    bool editFailed = false;
    for (const Edit &e : edits) {
        // Recognised by its address as the first element, so the loop must go by reference and the
        // demo account must stay first in the list.
        const bool demo = &e == &edits.front();
        if (demo) {
            std::printf("ROW\t--edit of the demo account to the settled settings page\t%s\t%s\tms\tratio<=1.3\n",
                        figure(e.ours.complete, e.ours.failures).c_str(),
                        figure(e.floor.complete, e.floor.failures).c_str());
            std::printf("ROW\tpeak memory, settings\t%s\t%s\tMiB\tnow<=floor+10\n",
                        figure(e.ours.hwm, e.ours.failures).c_str(), figure(e.floor.hwm, e.floor.failures).c_str());
        } else {
            std::printf("ROW\t--edit, %s, settled\t%s\t%s\tms\tratio<=1.15\n", e.label,
                        figure(e.ours.complete, e.ours.failures).c_str(),
                        figure(e.floor.complete, e.floor.failures).c_str());
        }
        editFailed = editFailed || e.ours.failures || e.floor.failures;
    }
    // The status speaks only of runs that failed: 0 means every counted run gave figures, not that
    // the rows' conditions hold.
    return ours.failures || floor.failures || editFailed ? 1 : 0;
}
